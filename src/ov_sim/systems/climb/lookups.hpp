// This file defines the lookups with which the climbing decides whether a climb can start and where it goes:
// the climb-edge flags around a point (`edge_flags_near`), the wished direction of a stick (`wish_direction`),
// the ladder to step onto (`find_ladder`), the vault or mantle target ahead (`climb_target`), the world-edge
// margin (`within_bounds_margin`) and the two wall finders that keep a wall climber on the wall
// (`wall_ahead`, `floor_edge_ahead`). All only read the world.
//
// Names: the climbing Parts call a ladder found to step onto `Ladder`; here it is `LadderEntry`, since
// `Ladder` is the ladder climb move of `climb.hpp`. The knight's acts call `edge_flags_near`
// `climb_marks_near`, `wish_direction` `move_direction`, `find_ladder` `probe_ladder` and `climb_target`
// `probe_ledge`.
#pragma once

#include "ov_sim/components.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/systems/climb/edges.hpp"
#include "ov_sim/tuning.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ov_sim::systems::climb {

// The four climb-edge flags, each 0 or 1.
struct EdgeFlags {
  std::uint8_t terrain_edge = 0;  // a terrain edge a vault path may use is near
  std::uint8_t solid_edge = 0;    // a solid the ground probe may use is near
  std::uint8_t vaultable = 0;     // a vault may start from the ground here
  std::uint8_t ladder = 0;        // a ladder may be entered here
  friend bool operator==(const EdgeFlags&, const EdgeFlags&) = default;
};

// The flags of every grid cell within r of (x, z), OR-ed; all four where a chunk in range has no built grid.
EdgeFlags edge_flags_near(const edges::ClimbEdges& edges, double x, double z, double r);

// The unit direction the stick (move_x, move_y) asks for under `heading`; the facing direction for a stick
// of length 0.3 or less.
std::pair<double, double> wish_direction(double heading, double move_x, double move_y);

// A ladder as a wall piece: its foot, its top, the unit normal into its wall and its width.
struct WallSegment {
  double normal_x = 0.0, normal_z = 0.0;
  double bottom_x = 0.0, bottom_y = 0.0, bottom_z = 0.0;
  double top_x = 0.0, top_y = 0.0, top_z = 0.0;
  double width = 0.0;
  friend bool operator==(const WallSegment&, const WallSegment&) = default;
};

// The ladders within r of (x, z), from the grids of the chunks in range, in chunk order and the chunks' own
// order. The world access carries no ladders, so the climb-edge grids keep them.
void wall_segments_near(const edges::ClimbEdges& edges, double x, double z, double r, std::vector<WallSegment>& out);

// A ladder to step onto and whether the player enters it at the top.
struct LadderEntry {
  WallSegment segment{};
  double at_top = 0.0;  // 0 or 1
};

// What the climb lookups share: the world, the open doors, the grids and two kept lists.
struct LookupContext {
  const ground::WorldAccess& world;
  const ground::OpenDoors& open_doors;
  const edges::ClimbEdges& edges;
  const Tuning& tuning;
  std::vector<ground::Solid>& solids;
  std::vector<WallSegment>& segments;
};

// The ladder the body at `body` may step onto going along (dx, dz), looking `reach` ahead; none when the
// feet do not stand on the floor itself.
std::optional<LadderEntry> find_ladder(const LookupContext& context, const components::Body& body, double dx, double dz,
                                       double reach);

// The kinds of `ClimbTarget`: an obstacle without a standing spot, one with a standing spot on top (a
// ledge), and nothing ahead.
inline constexpr std::uint64_t kObstacle = 0;
inline constexpr std::uint64_t kLedge = 1;
inline constexpr std::uint64_t kNothingAhead = 2;

// What lies ahead of a climber: an obstacle, where to stand on it and where to land beyond it.
struct ClimbTarget {
  std::uint64_t kind = kNothingAhead;  // `kObstacle`, `kLedge` or `kNothingAhead`
  double stand_x = 0.0, stand_y = 0.0, stand_z = 0.0;
  bool landing_found = false;
  double landing_x = 0.0, landing_y = 0.0, landing_z = 0.0;
  ground::Solid obstacle{};  // for a terrain obstacle, only `climb` says it: surface class 2 is not used
  bool terrain = false;      // the obstacle is terrain (its kind is 2 in the solid record's words)
  double near = 0.0;         // distance along the line to the obstacle's near side, ≥ 0
  double far = 0.0;          // to its far side; -1 for terrain
  double top = 0.0;          // height of its top
  double approach_x = 0.0, approach_z = 0.0;
  std::uint8_t plain = 0;
  std::uint8_t open_ground_check = 0;
  std::uint8_t refused = 0;
};

// The terrain ahead for a climb: the fighters' ledge walk (`over::sample_ledge`) from feet at y along the unit
// direction (dx, dz), looking `reach` ahead for a rise of more than `min_rise` with faces steeper than
// `slope_limit` counting as walls. A terrain obstacle always needs the open-ground test ahead.
ClimbTarget sample_vault_path(const LookupContext& context, double x, double z, double y, double radius, double dx,
                              double dz, double reach, double min_rise, double slope_limit);

// The target ahead from the ground probe (solids) and the vault path sampler (terrain), as `flags` allow;
// the nearer wins, the probe on a tie.
ClimbTarget climb_target(const LookupContext& context, const components::Body& body, double dx, double dz,
                         double reach, const EdgeFlags& flags);

// Whether (x, z) lies far enough inside the world's bounds for a climb, and, with `check_ahead`, whether the
// point `reach` ahead is open ground.
bool within_bounds_margin(const ground::WorldAccess& world, double x, double z, double reach, bool check_ahead,
                          double dx, double dz);

// Whether (x, z) is ground a climber may come down on: not open water. (The world access has no word of its
// own for it.)
bool open_ground(const ground::WorldAccess& world, double x, double z);

// A wall found beside a wall climber.
struct WallHit {
  bool found = false;
  double contact_x = 0.0, contact_z = 0.0;  // where the climber's centre goes
  double normal_x = 0.0, normal_z = 0.0;    // unit, into the wall
  double surface_x = 0.0, surface_z = 0.0;  // the wall's foot
  double top = 0.0;                         // infinite for terrain walls
};

// The nearest climbable solid wall beside a body of `radius` at (x, y, z).
WallHit wall_ahead(const ground::WorldAccess& world, const ground::OpenDoors& open_doors,
                   std::vector<ground::Solid>& scratch, double x, double z, double y, double radius);

// The terrain wall ahead of (x, y, z) along (dx, dz).
WallHit floor_edge_ahead(const ground::WorldAccess& world, double x, double z, double y, double dx, double dz);

// The length of (a, b, c) without overflow or underflow on the way.
double hypot3(double a, double b, double c);

}  // namespace ov_sim::systems::climb
