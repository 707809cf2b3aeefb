// This file defines the vault motion of fighters on foot: `plan_vault`, which looks ahead of a fighter for a
// low solid or a terrain step it can cross and writes a short scripted path over it, `sample_ledge`, the
// terrain walk that finds a ledge, its top and a free landing spot behind it, and `step_vault`, which plays
// a planned path one tick further.
//
// A path is three to five timed keys: a hop (three keys) over a low, shallow solid, a vault (five keys,
// hands on the top) over a higher or deeper one, or a climb (four keys) onto a terrain ledge. While a path
// plays the fighter carries `OwnMotion`, so that body movement leaves it alone; the caller queues that
// marker when `plan_vault` says yes and removes it when `step_vault` says the path is done.
#pragma once

#include "ov_sim/components.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/systems/climb/lookups.hpp"
#include "ov_sim/tuning.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::climb::over {

// The path a fighter keeps in its `PersonFight` while it crosses.
using fighters::VaultKey;
using fighters::VaultPath;

// The kinds of crossing: a hop (three keys, hands free) over a low shallow solid, a climb (four keys) onto a
// terrain ledge, a vault (five keys, hands on the top) over a higher or deeper solid.
inline constexpr std::size_t kHopKeys = 3;
inline constexpr std::size_t kClimbKeys = 4;
inline constexpr std::size_t kVaultKeys = 5;

// What the vault planner reads: the world, its open doors, the tuning and a solid list kept by the caller.
struct VaultContext {
  const ground::WorldAccess& world;
  const ground::OpenDoors& open_doors;
  const Tuning& tuning;
  std::vector<ground::Solid>& solids;
};

// The numbers the planner takes from the tuning table, and the few the table has no place for.
namespace tune {
inline double step_up(const Tuning& t) { return t.vault_min; }      // ground rising less does not block
inline double low_rise(const Tuning& t) { return t.vault_max; }     // highest hop, and any vault over a tall or rough solid
inline double low_depth(const Tuning& t) { return t.vault_depth; }  // deepest solid hopped over
double steepness(const Tuning& t);                                  // the slip slope: a terrain face steeper is a wall
inline constexpr double kMaxRise = 2.2;                             // highest rise crossed at all
inline constexpr double kHopTime = 0.5;                             // base seconds of a hop
}  // namespace tune

// The terrain ahead of a body with feet at y along the unit direction (dx, dz), looking `reach` ahead:
// `kNothingAhead` when nothing rises more than `step_up` above the feet (or a gentle ramp rises), else a
// ledge with a landing spot (`kLedge`), or an obstacle without one (`kObstacle`: a wall, or a top with no
// free spot). A found obstacle is marked terrain; `near` is the distance to its face, `far` is -1, `stand_*`
// the landing spot, `approach_*` the direction to cross in and `plain` whether its face may be climbed.
ClimbTarget sample_ledge(const VaultContext& context, double x, double z, double y, double radius, double dx,
                         double dz, double reach, double step_up, double steepness);

// Plans a crossing for a body wanting to move along (dx, dz) (any length). On success writes the path into
// `path` (replacing an old one), turns the body to the move direction, stops it and returns true; the caller
// then queues `OwnMotion` on the fighter. Otherwise changes nothing and returns false.
bool plan_vault(const VaultContext& context, components::Body& body, std::optional<VaultPath>& path, double dx,
                double dz);

// Plays the path one tick (1/30 s) further: places the body on it, with no velocity and the path's heading.
// Returns true when the path has ended: then the body is set on the ground and the caller drops the path and
// removes `OwnMotion`.
bool step_vault(VaultPath& path, components::Body& body);

}  // namespace ov_sim::systems::climb::over
