/*
 * Rasterises a sample model's posed pieces on the CPU into a coarse grid and measures the
 * silhouette they leave. A Projection maps each transformed vertex to picture coordinates, -1 to 1
 * on both axes with y up; the triangles are then tested against the middles of the grid's cells.
 * The same two steps serve both the raw grid and the measured outline, so the two agree for equal
 * input. There is no depth test: cells record only whether something covers them.
 */
#include "ov_app/testing/view_outline.hpp"

#include "ov_assets/sample/sample_models.hpp"
#include "ov_assets/trunk/trunk.hpp"
#include "ov_base/fatal.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace ov_app::testing {

namespace {

using Point = std::array<double, 2>;
using Triangle = std::array<Point, 3>;

// Twice the signed area of triangle o, a, b: positive when the turn is counter-clockwise with y
// up. For (0,0), (1,0), (0,1) it is 1; swapping the last two gives -1.
double cross(const Point& o, const Point& a, const Point& b) {
  return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

// Parses each model once and keeps it for the life of the program. The returned reference stays
// valid as more models are added, because a std::map never moves its elements.
const ov_assets::model::Model& sample(std::string_view name) {
  static std::map<std::string, ov_assets::model::Model, std::less<>> parsed;
  if (const auto it = parsed.find(name); it != parsed.end()) return it->second;
  auto model = ov_assets::trunk::parse_model_file(ov_assets::sample::sample_model(name));
  if (!model) ov_base::fatal("the sample model {}: {}", name, model.error());
  return parsed.emplace(std::string(name), std::move(model->model)).first->second;
}

struct Seen {
  std::vector<Triangle> triangles;  // counter-clockwise in the picture
  std::size_t near = 0;
  std::size_t missing = 0;
};

// The pieces' triangles as the picture sees them.
Seen seen_of(std::span<const figures::ViewPiece> pieces, std::string_view name, const Projection& projection) {
  const ov_assets::model::Model& model = sample(name);
  Seen out;
  std::vector<Point> points;
  for (const figures::ViewPiece& piece : pieces) {
    // A part index out of range and a part without meshes both count as missing; the remaining
    // pieces are still drawn.
    if (piece.part >= model.parts.size() || model.parts[piece.part].empty()) {
      ++out.missing;
      continue;
    }
    for (const std::size_t mesh : model.parts[piece.part]) {
      const auto& m = model.meshes[mesh];
      points.clear();
      for (const auto& p : m.positions) {
        const ov_anim::Vec3 c = ov_anim::transform_point(piece.transform, {p[0], p[1], p[2]});
        // Counts vertices, not triangles, and tests the depth before the projection, so a root
        // applied inside the projection plays no part in it.
        if (c.z >= -0.05f) ++out.near;
        points.push_back(projection(c));
      }
      for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        Triangle tri{points[m.indices[t]], points[m.indices[t + 1]], points[m.indices[t + 2]]};
        const double turn = cross(tri[0], tri[1], tri[2]);
        if (turn == 0.0) continue;  // seen edge on
        // Triangles facing away are turned round rather than dropped, so both sides of a surface
        // cover cells and the inside test can rely on one winding.
        if (turn < 0.0) std::swap(tri[1], tri[2]);
        out.triangles.push_back(tri);
      }
    }
  }
  return out;
}

// The middle of cell (column, row), row 0 at the top.
Point cell_middle(int column, int row, int columns, int rows) {
  return {-1.0 + (column + 0.5) * 2.0 / columns, 1.0 - (row + 0.5) * 2.0 / rows};
}

std::vector<std::uint8_t> fill(const Seen& seen, int columns, int rows) {
  std::vector<std::uint8_t> cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
  for (const Triangle& t : seen.triangles) {
    // The cells whose middles the triangle's box holds.
    const double x0 = std::min({t[0][0], t[1][0], t[2][0]}), x1 = std::max({t[0][0], t[1][0], t[2][0]});
    const double y0 = std::min({t[0][1], t[1][1], t[2][1]}), y1 = std::max({t[0][1], t[1][1], t[2][1]});
    // With 4 columns, x0 = -0.5 gives 0.5 * 4 / 2 = 1, the second column. The clamps leave an
    // empty range for a box wholly outside the picture.
    const int c0 = std::max(0, static_cast<int>(std::floor((x0 + 1.0) * columns / 2.0)));
    const int c1 = std::min(columns - 1, static_cast<int>(std::floor((x1 + 1.0) * columns / 2.0)));
    // Rows count downwards while y points up, so the box's top edge y1 gives the first row.
    const int r0 = std::max(0, static_cast<int>(std::floor((1.0 - y1) * rows / 2.0)));
    const int r1 = std::min(rows - 1, static_cast<int>(std::floor((1.0 - y0) * rows / 2.0)));
    for (int row = r0; row <= r1; ++row) {
      for (int column = c0; column <= c1; ++column) {
        const Point at = cell_middle(column, row, columns, rows);
        // A middle exactly on an edge gives 0 and counts as inside, so neighbouring triangles
        // leave no gap along their shared edge.
        if (cross(t[0], t[1], at) < 0.0 || cross(t[1], t[2], at) < 0.0 || cross(t[2], t[0], at) < 0.0) continue;
        cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column)] = 1;
      }
    }
  }
  return cells;
}

}  // namespace

Projection game_view() {
  constexpr double kTanY = 0.76732698797896;  // tan(37.5 degrees)
  constexpr double kTanX = kTanY * 16.0 / 9.0;
  // The view looks along negative z, so -c.z is the distance ahead. A point 2 ahead and 1.364 to
  // the right lands at x = 0.5, halfway to the right edge.
  return [](ov_anim::Vec3 c) -> Point { return {c.x / -c.z / kTanX, c.y / -c.z / kTanY}; };
}

Projection through(const std::array<float, 16>& view_proj, const ov_anim::Mat4& root) {
  return [view_proj, root](ov_anim::Vec3 c) -> Point {
    const ov_anim::Vec3 w = ov_anim::transform_point(root, c);
    std::array<double, 4> clip{};
    for (std::size_t r = 0; r < 4; ++r) {
      // The matrix is stored column by column: elements 12 to 15 hold the translation.
      clip[r] = static_cast<double>(view_proj[r]) * w.x + static_cast<double>(view_proj[4 + r]) * w.y +
                static_cast<double>(view_proj[8 + r]) * w.z + static_cast<double>(view_proj[12 + r]);
    }
    return {clip[0] / clip[3], clip[1] / clip[3]};
  };
}

// Cells come row by row from the top, 1 where covered. Missing pieces go unreported here;
// outline_of passes their count on.
std::vector<std::uint8_t> covered_cells(std::span<const figures::ViewPiece> pieces, std::string_view model,
                                        const Projection& projection, int columns, int rows) {
  return fill(seen_of(pieces, model, projection), columns, rows);
}

Outline outline_of(std::span<const figures::ViewPiece> pieces, std::string_view model, const Projection& projection,
                   int columns, int rows) {
  const Seen seen = seen_of(pieces, model, projection);
  Outline out;
  out.near = seen.near;
  out.missing = seen.missing;
  const std::vector<std::uint8_t> cells = fill(seen, columns, rows);
  const double square = 0.1 * rows / columns;  // the middle's half width, as wide as it is high
  std::size_t covered = 0, middle = 0, in_middle = 0;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const Point at = cell_middle(column, row, columns, rows);
      const bool aimed = std::fabs(at[1]) < 0.1 && std::fabs(at[0]) < square;
      middle += aimed ? 1 : 0;
      if (cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column)] ==
          0) {
        continue;
      }
      ++covered;
      in_middle += aimed ? 1 : 0;
      // Extents are taken at cell middles, so they are only as fine as the grid.
      out.right = std::max(out.right, at[0]);
      out.top = std::max(out.top, at[1]);
      out.left = std::min(out.left, at[0]);
      // The leftmost covered middle within the band of rows around the centre line.
      if (std::fabs(at[1]) < 0.1) out.beside = std::min(out.beside, at[0]);
    }
  }
  out.covered = static_cast<double>(covered) / (static_cast<double>(columns) * rows);
  // A coarse grid may have no middle in the central square: with 2 × 2 cells they all lie at ±0.5,
  // and the share is then 0.
  out.middle = middle == 0 ? 0.0 : static_cast<double>(in_middle) / static_cast<double>(middle);
  return out;
}

}  // namespace ov_app::testing
