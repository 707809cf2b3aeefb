// This file defines `find_mounted_way`, how a mounted fighter finds its way through a town: it keeps a coarse
// route over the town's walk graph in the rider's `RiderWay`, cuts corners of that route where the straight
// ride is clear, plans a fine path around the solids near it on a grid of 0.5 m cells, and answers the point
// to steer for now and the point beyond it. Far outside the town it answers the target itself.
//
// The pieces of the fine planning (`fine_window`, `mark_solids`, `plan_cells`, `steering_index`) are
// declared here too, so that the grid can be built and searched on its own.
//
// Solids are the chunks' colliders: a door is a collider with a `link`, the height is `top - base`, and the
// base of every collider is known. Colliders carry no "not blocking" mark, so no solid is skipped for it.
#pragma once

#include "ov_sim/components.hpp"
#include "ov_sim/ground.hpp"
#include "ov_rules/people/schedule.hpp"
#include "ov_sim/systems/fighters/mounted/way.hpp"

#include <cstdint>
#include <vector>

namespace ov_realm {
struct Realm;
}
namespace ov_rules::people::realm {
class PeopleRealm;
}

namespace ov_sim::systems::fighters::mounted {

// A point on the ground plane as the walk graph takes it.
using Point = ov_rules::people::schedule::Point;

// The answer of `find_mounted_way`: the point to steer for, and the point beyond it when `has_next` is 1.
struct MountedStep {
  double x = 0.0;
  double z = 0.0;
  std::uint64_t has_next = 0;
  double next_x = 0.0;
  double next_z = 0.0;
  friend bool operator==(const MountedStep&, const MountedStep&) = default;
};

// One entry of the fine search's open list: cost so far plus estimate, then the cell.
struct OpenCell {
  double f = 0.0;
  std::uint32_t cell = 0;
};

// The storage the fine planning reuses from call to call, so that a steady ride allocates nothing.
struct WayScratch {
  std::vector<ground::Solid> solids{};
  std::vector<double> cost{};
  std::vector<std::int32_t> from{};
  std::vector<std::uint8_t> closed{};
  std::vector<OpenCell> open{};
  std::vector<std::uint32_t> trail{};
};

// What the way-finding reads of the world. `view` is null when the people have no view of the realm.
struct WayContext {
  const ground::WorldAccess& world;
  const ground::OpenDoors& open_doors;
  const ov_realm::Realm& realm;
  const ov_rules::people::realm::PeopleRealm* view = nullptr;
  std::int64_t tick = 0;
  WayScratch& scratch;
};

// The way a rider at `body` takes towards (tx, tz) in town `town` (a realm place index the callers keep in
// range). Updates the route and fine path kept in `way`.
MountedStep find_mounted_way(WayContext& context, RiderWay& way, const components::Body& body, double tx, double tz,
                             std::uint32_t town);

// The rectangle of a fine grid for a rider at r and a goal at g: 9 m around both, cut to 60 m along an axis
// where it would be wider, then centred 21 m from the rider towards the goal and kept inside the first one.
struct FineWindow {
  double x_lo = 0.0;
  double x_hi = 0.0;
  double z_lo = 0.0;
  double z_hi = 0.0;
};
FineWindow fine_window(Point r, Point g);

// Sizes `cells` to the window (all cells free) and marks the solids of `solids` that stand in the way of a
// rider of `radius` whose feet are at `feet`: 2 within reach, 1 near them.
void mark_solids(CellPath& cells, const FineWindow& window, const std::vector<ground::Solid>& solids,
                 const ground::OpenDoors& open_doors, double feet, double radius);

// Searches the grid of `cells` from the cell of r to the cell of g and fills `points` and `reached`.
void plan_cells(CellPath& cells, Point r, Point g, WayScratch& scratch);

// The index of the fine point a rider at r steers for: the farthest of every other point that it sees.
std::size_t steering_index(const CellPath& cells, Point r);

}  // namespace ov_sim::systems::fighters::mounted
