/*
 * Answers the questions a climbing body asks of the world around it: which edges are near, which
 * ladder it can enter, what it could climb or vault, and which wall stands ahead. The lookups by
 * edge grid turn a circle into a chunk range and visit the grids there; the others query solids
 * and floor heights directly. `edge_flags_near` gives the flags by which `climb_target` picks its
 * probes, and treats an unbuilt grid as if it held every kind of edge. Results go into
 * caller-owned buffers where a list is needed, and those are overwritten on each call.
 */
#include "ov_sim/systems/climb/lookups.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/systems/climb/over.hpp"
#include "ov_sim/systems/climb/probe.hpp"
#include "ov_sim/systems/collision/movement.hpp"
#include "ov_sim/systems/collision/solids.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ov_sim::systems::climb {

namespace {

constexpr std::uint8_t kAllFlags = 0x0f;
constexpr double kChunkSide = 64.0;

// Positions come from outside too (a snapshot's), and may lie past the i64 range: the floor saturates.
std::int64_t floor64(double v) { return ov_base::saturating_cast<std::int64_t>(std::floor(v)); }

// The chunk range a search of radius r around (x, z) reads: 16 m wider than the circle, since a chunk's grid
// reaches past its own square to the boxes of its colliders and ladders. Chunks lie on i32 coordinates, so
// the range is cut to them, and `past_chunks` says that some of it lay beyond, where no chunk has a grid. A
// search whose bounds are not finite reads nothing.
struct ChunkRange {
  // The default range ends before it starts, so it is empty.
  std::int32_t i0 = 0, i1 = -1, j0 = 0, j1 = -1;
  bool past_chunks = false;
  bool empty() const { return i0 > i1 || j0 > j1; }
};

ChunkRange chunk_range(double x, double z, double r) {
  // At x = 0 and r = 2 the bounds are -18/64 and 18/64, so chunks -1 and 0 are read; at x = 32
  // only chunk 0 is.
  const std::array<double, 4> bounds{(x - r - 16.0) / kChunkSide, (x + r + 16.0) / kChunkSide,
                                     (z - r - 16.0) / kChunkSide, (z + r + 16.0) / kChunkSide};
  if (!std::ranges::all_of(bounds, [](double b) { return std::isfinite(b); })) return {};
  const std::int64_t i0 = floor64(bounds[0]), i1 = floor64(bounds[1]);
  const std::int64_t j0 = floor64(bounds[2]), j1 = floor64(bounds[3]);
  if (i0 > i1 || j0 > j1) return {};
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  ChunkRange range;
  range.past_chunks = i0 < kLow || i1 > kHigh || j0 < kLow || j1 > kHigh;
  // A range wholly outside the i32 coordinates comes back empty but with `past_chunks` set, so
  // callers that care must look at that flag before `empty()`.
  if (i0 > kHigh || i1 < kLow || j0 > kHigh || j1 < kLow) return range;
  range.i0 = static_cast<std::int32_t>(std::max(i0, kLow));
  range.i1 = static_cast<std::int32_t>(std::min(i1, kHigh));
  range.j0 = static_cast<std::int32_t>(std::max(j0, kLow));
  range.j1 = static_cast<std::int32_t>(std::min(j1, kHigh));
  return range;
}

const edges::EdgeGrid* ready_grid(const edges::EdgeSlot& slot) {
  const auto* ready = std::get_if<edges::Ready>(&slot);
  return ready == nullptr ? nullptr : ready->grid.get();
}

// Gives null both for a chunk without a slot and for one whose grid isn't ready; callers can't
// tell them apart.
const edges::EdgeGrid* built_grid(const edges::ClimbEdges& edges, std::int32_t i, std::int32_t j) {
  const auto found = edges.slots.find(ov_world::ChunkCoord{i, j});
  return found == edges.slots.end() ? nullptr : ready_grid(found->second);
}

// Calls `visit` with every built grid of the chunks in `range`, in chunk order (by column, then row). It steps
// over the held slots, not the chunks, as a range may reach over far more chunks than the world holds.
template <class Visit>
void for_each_built_grid(const edges::ClimbEdges& edges, const ChunkRange& range, Visit visit) {
  if (range.empty()) return;
  auto at = edges.slots.lower_bound(ov_world::ChunkCoord{range.i0, range.j0});
  while (at != edges.slots.end() && at->first.i <= range.i1) {
    const ov_world::ChunkCoord chunk = at->first;
    // Slots are ordered by i, then j, so each jump lands on the next chunk that can be in range.
    // With j from 2 to 4, a slot at (5, 0) jumps to (5, 2), and one at (5, 7) jumps to (6, 2).
    if (chunk.j < range.j0) {
      at = edges.slots.lower_bound(ov_world::ChunkCoord{chunk.i, range.j0});
    } else if (chunk.j > range.j1) {
      // Leaving at the last column also keeps `chunk.i + 1` from overflowing when that column is
      // the largest i32.
      if (chunk.i == range.i1) return;
      at = edges.slots.lower_bound(ov_world::ChunkCoord{chunk.i + 1, range.j0});
    } else {
      if (const edges::EdgeGrid* grid = ready_grid(at->second)) visit(*grid);
      ++at;
    }
  }
}

// Joins the marks of the 2 m cells touched by the square around the circle, so a mark near a
// corner may lie beyond r. The square is cut to the grid, and if they don't meet the loops don't
// run. The sums are in 64 bits because origin plus width may pass the i32 range.
std::uint8_t grid_marks(const edges::EdgeGrid& grid, double x, double z, double r) {
  const std::int64_t c0 = std::max<std::int64_t>(floor64((x - r) / 2.0), grid.x0);
  const std::int64_t c1 = std::min<std::int64_t>(floor64((x + r) / 2.0), std::int64_t{grid.x0} + grid.width - 1);
  const std::int64_t r0 = std::max<std::int64_t>(floor64((z - r) / 2.0), grid.z0);
  const std::int64_t r1 = std::min<std::int64_t>(floor64((z + r) / 2.0), std::int64_t{grid.z0} + grid.height - 1);
  std::uint8_t marks = 0;
  for (std::int64_t row = r0; row <= r1; ++row) {
    for (std::int64_t column = c0; column <= c1; ++column) {
      marks |= grid.cells[static_cast<std::size_t>((row - grid.z0) * grid.width + (column - grid.x0))];
    }
  }
  return marks;
}

// Bits 0 to 3 go to the fields of `EdgeFlags` in their declared order, so that order and the mark
// bits must change together.
EdgeFlags as_flags(std::uint8_t marks) {
  return EdgeFlags{static_cast<std::uint8_t>(marks & 1), static_cast<std::uint8_t>((marks >> 1) & 1),
                   static_cast<std::uint8_t>((marks >> 2) & 1), static_cast<std::uint8_t>((marks >> 3) & 1)};
}

// Each missing top coordinate is NaN and takes the foot's value, so a prop without a top becomes a
// segment of no length.
WallSegment as_segment(const ov_world::chunk_data::LadderProp& ladder) {
  WallSegment s;
  s.bottom_x = ladder.x;
  s.bottom_y = ladder.y;
  s.bottom_z = ladder.z;
  s.top_x = std::isnan(ladder.top[0]) ? ladder.x : ladder.top[0];
  s.top_y = std::isnan(ladder.top[1]) ? ladder.y : ladder.top[1];
  s.top_z = std::isnan(ladder.top[2]) ? ladder.z : ladder.top[2];
  s.width = ladder.w;
  // The prop's facing is the direction into its wall; a prop without one leans along its own run.
  double nx = ladder.facing[0];
  double nz = ladder.facing[1];
  double length = std::hypot(nx, nz);
  // Written as a negated comparison so that a NaN facing also falls through to the ladder's own
  // run.
  if (!(length > 0.000001)) {
    nx = s.top_x - s.bottom_x;
    nz = s.top_z - s.bottom_z;
    length = std::hypot(nx, nz);
  }
  if (length > 0.000001) {
    s.normal_x = nx / length;
    s.normal_z = nz / length;
  } else {
    // A vertical ladder without a facing has no direction to take, so it gets a fixed one.
    s.normal_z = -1.0;
  }
  return s;
}

// The distance is measured on the ground plane and ignores height. For a vertical ladder the run
// is zero; the small floor under the division then gives t = 0 and the distance to the foot
// instead of 0/0.
double distance_to_segment(const WallSegment& s, double x, double z) {
  const double ax = s.bottom_x;
  const double az = s.bottom_z;
  const double bx = s.top_x - ax;
  const double bz = s.top_z - az;
  const double t = ov_base::clamp(((x - ax) * bx + (z - az) * bz) / std::fmax(bx * bx + bz * bz, 1e-12), 0.0, 1.0);
  return std::hypot(x - (ax + t * bx), z - (az + t * bz));
}

// The body must move toward the wall, within about 53 degrees of the normal for a unit direction,
// and stand within 0.35 m of the foot's height. Its target is a point 0.3 m in front of the foot,
// which may lie up to 0.2 m behind it along the move.
bool enters_at_bottom(const WallSegment& s, double x, double y, double z, double dx, double dz, double reach) {
  if (!(dx * s.normal_x + dz * s.normal_z > 0.6)) return false;
  if (!(std::fabs(y - s.bottom_y) < 0.35)) return false;
  const double wx = s.bottom_x - 0.3 * s.normal_x - x;
  const double wz = s.bottom_z - 0.3 * s.normal_z - z;
  return std::hypot(wx, wz) < reach && wx * dx + wz * dz > -0.2;
}

// Tests a point 0.45 m ahead of the body, not the body itself. Its depth along the normal must lie
// between 0.35 of the top's depth and 0.1 m past it: for a top 1 m deep that is 0.35 to 1.1 m, for
// a vertical ladder 0 to 0.1 m. Sideways it may pass the ladder's edge by 0.1 m.
bool enters_at_top(const WallSegment& s, double x, double y, double z, double dx, double dz) {
  if (!(std::fabs(y - s.top_y) < 0.4)) return false;
  const double px = x + 0.45 * dx;
  const double pz = z + 0.45 * dz;
  const double d = (px - s.bottom_x) * s.normal_x + (pz - s.bottom_z) * s.normal_z;
  const double t = (s.top_x - s.bottom_x) * s.normal_x + (s.top_z - s.bottom_z) * s.normal_z;
  if (!(d > 0.35 * t && d < t + 0.1)) return false;
  const double side = std::fabs(s.normal_z * (px - s.bottom_x) - s.normal_x * (pz - s.bottom_z));
  return side < 0.5 * s.width + 0.1;
}

double floor_at(const ground::WorldAccess& world, double x, double z, double dx, double dz, double f, double y) {
  return world.floor_height(x + f * dx, z + f * dz, y);
}

}  // namespace

EdgeFlags edge_flags_near(const edges::ClimbEdges& edges, double x, double z, double r) {
  const ChunkRange range = chunk_range(x, z, r);
  // A chunk whose grid is missing or not built yet says nothing: every probe must run there. No chunk past the
  // i32 coordinates has a grid, and the walk ends at the first chunk without one, however wide the range.
  if (range.past_chunks) return as_flags(kAllFlags);
  if (range.empty()) return EdgeFlags{};
  std::uint8_t marks = 0;
  // The counters are 64-bit because a range may end at the largest i32, where a 32-bit counter
  // would overflow on its last step.
  for (std::int64_t i = range.i0; i <= range.i1; ++i) {
    for (std::int64_t j = range.j0; j <= range.j1; ++j) {
      const edges::EdgeGrid* grid = built_grid(edges, static_cast<std::int32_t>(i), static_cast<std::int32_t>(j));
      if (grid == nullptr) return as_flags(kAllFlags);
      marks |= grid_marks(*grid, x, z, r);
      if ((marks & kAllFlags) == kAllFlags) return as_flags(kAllFlags);
    }
  }
  return as_flags(marks);
}

// Gives a unit vector, so how far the stick is pushed doesn't matter. At heading 0, forward (0, 1)
// gives (0, -1) and right (1, 0) gives (1, 0). A push of 0.3 or less, or a NaN one, counts as none
// and gives the facing direction.
std::pair<double, double> wish_direction(double heading, double move_x, double move_y) {
  const double s = ov_base::sin(heading);
  const double c = ov_base::cos(heading);
  const double length = std::hypot(move_x, move_y);
  if (!(length > 0.3)) return {-s, -c};
  const double a = move_x / length;
  const double b = move_y / length;
  return {c * a - s * b, -s * a - c * b};
}

void wall_segments_near(const edges::ClimbEdges& edges, double x, double z, double r, std::vector<WallSegment>& out) {
  out.clear();
  for_each_built_grid(edges, chunk_range(x, z, r), [&](const edges::EdgeGrid& grid) {
    for (const ov_world::chunk_data::LadderProp& ladder : grid.ladders) {
      const WallSegment segment = as_segment(ladder);
      if (distance_to_segment(segment, x, z) <= r) out.push_back(segment);
    }
  });
}

// The first segment that fits wins, in chunk order and then ladder order, not the nearest one; the
// foot is tried before the top. The second value of the entry is 0 at the foot and 1 at the top.
// The search overwrites `context.segments`.
std::optional<LadderEntry> find_ladder(const LookupContext& context, const components::Body& body, double dx, double dz,
                                       double reach) {
  if (context.world.support_height(body.x, body.z, body.y) == context.world.floor_height(body.x, body.z, body.y)) {
    return std::nullopt;
  }
  // A foot can be entered from up to 0.3 m beyond `reach`, so the search is wider than `reach`
  // itself.
  wall_segments_near(context.edges, body.x, body.z, reach + 1.0, context.segments);
  for (const WallSegment& segment : context.segments) {
    if (enters_at_bottom(segment, body.x, body.y, body.z, dx, dz, reach)) return LadderEntry{segment, 0.0};
    if (enters_at_top(segment, body.x, body.y, body.z, dx, dz)) return LadderEntry{segment, 1.0};
  }
  return std::nullopt;
}

ClimbTarget sample_vault_path(const LookupContext& context, double x, double z, double y, double radius, double dx,
                              double dz, double reach, double min_rise, double slope_limit) {
  ClimbTarget target =
      over::sample_ledge(over::VaultContext{context.world, context.open_doors, context.tuning, context.solids}, x, z, y,
                         radius, dx, dz, reach, min_rise, slope_limit);
  if (target.kind != kNothingAhead) target.open_ground_check = 1;
  return target;
}

// Solids and terrain are probed apart, each only when its flag is set, and the nearer find is
// taken. At equal distance the probe of solids wins, because the terrain sample must be strictly
// nearer.
ClimbTarget climb_target(const LookupContext& context, const components::Body& body, double dx, double dz,
                         double reach, const EdgeFlags& flags) {
  ClimbTarget probed{};
  if (flags.solid_edge != 0) {
    probed = probe::ground_under(probe::ProbeContext{context.world, context.open_doors, context.solids},
                                 body.x, body.z, body.y, body.radius, dx, dz, reach);
  }
  if (flags.terrain_edge == 0) return probed;
  ClimbTarget sampled = sample_vault_path(context, body.x, body.z, body.y, body.radius, dx, dz, reach,
                                          context.tuning.vault_min, collision::slip_slope(context.tuning));
  if (sampled.kind == kNothingAhead) return probed;
  if (probed.kind == kNothingAhead) return sampled;
  return sampled.near < probed.near ? sampled : probed;
}

bool within_bounds_margin(const ground::WorldAccess& world, double x, double z, double reach, bool check_ahead,
                          double dx, double dz) {
  if (const std::optional<ground::Rect> b = world.bounds()) {
    // The margin is a quarter of half the shorter side, at most 40 m: 25 m for a world of 200 by
    // 400 m, 40 m from a shorter side of 320 m up. A world without bounds skips this check.
    const double m = std::fmin(std::fmin((b->max_z - b->min_z) / 2.0, (b->max_x - b->min_x) / 2.0) * 0.25, 40.0);
    if (x < b->min_x + m || x > b->max_x - m || z < b->min_z + m || z > b->max_z - m) return false;
  }
  if (!check_ahead) return true;
  return open_ground(world, x + dx * reach, z + dz * reach);
}

// Picks the solid with the smallest gap to the body, up to 0.35 m; a body that overlaps a solid
// has a negative gap and still counts. `best` points into `scratch`, so the buffer must not change
// before the hit is filled in.
WallHit wall_ahead(const ground::WorldAccess& world, const ground::OpenDoors& open_doors,
                   std::vector<ground::Solid>& scratch, double x, double z, double y, double radius) {
  world.solids_near(x, z, radius + 1.5, scratch);
  const ground::Solid* best = nullptr;
  double best_d = 0.0;
  for (const ground::Solid& solid : scratch) {
    const double height = collision::solid_height(solid);
    if (!std::isfinite(height) || ov_world::chunk_data::value_byte(solid.climb) != 0) continue;
    if (collision::is_open_door(solid, open_doors)) continue;
    // A raised solid is passed over when the body is more than 0.6 m below its base or above its
    // top.
    if (collision::is_raised(solid) && (y < solid.base - 0.6 || y > solid.base + height)) continue;
    // A top less than 0.3 m above the body's feet is too low to be a wall.
    if (y + 0.3 > solid.base + height) continue;
    const double d = std::hypot(x - solid.x, z - solid.z) - solid.radius - radius;
    if (d > 0.35) continue;
    if (best == nullptr || d < best_d) {
      best = &solid;
      best_d = d;
    }
  }
  WallHit hit;
  if (best == nullptr) return hit;
  const double length = std::hypot(x - best->x, z - best->z);
  // A body on the solid's very centre has no direction away from it, so no wall is reported.
  if (!(length > 0.000001)) return hit;
  const double ux = (x - best->x) / length;
  const double uz = (z - best->z) / length;
  hit.found = true;
  // The contact is where the body's centre rests, 2 cm clear of the solid. With a solid of radius
  // 1 at the origin and a body of radius 0.4 at x = 1.6, the gap is 0.2, the contact x is 1.42,
  // the surface x is 1 and the normal points to -x.
  hit.contact_x = best->x + (best->radius + radius + 0.02) * ux;
  hit.contact_z = best->z + (best->radius + radius + 0.02) * uz;
  hit.normal_x = -ux;
  hit.normal_z = -uz;
  hit.surface_x = best->x + best->radius * ux;
  hit.surface_z = best->z + best->radius * uz;
  hit.top = best->base + collision::solid_height(*best);
  return hit;
}

// Finds where the floor along the move first rises 1.1 m above `y`, from 1.2 m behind the body to
// 1.6 m ahead, then narrows the edge down and looks for a place to stand before it.
WallHit floor_edge_ahead(const ground::WorldAccess& world, double x, double z, double y, double dx, double dz) {
  WallHit hit;
  const double high = y + 1.1;
  // Steps of a tenth of a metre, counted so that no sum of tenths drifts.
  int step = -12;
  for (; step <= 16; ++step) {
    if (floor_at(world, x, z, dx, dz, step / 10.0, high) >= high) break;
  }
  // No high floor at all means no wall; high floor at the very first step means there is no open
  // side to search from.
  if (step > 16 || step == -12) return hit;
  double open = (step - 1) / 10.0;
  double wall = step / 10.0;
  // Five halvings narrow the 0.1 m step to about 3 mm. An edge at 0.43 starts between 0.4 and 0.5
  // and ends with `wall` at 0.43125, always on the high side.
  for (int k = 0; k < 5; ++k) {
    const double middle = (open + wall) / 2.0;
    if (floor_at(world, x, z, dx, dz, middle, high) >= high) {
      wall = middle;
    } else {
      open = middle;
    }
  }
  const double edge = wall;
  double stand = edge - 0.32;
  // Walks back up to 1.5 m to the first floor no higher than the body, to clear a slope or rubble
  // at the wall's foot. With the edge at 0.5 and low floor first found at 0.1, `stand` is the
  // smaller of 0.18 and 0.07. If none is found, 0.32 m before the edge is kept.
  for (int k = 0; k <= 30; ++k) {
    const double p = edge - k * 0.05;
    if (floor_at(world, x, z, dx, dz, p, y) <= y) {
      stand = std::fmin(edge - 0.32, p - 0.03);
      break;
    }
  }
  const double ex = x + edge * dx;
  const double ez = z + edge * dz;
  // Height differences across 0.6 m point uphill, into the wall. A clear slope turns the normal
  // only partly, as the move direction keeps the larger weight.
  const double gx = world.floor_height(ex + 0.3, ez, high) - world.floor_height(ex - 0.3, ez, high);
  const double gz = world.floor_height(ex, ez + 0.3, high) - world.floor_height(ex, ez - 0.3, high);
  const double g = std::hypot(gx, gz);
  hit.normal_x = dx;
  hit.normal_z = dz;
  if (g > 0.3) {
    const double nx = 0.3 * gx / g + 0.7 * dx;
    const double nz = 0.3 * gz / g + 0.7 * dz;
    const double n = std::hypot(nx, nz);
    if (n > 0.0) {
      hit.normal_x = nx / n;
      hit.normal_z = nz / n;
    }
  }
  hit.found = true;
  hit.contact_x = x + stand * dx;
  hit.contact_z = z + stand * dz;
  hit.surface_x = ex;
  hit.surface_z = ez;
  // The scan shows only that the floor gets high enough, not where it ends, so the top is left
  // unbounded.
  hit.top = std::numeric_limits<double>::infinity();
  return hit;
}

bool open_ground(const ground::WorldAccess& world, double x, double z) { return !world.open_water(x, z); }

double hypot3(double a, double b, double c) { return std::hypot(std::hypot(a, b), c); }

}  // namespace ov_sim::systems::climb
