// This file defines walking inside rooms: `InteriorView`, what indoor walking needs of one realm building
// with an interior (its blockers and walking-graph nodes by cell, which nodes an entrance reaches, the door
// nodes), built once per building on first use; the geometric questions asked of a view (`anchor_node`,
// `clear_line`, `straighten`, `nearest_entrance`); and `route_between`, the path of a person whose start or
// goal lies in a room: inside the start room to an entrance, outdoors, and from an entrance to the goal.
//
// Walking data inside a room is in the building's local frame (`RealmBuilding::to_local`), heights above
// its base height; the paths handed out are in world metres.
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_sim/records/people_path.hpp"
#include "ov_sim/systems/people/route.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ov_sim::systems::people::indoor {

// One obstacle of an interior, local coordinates: a wall segment (distance measured to the segment) or an
// axis-aligned box between two corners.
struct IndoorBlocker {
  double x0 = 0.0;
  double z0 = 0.0;
  double x1 = 0.0;
  double z1 = 0.0;
  double half_thickness = 0.0;  // 0 for boxes
  double bottom = 0.0;
  double height = 0.0;
  std::uint8_t is_wall = 0;
};

// An item entered under an integer cell.
struct CellItem {
  std::int32_t x = 0;
  std::int32_t z = 0;
  std::uint32_t item = 0;
};

// A dense grid of integer cells: the items of cell k are items[offsets[k] .. offsets[k + 1]], ordered by
// cell and then by input order.
struct CellIndex {
  std::vector<std::uint32_t> offsets{0};
  std::vector<std::uint32_t> items;
  std::int32_t min_x = 0;
  std::int32_t min_z = 0;
  std::int32_t width = 0;
  std::int32_t depth = 0;

  static CellIndex build(std::span<const CellItem> triples);
  // The items of cell (cx, cz); none outside the grid.
  std::span<const std::uint32_t> at(std::int32_t cx, std::int32_t cz) const;
};

// Everything indoor walking needs of one realm building with an interior. Read-only once built.
struct InteriorView {
  std::vector<IndoorBlocker> blockers;  // walls, then posts, then solid fixtures
  CellIndex blocker_cells;              // 1 m cells, every blocker in each cell within its reach
  CellIndex node_cells;                 // 0.34 m cells
  std::vector<std::uint8_t> reachable;  // per node: connected to an entrance
  std::vector<std::pair<std::uint8_t, std::uint8_t>> door_marks;  // per node: (is door, door number)
  const ov_realm::Realm* realm = nullptr;                         // kept alive by the `InteriorViews` owning the view
  std::uint32_t building = 0;
  std::uint32_t place = 0;
  std::uint32_t room = 0;      // building within its place
  std::uint32_t interior = 0;  // also the index of its walking graph

  // The view of realm building `building`; none when it is out of range or has no interior.
  static std::optional<InteriorView> build(const ov_realm::Realm& realm, std::uint32_t building);

  const ov_realm::RealmBuilding& realm_building() const { return realm->buildings[building]; }
  const ov_realm::RealmInterior& realm_interior() const { return realm->interiors[interior]; }
  const ov_realm::IndoorGraph& graph() const { return realm->indoor_graphs[interior]; }
};

// A point inside a room, local coordinates, with y up.
struct LocalPoint {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// Which nodes `anchor_node` may answer.
enum class Anchor : std::uint8_t { ReachableOnly, Any };

// The walking-graph node a walker at `p` starts from: the best scored node within `radius` (and 0.35 m in
// height) with a clear line to it; in `Any` mode, without one, the best scored node at all.
std::optional<std::uint32_t> anchor_node(const InteriorView& view, LocalPoint p, double radius, Anchor mode);

// Whether a walker keeping `clearance` from every blocker walks straight from `p` to `q` on the floors;
// samples closer than `allowance` to `p` are not tested.
bool clear_line(const InteriorView& view, LocalPoint p, LocalPoint q, double clearance, double allowance);

// A point of a route inside a room, local coordinates.
struct RoutePoint {
  LocalPoint at;
  std::uint8_t is_door = 0;
  std::uint8_t door = 0;
};

// `points` with the points a clear line jumps over (never a door point) left out, up to 14 at a jump, and
// points within 0.02 m of the one before dropped.
std::vector<RoutePoint> straighten(const InteriorView& view, std::span<const RoutePoint> points);

// An entrance of a room.
struct Entrance {
  std::uint32_t node = 0;
  double x = 0.0;  // world
  double z = 0.0;
};

// The entrance nearest to world point (x, z), among those of `group` when that is not 0 and any has it.
std::optional<Entrance> nearest_entrance(const InteriorView& view, double x, double z, std::int32_t group);

// One end of a route.
struct RouteEnd {
  std::optional<double> height;  // floor height (world); none counts as 0 inside a room
  std::uint32_t indoors = 0;     // 1 in a room
  std::int32_t room = 0;         // building within the place
  double x = 0.0;                // world
  double z = 0.0;
};

// The path from `from` to `to` at place `place` when either lies in a room, through the entrances of
// door group `group` (0: any); none when an end's room, node, entrance or a room route is missing.
std::optional<path::Path> route_between(route::PathJobs& jobs, std::uint32_t place, const RouteEnd& from,
                                        const RouteEnd& to, std::int32_t group);

// The A* search over the walking graph of `view` from node `from` to node `to`; none when unreachable.
std::optional<std::vector<std::uint32_t>> room_route(const InteriorView& view, std::uint32_t from, std::uint32_t to);

}  // namespace ov_sim::systems::people::indoor
