// This file defines what the player actions hand a knight's spells and shots: the records of one tick
// (`ActionContext`) and of one player (`PlayerRefs`), the combat states they share (`ActState`), and the
// operations on them: `cast_spell` starts the cast of the spell page in the held slot, `release_spell` lets
// it go with its charge, `launch_projectile` puts an arrow or a bolt into `fighting::Projectiles`,
// `heal_player` heals one knight and turns the wounds healed into Nature experience, `apply_healing_wind`
// heals everyone around a Healing wind's caster and `award_nature_experience` pays the caster.
//
// Names: `Combat` keeps the items code's field names; the acts call `state_time` the timer,
// `state_duration` the duration, `aux_time` the block time, `dodge_wait` the dodge cooldown, `weapon` the
// held slot, `drawing` aiming and `aux_count` the count of shots (never cleared: a swing start
// clears only its own bookkeeping, `marks` and `aux_flag`). A held slot s >= 2 is the page at book place s - 2; the spellbook the acts
// ask for is worn place 3. `Footing::swimming` is what the acts call being in water.
// The events named here are declared in records/spell_events.hpp, below the systems, where the presentation reads them.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/spell_events.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/systems/climb/climbing.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"
#include "ov_sim/tuning.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::systems::player {

// The combat states of the player's acts are `fighting::ActState`.
using fighting::ActState;
using fighting::code;

// The acts' names for the tuning entries they read. Each reads the landed field whose default is the acts'
// value (docs/fighting.md tables them).
namespace tune {
inline double eye_height(const Tuning& t) { return t.eye_height; }
inline double crouch_eye_height(const Tuning& t) { return t.crouch_eye_height; }
inline double rider_eye_height(const Tuning& t) { return t.g10_24; }
inline double mana_regen_delay(const Tuning& t) { return t.mana_regen_delay; }
inline double slot_switch_time(const Tuning& t) { return t.slot_switch_time; }
inline double draw_time(const Tuning& t) { return t.draw_time; }
inline double spell_charge_time(const Tuning& t) { return t.spell_charge_time; }
inline double mounted_aim_arc_deg(const Tuning& t) { return t.riding_look_limit_deg; }
inline double heavy_charge_time(const Tuning& t) { return t.heavy_charge_time; }
inline double heavy_strike_time(const Tuning& t) { return t.heavy_strike_time; }
inline double heavy_recover_time(const Tuning& t) { return t.heavy_recover_time; }
inline double bow_draw_time(const Tuning& t) { return t.full_draw_time; }
inline double bow_min_draw(const Tuning& t) { return t.min_draw; }
inline double bow_recover_time(const Tuning& t) { return t.shot_state_time; }
inline double arrow_lifetime(const Tuning& t) { return t.arrow_lifetime; }
inline double steady_factor(const Tuning& t) { return t.steady_factor; }
inline double mend_power(const Tuning& t) { return t.mend_power; }
inline double healing_wind_power(const Tuning& t) { return t.healing_wind_power; }
inline double healing_wind_radius(const Tuning& t) { return t.healing_wind_radius; }
inline double healing_wind_self_share(const Tuning& t) { return t.healing_wind_self_share; }
// The Nature experience of healing a wound is measured against the health of a foe of the wound's level.
inline double nature_xp_divisor(const Tuning& t) { return t.foe_health; }
inline double nature_xp_level_step(const Tuning& t) { return t.foe_health_growth; }

// One combo step's wind-up, strike and recovery, seconds.
struct SwingTimes {
  double wind_up = 0.0;
  double strike = 0.0;
  double recover = 0.0;
};
// Combo steps 0 to 2, and 3 the heavy swing (which has no wind-up of its own: it comes out of a charge).
SwingTimes swing_times(const Tuning& t, std::uint8_t combo);

// One spell's costs and times.
struct SpellCosts {
  double base_cost = 0.0;    // paid when the cast starts
  double charge_cost = 0.0;  // per unit of charge, paid at the release
  double cast_time = 0.0;
  double recover_time = 0.0;
};
SpellCosts spell_costs(const Tuning& t, Spell spell);

// A bolt spell's speed (m/s) and lifetime (s); none for Mend and Healing wind.
std::optional<std::pair<double, double>> bolt_flight(const Tuning& t, Spell spell);
}  // namespace tune

// What the player actions share over one tick.
struct ActionContext {
  combat::FightParam& fight;
  fighting::Projectiles& projectiles;
  const ground::OpenDoors& open_doors;
  const climb::edges::ClimbEdges& edges;
  std::vector<ground::Solid>& solids;          // the climb probes' kept lists
  std::vector<climb::WallSegment>& segments;
  std::span<const std::pair<std::uint32_t, ov_ecs::Entity>> order;  // every (id, entity) of the tick, ascending
  double nature_xp = 0.0;  // Nature experience the current player earned by healing himself this tick
};

// One player's components for the tick, taken once by the player actions.
struct PlayerRefs {
  std::uint32_t id = 0;
  ov_ecs::Entity entity{};
  components::Body& body;
  components::Health& health;
  fighting::Combat& combat;
  fighting::Vitals& vitals;
  fighting::Gear& gear;
  climb::Climber& climber;
  components::Player& look;   // the view pitch kept between inputs
  belongings::Wounds* wounds;  // null without the component
  collision::Footing footing;  // a copy: the acts only read it
  bool riding = false;         // holding a horse that exists
  double horse_heading = 0.0;  // that horse's heading while riding
  bool aboard = false;         // aboard a boat
};

// The area of a Healing wind, filled by `release_spell` and healed by `apply_healing_wind` in the same tick.
struct HealingWindArea {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double radius = 0.0;
  double amount = 0.0;
  std::uint32_t caster = 0;  // 0: no Healing wind this tick
};

// The spell of the page in the held slot, or none (another slot, no page there, or a page without a spell).
std::optional<Spell> held_spell(const fighting::Combat& combat, const fighting::Gear& gear);

// The Nature level of a knight's experience: 0 for a total that is not above 0, -1 for an empty curve.
std::int32_t nature_level(const LevelCurve& curve, const fighting::Gear& gear);

// The aim yaw of a rider: `yaw` held within the mounted aim arc either side of the horse's heading.
double mounted_aim(const Tuning& tuning, double yaw, double horse_heading);

// Appends a projectile of `kind` fired from the player's eye along (yaw, pitch), with a fresh id and the
// player's next shot number, and sends `ProjectileLaunched`.
void launch_projectile(ActionContext& context, PlayerRefs& player, fighting::ProjectileKind kind, double power,
                       double speed, double lifetime, double yaw, double pitch);

// Starts casting the held spell: its cost is paid now. Refused (state unchanged) with `NoSpellbook` when no
// spellbook is worn and with `NoMana` when the mana does not cover the cost.
void cast_spell(const Tuning& tuning, events::Events& events, PlayerRefs& player);

// Lets the held spell go with `charge` (0 to 1): pays the charge as far as the mana allows, then flies a
// bolt, heals the caster (Mend) or marks out a Healing wind, which is returned for `apply_healing_wind`.
HealingWindArea release_spell(ActionContext& context, PlayerRefs& player, const resources::PlayerInput* input,
                              double charge);

// Heals `target` (at x, y, z) by up to `amount` and returns the Nature experience the healer earns for the
// wounds healed, weighed by the gap between each wound's level and `healer_level`. Always sends `Healed`.
double heal_player(events::Events& events, const LevelCurve& curve, const Tuning& tuning, std::int32_t healer_level,
                   std::uint32_t healer, std::uint32_t target, double x, double y, double z,
                   components::Health& health, belongings::Wounds* wounds, double amount, std::uint8_t source);

// Heals every player of the tick within the wind (the caster by his share) and pays the caster.
void apply_healing_wind(ActionContext& context, const HealingWindArea& area);

// Adds `amount` of Nature experience to the player `entity`; nothing for an entity that is no player.
void award_nature_experience(combat::FightParam& fight, ov_ecs::Entity entity, double amount);

}  // namespace ov_sim::systems::player
