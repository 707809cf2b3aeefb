/*
 * Matches each frame of the list to a settle record once, then walks the draws in order. A draw
 * without a record is built straight into the output; one with a record is built into a temporary
 * list, perhaps in a reshaped form, and its triangles are regrouped into the fans they came from.
 * Each fan goes through `bend_polygon`, which measures the bend in the ridge frame, cuts the face
 * where the error calls for it, moves the points and returns to chunk space. The scratch lists
 * belong to one call, so separate calls share no state.
 */
#include "ov_buildings/build_meshes.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_buildings/internal/ridge_frame.hpp"
#include "ov_buildings/internal/vec3.hpp"
#include "ov_buildings/settle_warp.hpp"

#include <cmath>
#include <utility>
#include <variant>

namespace ov_buildings::build {
namespace {

using internal::cross;
using internal::dot;
using internal::Vec3;
using ov_base::max_num;
using ov_base::min_num;
using settle::BuildingSettle;
using settle::SettleStyle;

// The largest extent, on any axis of the ridge frame, of a face that is subdivided, and the largest
// distance of its points from the ridge frame's origin (far beyond it the planes k × cell stop being exact).
constexpr double kMaxSubdividedSpan = 256.0;
constexpr double kMaxSubdividedDistance = 1e9;

// Whether a polygon whose coordinates on an axis lie in [lo, hi] may be cut on that axis.
bool cuttable(double lo, double hi) {
  // A NaN limit fails the comparisons and leaves the polygon whole. Limits 0 and 300 are refused
  // too, since the span of 300 exceeds 256.
  return hi - lo <= kMaxSubdividedSpan && -kMaxSubdividedDistance <= lo && hi <= kMaxSubdividedDistance;
}

bool frames_match(const draws::Matrix& stored, const draws::Matrix& frame) {
  for (std::size_t k = 0; k < 12; ++k) {
    // Entries 3, 7 and 11 are the last column of the row-major 3 × 4 matrix, the translation,
    // which gets the wider tolerance.
    const float tolerance = (k == 3 || k == 7 || k == 11) ? 0.001f : 0.0001f;
    // Negated so that a NaN difference, for which `<=` is false, counts as a mismatch.
    if (!(std::fabs(stored[k] - frame[k]) <= tolerance)) return false;
  }
  return true;
}

// Draws of these styles skip the beam and roof reshaping in `build_meshes`, but their faces are
// still bent.
bool is_bare(const BuildingSettle& r) { return r.style == SettleStyle::Bare || r.style == SettleStyle::BareLong; }

// Tests the code alone; whether the sizes suit a beam is decided in `beam_triangles`.
bool is_beam_surface(std::uint8_t code) { return code == 0 || code == 12 || code == 13 || code == 14; }

bool is_roof_surface(std::uint8_t code) { return code == 4 || code == 5 || code == 16 || code == 17 || code == 18; }

Vec3 position_of(const BuildingVertex& v) { return internal::to_vec3(v.position); }

// Compares exactly, without a tolerance. Texture and colour count as well, so triangles that meet
// in space but differ in either stay separate faces.
bool same_corner(const BuildingVertex& a, const BuildingVertex& b) {
  return a.position == b.position && a.uv == b.uv && a.colour == b.colour;
}

// The turn a → b → c seen along n is not clockwise (within a hair).
bool turns_left(Vec3 n, Vec3 a, Vec3 b, Vec3 c) { return dot(n, cross(b - a, c - b)) > -0.000000001; }

// Whether the triangle at `t` continues the fan of the face in `group`.
bool joins_face(const std::vector<BuildingVertex>& group, const BuildingVertex* t) {
  const BuildingVertex& first = group.front();
  const BuildingVertex& last = group.back();
  // A fan's next triangle starts at the fan's first corner and then repeats the corner added last:
  // after a b c comes a c d.
  if (!same_corner(t[0], first) || !same_corner(t[1], last) || t[0].normal != first.normal) return false;
  const Vec3 n = internal::to_vec3(first.normal);
  // `group` holds whole triangles, so the second vertex from the end is the outline point before
  // the last one, and `group[1]` is the outline's second point.
  const Vec3 prev = position_of(group[group.size() - 2]);
  const Vec3 a = position_of(last);
  const Vec3 added = position_of(t[2]);
  const Vec3 f = position_of(first);
  const Vec3 second = position_of(group[1]);
  // Adding a corner changes the turns at the last point, at the new one and at the first, so these
  // three checks keep the outline convex. Cutting and re-fanning in `bend_polygon` rely on that.
  return turns_left(n, prev, a, added) && turns_left(n, a, added, f) && turns_left(n, added, f, second);
}

// Blends all eight values, so a point made by a cut gets texture coordinates and colour that fit
// its position.
BendPoint lerp(const BendPoint& a, const BendPoint& b, double t) {
  BendPoint out;
  for (std::size_t k = 0; k < 8; ++k) out[k] = a[k] + (b[k] - a[k]) * t;
  return out;
}

Vec3 ridge_point(const BendPoint& p) { return {p[2], p[3], p[4]}; }

// Point and offset are both in ridge frame coordinates, so the result can be added to the point
// before it is taken back to chunk space.
Vec3 offset_at(const BuildingSettle& r, Vec3 p) {
  const settle::SettleOffset o = settle::settle_offset(r, internal::to_array(p), true);
  return {o.offset[0], o.offset[1], o.offset[2]};
}

// Cuts every polygon at the planes axis = k × cell between its own limits, lowest first.
void subdivide_axis(BendScratch& s, std::size_t axis, double cell) {
  s.next.clear();
  for (const std::vector<BendPoint>& polygon : s.polygons) {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    for (const BendPoint& p : polygon) {
      lo = min_num(lo, p[axis]);
      hi = max_num(hi, p[axis]);
    }
    // `rest` is the part not yet cut off; each plane takes a piece from its lower end.
    s.rest = polygon;
    if (cuttable(lo, hi)) {
      // Finds the first plane more than a hair above `lo`, so that no sliver is cut at the lower
      // end. With a cell of 4, lo = 0 starts at plane 4, and lo = 3.9999995 starts at 8 because 4
      // lies within the hair.
      double k = std::floor((lo + 0.000001) / cell);
      while (k * cell <= lo + 0.000001) k += 1;
      // Planes within a hair of `hi` are skipped for the same reason. Limits 0 and 10 with a cell
      // of 4 give planes 4 and 8, hence three pieces.
      for (; k * cell < hi - 0.000001; k += 1) {
        const double plane = k * cell;
        s.below.clear();
        s.above.clear();
        const std::size_t n = s.rest.size();
        for (std::size_t i = 0; i < n; ++i) {
          const BendPoint& a = s.rest[i];
          const BendPoint& b = s.rest[(i + 1) % n];
          const double da = a[axis] - plane;
          const double db = b[axis] - plane;
          // A point exactly on the plane counts as above. It may then appear twice in a piece,
          // which yields a triangle without area that `bend_polygon` drops.
          const bool a_below = da < 0;
          (a_below ? s.below : s.above).push_back(a);
          if (a_below != (db < 0)) {
            // One distance is negative and the other is not, so the divisor cannot be 0. With da =
            // -1 and db = 3 the crossing lies at t = 0.25. Both pieces receive the same point and
            // so meet without a gap.
            const BendPoint crossing = lerp(a, b, da / (da - db));
            s.below.push_back(crossing);
            s.above.push_back(crossing);
          }
        }
        if (s.below.size() >= 3) s.next.push_back(s.below);
        s.rest.swap(s.above);
      }
    }
    // Keeps the part above the last plane, or the whole polygon when it was not cuttable or no
    // plane crossed it.
    if (s.rest.size() >= 3) s.next.push_back(s.rest);
  }
  s.polygons.swap(s.next);
}

}  // namespace

const BuildingSettle* match_settle(const draws::Matrix& frame, std::size_t index,
                                   std::span<const std::optional<BuildingSettle>> settles) {
  // The size check allows `settles` to be shorter than the frame list, or empty. The returned
  // pointer leads into the caller's records and is valid as long as they are.
  if (index < settles.size() && settles[index] && frames_match(settles[index]->frame, frame)) return &*settles[index];
  for (const auto& record : settles) {
    if (record && frames_match(record->frame, frame)) return &*record;
  }
  return nullptr;
}

void push_outward_triangle(std::vector<Point3>& points, const Point3& offset, const std::array<Point3, 3>& triangle) {
  const Vec3 p = internal::to_vec3(triangle[0]);
  Vec3 q = internal::to_vec3(triangle[1]);
  Vec3 r = internal::to_vec3(triangle[2]);
  const Vec3 centroid = (p + q + r) / 3.0;
  // The normal is tested against the centroid while the corners are still relative to the local
  // origin; adding the offset first would measure from the wrong point. Swapping two corners
  // reverses the winding.
  if (!(dot(centroid, cross(q - p, r - p)) >= 0)) std::swap(q, r);
  const Vec3 o = internal::to_vec3(offset);
  points.push_back(internal::to_array(p + o));
  points.push_back(internal::to_array(q + o));
  points.push_back(internal::to_array(r + o));
}

std::optional<std::vector<Point3>> beam_triangles(const draws::Box& box) {
  const double size[3] = {std::fabs(static_cast<double>(box[0])), std::fabs(static_cast<double>(box[1])),
                          std::fabs(static_cast<double>(box[2]))};
  std::size_t n = 0;
  for (std::size_t i = 1; i < 3; ++i) {
    // A tie takes the later axis, which changes nothing: with two equal longest sizes the length
    // test below fails.
    if (size[i] >= size[n]) n = i;
  }
  const std::size_t a = (n + 1) % 3;
  const std::size_t b = (n + 2) % 3;
  const double p = size[a];
  const double q = size[b];
  const double len = size[n];
  // Written as a negation so that NaN sizes are rejected. A box of 0.2 × 3 × 0.15 passes, as 2.5 ×
  // 0.2 = 0.5 is less than 3; with a length of 0.45 it fails.
  if (!(max_num(p, q) < 0.35 && min_num(p, q) >= 0.01 && 2.5 * max_num(p, q) < len)) return std::nullopt;

  // Each thin side grows by 30 percent but by no more than 0.05, then is halved: 0.2 gives
  // min(0.26, 0.25) / 2 = 0.125.
  const double ha = min_num(1.3 * p, p + 0.05) / 2.0;
  const double hb = min_num(1.3 * q, q + 0.05) / 2.0;
  // Staying below half of the smaller half width leaves a flat strip on all four sides. For half
  // widths 0.125 and 0.0975, 0.44 × 0.0975 = 0.0429 is capped to 0.03.
  const double c = min_num(0.44 * min_num(ha, hb), 0.03);
  const double l = len / 2.0;
  // The corners run in order around the beam's axis, so neighbours in the table share a side.
  const double octagon[8][2] = {{ha, hb - c},     {ha - c, hb},     {-(ha - c), hb}, {-ha, hb - c},
                                {-ha, -(hb - c)}, {-(ha - c), -hb}, {ha - c, -hb},   {ha, -(hb - c)}};
  auto at = [&](std::size_t k, double along) {
    Point3 point{};
    point[a] = octagon[k][0];
    point[b] = octagon[k][1];
    point[n] = along;
    return point;
  };
  const Point3 centre{static_cast<double>(box[3]), static_cast<double>(box[4]), static_cast<double>(box[5])};

  std::vector<Point3> out;
  // Eight sides of two triangles and two ends of six make 28 triangles, or 84 points.
  out.reserve(84);
  for (std::size_t k = 0; k < 8; ++k) {
    const std::size_t j = (k + 1) % 8;
    // The corner order here need not care about winding, because `push_outward_triangle` turns
    // each triangle outward.
    push_outward_triangle(out, centre, {at(k, -l), at(j, -l), at(j, l)});
    push_outward_triangle(out, centre, {at(k, -l), at(j, l), at(k, l)});
  }
  for (const double end : {-l, l}) {
    for (std::size_t j = 1; j <= 6; ++j) push_outward_triangle(out, centre, {at(0, end), at(j, end), at(j + 1, end)});
  }
  return out;
}

double bend_cell(double deviation, double longest) {
  if (!(longest >= 1 && deviation > 0.03)) return 0;
  // Cutting an edge of length L into pieces of length c shrinks its deviation by about (c / L)²,
  // as for any smooth curve.
  if (deviation * ((8.0 / longest) * (8.0 / longest)) < 0.03) return 8;
  if (deviation * ((4.0 / longest) * (4.0 / longest)) < 0.03) return 4;
  // The finest cell is taken without a check of its own, which bounds the number of pieces.
  return 2;
}

void bend_polygon(BendScratch& s, const BuildingSettle& settle, std::span<const BuildingVertex> vertices,
                  std::vector<BuildingVertex>& output) {
  if (vertices.empty()) return;
  const internal::SettleSpace space(settle);

  s.points.clear();
  for (const BuildingVertex& v : vertices) {
    const Vec3 q = space.chunk_to_ridge(position_of(v));
    s.points.push_back({v.uv[0], v.uv[1], q.x, q.y, q.z, v.colour[0], v.colour[1], v.colour[2]});
  }

  // Each point's offset serves both edges it ends.
  const std::size_t n = s.points.size();
  s.offsets.clear();
  for (const BendPoint& p : s.points) s.offsets.push_back(internal::to_array(offset_at(settle, ridge_point(p))));
  double deviation = 0;
  double longest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    const Vec3 p = ridge_point(s.points[i]);
    const Vec3 q = ridge_point(s.points[j]);
    const Vec3 m = (p + q) / 2.0;
    // Compares the offset halfway along the edge with the mean of the offsets at its ends. A move
    // that is linear along the edge gives 0 however large it is, since the edge then stays
    // straight and needs no cut.
    const Vec3 d = offset_at(settle, m) - (internal::to_vec3(s.offsets[i]) + internal::to_vec3(s.offsets[j])) / 2.0;
    deviation = max_num(deviation, internal::length(d));
    longest = max_num(longest, internal::length(q - p));
  }

  // The face to cut is the fan's own outline: its first triangle, then the last corner of each one after it.
  // The vertex sequence as it came walks back and forth along every inner diagonal, and cut pieces of it
  // overlap and fold over (the error above is still measured along that sequence, diagonals included).
  s.polygons.clear();
  // For a b c a c d the outline takes points 0, 1, 2 and 5, which is a b c d. A count that is not
  // a multiple of three is taken as an outline already.
  if (n % 3 == 0) {
    std::vector<BendPoint>& outline = s.polygons.emplace_back(s.points.begin(), s.points.begin() + 3);
    for (std::size_t i = 5; i < n; i += 3) outline.push_back(s.points[i]);
  } else {
    s.polygons.push_back(s.points);
  }
  if (const double cell = bend_cell(deviation, longest); cell > 0) {
    // A face wider than any building (only corrupt data makes one) would be cut into more pieces than
    // memory holds; it is bent at its corners only.
    bool sane = true;
    // Entries 2 to 4 of a `BendPoint` are its position. All three axes must pass before the first
    // cut is made.
    for (std::size_t axis = 2; axis <= 4; ++axis) {
      double lo = std::numeric_limits<double>::infinity();
      double hi = -std::numeric_limits<double>::infinity();
      for (const BendPoint& p : s.points) {
        lo = min_num(lo, p[axis]);
        hi = max_num(hi, p[axis]);
      }
      if (!cuttable(lo, hi)) sane = false;
    }
    for (std::size_t axis = 2; sane && axis <= 4; ++axis) {
      // The spread is taken over every point of the current polygons.
      double lo = std::numeric_limits<double>::infinity();
      double hi = -std::numeric_limits<double>::infinity();
      for (const auto& polygon : s.polygons) {
        for (const BendPoint& p : polygon) {
          lo = min_num(lo, p[axis]);
          hi = max_num(hi, p[axis]);
        }
      }
      // An axis along which the face spans less than 1 is left uncut.
      if (hi - lo >= 1) subdivide_axis(s, axis, cell);
    }
  }

  // All vertices of the face come from one draw, so its first vertex can supply level, frame and
  // surface for every piece.
  const BuildingVertex& head = vertices.front();
  for (const std::vector<BendPoint>& polygon : s.polygons) {
    s.moved.clear();
    for (const BendPoint& p : polygon) {
      const Vec3 r = ridge_point(p);
      s.moved.push_back(internal::to_array(space.ridge_to_chunk(r + offset_at(settle, r))));
    }
    for (std::size_t i = 2; i < polygon.size(); ++i) {
      const std::size_t corner[3] = {0, i - 1, i};
      const Vec3 p0 = internal::to_vec3(s.moved[0]);
      // The normal is taken from the moved corners because bending turns the face; its length is
      // twice the triangle's area.
      const Vec3 normal = cross(internal::to_vec3(s.moved[i - 1]) - p0, internal::to_vec3(s.moved[i]) - p0);
      const double len = internal::length(normal);
      // Also drops triangles whose length is NaN, and keeps the division below away from 0.
      if (!(len >= 0.000000001)) continue;
      const std::array<float, 3> unit = internal::to_f32(normal / len);
      for (const std::size_t k : corner) {
        const BendPoint& p = polygon[k];
        output.push_back({{static_cast<float>(p[0]), static_cast<float>(p[1])},
                          internal::to_f32(internal::to_vec3(s.moved[k])),
                          unit,
                          {static_cast<float>(p[5]), static_cast<float>(p[6]), static_cast<float>(p[7])},
                          head.level,
                          head.frame,
                          head.surface});
      }
    }
  }
}

std::vector<BuildingVertex> build_meshes(const draws::KitDraws& list,
                                         std::span<const std::optional<BuildingSettle>> settles) {
  std::vector<const BuildingSettle*> table;
  table.reserve(list.frames.size());
  // One entry per frame, in frame order, so a draw's frame index selects its record directly.
  for (std::size_t j = 0; j < list.frames.size(); ++j) table.push_back(match_settle(list.frames[j], j, settles));

  const std::vector<Point3> unit_box = unit_box_triangles();
  std::vector<BuildingVertex> out;
  std::vector<BuildingVertex> temporary;
  std::vector<BuildingVertex> group;
  BendScratch scratch;

  for (const draws::KitDraw& draw : list.draws) {
    // Stops the program when the draw's frame index is outside the list, before any of that draw
    // is built.
    const BuildingSettle* record = internal::checked_at(table, draw.frame);
    if (record == nullptr) {
      build_part(list, draw, unit_box, std::nullopt, out);
      continue;
    }

    temporary.clear();
    bool built = false;
    if (!is_bare(*record)) {
      if (const auto* t = std::get_if<draws::Template>(&draw.shape);
          t != nullptr && !t->template_index && t->box && is_beam_surface(draw.surface)) {
        // A box of other proportions gives nothing here and is built as a plain box below.
        if (const auto beam = beam_triangles(*t->box)) {
          build_part(list, draw, unit_box, std::span<const Point3>(*beam), temporary);
          built = true;
        }
      } else if (const auto* strip = std::get_if<draws::Strip>(&draw.shape);
                 strip != nullptr && is_roof_surface(draw.surface)) {
        // The list is const, so the wider strip is made on a copy of the draw; a width of 0.1
        // becomes 0.15.
        draws::KitDraw thicker = draw;
        std::get<draws::Strip>(thicker.shape).width = strip->width + 0.05f;
        build_part(list, thicker, unit_box, std::nullopt, temporary);
        built = true;
      }
    }
    if (!built) build_part(list, draw, unit_box, std::nullopt, temporary);

    // Starting empty for each draw keeps a face from spanning two draws.
    group.clear();
    for (std::size_t t = 0; t + 2 < temporary.size(); t += 3) {
      const BuildingVertex* triangle = &temporary[t];
      if (!group.empty() && !joins_face(group, triangle)) {
        bend_polygon(scratch, *record, group, out);
        group.clear();
      }
      group.insert(group.end(), triangle, triangle + 3);
    }
    // The loop bends a face when the next one begins, so the last face is still waiting here.
    if (!group.empty()) bend_polygon(scratch, *record, group, out);
  }
  return out;
}

}  // namespace ov_buildings::build
