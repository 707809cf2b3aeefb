/*
 * Turns a level and the tuning into a foe's strength and queues the finished skeleton, wolf or
 * bear as a single bundle. Both spawn functions work out a `FoeStrength`, hand it to `make_core`
 * for the random draws, the id and the shared components, then add the one component that is their
 * own. The random state, the id counter and the id map change during the call, while the
 * components wait in the caller's commands. The order of calls therefore decides which id and
 * which draws a foe gets.
 */
#include "ov_sim/systems/foes/spawn.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <numbers>

namespace ov_sim::systems::foes::spawn {

namespace {

// What both bundles share: everything but the marker (skeleton) or the hunter record.
struct FoeCore {
  components::Id id;
  components::Kind kind;
  components::Body body;
  components::Health health;
  fighting::Foe foe;
  fighting::Mind mind;
};

// How a foe's numbers come out of the tuning and its level.
struct FoeStrength {
  double radius = 0.0;
  double health = 0.0;         // already rounded to a whole number
  double damage_factor = 1.0;
};

// The draws and fields both spawns share. The draws keep their fixed order: heading, side, then the first
// wait of a foe with a home.
FoeCore make_core(SpawnContext& context, std::uint8_t kind, double x, double z, std::optional<double> floor_hint,
                  std::optional<fighting::Home> home, std::uint32_t level, const FoeStrength& strength,
                  std::uint8_t state, double state_length, std::uint8_t role) {
  // Each draw moves the shared state on, so adding, dropping or swapping one changes what every
  // later user of the stream gets from the same seed.
  const double heading_draw = ov_base::mulberry32_draw(context.rng.state);
  const double side_draw = ov_base::mulberry32_draw(context.rng.state);
  // `waves_system` reads this counter just before its call to choose the role, so no other id may
  // be taken ahead of this one.
  const std::uint32_t id = ids::next_id(context.ids);
  const double y = context.ground.floor_height(x, z, floor_hint);
  double wander_wait = 0.0;
  std::uint8_t alert = 1;  // without a home it hunts from the start
  if (home) {
    // Draws lie in [0, 1), so the wait runs from 1 up to just under 4; a draw of 0.5 gives 2.5. A
    // foe without a home skips this draw and leaves the state one step earlier.
    wander_wait = 1.0 + 3.0 * ov_base::mulberry32_draw(context.rng.state);
    alert = 0;
  }
  // The heading maps the draw onto [-pi, pi): 0 gives -pi, 0.5 gives 0 and 0.75 gives pi / 2.
  FoeCore core{
      .id = {id},
      .kind = {kind},
      .body = {.x = x,
               .y = y,
               .z = z,
               .heading = heading_draw * 2.0 * std::numbers::pi - std::numbers::pi,
               .radius = strength.radius,
               .on_ground = 1},
      .health = {.current = strength.health, .maximum = strength.health},
      .foe = {},
      .mind = {},
  };
  fighting::Foe& foe = core.foe;
  foe.state = state;
  foe.damage_factor = strength.damage_factor;
  // Clamped just as in `levels_above_first`, so the stored level agrees with the strength computed
  // from it.
  foe.foe_level = std::max(level, std::uint32_t{1});
  foe.state_length = state_length;
  foe.stored_health = strength.health;
  // Set for a rising foe as well; here only `state` and `state_length` tell it from a ready one.
  foe.can_act = 1;
  foe.guard = role == kRoleGuard ? 1 : 0;
  fighting::Mind& mind = core.mind;
  mind.home = home;
  mind.circle_sign = side_draw < 0.5 ? 1.0 : -1.0;
  mind.wander_x = x;
  mind.wander_z = z;
  mind.wander_wait = wander_wait;
  mind.role = role;
  mind.alert = alert;
  return core;
}

// Levels above the first, as a count: level 0 and 1 both give 0.
double levels_above_first(std::uint32_t level) { return static_cast<double>(std::max(level, std::uint32_t{1}) - 1); }

}  // namespace

SpawnedFoe spawn_skeleton_foe(SpawnContext& context, ov_ecs::Commands& commands, double x, double z,
                              std::optional<double> floor_hint, bool rise, std::uint8_t role,
                              std::optional<fighting::Home> home, FoeOrigin origin, std::uint32_t level) {
  const Tuning& t = context.tuning;
  const double above = levels_above_first(level);
  // Growth is linear, not compounded: with 60 health and a growth of 0.05, level 3 gives 60 × (1 +
  // 0.05 × 2) = 66.
  double health = t.foe_health * (1.0 + t.foe_health_growth * above);
  double damage = 1.0 + t.foe_damage_growth * above;
  if (origin != FoeOrigin::Wave) {
    health *= t.camp_foe_health;
    damage *= t.camp_foe_damage;
  }
  // Rounding comes after the camp factor. Rounding 43.5 to 44 first and then doubling would give
  // 88 instead of 87.
  const FoeStrength strength{.radius = t.foe_radius, .health = ov_base::round_half_up(health), .damage_factor = damage};
  const std::uint8_t state = rise ? fighting::kFoeWaiting : fighting::kFoeReady;
  FoeCore core = make_core(context, components::kKindSkeleton, x, z, floor_hint, home, level, strength, state,
                           rise ? t.rise_time : 0.0, role);
  // `core.foe` is moved from here, so the lines below may read only the parts that were copied,
  // such as the id and the body.
  const ov_ecs::Entity entity = commands
                                    .spawn(SkeletonFoeBundle{
                                        .id = core.id,
                                        .kind = core.kind,
                                        .body = core.body,
                                        .health = core.health,
                                        .footing = {},
                                        .foe = std::move(core.foe),
                                        .mind = core.mind,
                                        .skeleton = {},
                                    })
                                    .id();
  // Until the queue is applied this id leads to an entity without components, so code walking the
  // map has to skip such entries, as the counting loops in waves.cpp do.
  context.ids.map.emplace(core.id.value, entity);
  events::send(context.events, FoeSpawned{.x = core.body.x, .y = core.body.y, .z = core.body.z, .id = core.id.value});
  return {core.id.value, entity};
}

SpawnedFoe spawn_hunter_foe(SpawnContext& context, ov_ecs::Commands& commands, std::uint8_t kind, double x, double z,
                            std::optional<double> floor_hint, std::optional<fighting::Home> home,
                            std::uint32_t level) {
  const Tuning& t = context.tuning;
  // Past this check a kind that is not a wolf must be a bear, which each two-way choice below
  // relies on.
  if (kind != components::kKindWolf && kind != components::kKindBear) {
    ov_base::fatal("a hunting foe is a wolf or a bear, not kind {}", kind);
  }
  const bool wolf = kind == components::kKindWolf;
  const double above = levels_above_first(level);
  const double base = wolf ? t.wolf_health : t.bear_health;
  // The camp damage factor applies whether or not a home is given. With a growth of 0.03 and a
  // factor of 1.25, level 5 gives 1.12 × 1.25 = 1.4.
  const FoeStrength strength{.radius = wolf ? t.wolf_radius : t.bear_radius,
                             .health = ov_base::round_half_up((1.0 + t.foe_health_growth * above) * base),
                             .damage_factor = (1.0 + t.foe_damage_growth * above) * t.camp_foe_damage};
  FoeCore core = make_core(context, kind, x, z, floor_hint, home, level, strength, fighting::kFoeReady, 0.0,
                           kRolePlain);
  const ov_ecs::Entity entity = commands
                                    .spawn(HunterFoeBundle{
                                        .id = core.id,
                                        .kind = core.kind,
                                        .body = core.body,
                                        .health = core.health,
                                        .footing = {},
                                        .foe = std::move(core.foe),
                                        .mind = core.mind,
                                        .hunter = {.last_x = x, .last_z = z},
                                    })
                                    .id();
  context.ids.map.emplace(core.id.value, entity);
  return {core.id.value, entity};
}

}  // namespace ov_sim::systems::foes::spawn
