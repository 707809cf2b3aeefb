// This file defines the machinery that the bears' and the wolves' systems (bears.hpp, wolves.hpp) share: the
// working copy of one hunter for one step (`HunterView`, taken with `take_hunter_view` and written back with
// `store_hunter_view`), the players that can be hunted this tick (`Prey`), the threat points (fire in flight
// and burning foes), daylight and weather, the choice of prey with its senses, leash and give-up time, the
// shared movement (`steer_hunter`, `roam_or_return`) and the strikes that become blows through the fighters'
// `blow_reaches` once every hunter of the system has stepped.
//
// A hunting system runs, once a tick: views of its species' living hunters in the nearby index's order
// (`prepare_hunters` also gathers the prey, the threats and the separation list, and works out the daylight),
// one step per hunter ending in `store_hunter_view`, then `deal` of the strikes in recorded order. A view is
// a copy: nothing a step changes reaches the world before it is stored. The foe's contribution list is moved
// into the view and back rather than copied, so that a steady tick allocates nothing.
//
// The hunters' numbers come from `Tuning`; `tune` below names the ones the table lists without a name of their
// own (docs/names.md, "Hunters' tuning").
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/hunter.hpp"
#include "ov_sim/records/play_weather.hpp"
#include "ov_sim/spatial.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"
#include "ov_sim/systems/foes/cave_nav.hpp"
#include "ov_sim/systems/foes/skeletons.hpp"
#include "ov_sim/tick.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::life::hunters {

// The hunters' names for their tuning numbers (groups 17 and 18 are the wolves' and the bears' tables).
namespace tune {
// Shared with the skeletons.
using foes::skeletons::tune::leash_radius;
using foes::skeletons::tune::slow_factor;
using foes::skeletons::tune::wade_factor;
using foes::skeletons::tune::wade_from;
using foes::skeletons::tune::wade_to;

// Bears.
inline double bear_charge_min(const Tuning& t) { return t.bear_charge_min; }
inline double bear_charge_max(const Tuning& t) { return t.bear_charge_max; }
inline double bear_wander_speed(const Tuning& t) { return t.bear_wander_speed; }
inline double bear_walk_speed(const Tuning& t) { return t.bear_walk_speed; }
inline double bear_charge_speed(const Tuning& t) { return t.bear_charge_speed; }
inline double bear_accel(const Tuning& t) { return t.bear_accel; }
inline double bear_turn_rate(const Tuning& t) { return t.bear_turn_rate; }
inline double bear_charge_turn_rate(const Tuning& t) { return t.bear_charge_turn_rate; }
inline double bear_bite_reach(const Tuning& t) { return t.bear_bite_reach; }
inline double bear_bite_arc(const Tuning& t) { return t.bear_bite_arc; }
inline double bear_bite_damage(const Tuning& t) { return t.bear_damage; }
inline double bear_bite_windup(const Tuning& t) { return t.bear_bite_windup; }
inline double bear_bite_recover(const Tuning& t) { return t.bear_bite_recover; }
inline double bear_charge_windup(const Tuning& t) { return t.bear_charge_windup; }
inline double bear_charge_time(const Tuning& t) { return t.bear_charge_time; }
inline double bear_charge_damage(const Tuning& t) { return t.bear_damage_heavy; }
inline double bear_charge_recover(const Tuning& t) { return t.bear_charge_recover; }
inline double bear_charge_cooldown(const Tuning& t) { return t.bear_charge_cooldown; }
inline double bear_knockdown_time(const Tuning& t) { return t.bear_knockdown_time; }
inline double bear_knockback_speed(const Tuning& t) { return t.bear_knockback_speed; }
inline double bear_sense_radius(const Tuning& t) { return t.bear_sense_radius; }
inline double bear_give_up_time(const Tuning& t) { return t.bear_give_up_time; }

// Wolves.
inline double wolf_wander_speed(const Tuning& t) { return t.wolf_wander_speed; }
inline double wolf_trot_speed(const Tuning& t) { return t.wolf_trot_speed; }
inline double wolf_run_speed(const Tuning& t) { return t.wolf_run_speed; }
inline double wolf_accel(const Tuning& t) { return t.wolf_accel; }
inline double wolf_turn_rate(const Tuning& t) { return t.wolf_turn_rate; }
inline double wolf_circle_day(const Tuning& t) { return t.wolf_circle_day; }
inline double wolf_circle_night(const Tuning& t) { return t.wolf_circle_night; }
inline double wolf_windup(const Tuning& t) { return t.wolf_windup; }
inline double wolf_lunge_speed(const Tuning& t) { return t.wolf_lunge_speed; }
inline double wolf_lunge_time(const Tuning& t) { return t.wolf_lunge_time; }
inline double wolf_bite_reach(const Tuning& t) { return t.wolf_bite_reach; }
inline double wolf_bite_damage(const Tuning& t) { return t.wolf_damage; }
inline double wolf_recover(const Tuning& t) { return t.wolf_recover; }
inline double wolf_pause_day(const Tuning& t) { return t.wolf_pause_day; }
inline double wolf_pause_night(const Tuning& t) { return t.wolf_pause_night; }
inline double wolf_sense_day(const Tuning& t) { return t.wolf_sense_day; }
inline double wolf_sense_night(const Tuning& t) { return t.wolf_sense_night; }
inline double wolf_give_up_day(const Tuning& t) { return t.wolf_give_up_day; }
inline double wolf_give_up_night(const Tuning& t) { return t.wolf_give_up_night; }
inline double wolf_threat_radius(const Tuning& t) { return t.wolf_threat_radius; }
inline double wolf_flee_health(const Tuning& t) { return t.wolf_flee_health; }
}  // namespace tune

// The foe states only hunters enter, besides those of `fighting.hpp` and the skeletons' circling (3) and
// recovering (5): running from a threat or home, and a bear's charge or a wolf's lunge.
inline constexpr std::uint8_t kFoeFlee = 11;
inline constexpr std::uint8_t kFoeRush = 14;


// The working copy of one hunter for one step.
struct HunterView {
  fighting::Foe foe{};  // its contribution list moved in from the component, moved back on store
  fighting::Mind mind{};
  std::optional<collision::Footing> footing{};
  Hunter hunter{};  // without the component: `last_x`, `last_z` at the body, the rest zero
  components::Body body{};
  ov_ecs::Entity entity{};
  components::Health health{};
  std::uint32_t id = 0;
};

// A player that can be hunted this tick.
struct Prey {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double vx = 0.0;
  double vy = 0.0;
  double vz = 0.0;
  double heading = 0.0;
  double radius = 0.0;
  ov_ecs::Entity entity{};
  std::uint32_t id = 0;
  bool under_roof = false;
  bool sheathed = false;
};

// A point a wolf shies away from: fire in flight or a burning foe.
struct ThreatPoint {
  double x = 0.0;
  double z = 0.0;
};

// A hunter of the same system as the separation sees it at the start of the tick.
struct Neighbour {
  ov_ecs::Entity entity{};
  double x = 0.0;
  double z = 0.0;
  double radius = 0.0;
};

enum class StrikeKind : std::uint8_t { Bite, Charge };

// A blow decided during a step, dealt after all hunters have stepped.
struct Strike {
  ov_ecs::Entity attacker{};
  ov_ecs::Entity prey{};
  StrikeKind kind = StrikeKind::Bite;
  double heading = 0.0;  // the attacker's heading when a charge hit; unused for bites
};

// A hunting system's lists, kept from tick to tick only so that a steady tick allocates nothing; each is
// cleared before it is filled.
struct HunterScratch {
  std::vector<HunterView> views;
  std::vector<Prey> prey;
  std::vector<ThreatPoint> threats;
  std::vector<Neighbour> neighbours;
  std::vector<ground::Solid> solids;
  std::vector<Strike> strikes;
};

// The light of this tick and what follows from it.
struct HuntLight {
  double daylight = 1.0;        // L: 1 by day, 0 by night
  double night = 0.0;           // N = 1 − L
  double day_factor = 1.0;      // multiplies the damage of hunters' blows: 1 − 0.25 L
  double weather_factor = 1.0;  // multiplies the sense radius: 1 − 0.3 × the larger of rain and fog
};

// What the shared steps reach.
struct HunterContext {
  combat::FightParam& fight;  // tuning, the shared random stream, events
  const Tuning& tuning;
  const ground::WorldAccess& world;
  const foes::cave_nav::CaveWays& ways;
  const world_data::Props& props;
  const std::vector<ThreatPoint>& threats;
  std::vector<ground::Solid>& solids;
};

// How the chosen prey counts as close enough that the hunt's give-up clock stands still.
struct CloseTest {
  enum class Measure : std::uint8_t { GapAtMost, CentreBelow };
  Measure measure = Measure::GapAtMost;
  double limit = 0.0;
  bool rush_is_close = false;  // a hunter in `Rush` always counts as close
};

// The species' senses for `choose_prey`.
struct SenseParams {
  double radius = 0.0;   // R: a calm hunter notices prey within R × the weather factor
  double give_up = 0.0;  // T: seconds the prey may stay out of reach
  CloseTest close{};
};

using HunterQuery = ov_ecs::Query<Hunter&>;
using FootingQuery = ov_ecs::Query<const collision::Footing&>;

// The heading that faces (px, pz) from (x, z).
double heading_toward(double x, double z, double px, double pz);
// The horizontal distance between two points.
double flat_distance(double x0, double z0, double x1, double z1);
// |the wrapped difference| between a body's heading and the heading that faces (px, pz).
double angle_off(const components::Body& body, double px, double pz);

// Copies a hunter for one step; none when the fight parameter's foe query does not find it.
std::optional<HunterView> take_hunter_view(combat::FightParam& fight, HunterQuery& hunter_rows, FootingQuery& footings,
                                           ov_ecs::Entity entity);
// Writes a view back: `Body`, `Health`, `Foe`, `Mind` and `Hunter` (each when the entity has it); `Footing`
// never. Nothing is written to an entity that has gone.
void store_hunter_view(combat::FightParam& fight, HunterQuery& hunter_rows, HunterView& view);

// The living players of the nearby index, as prey.
void gather_prey(const spatial::Nearby& nearby, combat::FightParam& fight, FootingQuery& footings,
                 std::vector<Prey>& prey);
// The fire projectiles in flight, then the burning living foes of the nearby index.
void gather_threats(const fighting::Projectiles& projectiles, const spatial::Nearby& nearby, combat::FightParam& fight,
                    std::vector<ThreatPoint>& threats);

// The daylight L at a day phase: 1 by day, 0 by night, smooth steps at dusk (0.46–0.5) and dawn (0.96–1).
double hunt_daylight(double day_phase);
// The light of this tick from the day phase and the weather.
HuntLight hunt_light(double day_phase, const combat::status::PlayWeather& weather);

// Whether the hunter and the prey stand on one level: both under a cave roof or both not, or within 2 m in
// height.
bool same_level(const HunterView& view, const Prey& prey);

// The heading `h` turned toward `desired` by at most `most` radians.
double turn_toward(double h, double desired, double most);

// Brings the view's horizontal velocity toward the desired one: separation from the neighbours, sidesteps
// around solids ahead, slowing by chill and water, and the acceleration limit a·dt per component.
void steer_hunter(HunterContext& context, HunterView& view, double desired_vx, double desired_vz, double dt,
                  double accel, const std::vector<Neighbour>& neighbours);

// What a hunter without prey does: brakes (no home), walks home healing on arrival (giving up), or wanders
// round its home.
void roam_or_return(HunterContext& context, HunterView& view, const std::vector<Neighbour>& neighbours, double dt,
                    double home_speed, double wander_speed, double wander_radius, double accel, double turn_rate);

// Chooses the view's prey among `prey` (its index), updating the view's alert, reach time and engagement.
std::optional<std::size_t> choose_prey(HunterContext& context, HunterView& view, const std::vector<Prey>& prey,
                                       const SenseParams& sense, const HuntLight& light);

// The hunter's clock for one tick: its state time, its push and whether its state's time is up.
struct HuntClock {
  double dt = kTickSeconds;
  bool time_up = false;
  bool pushed = false;
};
HuntClock clock_step(const Tuning& t, HunterView& view);

// The common start of a hunting system's tick: views of the living hunters of `kind` in the nearby index's
// order, then (only when there is one) the prey, the threat points and the separation list. Returns whether
// any hunter takes part.
bool prepare_hunters(std::uint8_t kind, const spatial::Nearby& nearby, const fighting::Projectiles& projectiles,
                     combat::FightParam& fight, HunterQuery& hunter_rows, FootingQuery& footings,
                     HunterScratch& scratch);

// Deals one bite or charge: `blow_strength` × `base` × the day factor through `blow_reaches`; returns its
// outcome (fighters::kBlow*).
std::uint8_t deal_strike(combat::FightParam& fight, const Strike& strike, double base, double day_factor);

}  // namespace ov_sim::systems::life::hunters
