// This file defines `FightParam`, the one system parameter of every system that deals blows: the eleven
// resources and six queries that the blows, kills, awards and hits reach, under fixed field names, so that each
// of those operations takes the fetched parameter and nothing else. It also defines the small look-ups that all
// of them begin with (`player_of`, `foe_of`, `entity_of_id`), the level-gap factor of a player's blow and the
// gear factor of one effect, and `FightTuning`, the fighting code's names for the tuning and option values it
// reads (docs/fighting.md maps them to the table's own names).
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/level_curve.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/camps.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/tuning.hpp"

#include <cstdint>
#include <optional>
#include <tuple>

namespace ov_sim::systems::combat {

using fighters::PersonBlow;
using fighters::PersonBlowKind;
using fighters::PersonBlows;
using fighters::PersonFight;

using PlayersQuery = ov_ecs::Query<const components::Id&, components::Body&, components::Health&,
                                   ov_sim::fighting::Combat&, ov_sim::fighting::Vitals&, ov_sim::fighting::Gear&,
                                   ov_ecs::With<components::Player>>;
using FoesQuery = ov_ecs::Query<const components::Id&, const components::Kind&, components::Body&,
                                components::Health&, ov_sim::fighting::Foe&, ov_ecs::Has<components::Stationary>,
                                ov_ecs::Has<ov_sim::fighting::Dummy>, ov_ecs::Without<components::Player>>;

// The fight parameter. Fields marked "write" in the description are taken exclusively.
struct FightParam {
  ov_ecs::ResMut<ids::Ids> ids;
  ov_ecs::Res<Tuning> tuning;
  ov_ecs::Res<WorldOptions> options;
  ov_ecs::Res<LevelCurve> curve;
  ov_ecs::Res<SimClock> clock;
  ov_ecs::ResMut<events::Events> events;
  PlayersQuery players;
  FoesQuery foes;
  ov_ecs::Query<belongings::Wounds&> wounds;
  ov_ecs::ResMut<SimRng> rng;
  ov_ecs::ResMut<belongings::Loot> loot;
  ov_ecs::Res<ground::Ground> ground;
  ov_ecs::Query<ov_sim::fighting::Mind&> minds;
  ov_ecs::Res<foes::camps::Camps> camps;
  ov_ecs::Query<const boating::Aboard&> aboard;
  ov_ecs::Query<PersonFight&> person_fights;
  ov_ecs::ResMut<PersonBlows> blows;

  using ecs_params =
      ov_ecs::Fields<&FightParam::ids, &FightParam::tuning, &FightParam::options, &FightParam::curve,
                     &FightParam::clock, &FightParam::events, &FightParam::players, &FightParam::foes,
                     &FightParam::wounds, &FightParam::rng, &FightParam::loot, &FightParam::ground,
                     &FightParam::minds, &FightParam::camps, &FightParam::aboard, &FightParam::person_fights,
                     &FightParam::blows>;
};

using PlayerItem = PlayersQuery::Item;
using FoeItem = FoesQuery::Item;

// The player or foe behind an entity, or none.
inline std::optional<PlayerItem> player_of(const FightParam& fight, ov_ecs::Entity entity) {
  return fight.players.get(entity);
}
inline std::optional<FoeItem> foe_of(const FightParam& fight, ov_ecs::Entity entity) {
  return fight.foes.get(entity);
}

// The entity of a simulation id, whatever it is; none for id 0 or an id not in the map.
std::optional<ov_ecs::Entity> entity_of(const FightParam& fight, std::uint32_t id);

// The entity of the player with this id; none when the id names no player.
std::optional<ov_ecs::Entity> entity_of_id(const FightParam& fight, std::uint32_t id);

// One draw of the shared generator, in [0, 1).
inline double next_unit(FightParam& fight) { return fight.rng->draw(); }

// The highest of a player's four skill levels on the curve.
std::uint32_t top_level(const LevelCurve& curve, const ov_sim::fighting::Gear& gear);

// The factor of one worn-gear effect: the product over the distinct worn kinds of their values of that effect.
double gear_factor(const ov_sim::fighting::Gear& gear, ov_rules::items::EffectKind effect);

// The factor by which a player's blow on a levelled foe is scaled: base^gap, the gap (attacker's top level −
// foe's level) held to ± the cap. 1 for a target that is no foe, a foe without a level, or with level scaling
// off. An attacker that is no player has level 0. A negative cap stops the program.
double level_gap_factor(const FightParam& fight, ov_ecs::Entity attacker, ov_ecs::Entity target);

// base^gap with gap = attacker level − foe level held to ± cap; the shared rule of the blows and foes' shots.
double level_gap_power(const Tuning& tuning, double attacker_level, double foe_level);

// The fighting code's names for the numbers it reads from `Tuning`, the curve and the options. Each reads
// one landed field; the few without a field of their own are constants here.
namespace tune {
// Blows and guards.
inline double level_gap_base(const Tuning& t) { return t.level_step_factor; }
inline double level_gap_cap(const Tuning& t) { return t.level_gap_cap; }
inline double marked_hit_factor(const Tuning& t) { return t.marked_hit_factor; }
inline double shatter_factor(const Tuning& t) { return t.shatter_factor; }
inline double flinch_time(const Tuning& t) { return t.stagger_time; }
inline double knock_duration(const Tuning& t) { return t.knockback_time; }
inline double commit_time(const Tuning& t) { return t.commit_time; }
inline double bear_knock_factor(const Tuning& t) { return t.bear_knockback; }
inline double guard_arc_deg(const Tuning& t) { return t.guard_arc_deg; }
inline double guard_chip(const Tuning& t) { return t.guard_chip; }
inline double parry_window(const Tuning& t) { return t.parry_window; }
inline double guard_break_time(const Tuning& t) { return t.guard_break_time; }
// The table has no entry for the engagement pause of a first flinch.
inline constexpr double kAfterFlinchValue = 1.0;
// Seconds a foe's shield stays down after a heavy blow broke its guard.
inline constexpr double kFoeGuardCooldown = 2.5;
// Width of a foe's guard arc, degrees.
inline constexpr double kFoeGuardArcDeg = 120.0;

// Projectiles and their hits.
inline double arrow_damage_min(const Tuning& t) { return t.arrow_damage_min; }
inline double arrow_damage_max(const Tuning& t) { return t.arrow_damage_max; }
inline double arrow_weak_power(const Tuning& t) { return t.full_draw_mark; }
inline double arrow_knock(const Tuning& t) { return t.arrow_knock; }
inline double arrow_gravity(const Tuning& t) { return t.arrow_gravity; }
inline double fire_bolt_damage(const Tuning& t) { return t.fire_bolt_damage; }
inline double burst_harm(const Tuning& t) { return t.burst_harm; }
inline double burst_radius(const Tuning& t) { return t.burst_radius; }
inline double burn_time(const Tuning& t) { return t.burn_time; }
inline double ice_shard_damage(const Tuning& t) { return t.ice_shard_damage; }
inline double chill_per_power(const Tuning& t) { return t.chill_per_power; }
inline double freeze_time(const Tuning& t) { return t.freeze_time; }
inline double lightning_damage(const Tuning& t) { return t.lightning_damage; }
inline double leap_range(const Tuning& t) { return t.leap_range; }
inline double leap_share(const Tuning& t) { return t.leap_share; }
inline double root_time_base(const Tuning& t) { return t.hold_time; }
inline double brambles_damage(const Tuning& t) { return t.brambles_damage; }
inline double burst_self_harm(const Tuning& t) { return t.g5_29; }
inline double brambles_reach(const Tuning& t) { return t.brambles_reach; }

// Loot on a kill.
inline double loot_gold_per_level(const Tuning& t) { return t.loot_coin_per_level; }
inline double loot_tier_levels(const Tuning& t) { return t.loot_top_level; }
inline double loot_tier1_top(const Tuning& t) { return t.loot_weight_end_a; }
inline double loot_tier2_top(const Tuning& t) { return t.loot_weight_end_b; }
inline double loot_tier3_top(const Tuning& t) { return t.loot_weight_end_c; }
inline double loot_page_chance(const Tuning& t) { return t.loot_extra_chance; }

// The player's swing and upkeep.
inline double heavy_reach(const Tuning& t) { return t.heavy_reach; }
inline double heavy_arc(const Tuning& t) { return t.heavy_arc; }
inline double swing_solid_reach(const Tuning& t) { return t.swing_reach; }
inline double swing_solid_arc(const Tuning& t) { return t.swing_arc; }
inline double mounted_reach(const Tuning& t) { return t.mounted_reach; }
inline double mounted_arc(const Tuning& t) { return t.mounted_arc; }
inline double mounted_damage(const Tuning& t) { return t.mounted_charge; }
inline double mount_speed_full(const Tuning& t) { return t.gait_speed[5]; }
inline double regen_delay(const Tuning& t) { return t.health_regen_delay; }
inline double regen_rate(const Tuning& t) { return t.health_regen; }
inline double base_health(const Tuning& t) { return t.player_health; }
inline double base_mana(const Tuning& t) { return t.player_mana; }
inline double mana_regen(const Tuning& t) { return t.mana_regen; }

// The curve's parameters (ov_rules::progress::ProgressParams).
inline double award_per_level(const LevelCurve& c) { return c.params[2]; }
inline double kill_share(const LevelCurve& c) { return c.params[4]; }
inline double worthy_floor(const LevelCurve& c) { return c.params[7]; }
inline double melee_per_level(const LevelCurve& c) { return c.params[9]; }
inline double health_per_point(const LevelCurve& c) { return c.params[10]; }
inline double ranged_per_level(const LevelCurve& c) { return c.params[11]; }
inline double mana_per_point(const LevelCurve& c) { return c.params[14]; }
inline double mana_regen_per_level(const LevelCurve& c) { return c.params[15]; }
inline double spell_per_level(const LevelCurve& c) { return c.params[16]; }

// The options: the loot setting is the difficulty preset; level scaling is on in the exploration game.
inline std::uint8_t loot_setting(const WorldOptions& o) { return static_cast<std::uint8_t>(o.preset); }
inline bool level_scaling(const WorldOptions& o) { return o.type == GameType::Exploration; }
}  // namespace tune

}  // namespace ov_sim::systems::combat
