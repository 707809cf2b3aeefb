// This file defines `step_projectiles`, the system that flies every arrow and spell bolt of
// `fighting::Projectiles` over one tick, finds the first thing its path meets (a body, a solid, the ground or
// water), sends `ProjectileHit` when it stops and carries out the hit: a foe's shot harms the player it struck
// (through the player's guard); a player's shot strikes the foe, player, wild animal or beast it met, roots a
// nearby foe (brambles) and bursts (fire bolt). A player's shot is tested against the bodies where the shooter
// saw them, rewound through `history::History`.
//
// Place: set `Projectiles`, first of the set, after `Hits` and before `Life`.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/history.hpp"
#include "ov_sim/records/play_weather.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"
#include "ov_sim/systems/combat/hits.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::combat {

// Hit codes of `ProjectileHit` besides the ground's surface codes (1, 3, 4) and the solids' own codes.
inline constexpr std::uint8_t kHitBody = 5;
inline constexpr std::uint8_t kHitGone = 6;
inline constexpr std::uint8_t kHitWater = 4;
inline constexpr std::uint8_t kNoHit = 255;

// Heights of foe bodies by kind 0 to 6, metres; a player's body is 1.8 m high.
inline constexpr double kFoeHeights[7] = {1.8, 1.8, 1.85, 1.6, 1.75, 0.9, 1.5};
inline constexpr double kPlayerHeight = 1.8;

// What kind of body a target is.
enum class ShotGroup : std::uint8_t { Foe, Player, Animal, Beast };

// One body the current projectile may hit this tick: a vertical cylinder over a height band.
struct ShotTarget {
  std::optional<ov_ecs::Entity> entity{};  // none for wild animals and beasts
  double x = 0.0;
  double z = 0.0;
  double radius = 0.0;
  double bottom = 0.0;
  double top = 0.0;
  std::uint32_t id = 0;
  ShotGroup group = ShotGroup::Foe;
  double from_x = 0.0;  // a beast's standing point, for the 40 m reach of a shot
  double from_z = 0.0;
};

// The lists the system keeps from tick to tick (cleared, never freed).
struct ShotScratch {
  std::vector<NearbyBody> ids;       // every (id, entity) of `Ids`, ascending
  std::vector<ShotTarget> targets;   // rebuilt per projectile shot by a player who saw an older world
  std::vector<ShotTarget> bodies;    // every body that may be hit, taken once per tick
  std::vector<std::uint32_t> by_x;   // indices into `bodies` of those with a finite place and radius, by x
  std::vector<double> sorted_x;      // the x of each of `by_x`, in its order
  std::vector<std::uint32_t> loose;  // indices of the others, tested by every shot
  double widest = 0.0;               // the largest radius among `by_x`
  std::vector<std::uint32_t> near;   // the indices one shot may meet, ascending
  std::vector<ground::Solid> solids;  // refilled per projectile
  std::vector<std::uint32_t> animals; // the wild animals a burst reaches
};

// Orders `bodies` by x into `by_x` and `sorted_x`, so that a shot looks only at the bodies beside its step. A body
// whose place or radius is not a finite number cannot be ordered and goes into `loose`, handed to every shot.
void index_shot_bodies(ShotScratch& s);

// Fills `near` with the bodies of the ordered list that `cylinder_hit` could meet on the step from P along d, in
// the list's order: every body whose cylinder, widened by the shot margin, reaches the box around the step, on
// each of the three axes, and every loose body. The box is wider by a millimetre (and a billionth of the sizes
// involved) than the rounding of the hit test could ever reach, so a body left out is one the test would have
// missed. False when the step is not made of finite numbers; the caller then tests every body.
bool near_shot_bodies(ShotScratch& s, double x, double y, double z, double dx, double dy, double dz);

// The tick of the world state the player saw when giving this tick's input: the `seen_tick` of the player's
// record in `inputs` (found by halving: the list ascends by player), none without a record or a seen tick.
std::optional<std::uint64_t> seen_tick(const resources::Inputs& inputs, std::uint32_t player);

// The record of the world a view of tick `seen` is judged by: none without a seen tick or when the view is
// current; the oldest record held for a view older than the ring.
const history::HistorySlot* rewind_slot(const history::History& history, std::optional<std::uint64_t> seen,
                                        std::uint64_t now);

// Where a step from P along d first meets a cylinder of `radius` over [bottom, top] centred at (cx, cz):
// the fraction t in [0, 1] of the step, or none.
std::optional<double> cylinder_hit(double x, double y, double z, double dx, double dy, double dz, double cx,
                                   double cz, double radius, double bottom, double top);

void step_projectiles(FightParam fight, ov_ecs::Res<status::PlayWeather> weather,
                      ov_ecs::ResMut<ov_sim::fighting::Projectiles> projectiles, ov_ecs::ResMut<Wildlife> wildlife,
                      ov_ecs::ResMut<Beasts> beasts, ov_ecs::Res<world_data::Realm> realm,
                      ov_ecs::Res<history::History> history, ov_ecs::Res<resources::Inputs> inputs,
                      ov_ecs::Local<ShotScratch> scratch);

}  // namespace ov_sim::systems::combat
