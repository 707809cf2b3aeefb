/*
 * Turns the steep ground of one 64 m square into displaced rock triangles with shades and ledge
 * spots, and computes normals for such triangles. build_cliff_pieces picks the square's cells and
 * hands them to CliffBuild, which samples a jittered grid, splits cell edges by the ground's
 * profile and stitches triangles across each cell. Each mesh point comes from cliff_sample, which
 * reads height and kind from the CliffField and moves points on steep rock downhill. Random
 * choices are hashes of positions or indices with salts, so results do not depend on the order of
 * building. cliff_normals is a separate pass over a finished triangle list.
 */
#include "ov_world/cliffs.hpp"

#include "ov_base/numeric.hpp"
#include "ov_world/far_rock.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

namespace ov_world::cliffs {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// For a 64 m square this admits cells down to 0.25 m, which bounds the grid that CliffBuild
// allocates.
constexpr std::int64_t kMaxCellsASide = 256;

// Salts of the build's draws, added to the seed base (cell size × 8).
constexpr std::uint32_t kJitterX = 9201;
constexpr std::uint32_t kJitterZ = 9203;
constexpr std::uint32_t kCentreX = 9205;
constexpr std::uint32_t kCentreZ = 9207;
// The two draws interleave so that no two middle points of a cell share a salt: k = 0 uses 9209
// and 9210, k = 1 uses 9211 and 9212.
constexpr std::uint32_t kMiddleAlong = 9209;   // + 2k for middle point k
constexpr std::uint32_t kMiddleAcross = 9210;  // + 2k

double cliff_smoothstep(double t) { return t * t * (3 - 2 * t); }

// A whole number from a double for the hash: floored, saturated to 64 bits, its low 32 bits.
std::uint32_t hash_word(double value) {
  // The narrowing keeps negative cells distinct and consecutive: -1 becomes 0xFFFFFFFF, and adding
  // 1 to that wraps to 0.
  return static_cast<std::uint32_t>(ov_base::saturating_cast<std::int64_t>(std::floor(value)));
}

// The hash of every random choice of the cliffs and of their relief, in [0, 1).
double cliff_hash(std::uint32_t ix, std::uint32_t iz, std::uint32_t seed) {
  std::uint32_t h = (ix * 374761393u) ^ (iz * 668265263u) ^ (seed * 668265261u);
  h ^= h >> 13;
  h *= 1274126177u;
  h ^= h >> 16;
  // A double holds every 32-bit value exactly, so the largest h, 4294967295, still gives a result
  // below 1.
  return static_cast<double>(h) / 4294967296.0;
}

// Smoothly blended lattice noise in [0, 1). The far terrain shader carries the same hash, noise and relief,
// so distant and near cliffs take the same forms.
double value_noise(double x, double z, std::uint32_t seed) {
  const double fi = std::floor(x);
  const double fj = std::floor(z);
  const std::uint32_t i = hash_word(fi);
  const std::uint32_t j = hash_word(fj);
  const double sx = cliff_smoothstep(x - fi);
  const double sz = cliff_smoothstep(z - fj);
  // The four corner values depend only on lattice indices, so the neighbouring lattice square
  // computes the same values along the common side and the noise has no jump there.
  const double a = cliff_hash(i, j, seed);
  const double b = cliff_hash(i + 1, j, seed);
  const double c = cliff_hash(i, j + 1, seed);
  const double d = cliff_hash(i + 1, j + 1, seed);
  return (a + (b - a) * sx) * (1 - sz) + (c + (d - c) * sx) * sz;
}

// Kinds whose rock never counts as steep never push a cliff face out.
bool never_pushes(std::uint8_t kind) { return !far_rock::rock_slope_limit(kind).has_value(); }

// The ring (2 to 22 m) on which ground that never pushes is first met around (x, z), or infinity.
double clearance(const CliffField& field, double x, double z) {
  for (int r = 2; r <= 22; r += 2) {
    const double d = r * 0.7071067811865476;
    // The diagonals are scaled by 1/√2 so that all eight probes lie r metres away. Rings are tried
    // from the inside out, so the first hit gives the smallest distance, in steps of 2 m.
    const std::array<std::array<double, 2>, 8> ring = {{{x + r, z},
                                                        {x + d, z + d},
                                                        {x, z + r},
                                                        {x - d, z + d},
                                                        {x - r, z},
                                                        {x - d, z - d},
                                                        {x, z - r},
                                                        {x + d, z - d}}};
    for (const auto& [px, pz] : ring) {
      if (never_pushes(field.kind(px, pz))) return r;
    }
  }
  return kInfinity;
}

// Shortens `margin` where the ground levels out downhill: after three flat metres in a row the push may
// reach no farther than the flat began.
double march_downhill(const CliffField& field, double x, double z, double dx, double dz, double margin) {
  int flat = 0;
  for (int o = 1; o <= 17; ++o) {
    // A flat run of `flat` metres up to here could at most cut the margin to (o - 1 - flat) × 0.7,
    // and later runs cut less, so once the margin is no larger than that, nothing further can
    // change it.
    if (margin <= (o - 1 - flat) * 0.7) break;
    const double px = x + dx * o;
    const double pz = z + dz * o;
    const double gx = (field.height(px + 1, pz) - field.height(px - 1, pz)) * 0.5;
    const double gz = (field.height(px, pz + 1) - field.height(px, pz - 1)) * 0.5;
    // The gradient is compared squared, so flat means a slope below 0.8.
    if (gx * gx + gz * gz < 0.64) {
      if (flat >= 2) {
        // This is the third flat metre in a row, so o - 3 is the last metre before the run. With
        // flat metres at 5, 6 and 7 the loop stops at o = 7 and the margin becomes at most 4 × 0.7
        // = 2.8.
        margin = std::min(margin, (o - 3) * 0.7);
        break;
      }
      ++flat;
    } else {
      flat = 0;
    }
  }
  return margin;
}

struct Relief {
  double big;  // large crag forms, 0 to 1
  double rib;  // narrow ribs, 0 to 1
};

Relief rock_relief(double x, double y, double z) {
  // Shifts the lookup by up to 20 m either way so that the crags do not follow the noise lattice.
  // Height enters the coordinates too, so the forms change up the face as well as along it.
  const double w = 40 * (value_noise(x / 70 + 3.1, z / 70 + y / 110, 9101) - 0.5);
  const double b =
      0.65 * value_noise((x + w) / 46, (z - w) / 46, 9103) + 0.35 * value_noise((x + z) / 31 + 7, y / 38, 9105);
  // Stretches the middle of the blend, 0.22 to 0.78, over the full range; values outside it clamp
  // to fully recessed or fully raised.
  const double big = cliff_smoothstep(ov_base::clamp((b - 0.22) / 0.56, 0.0, 1.0));
  const double v = 16 * (value_noise(x / 36 - y / 52, z / 36 + y / 61, 9107) - 0.5);
  const double n = value_noise((x + v) / 26, (z + v) / 26, 9109);
  // The rib value peaks at 1 where the noise crosses 0.5 and falls to 0 towards both extremes,
  // which draws narrow ridges along that contour.
  return {big, cliff_smoothstep(1 - std::fabs(2 * n - 1))};
}

// The scratch of one build: the grid's samples and each grid point's two edges' interior samples.
class CliffBuild {
 public:
  CliffBuild(const CliffField& field, double cell, double target, bool ledges, std::int64_t i0, std::int64_t j0,
             std::int64_t columns, std::int64_t rows)
      : field_(field),
        cell_(cell),
        target_(target),
        ledges_(ledges),
        seed_(static_cast<std::uint32_t>(ov_base::saturating_cast<std::int32_t>(cell * 8))),
        i0_(i0),
        j0_(j0),
        columns_(columns),
        rows_(rows),
        edges_(static_cast<std::size_t>(2 * columns * rows)) {
    // All grid points are sampled before any cell is built, row by row as slot() expects, because
    // neighbouring cells share corners.
    grid_.reserve(static_cast<std::size_t>(columns * rows));
    for (std::int64_t r = 0; r < rows; ++r) {
      for (std::int64_t c = 0; c < columns; ++c) {
        const auto [x, z] = grid_position(i0 + c, j0 + r);
        grid_.push_back(cliff_sample(field, x, z));
      }
    }
  }

  // The last row and column of points serve only as far corners of cells. The result is moved out,
  // so a build is run once.
  CliffPieces run() {
    for (std::int64_t r = 0; r + 1 < rows_; ++r) {
      for (std::int64_t c = 0; c + 1 < columns_; ++c) build_cell(i0_ + c, j0_ + r);
    }
    return std::move(out_);
  }

 private:
  using Line = std::vector<CliffSample>;

  // Moves each grid point by up to 0.3 of a cell. With 8 m cells, index 3 lands between 21.6 and
  // 26.4 m. The hash takes the absolute index, not one relative to i0_, so a neighbouring square
  // with the same cell size gets the same border points.
  std::array<double, 2> grid_position(std::int64_t ix, std::int64_t iz) const {
    const auto hx = static_cast<std::uint32_t>(ix);
    const auto hz = static_cast<std::uint32_t>(iz);
    return {((cliff_hash(hx, hz, seed_ + kJitterX) - 0.5) * 0.6 + static_cast<double>(ix)) * cell_,
            ((cliff_hash(hx, hz, seed_ + kJitterZ) - 0.5) * 0.6 + static_cast<double>(iz)) * cell_};
  }

  std::size_t slot(std::int64_t ix, std::int64_t iz) const {
    return static_cast<std::size_t>((ix - i0_) + columns_ * (iz - j0_));
  }

  const CliffSample& grid_sample(std::int64_t ix, std::int64_t iz) const { return grid_[slot(ix, iz)]; }

  // The polyline from grid point (ix, iz) to its neighbour along x (or along z): both ends and the points
  // that split the edge by the ground's profile into segments of about the target length.
  Line edge_samples(std::int64_t ix, std::int64_t iz, bool along_z) {
    const std::int64_t ex = along_z ? ix : ix + 1;
    const std::int64_t ez = along_z ? iz + 1 : iz;
    // Edges are filed under their lower grid point, so the two cells beside an edge find the same
    // entry and the same split points; different ones would open a crack. An edge with no split
    // points is stored as an empty list, which still counts as computed.
    std::optional<Line>& cached = edges_[2 * slot(ix, iz) + (along_z ? 1 : 0)];
    if (!cached) cached = interior_samples(ix, iz, ex, ez);
    Line line;
    line.reserve(cached->size() + 2);
    line.push_back(grid_sample(ix, iz));
    line.insert(line.end(), cached->begin(), cached->end());
    line.push_back(grid_sample(ex, ez));
    return line;
  }

  // Measures the ground's length along the edge in n steps, then cuts it into equal lengths, so
  // steep edges get more points. With an 8 m edge and a target of 4, n is 8: level ground totals 8
  // m and gives one interior point, while an even 8 m climb totals about 11.3 m and gives two.
  Line interior_samples(std::int64_t ix, std::int64_t iz, std::int64_t ex, std::int64_t ez) const {
    const auto [sx, sz] = grid_position(ix, iz);
    const auto [fx, fz] = grid_position(ex, ez);
    const double b = fx - sx;
    const double d = fz - sz;
    const double f = std::hypot(b, d);
    const auto n = std::clamp<std::int64_t>(
        ov_base::saturating_cast<std::int64_t>(std::ceil(f / std::max(target_ / 5, 1.0))), 2, 32);
    // Holds the start and up to 32 steps, so its size is tied to the upper clamp of n.
    std::array<double, 33> arc{};
    double previous = field_.height(sx, sz);
    for (std::int64_t k = 1; k <= n; ++k) {
      const double t = static_cast<double>(k) / static_cast<double>(n);
      const double h = field_.height(sx + b * t, sz + d * t);
      arc[k] = arc[k - 1] + std::hypot(f / static_cast<double>(n), h - previous);
      previous = h;
    }
    const double total = arc[n];
    const auto segments =
        std::clamp<std::int64_t>(ov_base::saturating_cast<std::int64_t>(std::ceil(total / target_)), 1, 10);
    Line line;
    std::int64_t k = 0;
    for (std::int64_t i = 1; i < segments; ++i) {
      // The wanted length grows with i, so k moves forward without being reset. The 1e-9 floor
      // below keeps a step of no length from dividing by zero.
      const double a = static_cast<double>(i) * total / static_cast<double>(segments);
      while (k < n - 1 && !(a <= arc[k + 1])) ++k;
      const double part = ((a - arc[k]) / std::max(arc[k + 1] - arc[k], 1e-9) + static_cast<double>(k)) /
                          static_cast<double>(n);
      line.push_back(cliff_sample(field_, sx + b * part, sz + d * part));
    }
    return line;
  }

  // The grid position at fraction v along a rail of grid samples.
  static std::array<double, 2> along(const Line& rail, double v) {
    const auto n = static_cast<std::int64_t>(rail.size());
    const double scaled = static_cast<double>(n - 1) * v;
    // Capping at n - 2 keeps the segment's far end inside the rail: with three samples and v = 1,
    // scaled is 2, z becomes 1 and t becomes 1, which is the last sample. Rails have at least two
    // samples because edge_samples adds both ends.
    const std::int64_t z = std::min(ov_base::saturating_cast<std::int64_t>(std::floor(scaled)), n - 2);
    const double t = scaled - static_cast<double>(z);
    const CliffSample& p = rail[static_cast<std::size_t>(z)];
    const CliffSample& q = rail[static_cast<std::size_t>(z + 1)];
    // Interpolates the positions before the push, since the result is sampled again and gets a
    // push of its own.
    return {p.grid_x + (q.grid_x - p.grid_x) * t, p.grid_z + (q.grid_z - p.grid_z) * t};
  }

  void build_cell(std::int64_t ix, std::int64_t iz) {
    const auto hx = static_cast<std::uint32_t>(ix);
    const auto hz = static_cast<std::uint32_t>(iz);
    const CliffSample centre =
        cliff_sample(field_, ((cliff_hash(hx, hz, seed_ + kCentreX) - 0.5) * 0.42 + static_cast<double>(ix) + 0.5) * cell_,
                     ((cliff_hash(hx, hz, seed_ + kCentreZ) - 0.5) * 0.42 + static_cast<double>(iz) + 0.5) * cell_);
    // Cells whose centre and corners all stay put are dropped here, before any edge is measured.
    if (centre.push <= 0 && grid_sample(ix, iz).push <= 0 && grid_sample(ix + 1, iz).push <= 0 &&
        grid_sample(ix, iz + 1).push <= 0 && grid_sample(ix + 1, iz + 1).push <= 0) {
      return;
    }
    const Line west = edge_samples(ix, iz, true);
    const Line east = edge_samples(ix + 1, iz, true);
    const Line north = edge_samples(ix, iz, false);
    const Line south = edge_samples(ix, iz + 1, false);
    // The pair of sides holding the most finely split edge becomes the rails, and the other pair
    // closes the ends. On a tie the rails are west and east.
    const bool rails_along_x = std::max(west.size(), east.size()) < std::max(north.size(), south.size());
    const Line& rail_a = rails_along_x ? north : west;
    const Line& rail_b = rails_along_x ? south : east;
    const Line& cross_a = rails_along_x ? west : north;
    const Line& cross_b = rails_along_x ? east : south;

    Line middle;
    const std::size_t longest = std::max(rail_a.size(), rail_b.size());
    // The rails include the longest side, so a length of 2 means that no side is split, and a fan
    // of four triangles around the centre fills the cell.
    if (longest == 2) {
      middle.push_back(centre);
    } else {
      const double spans = static_cast<double>(longest - 1);
      for (std::uint32_t k = 0; k + 1 < longest; ++k) {
        // Places one middle point near the middle of each rail segment. With three rail samples
        // there are two spans, so v is about 0.25 and then 0.75; the jitter is too small to change
        // their order.
        const double v = ov_base::clamp(
            ((cliff_hash(hx, hz, seed_ + kMiddleAlong + 2 * k) - 0.5) * 0.15 + k + 0.5) / spans, 0.0, 1.0);
        const double u = (cliff_hash(hx, hz, seed_ + kMiddleAcross + 2 * k) - 0.5) * 0.3 + 0.5;
        const auto [ax, az] = along(rail_a, v);
        const auto [bx, bz] = along(rail_b, v);
        middle.push_back(cliff_sample(field_, ax + (bx - ax) * u, az + (bz - az) * u));
      }
    }

    // Resets the limit of one ledge for this cell; with ledges off it starts as already used up.
    ledge_placed_ = !ledges_;
    // The pieces join end to end: a fan to the first cross side, a strip on each side of the
    // middle line, and a fan to the second cross side.
    for (std::size_t q = 0; q + 1 < cross_a.size(); ++q) emit_triangle(middle.front(), cross_a[q], cross_a[q + 1]);
    stitch_strip(rail_a, middle);
    stitch_strip(middle, rail_b);
    for (std::size_t q = 0; q + 1 < cross_b.size(); ++q) emit_triangle(middle.back(), cross_b[q], cross_b[q + 1]);
  }

  // Joins two polylines with a strip of triangles, each step taking the shorter of the two diagonals.
  void stitch_strip(const Line& p, const Line& q) {
    if (p.empty() || q.empty()) return;
    std::size_t j = 0;
    std::size_t i = 0;
    // Distances are taken between pushed positions, and squares suffice for comparing them.
    const auto squared = [](const CliffSample& a, const CliffSample& b) {
      return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
    };
    for (;;) {
      const bool p_can = j + 1 < p.size();
      const bool q_can = i + 1 < q.size();
      if (!p_can && !q_can) break;
      // Once one line is used up the other must advance, so lines of m and n points give m + n - 2
      // steps, and a single middle point gives a plain fan.
      bool advance_p = p_can;
      if (p_can && q_can) advance_p = squared(p[j], q[i + 1]) > squared(p[j + 1], q[i]);
      if (advance_p) {
        emit_triangle(p[j], p[j + 1], q[i]);
        ++j;
      } else {
        emit_triangle(p[j], q[i + 1], q[i]);
        ++i;
      }
    }
  }

  void emit_triangle(const CliffSample& s1, CliffSample s2, CliffSample s3) {
    // Triangles that barely leave the ground are left out; one corner pushed 0.05 m or more is
    // enough to keep a triangle.
    if (s1.push < 0.05 && s2.push < 0.05 && s3.push < 0.05) return;
    // Signed area, doubled, on the ground plan before the push. Its sign fixes the winding, so
    // callers may pass corners in either order, and a push that tilts a face past vertical does
    // not flip it.
    const double k = (s3.grid_z - s1.grid_z) * (s2.grid_x - s1.grid_x) - (s3.grid_x - s1.grid_x) * (s2.grid_z - s1.grid_z);
    if (std::fabs(k) < 1e-9) return;
    if (k < 0) std::swap(s2, s3);
    const std::array<double, 3> p0{s1.x, s1.y, s1.z};
    const std::array<double, 3> p1{s2.x, s2.y, s2.z};
    const std::array<double, 3> p2{s3.x, s3.y, s3.z};
    const std::array<double, 3> e2{p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const std::array<double, 3> e1{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const std::array<double, 3> normal{e2[1] * e1[2] - e2[2] * e1[1], e2[2] * e1[0] - e2[0] * e1[2],
                                       e2[0] * e1[1] - e2[1] * e1[0]};
    // The length of the cross product, which is twice the triangle's area. The test below is
    // negated so that a NaN is dropped too.
    const double area = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    if (!(area >= 1e-6)) return;
    // Positions and shades go out in the same order, s1, s3, s2, which makes the cross product in
    // cliff_normals point the same way as `normal` here.
    out_.positions.insert(out_.positions.end(), {p0, p2, p1});
    out_.shades.insert(out_.shades.end(),
                       {static_cast<float>(s1.shade), static_cast<float>(s3.shade), static_cast<float>(s2.shade)});
    // A ledge needs a face within about 37° of level, pushed out by more than 1 m on average.
    if (ledge_placed_ || normal[1] / area <= 0.8 || (s1.push + s2.push + s3.push) / 3 <= 1.0) return;
    const double cx = (p0[0] + p1[0] + p2[0]) / 3;
    const double cy = (p0[1] + p1[1] + p2[1]) / 3;
    const double cz = (p0[2] + p1[2] + p2[2]) / 3;
    // Returning here leaves ledge_placed_ unset, so a later triangle of the cell may still supply
    // the ledge.
    if (field_.kind(cx, cz) == 8) return;
    out_.ledges.push_back({cx, cy, cz, std::sqrt(area) * 0.15 + 0.5});
    ledge_placed_ = true;
  }

  const CliffField& field_;
  double cell_;
  double target_;
  bool ledges_;
  std::uint32_t seed_;  // the seed base of every draw
  std::int64_t i0_, j0_, columns_, rows_;
  std::vector<CliffSample> grid_;               // one a grid point, row by row
  std::vector<std::optional<Line>> edges_;      // two a grid point: along x, then along z; empty until used
  bool ledge_placed_ = true;                    // whether this cell may take no further ledge
  CliffPieces out_;
};

// Normalises `v`, or gives nothing when its inverse length is not a positive finite number.
std::optional<std::array<float, 3>> normalised(const std::array<float, 3>& v) {
  const float inverse = 1.0f / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector gives an infinite inverse, an overflowing length gives 0 and a NaN fails the
  // comparison, so each of them yields nothing.
  if (!(inverse > 0 && std::isfinite(inverse))) return std::nullopt;
  return std::array<float, 3>{v[0] * inverse, v[1] * inverse, v[2] * inverse};
}

// Only chooses the bucket; the map compares whole keys, so a collision costs time but never merges
// two corners.
struct KeyHash {
  std::size_t operator()(const std::array<std::int64_t, 3>& k) const {
    return std::hash<std::int64_t>{}(k[0] * 73856093 ^ k[1] * 19349663 ^ k[2] * 83492791);
  }
};

}  // namespace

// Points move horizontally only and keep the ground's height y. Each early return gives the
// unmoved point with shade 0.5, and the costlier probing of clearance and march_downhill runs only
// for rock that is steep enough.
CliffSample cliff_sample(const CliffField& field, double x, double z) {
  const double y = field.height(x, z);
  const CliffSample flat{x, z, x, y, z, 0, 0.5};
  const std::uint8_t kind = field.kind(x, z);
  if (never_pushes(kind)) return flat;
  const double gx = (field.height(x + 2, z) - field.height(x - 2, z)) * 0.25;
  const double gz = (field.height(x, z + 2) - field.height(x, z - 2)) * 0.25;
  const double slope = std::hypot(gx, gz);
  // Steepness rises from 0 at the kind's slope limit to 1 at 0.8 above it. The limit is present
  // because never_pushes has already turned away kinds without one.
  const double steep = ov_base::clamp((slope - *far_rock::rock_slope_limit(kind)) / 0.8, 0.0, 1.0);
  if (!(steep > 0)) return flat;  // a NaN slope from a broken field does not push either
  const double room = clearance(field, x, z);
  // The last 6 m before ground that never pushes stay still, and the push fades in beyond. Room of
  // 8 m leaves a margin of 2 and near = 1/3, which smoothstep turns into about 0.26; from 12 m on
  // there is no fading.
  if (room <= 6) return flat;
  double margin = room - 6;
  const double near = std::isinf(margin) ? 1.0 : ov_base::clamp(margin / 6, 0.0, 1.0);
  const double dx = -gx / slope;
  const double dz = -gz / slope;
  margin = march_downhill(field, x, z, dx, dz, margin);
  const Relief relief = rock_relief(x, y, z);
  // The relief gives at most 8 + 2.5 + 0.6 = 11.1 m. With big 0.5, rib 0.4, steep 0.5 and near 1
  // the push is 5.6 × 0.5 = 2.8 m, unless the margin is smaller.
  const double push = std::max(std::min((8 * relief.big + 2.5 * relief.rib + 0.6) * cliff_smoothstep(steep) *
                                            cliff_smoothstep(near),
                                        margin),
                               0.0);
  // Shade runs opposite to relief: hollows approach 1, and full crags with full ribs reach 0.
  const double shade = ov_base::clamp(1 - (0.62 * relief.big + 0.38 * relief.rib), 0.0, 1.0);
  return {x, z, x + dx * push, y, z + dz * push, push, shade};
}

CliffPieces build_cliff_pieces(const CliffField& field, double x0, double z0, double cell, double target, bool ledges) {
  // Written as a negation so that a NaN cell size is refused along with zero and negative ones.
  if (!(cell > 0) || 64 / cell > static_cast<double>(kMaxCellsASide)) return {};
  // The small offset keeps a start that rounding put just above a whole number from skipping a
  // grid line. With 8 m cells and x0 = 64 the indices run from 8 to 16, and 16 is also where the
  // next square begins.
  const auto first = [&](double start) { return ov_base::saturating_cast<std::int64_t>(std::ceil(start / cell - 1e-9)); };
  const std::int64_t i0 = first(x0);
  const std::int64_t i1 = first(x0 + 64);
  const std::int64_t j0 = first(z0);
  const std::int64_t j1 = first(z0 + 64);
  // Cells larger than the square may have no grid line starting in it: with a cell of 100 and x0 =
  // 10 both indices are 1, and nothing is built.
  if (i1 <= i0 || j1 <= j0) return {};
  return CliffBuild(field, cell, target, ledges, i0, j0, i1 - i0 + 1, j1 - j0 + 1).run();
}

// Takes three positions a triangle and ignores an incomplete last one, so the result is then
// shorter than the input. Two passes are needed because a corner's sum must hold all its triangles
// before it is used.
std::vector<std::array<float, 3>> cliff_normals(const std::vector<std::array<double, 3>>& positions) {
  const std::size_t count = positions.size() / 3 * 3;
  std::vector<std::array<float, 3>> cross(count / 3);
  std::unordered_map<std::array<std::int64_t, 3>, std::array<float, 3>, KeyHash> sums;
  // Corners in the same 1/256 m box count as one point. Both passes key the float position, so the
  // second finds the sums of the first.
  const auto key = [](const std::array<float, 3>& p) {
    return std::array<std::int64_t, 3>{ov_base::saturating_cast<std::int64_t>(std::floor(p[0] * 256.0f)),
                                       ov_base::saturating_cast<std::int64_t>(std::floor(p[1] * 256.0f)),
                                       ov_base::saturating_cast<std::int64_t>(std::floor(p[2] * 256.0f))};
  };
  const auto as_f32 = [&](std::size_t k) {
    return std::array<float, 3>{static_cast<float>(positions[k][0]), static_cast<float>(positions[k][1]),
                                static_cast<float>(positions[k][2])};
  };
  for (std::size_t t = 0; t < count / 3; ++t) {
    const auto q0 = as_f32(3 * t);
    const auto q1 = as_f32(3 * t + 1);
    const auto q2 = as_f32(3 * t + 2);
    const std::array<float, 3> a{q1[0] - q0[0], q1[1] - q0[1], q1[2] - q0[2]};
    const std::array<float, 3> b{q2[0] - q0[0], q2[1] - q0[1], q2[2] - q0[2]};
    cross[t] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    for (const auto& q : {q0, q1, q2}) {
      auto& sum = sums[key(q)];
      // The cross products are added unnormalised, so larger triangles weigh more in the shared
      // normal.
      for (int c = 0; c < 3; ++c) sum[c] += cross[t][c];
    }
  }
  constexpr std::array<float, 3> kUp{0, 1, 0};
  std::vector<std::array<float, 3>> normals;
  normals.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    // A triangle without area falls back to straight up, and a corner whose sum cancels out falls
    // back to its face.
    const std::array<float, 3> face = normalised(cross[k / 3]).value_or(kUp);
    const std::array<float, 3> shared = normalised(sums[key(as_f32(k))]).value_or(face);
    // Keeps the faceted look with a hint of smoothing: a face of (1, 0, 0) and a shared normal of
    // (0, 1, 0) give (0.9, 0.1, 0), about (0.994, 0.110, 0) once normalised.
    const std::array<float, 3> bent{0.1f * shared[0] + 0.9f * face[0], 0.1f * shared[1] + 0.9f * face[1],
                                    0.1f * shared[2] + 0.9f * face[2]};
    normals.push_back(normalised(bent).value_or(kUp));
  }
  return normals;
}

}  // namespace ov_world::cliffs
