// This file defines `skeletons_system`, which runs every skeleton foe (of the camps and of the attack waves)
// once a tick: it lists the skeletons and the living players from the nearby index, lets each skeleton choose
// the player it goes for (senses scaled by daylight and weather, an alert state, a leash to its home and the
// cave ways), hands out at most `attackers` engagement slots per player, then steps each skeleton: it closes
// in, waits its turn on a ring around the player, winds up and strikes, or wanders round its home and walks
// back to it healing. Archers keep their distance and shoot (archers.hpp).
//
// The skeletons' numbers come from `Tuning`; `tune` below names the ones the table lists without a name of
// their own (docs/names.md, "Skeletons' tuning").
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/play_weather.hpp"
#include "ov_sim/spatial.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"
#include "ov_sim/systems/foes/cave_nav.hpp"
#include "ov_sim/tuning.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::foes::skeletons {

// The share of the sight a foe has of a target with a sheathed weapon; the hunters share it. It is the foes'
// own number: the tuning's group 3, which held the same value, belongs to the player actions and the people
// systems.
inline constexpr double kStealthFactor = 0.75;

// The skeletons' names for their tuning numbers.
namespace tune {
// The share of its pace (speed and clock) a chilled foe keeps: the one the fighters and the training dummies
// run at, so that a chill slows every foe alike; the hunters share it.
inline double slow_factor(const Tuning& t) { return t.slowed_time_factor; }
inline double leash_radius(const Tuning& t) { return t.leash_radius; }
inline double wade_from(const Tuning& t) { return t.wade_start; }
inline double wade_to(const Tuning& t) { return t.wade_full; }
inline double wade_factor(const Tuning& t) { return t.foe_wade_factor; }
inline double gravity(const Tuning& t) { return t.arrow_gravity; }
inline double arrow_life(const Tuning& t) { return t.arrow_lifetime; }
inline double speed(const Tuning& t) { return t.skeleton_spacing_push; }
inline double accel(const Tuning& t) { return t.skeleton_accel; }
inline double turn_rate(const Tuning& t) { return t.skeleton_turn_rate; }
inline double reach(const Tuning& t) { return t.skeleton_reach; }
inline double strike_arc(const Tuning& t) { return t.skeleton_strike_arc; }
inline double damage(const Tuning& t) { return t.foe_damage; }
inline double windup(const Tuning& t) { return t.skeleton_windup; }
inline double recover(const Tuning& t) { return t.skeleton_recover; }
inline double retry(const Tuning& t) { return t.skeleton_retry; }
inline double ring(const Tuning& t) { return t.skeleton_ring; }
inline double ring_slow(const Tuning& t) { return t.skeleton_ring_slow; }
inline double spacing(const Tuning& t) { return t.skeleton_spacing; }
inline std::uint32_t attackers(const Tuning& t) { return t.skeleton_attackers; }
inline double archer_near(const Tuning& t) { return t.archer_near; }
inline double archer_far(const Tuning& t) { return t.archer_far; }
inline double archer_range(const Tuning& t) { return t.archer_range; }
inline double archer_draw(const Tuning& t) { return t.archer_draw; }
inline double archer_recover(const Tuning& t) { return t.archer_recover; }
inline double archer_reload(const Tuning& t) { return t.archer_reload; }
inline double arrow_speed(const Tuning& t) { return t.archer_arrow_speed; }
inline double arrow_damage(const Tuning& t) { return t.archer_arrow_damage; }
inline double arrow_spread(const Tuning& t) { return t.archer_arrow_spread; }
inline double archer_backoff(const Tuning& t) { return t.archer_backoff; }
inline double home_regen(const Tuning& t) { return t.home_regen; }
inline double stuck_after(const Tuning& t) { return t.stuck_after; }
inline double progress_step(const Tuning& t) { return t.progress_step; }
}  // namespace tune

// The foe states a skeleton passes through besides the blows' ones: waiting its turn on the ring around its
// player, and getting over its own blow.
using fighting::kFoeCircling;
using fighting::kFoeRecover;

// Leash around a camp skeleton's home where the realm has no level grid, metres.
inline constexpr double kSmallLeash = 30.0;
// Seconds a hunting skeleton stays out of striking reach of its prey before it gives up.
inline constexpr double kGiveUpAfter = 8.0;

// One living player as the skeletons see it this tick.
struct SkeletonTarget {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double vx = 0.0;
  double vy = 0.0;
  double vz = 0.0;
  double radius = 0.0;
  ov_ecs::Entity entity{};
  std::uint8_t under_roof = 0;
  std::uint8_t sheathed = 0;
};

// A skeleton of this tick's list.
struct SkeletonEntry {
  ov_ecs::Entity entity{};
  std::uint32_t id = 0;
};

// A skeleton's choice: the index of its target in the target list, when it has one.
struct SkeletonChoice {
  bool has_target = false;
  std::uint32_t target = 0;
};

// A skeleton that may take an engagement slot on a player.
struct EngageCandidate {
  double distance = 0.0;
  std::uint32_t id = 0;
  ov_ecs::Entity entity{};
};

// The system's lists, kept from tick to tick so that a steady tick allocates nothing.
struct SkeletonScratch {
  std::vector<SkeletonEntry> skeletons;
  std::vector<SkeletonTarget> targets;
  std::vector<SkeletonChoice> choices;
  std::vector<EngageCandidate> candidates;
  std::vector<std::uint32_t> near_bodies;
  std::vector<ground::Solid> solids;
};

// The skeleton being stepped: its components and a copy of its footing.
struct SkeletonView {
  ov_ecs::Entity entity{};
  std::uint32_t id = 0;
  components::Body& body;
  components::Health& health;
  fighting::Foe& foe;
  fighting::Mind& mind;
  collision::Footing footing{};
  bool stationary = false;
};

// What the steering reads and the lists it lends.
struct SteerContext {
  const Tuning& tuning;
  const ground::WorldAccess& world;
  const spatial::Nearby& nearby;
  const cave_nav::CaveWays& ways;
  std::vector<std::uint32_t>& near_bodies;
  std::vector<ground::Solid>& solids;
};

// Everything a skeleton's step reaches.
struct StepContext {
  combat::FightParam& fight;
  SteerContext steer;
  fighting::Projectiles& projectiles;
  double day_phase = 0.0;
};

// The daylight 0..1 at a day phase: 1 by day, 0 by night, smooth steps at dusk and dawn.
double skeleton_daylight(double day_phase);
// How far a calm skeleton sees a player: 14 m at night, 9 m in clear daylight, less in rain or fog.
double sight_distance(double daylight, double rain, double fog);

// The heading that faces (px, pz) from (x, z).
double bearing_to(double x, double z, double px, double pz);
// Turns the body toward heading `b` by at most `most` radians.
void turn_toward(components::Body& body, double b, double most);

// Turns a wanted velocity into the body's velocity: spacing from other skeletons and sidesteps around solids
// (when `avoid`), slowing by chill and water, and the acceleration limit.
void steer_skeleton(SteerContext& context, SkeletonView& view, double desired_vx, double desired_vz, double dt,
                    bool avoid);

// The height of the floor of a skeleton's home camp, for its walk home; `own_y` without one.
double home_height(const combat::FightParam& fight, const fighting::Mind& mind, double own_y);

// What a skeleton in `Ready` or `Circling` does without a target: stands (a wave skeleton), walks home
// healing (giving up) or wanders round its home. `home_y` is the height of its home's floor.
void idle_skeleton(StepContext& context, SkeletonView& view, double dt, double home_y);

// One skeleton's step with its target (none: `target` null).
void step_skeleton(StepContext& context, ov_ecs::Entity entity, std::uint32_t id, const SkeletonTarget* target,
                   ov_ecs::Query<const collision::Footing&>& footings);

// The skeletons system. Place: set `Foes`, right after the rebuild of the nearby index.
void skeletons_system(combat::FightParam fight, ov_ecs::Res<spatial::Nearby> nearby,
                      ov_ecs::Res<cave_nav::CaveWays> ways, ov_ecs::Res<combat::status::PlayWeather> weather,
                      ov_ecs::ResMut<fighting::Projectiles> projectiles,
                      ov_ecs::Query<ov_ecs::Entity, ov_ecs::With<fighting::Skeleton>> skeletons,
                      ov_ecs::Query<const collision::Footing&> footings, ov_ecs::Local<SkeletonScratch> scratch);

}  // namespace ov_sim::systems::foes::skeletons
