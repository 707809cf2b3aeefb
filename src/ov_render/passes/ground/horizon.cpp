/*
 * Keeps a field of ground slopes around the eye and answers whether a rectangle or sphere lies
 * below it. `update` refreshes two pyramids of lowest heights, near from chunks and far from
 * tiles, each when its version stamp changes, and the near one also when its snapped corner moves.
 * `march_rows` then walks outward in each sector, asks `ground_min` for the ground under each ring
 * and stores the steepest slope so far. The queries `rect_beyond` and `sphere_hidden` read those
 * rows against the eye stored by the last `update`, so `update` has to run first; while `ready` is
 * false they hide nothing.
 */
#include "ov_render/passes/ground/horizon.hpp"

#include "ov_base/log.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_platform/jobs.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_render::horizon {

namespace {

// Also the mark for missing heights: +inf in the near grid, -inf in the finished far grid. Neither
// is finite, so `march_rows` skips both.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Sector s covers pseudo-angles [s / 64, (s + 1) / 64).
constexpr float kSectorsPerQuarter = 64.0f;

// Needs a non-zero vector. `pseudo_direction` passes components whose magnitudes sum to 1, so the
// length is never below about 0.7.
std::array<float, 2> normalised(std::array<float, 2> v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
  return {v[0] / length, v[1] / length};
}

}  // namespace

// Maps a direction to 0..4, one unit a quarter turn, by divisions alone: (1, 1) gives 0.5, (-1, 1)
// gives 1.5, (-1, -1) gives 2.5 and (1, -1) gives 3.5. It grows steadily with the true angle but
// not evenly. The zero vector gives 0 instead of dividing by zero.
float pseudo_angle(float dx, float dz) {
  if (dx >= 0.0f && dz >= 0.0f) return dx + dz == 0.0f ? 0.0f : dz / (dx + dz);
  if (dx < 0.0f && dz >= 0.0f) return 1.0f - dx / (dz - dx);
  if (dx < 0.0f) return 2.0f - dz / (-dx - dz);
  return 3.0f + dx / (dx - dz);
}

// Inverse of `pseudo_angle`, with unit length. The `& 3` wraps whole turns, so 4.0, the end of the
// last sector, gives the same direction as 0.
std::array<float, 2> pseudo_direction(float p) {
  const float quarter = std::floor(p);
  const float f = p - quarter;
  switch (static_cast<int>(quarter) & 3) {
    case 0: return normalised({1.0f - f, f});
    case 1: return normalised({-f, 1.0f - f});
    case 2: return normalised({f - 1.0f, -f});
    default: return normalised({f, f - 1.0f});
  }
}

// Precomputes what depends on neither eye nor ground: ring boundaries, and for each ring the
// square to sample and the pyramid level to read it from.
Horizon::Horizon() {
  for (std::size_t k = 0; k <= kRings; ++k) {
    const float share = static_cast<float>(k) / static_cast<float>(kRings);
    // Squaring makes rings thin near the eye and deep far out: the inner half of them covers a
    // quarter of the reach. Both queries invert this with a square root, so the formulas must
    // change together.
    boundaries[k] = kFieldReach * share * share;
  }
  // The widest sector: the largest angle between its two boundary directions.
  float widest = 0.0f;
  // Equal steps of pseudo-angle are unequal true angles, so the widest sector is measured and used
  // for all of them.
  for (std::size_t s = 0; s < kDirections; ++s) {
    const auto a = pseudo_direction(static_cast<float>(s) / kSectorsPerQuarter);
    const auto b = pseudo_direction(static_cast<float>(s + 1) / kSectorsPerQuarter);
    // Rounding can push the dot product of two unit vectors just past 1, where `acos` returns NaN.
    const float dot = ov_base::clamp(a[0] * b[0] + a[1] * b[1], -1.0f, 1.0f);
    widest = ov_base::max_num(widest, std::acos(dot));
  }
  for (std::size_t i = 0; i < kRings; ++i) {
    const float t0 = boundaries[i];
    const float t1 = boundaries[i + 1];
    sample_distance[i] = (t0 + t1) / 2.0f;
    const float radial = (t1 - t0) / 2.0f;
    const float across = widest * t1 / 2.0f;
    // Half side of a square around the sample point, from half the ring's depth and half the
    // widest sector's breadth at the outer edge, plus a small margin.
    query_half[i] = 1.05f * std::sqrt(radial * radial + across * across) + 0.1f;
    // Takes the finest level whose cell is wider than the whole square, so a query touches at most
    // two cells an axis. Levels past the near pyramid are answered by the far one.
    std::uint8_t level = 0;
    while (level < 12 && !(kNearCell * static_cast<float>(1u << level) > 2.0f * query_half[i])) ++level;
    query_level[i] = level;
  }
  for (std::size_t s = 0; s < kDirections; ++s) {
    directions[s] = pseudo_direction((static_cast<float>(s) + 0.5f) / kSectorsPerQuarter);
    rows[s].slopes.fill(-kInf);
    rows[s].sector = static_cast<std::uint16_t>(s);
  }
}

// Lowest height over all cells touched by the square of half side `r` around (x, z). The near grid
// answers only if it holds the whole square with every cell known; otherwise the far grid does,
// and -inf means unknown.
float ground_min(const Horizon& h, float x, float z, float r, std::uint32_t level) {
  if (level < kNearLevels && h.near_valid) {
    const float cell = kNearCell * static_cast<float>(1u << level);
    const auto n = static_cast<std::int64_t>(kNearCells >> level);
    // Saturates because casting a float outside the integer's range is undefined; such indices
    // then fail the bounds test.
    const auto index = [cell](float at) { return ov_base::saturating_cast<std::int64_t>(std::floor(at / cell)); };
    const std::int64_t x0 = index(x - r - h.near_origin[0]), x1 = index(x + r - h.near_origin[0]);
    const std::int64_t z0 = index(z - r - h.near_origin[1]), z1 = index(z + r - h.near_origin[1]);
    if (x0 >= 0 && z0 >= 0 && x1 < n && z1 < n) {
      const std::vector<float>& cells = h.near[level];
      float lowest = kInf;
      bool unknown = false;
      for (std::int64_t j = z0; j <= z1 && !unknown; ++j) {
        for (std::int64_t i = x0; i <= x1; ++i) {
          const float v = cells[static_cast<std::size_t>(j * n + i)];
          if (v == kInf) {
            unknown = true;
            break;
          }
          lowest = ov_base::min_num(lowest, v);
        }
      }
      if (!unknown) return lowest;
    }
  }
  // Far levels start two steps later: levels 0 to 2 read far level 0, level 5 reads far level 3,
  // clamped to the coarsest one.
  const std::uint32_t far_level = std::min<std::uint32_t>(level >= 2 ? level - 2 : 0, kFarLevels - 1);
  const FarLevel& grid = h.far[far_level];
  if (grid.count_x == 0 || grid.count_z == 0) return -kInf;
  const float cell = kFarCell * static_cast<float>(1u << far_level);
  const auto index = [cell](float at) { return ov_base::saturating_cast<std::int64_t>(std::floor(at / cell)); };
  const std::int64_t x0 = index(x - r - h.far_origin[0]), x1 = index(x + r - h.far_origin[0]);
  const std::int64_t z0 = index(z - r - h.far_origin[1]), z1 = index(z + r - h.far_origin[1]);
  const auto nx = static_cast<std::int64_t>(grid.count_x), nz = static_cast<std::int64_t>(grid.count_z);
  if (x0 < 0 || z0 < 0 || x1 >= nx || z1 >= nz) return -kInf;
  float lowest = kInf;
  for (std::int64_t j = z0; j <= z1; ++j) {
    for (std::int64_t i = x0; i <= x1; ++i) lowest = ov_base::min_num(lowest, grid.cells[static_cast<std::size_t>(j * nx + i)]);
  }
  return lowest;
}

namespace {

// Fills level 0 from the chunks, 8 × 8 heights each, then builds every coarser level from the one
// below. `near_origin` must already be set, since cells are placed relative to it.
void build_near(Horizon& h, const Sources& sources) {
  h.near_built = true;
  h.near_stamp = sources.near_version;
  h.near_valid = true;
  for (std::size_t level = 0; level < kNearLevels; ++level) {
    const std::size_t n = kNearCells >> level;
    h.near[level].assign(n * n, kInf);
  }
  std::vector<float>& base = h.near[0];
  const auto n = static_cast<std::int64_t>(kNearCells);
  bool off_lattice = false;
  if (sources.each_chunk) {
    sources.each_chunk([&](Vec3 offset, const std::array<float, 64>& blocks) {
      if (off_lattice) return;
      const float u = (offset[0] - h.near_origin[0]) / kNearCell;
      const float v = (offset[2] - h.near_origin[1]) / kNearCell;
      const float ur = std::round(u), vr = std::round(v);
      // Chunks must sit on whole cells, within a thousandth of one. The negated comparisons also
      // reject a NaN offset.
      if (!(std::abs(u - ur) <= 0.001f) || !(std::abs(v - vr) <= 0.001f)) {
        off_lattice = true;
        return;
      }
      const auto cu = ov_base::saturating_cast<std::int64_t>(ur);
      const auto cv = ov_base::saturating_cast<std::int64_t>(vr);
      for (std::int64_t b = 0; b < 8; ++b) {
        for (std::int64_t a = 0; a < 8; ++a) {
          const std::int64_t i = cu + a, j = cv + b;
          // A chunk across the grid's edge keeps the cells that fall inside.
          if (i < 0 || j < 0 || i >= n || j >= n) continue;
          base[static_cast<std::size_t>(j * n + i)] = offset[1] + blocks[static_cast<std::size_t>(b * 8 + a)];
        }
      }
    });
  }
  if (off_lattice) {
    // The far grid alone answers until the chunk map changes again.
    h.near_valid = false;
    // Defeats the early return in `update`, so the field is marched again without the near grid.
    h.computed = false;
    return;
  }
  for (std::size_t level = 1; level < kNearLevels; ++level) {
    const std::size_t n_child = kNearCells >> (level - 1);
    const std::size_t n_here = n_child / 2;
    const std::vector<float>& child = h.near[level - 1];
    std::vector<float>& here = h.near[level];
    for (std::size_t j = 0; j < n_here; ++j) {
      for (std::size_t i = 0; i < n_here; ++i) {
        const float c00 = child[(2 * j) * n_child + 2 * i], c10 = child[(2 * j) * n_child + 2 * i + 1];
        const float c01 = child[(2 * j + 1) * n_child + 2 * i], c11 = child[(2 * j + 1) * n_child + 2 * i + 1];
        // Unknown is +inf, which a plain minimum would drop: 5, 7, +inf, 9 would come out as 5.
        // One unknown child therefore makes the parent unknown.
        const bool unknown = c00 == kInf || c10 == kInf || c01 == kInf || c11 == kInf;
        here[j * n_here + i] = unknown ? kInf : ov_base::min_num(ov_base::min_num(c00, c10), ov_base::min_num(c01, c11));
      }
    }
  }
}

// Zero counts make `ground_min` return -inf for the far grid.
void empty_far(Horizon& h) {
  for (FarLevel& level : h.far) level = FarLevel{};
}

// Walks the tiles twice, first for their extent, then to lower the cells their samples cover. The
// stamp is set and the grid emptied up front, so an early return leaves no far data until
// `far_version` changes.
void build_far(Horizon& h, const Sources& sources) {
  h.far_built = true;
  h.far_stamp = sources.far_version;
  empty_far(h);
  double min_x = std::numeric_limits<double>::infinity(), min_z = min_x;
  double max_x = -min_x, max_z = -min_x;
  bool any = false;
  if (sources.each_tile) {
    sources.each_tile([&](const FarHeights& t) {
      any = true;
      min_x = std::min(min_x, static_cast<double>(t.origin_x));
      min_z = std::min(min_z, static_cast<double>(t.origin_z));
      max_x = std::max(max_x, static_cast<double>(t.origin_x) + static_cast<double>(t.count_x) * t.spacing);
      max_z = std::max(max_z, static_cast<double>(t.origin_z) + static_cast<double>(t.count_z) * t.spacing);
    });
  }
  if (!any || !std::isfinite(min_x) || !std::isfinite(min_z) || !std::isfinite(max_x) || !std::isfinite(max_z)) {
    return;
  }
  // Snaps the corner down to a whole cell: with 32 m cells, a least x of -40 gives -64.
  const double origin_x = kFarCell * std::floor(min_x / kFarCell);
  const double origin_z = kFarCell * std::floor(min_z / kFarCell);
  // The one extra cell lies past the last sample's footprint and ends as -inf, so coarse cells
  // overhanging the data's edge read as unknown.
  const double cells_x = std::ceil((max_x - origin_x) / kFarCell) + 1.0;
  const double cells_z = std::ceil((max_z - origin_z) / kFarCell) + 1.0;
  if (!(cells_x <= static_cast<double>(kFarCellsCap)) || !(cells_z <= static_cast<double>(kFarCellsCap))) {
    // One tile placed absurdly far would ask for billions of cells: no far occlusion instead.
    if (!h.far_capped_warned) {
      ov_base::log(ov_base::LogLevel::Warn, "ov_render::horizon",
                   "far tiles span {} × {} cells of 32 m (at most {} a side): no far occlusion", cells_x, cells_z,
                   kFarCellsCap);
      h.far_capped_warned = true;
    }
    return;
  }
  h.far_origin = {static_cast<float>(origin_x), static_cast<float>(origin_z)};
  const auto nx = static_cast<std::uint64_t>(cells_x), nz = static_cast<std::uint64_t>(cells_z);
  FarLevel& base = h.far[0];
  base.count_x = nx;
  base.count_z = nz;
  base.cells.assign(nx * nz, kInf);
  const auto clamp_cell = [](double at, std::uint64_t n) {
    // Clamps while still a double, because casting a negative or huge value to an unsigned integer
    // is undefined.
    return static_cast<std::uint64_t>(std::clamp(at, 0.0, static_cast<double>(n)));
  };
  sources.each_tile([&](const FarHeights& t) {
    // Bounded by both the samples present and the declared grid. A zero `count_x` gives a zero
    // count, so the modulo below never divides by zero.
    const std::size_t count = std::min<std::size_t>(t.samples.size(), std::size_t{t.count_x} * t.count_z);
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t i = k % t.count_x, j = k / t.count_x;
      const float height = t.samples[k] + t.base_y;
      const double px = static_cast<double>(t.origin_x) + static_cast<double>(i) * t.spacing - origin_x;
      const double pz = static_cast<double>(t.origin_z) + static_cast<double>(j) * t.spacing - origin_z;
      // A sample covers the square from itself to the next sample, and at least one cell. With 32
      // m cells, a sample at 32 with spacing 64 lowers cells 1 and 2; one at 48 with spacing 16
      // lowers cell 1 alone.
      const double fx = std::floor(px / kFarCell), fz = std::floor(pz / kFarCell);
      const double ex = std::max(std::ceil((px + t.spacing) / kFarCell), fx + 1.0);
      const double ez = std::max(std::ceil((pz + t.spacing) / kFarCell), fz + 1.0);
      const std::uint64_t x0 = clamp_cell(fx, nx), x1 = clamp_cell(ex, nx);
      const std::uint64_t z0 = clamp_cell(fz, nz), z1 = clamp_cell(ez, nz);
      for (std::uint64_t cz = z0; cz < z1; ++cz) {
        for (std::uint64_t cx = x0; cx < x1; ++cx) {
          float& cell = base.cells[cz * nx + cx];
          cell = ov_base::min_num(cell, height);
        }
      }
    }
  });
  // No far data there: never an occluder.
  for (float& cell : base.cells) {
    // Has to happen before the coarser levels are built: -inf survives their minimum, where +inf
    // would vanish beside a known height.
    if (cell == kInf) cell = -kInf;
  }
  for (std::size_t level = 1; level < kFarLevels; ++level) {
    const FarLevel& child = h.far[level - 1];
    FarLevel& here = h.far[level];
    // Rounds up so an odd last column keeps a parent: 5 cells become 3.
    here.count_x = (child.count_x + 1) / 2;
    here.count_z = (child.count_z + 1) / 2;
    here.cells.assign(here.count_x * here.count_z, kInf);
    for (std::uint64_t j = 0; j < child.count_z; ++j) {
      for (std::uint64_t i = 0; i < child.count_x; ++i) {
        float& cell = here.cells[(j / 2) * here.count_x + i / 2];
        cell = ov_base::min_num(cell, child.cells[j * child.count_x + i]);
      }
    }
  }
}

}  // namespace

// Fills rows `first` up to but not including `end`. It only reads `h` and writes just its own
// rows, so separate ranges can run in parallel.
void march_rows(const Horizon& h, std::size_t first, std::size_t end, std::span<Row> rows) {
  const Vec3& eye = h.eye;
  for (std::size_t s = first; s < end; ++s) {
    Row& row = rows[s];
    const auto [dx, dz] = h.directions[s];
    float running = -kInf;
    for (std::size_t i = 0; i < kRings; ++i) {
      const float x = eye[0] + dx * h.sample_distance[i];
      const float z = eye[2] + dz * h.sample_distance[i];
      const float ground = ground_min(h, x, z, h.query_half[i], h.query_level[i]);
      float slope = -kInf;
      // Unknown ground (either infinity) never occludes.
      if (std::isfinite(ground)) {
        const float rise = ground - eye[1];
        // Picks the ring edge that gives the lower slope. For a ring from 100 to 200, a rise of 10
        // counts as 10 / 200 = 0.05 and a rise of -10 as -10 / 100 = -0.1. The first ring starts
        // at 0, so ground below the eye gives no slope there.
        if (rise >= 0.0f) {
          slope = rise / h.boundaries[i + 1];
        } else if (h.boundaries[i] > 0.0f) {
          slope = rise / h.boundaries[i];
        }
      }
      // Keeps the steepest slope so far, so a row never falls outward and one entry speaks for all
      // rings up to it.
      if (slope > running) running = slope;
      row.slopes[i] = running;
    }
  }
}

void update(Horizon& h, Vec3 eye, const Sources& sources) { update(h, eye, sources, ov_platform::jobs::workers()); }

void update(Horizon& h, Vec3 eye, const Sources& sources, unsigned workers) {
  // The corner lies 1024 back from the eye, snapped down to a multiple of 64: an eye at 100 gives
  // -960. It moves only when the eye crosses such a line, which spares a rebuild on small steps.
  const std::array<float, 2> origin{64.0f * std::floor((eye[0] - 1024.0f) / 64.0f),
                                    64.0f * std::floor((eye[2] - 1024.0f) / 64.0f)};
  const bool moved = origin != h.near_origin;
  // An abandoned near grid waits for the chunk map to change: moving the corner keeps chunks off its lattice.
  if (!h.near_built || sources.near_version != h.near_stamp || (moved && h.near_valid)) {
    h.near_origin = origin;
    build_near(h, sources);
  }
  if (!h.far_built || sources.far_version != h.far_stamp) build_far(h, sources);

  // The field depends on the eye and both grids; with all three unchanged the stored rows still
  // hold.
  if (h.computed && eye == h.field_eye && h.near_stamp == h.field_near_stamp && h.far_stamp == h.field_far_stamp) return;
  h.eye = eye;
  h.field_counter += 1;
  // Without known ground below the eye the field is not marched. The rows then keep older slopes,
  // which is why the queries test `ready` first.
  const float ground = ground_min(h, eye[0], eye[2], 8.0f, 1);
  h.ready = std::isfinite(ground) && ground < eye[1];
  if (h.ready) {
    const std::size_t count = h.rows.size();
    const std::span<Row> rows(h.rows);
    const Horizon& shared = h;
    if (count >= 32) {
      // At least 16 rows a piece and at most one piece more than the workers. For 256 rows and 6
      // workers: 7 pieces of 37 rows, the last cut to 34.
      const std::size_t pieces = std::min<std::size_t>(count / 16, std::size_t{std::max(workers, 1u)} + 1);
      const std::size_t per_job = (count + pieces - 1) / pieces;
      const std::size_t jobs = (count + per_job - 1) / per_job;
      ov_platform::jobs::split(jobs, [&shared, rows, per_job, count](std::uint64_t job) {
        const std::size_t first = static_cast<std::size_t>(job) * per_job;
        march_rows(shared, first, std::min(first + per_job, count), rows);
      });
    } else {
      march_rows(shared, 0, count, rows);
    }
  }
  // Recorded even when not ready, so an unchanged eye and unchanged grids are not tried again.
  h.computed = true;
  h.field_eye = eye;
  h.field_near_stamp = h.near_stamp;
  h.field_far_stamp = h.far_stamp;
}

namespace {

// True when every sector from `first` to `last` (taken modulo 256) rises above `slope` at ring `ring`.
bool sectors_above(const Horizon& horizon, std::int64_t first, std::int64_t last, std::size_t ring, float slope) {
  // Callers pass sectors below 0 or above 255 when a span crosses the seam; the double modulo
  // turns -3 into 253.
  for (std::int64_t s = first; s <= last; ++s) {
    const auto sector = static_cast<std::size_t>(((s % 256) + 256) % 256);
    if (!(horizon.rows[sector].slopes[ring] > slope)) return false;
  }
  return true;
}

}  // namespace

// True when the ground hides the rectangle up to its top, `far_corner`'s y, in every sector it
// spans. Doubtful cases, such as an eye above the rectangle or a very wide span, return false.
bool rect_beyond(const Horizon& horizon, float x0, float z0, Vec3 far_corner) {
  if (!horizon.ready) return false;
  const auto [x1, y1, z1] = far_corner;
  const Vec3& eye = horizon.eye;
  if (eye[0] >= x0 && eye[0] <= x1 && eye[2] >= z0 && eye[2] <= z1) return false;
  // Distance to the nearest edge on each axis, 0 where the eye is within that span.
  const float gap_x = ov_base::max_num(ov_base::max_num(x0 - eye[0], eye[0] - x1), 0.0f);
  const float gap_z = ov_base::max_num(ov_base::max_num(z0 - eye[2], eye[2] - z1), 0.0f);
  const float near = std::sqrt(gap_x * gap_x + gap_z * gap_z);
  // Inverts the quadratic boundaries to guess the ring; the loop below steps back until the ring's
  // outer edge is no farther than the rectangle, so only ground in front of it counts.
  const auto r = ov_base::saturating_cast<std::int64_t>(std::sqrt(near / kFieldReach) * static_cast<float>(kRings));
  if (r <= 0) return false;
  std::int64_t ring = std::min<std::int64_t>(r, kRings) - 1;
  while (ring >= 0 && !(horizon.boundaries[static_cast<std::size_t>(ring) + 1] <= near)) --ring;
  if (ring < 0) return false;
  const float far_x = ov_base::max_num(std::abs(x0 - eye[0]), std::abs(x1 - eye[0]));
  const float far_z = ov_base::max_num(std::abs(z0 - eye[2]), std::abs(z1 - eye[2]));
  const float far = std::sqrt(far_x * far_x + far_z * far_z);
  const float p0 = pseudo_angle(x0 - eye[0], z0 - eye[2]);
  float lo = 0.0f;
  float hi = 0.0f;
  for (const auto& [cx, cz] : {std::pair{x1, z0}, std::pair{x1, z1}, std::pair{x0, z1}}) {
    float d = pseudo_angle(cx - eye[0], cz - eye[2]) - p0;
    // Wraps the difference to within half a turn, so a rectangle across the seam stays narrow:
    // from 3.9 to 0.1 is -3.8, which becomes 0.2.
    d -= 4.0f * ov_base::round_half_away(d / 4.0f);
    lo = ov_base::min_num(lo, d);
    hi = ov_base::max_num(hi, d);
  }
  const auto first = ov_base::saturating_cast<std::int64_t>(std::floor((lo + p0) * 64.0f));
  const auto last = ov_base::saturating_cast<std::int64_t>(std::floor((hi + p0) * 64.0f));
  if (last - first > 48) return false;
  const float rise = y1 + 0.25f - eye[1];
  // The steepest slope at which the top could appear, plus margins. A top above the eye is
  // steepest at the near distance, one below it at the far one: with near 100 and far 200, a rise
  // of 5 gives 0.051 and a rise of -5 gives -0.024.
  const float slope = rise / (rise < 0.0f ? far : near) + 0.001f;
  return sectors_above(horizon, first, last, static_cast<std::size_t>(ring), slope);
}

// Tests the sphere's top against the rows as `rect_beyond` does, over the sectors its width
// covers.
bool sphere_hidden(const Horizon& horizon, float x, float y, float z, float radius) {
  if (!horizon.ready) return false;
  const float dx = x - horizon.eye[0];
  const float dz = z - horizon.eye[2];
  const float b = std::sqrt(dx * dx + dz * dz);
  // Keeps the eye well outside the sphere, which leaves `inner` positive and `b` fit to divide by.
  // A NaN distance fails the test too.
  if (!(2.0f * radius + 1.0f <= b)) return false;
  const float inner = b - radius;
  const auto rings = std::min<std::int64_t>(
      ov_base::saturating_cast<std::int64_t>(std::floor(static_cast<float>(kRings) * std::sqrt(inner / kFieldReach))), kRings);
  std::int64_t ring = rings - 1;
  while (ring >= 0 && inner < horizon.boundaries[static_cast<std::size_t>(ring) + 1]) --ring;
  if (ring < 0) return false;
  const float direction = pseudo_angle(dx, dz) * 64.0f;
  // Bounds the half angle asin(radius / b) from above by π/2 · radius / b; pseudo-angle grows by
  // at most one unit a radian, so the bound holds in sectors as well. A radius of 10 at distance
  // 100 gives about 10 sectors each side.
  const float half_width = static_cast<float>(ov_base::kPi / 2.0) * radius / b * 64.0f;
  const auto first = ov_base::saturating_cast<std::int64_t>(std::floor(direction - half_width));
  const auto last = ov_base::saturating_cast<std::int64_t>(std::floor(direction + half_width));
  if (last - first + 1 > 48) return false;
  const float slope = (y + radius + 0.25f - horizon.eye[1]) / (inner >= 0.0f ? inner : b + radius) + 0.001f;
  return sectors_above(horizon, first, last, static_cast<std::size_t>(ring), slope);
}

}  // namespace ov_render::horizon
