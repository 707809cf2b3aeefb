// The water surface grid: `fill_holes`, `slopes` and `build_grid` of water_mesh.hpp.
#include "ov_render/face/water/water_mesh.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"

#include <cmath>
#include <limits>
#include <map>

namespace ov_render::water {

namespace {

// Marks a point without water. NaN compares unequal even to itself, so test with `wet`, not with
// ==.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kBankDrop = 0.02f;  // dry corners sit this far under the ground
constexpr std::uint32_t kNoVertex = 0xFFFFFFFFu;

bool wet(float h) { return !std::isnan(h); }

}  // namespace

// Estimates a height for dry points beside water as the mean over their wet neighbours in eight
// directions. It reads only `surface` and writes only `out`, so filled points never feed others
// and the fill reaches one point outward. Wet points stay NaN in the result; take those from
// `surface`.
std::vector<float> fill_holes(std::uint64_t side, float step, std::span<const float> surface) {
  // The contributions are clamped to [−step, step], a range that must not be empty.
  if (!(step >= 0.0f)) ov_base::fatal("a water grid step of {} leaves no range to fill with", step);
  const auto n = static_cast<std::int64_t>(side);
  std::vector<float> out(surface.size(), kNan);
  // A read outside the grid counts as dry, so border points need no special case.
  const auto at = [&](std::int64_t r, std::int64_t c) -> float {
    if (r < 0 || c < 0 || r >= n || c >= n) return kNan;
    return surface[static_cast<std::size_t>(r * n + c)];
  };
  for (std::int64_t r = 0; r < n; ++r) {
    for (std::int64_t c = 0; c < n; ++c) {
      if (wet(at(r, c))) continue;
      float sum = 0.0f;
      int count = 0;
      for (std::int64_t dr = -1; dr <= 1; ++dr) {
        for (std::int64_t dc = -1; dc <= 1; ++dc) {
          if (dr == 0 && dc == 0) continue;
          const float k = at(r + dr, c + dc);
          if (!wet(k)) continue;
          const float k2 = at(r + 2 * dr, c + 2 * dc);
          // The trend from k2 to k is carried on by one point, limited to one step. With step 1, k
          // = 3.0 and k2 = 2.6 add 3.4, while k2 = 1.0 adds 4.0 instead of 5.0.
          sum += wet(k2) ? k + ov_base::clamp(k - k2, -step, step) : k;
          ++count;
        }
      }
      // A dry point with no wet neighbour stays NaN; dividing by the zero count is avoided.
      if (count > 0) out[static_cast<std::size_t>(r * n + c)] = sum / static_cast<float>(count);
    }
  }
  return out;
}

// Gives {slope along x, slope along z} per point. Points with neither a surface nor a filled
// height keep zero.
std::vector<std::array<float, 2>> slopes(std::uint64_t side, float step, std::span<const float> surface,
                                         std::span<const float> filled) {
  const auto n = static_cast<std::int64_t>(side);
  const auto h = [&](std::int64_t r, std::int64_t c) -> float {
    if (r < 0 || c < 0 || r >= n || c >= n) return kNan;
    const auto i = static_cast<std::size_t>(r * n + c);
    return wet(surface[i]) ? surface[i] : (i < filled.size() ? filled[i] : kNan);
  };
  // Uses the central difference if both neighbours have heights, else the one-sided one, else 0.
  // With step 2, neighbours at 1.0 and 1.8 give 0.8 / 4 = 0.2.
  const auto along = [&](float before, float here, float after) {
    if (wet(before) && wet(after)) return (after - before) / (2.0f * step);
    if (wet(before)) return (here - before) / step;
    if (wet(after)) return (after - here) / step;
    return 0.0f;
  };
  std::vector<std::array<float, 2>> out(surface.size(), {0.0f, 0.0f});
  for (std::int64_t r = 0; r < n; ++r) {
    for (std::int64_t c = 0; c < n; ++c) {
      const float here = h(r, c);
      if (!wet(here)) continue;
      out[static_cast<std::size_t>(r * n + c)] = {along(h(r, c - 1), here, h(r, c + 1)),
                                                  along(h(r - 1, c), here, h(r + 1, c))};
    }
  }
  return out;
}

// Makes one quad for each grid cell with a wet corner. Empty `filled` or `slopes` are computed
// here, while flows, along and beds may be short, their absent entries reading as 0.
std::optional<WaterMesh> build_grid(const WaterGridInput& input) {
  const std::uint64_t d = input.side;
  // A side whose square does not fit in 64 bits would pass a wrapped length check.
  if (d < 2 || d > 0xFFFFFFFFull) return std::nullopt;
  const std::uint64_t points = d * d;
  if (input.surface.size() != points || input.ground.size() != points) return std::nullopt;
  if (!input.filled.empty() && input.filled.size() != points) return std::nullopt;
  if (!input.slopes.empty() && input.slopes.size() != points) return std::nullopt;
  // `fill_holes` takes no negative step, and a step that is not finite places nothing.
  if (!std::isfinite(input.step) || input.step < 0.0f) return std::nullopt;
  bool any = false;
  for (const float h : input.surface) any = any || wet(h);
  if (!any) return std::nullopt;

  // Owns what the span below may view, so it must outlive the loops. The fill comes before the
  // slopes, which read it.
  std::vector<float> made_filled;
  if (input.filled.empty()) made_filled = fill_holes(d, input.step, input.surface);
  const std::span<const float> filled = input.filled.empty() ? made_filled : input.filled;
  std::vector<std::array<float, 2>> made_slopes;
  if (input.slopes.empty()) made_slopes = slopes(d, input.step, input.surface, filled);
  const std::span<const std::array<float, 2>> grads = input.slopes.empty() ? made_slopes : input.slopes;

  const float step = input.step;
  const auto flow_of = [&](std::uint64_t i) {
    return i < input.flows.size() ? input.flows[i] : std::array<float, 2>{0.0f, 0.0f};
  };
  const auto along_of = [&](std::uint64_t i) { return i < input.along.size() ? input.along[i] : 0.0f; };
  const auto peat_of = [&](std::uint64_t i) { return i < input.beds.size() && input.beds[i] == 2 ? 1.0f : 0.0f; };

  struct Block {
    double x = 0.0, z = 0.0, height = 0.0;
    std::uint64_t count = 0;
  };
  // Blocks are 8 by 8 cells, rounded up so that rows cannot share keys: side 10 has 9 cells and 2
  // blocks a row.
  const std::uint64_t per_row = (d - 1 + 7) / 8;
  std::map<std::uint64_t, Block> blocks;
  std::vector<std::uint32_t> vertex_of(points, kNoVertex);
  WaterMesh mesh;
  mesh.block_size = step * 8.0f;
  bool heights_set = false;

  for (std::uint64_t r = 0; r + 1 < d; ++r) {
    for (std::uint64_t c = 0; c + 1 < d; ++c) {
      const std::array<std::uint64_t, 4> k = {r * d + c, r * d + c + 1, (r + 1) * d + c + 1, (r + 1) * d + c};
      // Picks the highest wet corner, the first on a tie; it lends its flow to dry corners. It
      // stays -1 for a wholly dry cell.
      int source = -1;
      for (int j = 0; j < 4; ++j) {
        const float h = input.surface[k[j]];
        if (wet(h) && (source < 0 || h > input.surface[k[source]])) source = j;
      }
      if (source < 0) continue;
      const std::uint64_t s = k[static_cast<std::size_t>(source)];
      Block& block = blocks[(c / 8) + (r / 8) * per_row];
      // Sums cell centres for a mean over the cells with water, so a half-dry block's centre moves
      // towards its water.
      block.x += (static_cast<double>(c) + 0.5) * step;
      block.z += (static_cast<double>(r) + 0.5) * step;
      block.height += input.surface[s];
      block.count += 1;

      const std::array<std::uint64_t, 4> rows = {r, r, r + 1, r + 1};
      const std::array<std::uint64_t, 4> cols = {c, c + 1, c + 1, c};
      for (int j = 0; j < 4; ++j) {
        const std::uint64_t p = k[j];
        // The first quad to reach a point makes its vertex and later quads share it, so a dry
        // corner keeps the flow of that first quad's source.
        if (vertex_of[p] == kNoVertex) {
          WaterVertex v;
          const float surface = input.surface[p];
          float height = surface;
          if (wet(surface)) {
            v.flow = flow_of(p);
            v.along = along_of(p);
            v.peat = peat_of(p);
          } else {
            const float ground = input.ground[p];
            // Sinks the dry corner into the bank: filled 5.30 over ground 5.00 becomes 4.98, and
            // filled 4.50 stays. Its depth is then negative.
            height = std::isnan(ground) ? filled[p] : ov_base::min_num(filled[p], ground - kBankDrop);
            v.flow = flow_of(s);
            v.along = along_of(s);
            v.peat = 0.0f;
          }
          v.position = {static_cast<float>(cols[j]) * step, height, static_cast<float>(rows[j]) * step};
          v.depth = height - input.ground[p];
          v.slope = grads[p];
          vertex_of[p] = static_cast<std::uint32_t>(mesh.vertices.size());
          mesh.vertices.push_back(v);
        }
        const float height = mesh.vertices[vertex_of[p]].position[1];
        mesh.lowest = heights_set ? ov_base::min_num(mesh.lowest, height) : height;
        mesh.highest = heights_set ? ov_base::max_num(mesh.highest, height) : height;
        heights_set = true;
      }
      // Tested before vertex numbers are narrowed to 16 bits below.
      if (mesh.vertices.size() > kMaxVertices) return std::nullopt;
      const auto index = [&](int j) { return static_cast<std::uint16_t>(vertex_of[k[j]]); };
      // Two triangles share the diagonal k0 to k2. `fine_cells` reads the corners back from this
      // order.
      mesh.indices.insert(mesh.indices.end(), {index(0), index(3), index(2), index(0), index(2), index(1)});
    }
  }
  if (mesh.indices.empty()) return std::nullopt;
  for (const auto& [at, block] : blocks) {
    const auto n = static_cast<double>(block.count);
    // Stored as x, z, height, the order `plan_mirror` reads.
    mesh.block_centres.push_back(
        {static_cast<float>(block.x / n), static_cast<float>(block.z / n), static_cast<float>(block.height / n)});
  }

  // Spray is made only on the 1 m grid, at most one point for each 2 m square.
  if (step == 1.0f) {
    std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> cells;
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
      const WaterVertex& v = mesh.vertices[i];
      const float slope = std::sqrt(v.slope[0] * v.slope[0] + v.slope[1] * v.slope[1]);
      // The negated comparisons also reject NaN, such as the depth over unknown ground.
      if (!(slope >= 0.45f) || !(v.depth >= 0.12f) || (v.flow[0] == 0.0f && v.flow[1] == 0.0f)) continue;
      const std::pair cell{ov_base::saturating_cast<std::int32_t>(std::floor(v.position[0] * 0.5f)),
                           ov_base::saturating_cast<std::int32_t>(std::floor(v.position[2] * 0.5f))};
      const auto [found, inserted] = cells.try_emplace(cell, i);
      // The lowest vertex of the square wins; a tie keeps the earlier one.
      if (!inserted && v.position[1] < mesh.vertices[found->second].position[1]) found->second = i;
    }
    for (const auto& [cell, i] : cells) {
      const WaterVertex& v = mesh.vertices[i];
      const float slope = std::sqrt(v.slope[0] * v.slope[0] + v.slope[1] * v.slope[1]);
      // Slope 0.45 would give 0 and is raised to 0.2, 0.725 gives 0.5, and 1.0 or more gives 1.
      mesh.spray.push_back({v.position, ov_base::clamp((slope - 0.45f) / 0.55f, 0.2f, 1.0f), v.flow});
    }
  }
  return mesh;
}

}  // namespace ov_render::water
