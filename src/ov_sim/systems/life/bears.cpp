/*
 * Runs the bears' hunt: each bear picks a prey, closes in, and either bites or charges. A small
 * state machine leads from ready through wind-up to a bite or a rush, then through recovery back
 * to ready. Bears step one after another and only queue their strikes; the blows are dealt once
 * all of them have stepped. A charge that lands may also throw a player to the ground.
 */
#include "ov_sim/systems/life/bears.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/systems/fighters/blows.hpp"
#include "ov_sim/systems/foes/skeletons.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace ov_sim::systems::life::bears {

namespace {

using hunters::HunterContext;
using hunters::HunterView;
using hunters::Neighbour;
using hunters::Prey;
namespace tune = hunters::tune;

// Widest angle off its prey at which a charging bear still hits: 55°.
constexpr double kBearChargeHitArc = 0.9599310885968813;
// Gap at which a charge hits.
constexpr double kBearChargeHitGap = 0.6;
// Angle off the way within which a chase may turn into a bite, and into a charge.
constexpr double kBearBiteAim = 0.6;
// Both aims are in radians, about 34° for the bite and 17° for the charge, so a charge needs the
// truer line.
constexpr double kBearChargeAim = 0.3;
// Seconds into a charge after which a bear that hardly moves has run into something.
constexpr double kBearChargeStallAfter = 0.5;
// How far from its den a calm bear wanders, metres.
constexpr double kBearWanderRadius = 6.0;

// Bundles references to the context and scratch lists of one `bear_system` call, so it must not
// outlive that call.
struct BearStep {
  HunterContext& cx;
  const std::vector<Neighbour>& neighbours;
  std::vector<hunters::Strike>& strikes;
};

double bear_gap(const HunterView& view, const Prey& prey) {
  return hunters::flat_distance(view.body.x, view.body.z, prey.x, prey.z) - view.body.radius - prey.radius;
}

void bear_face(components::Body& body, double px, double pz, double most) {
  body.heading = hunters::turn_toward(body.heading, hunters::heading_toward(body.x, body.z, px, pz), most);
}

// Decides in a fixed order: roam without prey, bite when near, charge when the line is clear, else
// walk on. The bite is tested first, so it wins when both would be possible.
void bear_ready(BearStep& st, HunterView& view, const Prey* prey, const hunters::HuntClock& clock) {
  const Tuning& t = st.cx.tuning;
  components::Body& body = view.body;
  // A pushed bear keeps the velocity of the push; it neither steers nor starts an attack in this
  // step.
  if (clock.pushed) return;
  if (prey == nullptr) {
    hunters::roam_or_return(st.cx, view, st.neighbours, clock.dt, 0.7 * tune::bear_walk_speed(t),
                            tune::bear_wander_speed(t), kBearWanderRadius, tune::bear_accel(t),
                            tune::bear_turn_rate(t));
    return;
  }
  const foes::cave_nav::CaveStep way =
      foes::cave_nav::next_cave_step(st.cx.world, st.cx.ways, {body.x, body.y, body.z}, {prey->x, prey->y, prey->z});
  // Measured before the turn below, so the aim tests judge the heading the bear had when the step
  // began.
  const double off = hunters::angle_off(body, way.x, way.z);
  bear_face(body, way.x, way.z, tune::bear_turn_rate(t) * clock.dt);
  const double gap = bear_gap(view, *prey);
  const bool level = hunters::same_level(view, *prey);
  const double centre = hunters::flat_distance(body.x, body.z, prey->x, prey->z);
  // The bite starts at nine tenths of its reach but lands at the full reach. With a reach of 2.0
  // it starts at a gap of 1.8 and still hits at 2.0, which allows for prey that backs off a little
  // during the wind-up.
  if (gap <= 0.9 * tune::bear_bite_reach(t) && off < kBearBiteAim && level) {
    view.hunter.charge = false;
    view.foe.enter(fighting::kFoeWindUp, tune::bear_bite_windup(t));
    fighters::send_fighting_event_14(*st.cx.fight.events, view.id);
    return;
  }
  // A charge only runs straight at the prey: never along a detour through a cave.
  const bool straight = way.x == prey->x && way.z == prey->z;
  // The charge range is measured between centres, unlike the bite, which uses the gap between the
  // rims.
  if (straight && view.hunter.cooldown <= 0.0 && tune::bear_charge_min(t) <= centre &&
      centre <= tune::bear_charge_max(t) && off < kBearChargeAim && level) {
    view.hunter.charge = true;
    view.foe.enter(fighting::kFoeWindUp, tune::bear_charge_windup(t));
    fighters::send_fighting_event_14(*st.cx.fight.events, view.id);
    return;
  }
  // The bear slows while it turns and stands once the gap is under 0.5. At a walking speed of 2.0,
  // being 60° off gives 1.0, and 90° or more gives 0.3 through the floor of 0.15, so it still
  // creeps round.
  const double speed =
      gap < 0.5 ? 0.0
                : tune::bear_walk_speed(t) * ov_base::max_num(ov_base::cos(std::min(off, ov_base::kPi / 2.0)), 0.15);
  hunters::steer_hunter(st.cx, view, -ov_base::sin(body.heading) * speed, -ov_base::cos(body.heading) * speed, clock.dt,
                        tune::bear_accel(t), st.neighbours);
}

// Serves both attacks; the `charge` flag set by `bear_ready` tells which one follows when the time
// is up.
void bear_wind_up(BearStep& st, HunterView& view, const Prey* prey, const hunters::HuntClock& clock) {
  const Tuning& t = st.cx.tuning;
  components::Body& body = view.body;
  if (!clock.pushed) {
    body.vx = 0.0;
    body.vz = 0.0;
  }
  if (prey != nullptr) {
    // The bear follows its prey more slowly than when ready, at 0.8 of the rate for a charge and
    // half for a bite, so prey that moves sideways can get out of the aim.
    const double rate = tune::bear_turn_rate(t) * (view.hunter.charge ? 0.8 : 0.5);
    bear_face(body, prey->x, prey->z, rate * clock.dt);
  }
  if (!clock.time_up) return;
  if (view.hunter.charge) {
    // Cleared at the start of each rush, so that every charge can hit once.
    view.hunter.struck = false;
    view.foe.enter(hunters::kFoeRush, tune::bear_charge_time(t));
    fighters::send_fighting_event_15(*st.cx.fight.events, view.id);
    return;
  }
  fighters::send_fighting_event_15(*st.cx.fight.events, view.id);
  // Range, level and angle are tested anew, since the prey may have moved since the wind-up began.
  // The arc is its full width in degrees: 90 allows 45° to either side, about 0.785 radians. A
  // miss still leads to the recovery below.
  if (prey != nullptr && bear_gap(view, *prey) <= tune::bear_bite_reach(t) && hunters::same_level(view, *prey) &&
      hunters::angle_off(body, prey->x, prey->z) <= tune::bear_bite_arc(t) * 0.5 * ov_base::kPi / 180.0) {
    st.strikes.push_back({view.entity, prey->entity, hunters::StrikeKind::Bite, 0.0});
  }
  view.foe.enter(foes::skeletons::kFoeRecover, tune::bear_bite_recover(t));
}

// `Recover` and `Stagger`: the bear brakes to a stand, then is ready again.
void bear_settle(BearStep& st, HunterView& view, const hunters::HuntClock& clock, double accel) {
  // Braking is steered with an empty list, so neighbours have no part in it.
  static const std::vector<Neighbour> kNoNeighbours{};
  if (!clock.pushed) hunters::steer_hunter(st.cx, view, 0.0, 0.0, clock.dt, accel, kNoNeighbours);
  if (clock.time_up) view.foe.enter(fighting::kFoeReady, 0.0);
}

// Drives the charge by setting the velocity directly, hits at most once, and ends on time, on
// running past the prey or on running into something.
void bear_rush(BearStep& st, HunterView& view, const Prey* prey, const hunters::HuntClock& clock) {
  const Tuning& t = st.cx.tuning;
  components::Body& body = view.body;
  fighting::Foe& foe = view.foe;
  if (prey != nullptr) bear_face(body, prey->x, prey->z, tune::bear_charge_turn_rate(t) * clock.dt);
  if (!clock.pushed) {
    // Speed builds from 0.4 of the charge speed to all of it after 0.24 seconds, and drops to 0.3
    // once the charge has hit.
    const double k = view.hunter.struck ? 0.3 : std::min(2.5 * foe.state_time + 0.4, 1.0);
    body.vx = -ov_base::sin(body.heading) * tune::bear_charge_speed(t) * k;
    body.vz = -ov_base::cos(body.heading) * tune::bear_charge_speed(t) * k;
  }
  if (prey != nullptr && !view.hunter.struck && hunters::same_level(view, *prey) &&
      bear_gap(view, *prey) <= kBearChargeHitGap && hunters::angle_off(body, prey->x, prey->z) <= kBearChargeHitArc) {
    view.hunter.struck = true;
    st.strikes.push_back({view.entity, prey->entity, hunters::StrikeKind::Charge, body.heading});
    // The charge runs on a moment past the hit; a sum that is not a number leaves the length as it was.
    foe.state_length = ov_base::min_num(foe.state_time + 0.3, foe.state_length);
  }
  bool ends = clock.time_up;
  // Both parts are needed: prey behind the bear but still within 2.5 of it does not end the
  // charge.
  if (prey != nullptr && hunters::angle_off(body, prey->x, prey->z) > ov_base::kPi / 2.0 &&
      hunters::flat_distance(body.x, body.z, prey->x, prey->z) > 2.5) {
    ends = true;  // it ran past
  }
  // The last position was stored at the end of the bear's previous full step, so this is the way
  // really covered since. At a charge speed of 8 and a step of 0.05 seconds, 0.4 is expected and
  // less than 0.08 counts as stuck. The wait keeps the slow start from being taken for a stall.
  if (foe.state_time > kBearChargeStallAfter &&
      hunters::flat_distance(view.hunter.last_x, view.hunter.last_z, body.x, body.z) <
          0.2 * tune::bear_charge_speed(t) * clock.dt) {
    ends = true;  // it ran into something
  }
  if (ends) {
    foe.enter(foes::skeletons::kFoeRecover, tune::bear_charge_recover(t));
    // Set however the charge ended, hit or miss; `bear_ready` starts no new charge until it has
    // run down to zero.
    view.hunter.cooldown = tune::bear_charge_cooldown(t);
  }
}

void bear_state_step(BearStep& st, HunterView& view, const Prey* prey, const hunters::HuntClock& clock) {
  const Tuning& t = st.cx.tuning;
  switch (view.foe.state) {
    case fighting::kFoeWindUp:
      bear_wind_up(st, view, prey, clock);
      return;
    case foes::skeletons::kFoeRecover:
      bear_settle(st, view, clock, 1.5 * tune::bear_accel(t));
      return;
    case fighting::kFoeStagger:
      bear_settle(st, view, clock, tune::bear_accel(t));
      return;
    case hunters::kFoeRush:
      bear_rush(st, view, prey, clock);
      return;
    case fighting::kFoeReady:
      break;
    default:
      // A state the bear does not know becomes ready and is handled as such in the same step.
      view.foe.enter(fighting::kFoeReady, 0.0);
      break;
  }
  bear_ready(st, view, prey, clock);
}

}  // namespace

// Knocks a player down and sends him off along `heading`, the way the bear was running when it
// hit. Prey that rides, is aboard something or is no player is left alone.
void throw_prey(combat::FightParam& fight, ov_ecs::Entity prey, double heading, bool riding) {
  const Tuning& t = *fight.tuning;
  if (riding) return;
  if (const auto aboard = fight.aboard.get(prey); aboard && std::get<0>(*aboard).aboard != 0) return;
  auto player = combat::player_of(fight, prey);
  if (!player) return;
  fighting::Combat& combat = std::get<3>(*player);
  // States above knocked down are not overridden. A player already knocked down passes this test
  // and has his time on the ground started again.
  if (combat.state > fighting::kCombatKnockedDown) return;
  components::Body& body = std::get<1>(*player);
  body.vx = -ov_base::sin(heading) * tune::bear_knockback_speed(t);
  body.vz = -ov_base::cos(heading) * tune::bear_knockback_speed(t);
  combat.blocking = false;
  combat.state = fighting::kCombatKnockedDown;
  combat.state_time = 0.0;
  combat.state_duration = tune::bear_knockdown_time(t);
}

void bear_system(combat::FightParam fight, ov_ecs::Res<spatial::Nearby> nearby,
                 ov_ecs::Res<foes::cave_nav::CaveWays> ways, ov_ecs::Res<combat::status::PlayWeather> weather,
                 ov_ecs::Res<fighting::Projectiles> projectiles, ov_ecs::Res<world_data::Props> props,
                 hunters::HunterQuery hunter_rows, hunters::FootingQuery footings,
                 ov_ecs::Query<const riding::Rider&> riders, ov_ecs::Local<hunters::HunterScratch> scratch) {
  hunters::HunterScratch& s = *scratch;
  // Fills the scratch lists used below; when it returns false, no bear steps and no strike is
  // dealt in this tick.
  if (!hunters::prepare_hunters(components::kKindBear, *nearby, *projectiles, fight, hunter_rows, footings, s)) return;
  const Tuning& t = *fight.tuning;
  const ground::WorldAccess& world = **fight.ground;
  const hunters::HuntLight light = hunters::hunt_light(fight.clock->day_phase, *weather);
  HunterContext cx{.fight = fight,
                   .tuning = t,
                   .world = world,
                   .ways = *ways,
                   .props = *props,
                   .threats = s.threats,
                   .solids = s.solids};
  const hunters::SenseParams sense{.radius = tune::bear_sense_radius(t),
                                   .give_up = tune::bear_give_up_time(t),
                                   .close = {.measure = hunters::CloseTest::Measure::GapAtMost,
                                             .limit = 1.3 * tune::bear_bite_reach(t),
                                             .rush_is_close = true}};
  BearStep st{cx, s.neighbours, s.strikes};
  for (HunterView& view : s.views) {
    // Counted down before the hold test, so the cooldown also runs while a bear is held or its
    // ground is not loaded.
    view.hunter.cooldown = ov_base::max_num(view.hunter.cooldown - kTickSeconds, 0.0);
    const std::optional<std::size_t> chosen = hunters::choose_prey(cx, view, s.prey, sense, light);
    // The prey as it was chosen: later tests of this step read this copy, not the live player.
    std::optional<Prey> prey{};
    if (chosen) prey = s.prey[*chosen];
    components::Body& body = view.body;
    // A held bear, or one without loaded ground in the 8 by 8 square around it, stands still and
    // skips its state step. It must still be stored, because its cooldown and velocity have
    // changed.
    if (view.foe.hold_time > 0.0 || !world.area_loaded(body.x - 4.0, body.z - 4.0, body.x + 4.0, body.z + 4.0)) {
      body.vx = 0.0;
      body.vz = 0.0;
      hunters::store_hunter_view(fight, hunter_rows, view);
      continue;
    }
    const hunters::HuntClock clock = hunters::clock_step(st.cx.tuning, view);
    bear_state_step(st, view, prey ? &*prey : nullptr, clock);
    // Must follow the state step: `bear_rush` compares the body with the previous values to find a
    // stall, and earlier storing would make every distance zero.
    view.hunter.last_x = body.x;
    view.hunter.last_z = body.z;
    hunters::store_hunter_view(fight, hunter_rows, view);
  }
  // Blows wait until every bear has stepped, so one bear's hit cannot change what a later bear
  // does in the same tick.
  for (const hunters::Strike& strike : s.strikes) {
    if (strike.kind == hunters::StrikeKind::Bite) {
      hunters::deal_strike(fight, strike, tune::bear_bite_damage(t), light.day_factor);
      continue;
    }
    // Whether the prey rides is noted before the blow lands.
    const auto rider = riders.get(strike.prey);
    const bool riding = rider && std::get<0>(*rider).horse != 0;
    // Only a parry spares the prey the throw; after any other result `throw_prey` makes its own
    // tests.
    if (hunters::deal_strike(fight, strike, tune::bear_charge_damage(t), light.day_factor) != fighters::kBlowParried) {
      throw_prey(fight, strike.prey, strike.heading, riding);
    }
  }
}

}  // namespace ov_sim::systems::life::bears
