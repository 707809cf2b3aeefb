/*
 * Runs one tick of a fighter on foot. The dispatcher at the end picks a step by the fighter's
 * mode; that step steers the body, changes the fighter's action and answers with a mode outcome.
 * The continue outcome keeps the fighter in its fight, while a number hands the decision on to the
 * caller. A step that sets another mode takes effect on the next run, since the mode is read once
 * per call. Timers, flank and last sighting live in the fighter's `PersonFight`, so they carry
 * over between ticks and modes. The target may be null, and each step that needs one checks for it
 * first.
 */
#include "ov_sim/systems/fighters/modes.hpp"

#include "ov_base/angle.hpp"
#include "ov_base/math.hpp"
#include "ov_sim/systems/combat/blows.hpp"
#include "ov_sim/systems/fighters/blows.hpp"
#include "ov_sim/systems/fighters/commands.hpp"
#include "ov_sim/systems/law/sight.hpp"

#include <cmath>
#include <cstdlib>

namespace ov_sim::systems::fighters {

namespace {

// Indexed by weapon class, so the order of the rows matters. The wind-up and recovery values
// become the lengths of those two actions, and damage is handed to the blow when the wind-up ends.
constexpr std::array<Weapon, 7> kWeapons{{
    {.damage = 16.0, .recovery = 0.85, .wind_up = 0.62, .reach = 2.376, .reach_mounted = 4.1},
    {.damage = 12.0, .recovery = 0.7, .wind_up = 0.5, .reach = 2.2, .reach_mounted = 3.9},
    {.damage = 13.0, .recovery = 0.65, .wind_up = 0.45, .reach = 1.628, .reach_mounted = 3.25},
    {.damage = 9.0, .recovery = 0.8, .wind_up = 0.6, .reach = 1.408, .reach_mounted = 3.0},
    {.damage = 10.0, .recovery = 0.9, .wind_up = 0.75, .reach = 1.936, .reach_mounted = 3.6},
    {.damage = 4.0, .recovery = 0.6, .wind_up = 0.5, .reach = 1.672, .reach_mounted = 3.3},
    {.damage = 4.0, .recovery = 0.55, .wind_up = 0.4, .reach = 1.1, .reach_mounted = 2.65},
}};

// Turns per tick: toward the target while striking, while blocking or walking.
constexpr double kStrikeTurn = 0.14;
constexpr double kWalkTurn = 0.23333333333333334;

// A guard fighting calls for help at most this often, ticks.
constexpr std::int64_t kCallEvery = 241;
// A fighter whose target is gone waits this long in the fight before it leaves, ticks.
constexpr std::int64_t kTargetGoneWait = 75;
// A fighter of resolve 1 flees below this share of its health.
constexpr double kFleeHealthShare = 0.35;

// Law note kinds written here.
constexpr std::uint8_t kNoteGuardCalls = 1;
constexpr std::uint8_t kNoteCaughtUp = 5;

// Whether the law hunts `player` with the hunt not yet over and the player yielding.
bool hunt_yielded(const law::Law& law, std::uint32_t player) {
  // A player without a record, or with a record but no hunt, has not yielded. Form 2 is the hunt
  // that is over, and it does not count even if the yielded flag is still set.
  const auto record = law.records.find(player);
  if (record == law.records.end() || !record->second.hunt) return false;
  const law::Hunt& hunt = *record->second.hunt;
  return hunt.form != 2 && hunt.yielded != 0;
}

// The heading that faces the body's own motion; none when it stands.
std::optional<double> motion_heading(const components::Body& body) {
  if (std::hypot(body.vx, body.vz) <= 1e-6) return std::nullopt;
  // Both parts are negated because heading 0 looks along negative z: a velocity of (0, -3) gives
  // atan2(0, 3) = 0.
  return ov_base::atan2(-body.vx, -body.vz);
}

// A standing body keeps its heading, because it has no motion to turn to.
void turn_with_motion(components::Body& body) {
  if (const std::optional<double> h = motion_heading(body)) turn_toward(body.heading, *h, kWalkTurn);
}

void append_law_note(FighterStep& step, law::LawNote note) { step.fp.notes->list.push_back(note); }

// The goal of a post guard: its post, moved aside for a fighter's horse standing near it.
std::pair<double, double> post_goal(FighterStep& step, const FightPost& post) {
  for (const auto& [id, entity] : step.fight.ids->map) {
    auto horse = step.fp.horses.get(entity);
    if (!horse) continue;
    const auto& [body, record, reins] = *horse;
    // Only a horse ridden by a person with a fight of its own moves the guard; a riderless horse
    // or a player's horse does not. The first match decides.
    if (record.rider == 0) continue;
    const auto rider = step.fight.ids->map.find(record.rider);
    if (rider == step.fight.ids->map.end() || !step.fight.person_fights.get(rider->second)) continue;
    if (!(std::hypot(body.x - post.x, body.z - post.z) < 10.0)) continue;
    const double h = post.heading;
    // The sign tells on which side of the post's facing line the horse stands, and the guard
    // shifts 1.7 to the other side. With heading 0, the post at x 10 and the horse at x 8, the
    // product is 2 and the goal is x 11.7.
    const double product = (post.x - body.x) * ov_base::cos(h) - (post.z - body.z) * ov_base::sin(h);
    const double s = product < 0.0 ? -1.0 : 1.0;
    return {post.x + s * 1.7 * ov_base::cos(h), post.z - s * 1.7 * ov_base::sin(h)};
  }
  return {post.x, post.z};
}

// Steps toward the target for a fighter free to strike that did not strike: to a point on its own side of
// the target (a guard holding an attack place turned by its flank), running while far.
void approach_target(FighterStep& step, const Weapon& weapon) {
  const PlayerView& t = *step.target;
  PersonFight& pf = step.pf;
  components::Body& body = step.body;
  const double reach = weapon.reach + t.radius;
  const double d = step.distance;
  // This is the bearing from the target to the fighter, so the goal lies on the near side and the
  // fighter does not run through its target.
  double b = ov_base::atan2(body.x - t.x, body.z - t.z);
  if (pf.may_attack != 0 && pf.work_class == 0) b += 0.35 * pf.flank;
  // Stopping at three quarters of the reach leaves room to strike if the target steps back a
  // little, but never closer than 0.9. A reach of 2.0 gives 1.5, and one of 1.1 gives 0.9.
  const double aim = std::max(0.9, 0.75 * reach);
  const double mx = t.x + ov_base::sin(b) * aim - body.x;
  const double mz = t.z + ov_base::cos(b) * aim - body.z;
  const double m = std::hypot(mx, mz);
  double speed = 0.0;
  // Beyond 5 the fighter runs. Nearer, it walks until it is within 0.4 of the goal and then
  // stands, which keeps it from trembling around the point.
  if (d > 5.0) {
    speed = steering::run_speed(pf.work_class);
  } else if (m > 0.4) {
    speed = 2.6;
  }
  // Adding the person's id spreads the vault attempts of a crowd over three ticks. Person 2 tries
  // at tick 10, person 3 at tick 12.
  if (d > 2.4 && (static_cast<std::uint64_t>(step.now) + pf.person) % 3 == 0 &&
      try_vault(step, t.x - body.x, t.z - body.z)) {
    return;
  }
  const double vx = m > 1e-6 ? mx / m * speed : 0.0;
  const double vz = m > 1e-6 ? mz / m * speed : 0.0;
  steering::steer_body(foot_steer_context(step), body, vx, vz);
  // From 6 outward the body looks where it runs; closer in it faces the target even while stepping
  // sideways, because a strike or block needs the target in front.
  if (d >= 6.0) {
    turn_with_motion(body);
  } else {
    turn_toward(body.heading, heading_to(body.x, body.z, t.x, t.z), kWalkTurn);
  }
}

// Needs a target: both callers return earlier when there is none.
void take_ring(FighterStep& step) {
  const PlayerView& t = *step.target;
  steering::take_ring_place(foot_steer_context(step), *step.fp.law,
                            steering::RingFighter{.body = step.body,
                                                  .foe = step.foe,
                                                  .mode = step.pf.mode,
                                                  .resolve = step.pf.work_class,
                                                  .flank = step.pf.flank},
                            t.x, t.z, t.id);
}

}  // namespace

// A class past the end of the table gets the last row, so 9 reads the same weapon as 6.
const Weapon& weapon_of(std::uint8_t weapon_class) {
  return kWeapons[std::min<std::size_t>(weapon_class, kWeapons.size() - 1)];
}

double give_up_distance(std::uint8_t work_class) { return work_class == 0 ? 14.0 : 9.0; }

steering::SteerContext foot_steer_context(FighterStep& step) {
  return steering::SteerContext{.world = *step.fight.ground->access,
                                .solids = step.scratch.solids,
                                .tuning = *step.fight.tuning,
                                .tick = step.now};
}

climb::over::VaultContext foot_vault_context(FighterStep& step) {
  return climb::over::VaultContext{.world = *step.fight.ground->access,
                                   .open_doors = step.doors,
                                   .tuning = *step.fight.tuning,
                                   .solids = step.scratch.solids};
}

// Needs a target. Within 3 it counts as seen without a line test; farther out it must be in range,
// which is shorter in the dark, and have no building in the way. A failed look leaves the old time
// standing, and the chase measures its patience from that.
void sight_update(FighterStep& step) {
  const PlayerView& t = *step.target;
  const double d = step.distance;
  bool seen = d < 3.0;
  if (!seen) {
    const double limit = step.dark ? 18.0 : 30.0;
    seen = d <= limit && !law::sight::line_blocked(step.index, *step.fp.realm->realm, step.body.x, step.body.z, t.x,
                                                   t.z);
  }
  if (seen) step.pf.last_seen = step.now;
}

// True in the same cave state, or with heights at most 2 apart. A fighter without a footing counts
// as cave 0.
bool same_ground(FighterStep& step) {
  const PlayerView& t = *step.target;
  std::uint8_t cave = 0;
  if (auto footing = step.fp.footings.get(step.entity)) cave = std::get<0>(*footing).in_cave;
  return cave == t.footing || std::fabs(step.body.y - t.y) <= 2.0;
}

void start_strike(FighterStep& step) {
  PersonFight& pf = step.pf;
  const Weapon& weapon = weapon_of(pf.weapon_class);
  set_action(step.foe, kActionWindUp, weapon.wind_up);
  // The count rises before the test, so the strikes numbered 3 and 6 are heavy at any distance,
  // and others only from beyond 1.944. The other weapon classes never strike heavily.
  if (pf.weapon_class == 0) {
    pf.strike_count += 1;
    pf.heavy = step.distance > 1.944 || pf.strike_count % 3 == 0 ? 1 : 0;
  } else {
    pf.heavy = 0;
  }
  send_fighting_event_14(*step.fight.events, step.id);
}

// On true the vault has been planned and the body's own motion queued, so callers return at once
// and do not steer in the same tick.
bool try_vault(FighterStep& step, double dx, double dz) {
  if (!climb::over::plan_vault(foot_vault_context(step), step.body, step.pf.vault, dx, dz)) return false;
  queue_insert_own_motion(step.fp.commands, step.entity);
  return true;
}

// The checks run in order of weight: lost target, flight, distance, yielding, then the action
// under way, and only then a block, a strike or a step. Flight and yielding come before the
// switch, so they can cut a wind-up short.
ModeOutcome fight_mode(FighterStep& step) {
  PersonFight& pf = step.pf;
  fighting::Foe& foe = step.foe;
  components::Body& body = step.body;
  if (step.target == nullptr) {
    // The wait counts from the start of the mode, so a fighter already 76 ticks into it leaves as
    // soon as it has no target.
    if (step.now - pf.mode_since > kTargetGoneWait) return pf.work_class == 0 ? 2 : 0;
    slow_down(body);
    return kContinue;
  }
  const PlayerView& t = *step.target;
  const Weapon& weapon = weapon_of(pf.weapon_class);
  const double reach = weapon.reach + t.radius;
  const double d = step.distance;
  sight_update(step);

  // With a maximum of 100, a fighter at 34 flees and one at 40 stays.
  if (pf.work_class == 1 && step.health.current < kFleeHealthShare * step.health.maximum) {
    set_mode(pf, kModeFlee, step.now);
    set_action(foe, kActionFleeing);
    return kContinue;
  }
  // A swing already begun is carried through even if the target has moved out of range.
  if (foe.state != kActionWindUp && d > give_up_distance(pf.work_class)) return pf.work_class == 0 ? 2 : 0;

  if (pf.work_class == 0) {
    if (hunt_yielded(*step.fp.law, t.id)) {
      set_mode(pf, kModeStandOff, step.now);
      // A flinch keeps its own action and is not replaced by the at-ease one.
      if (foe.state != kActionFlinch) set_action(foe, kActionAtEase);
      return kContinue;
    }
    if (step.now - pf.last_call >= kCallEvery) {
      call_the_watch(*step.fight.events, *step.fp.realm->realm, static_cast<std::uint64_t>(step.now), pf.person, t.id);
      append_law_note(step, law::LawNote{.kind = kNoteGuardCalls, .a = pf.town, .b = pf.person, .c = t.id});
      pf.last_call = step.now;
    }
  }

  const double toward = heading_to(body.x, body.z, t.x, t.z);
  switch (foe.state) {
    case kActionWindUp:
      slow_down(body);
      turn_toward(body.heading, toward, kStrikeTurn);
      if (step.done) {
        send_fighting_event_15(*step.fight.events, step.id);
        fighter_blow(step.views.size(), step.fp, step.fight, step.entity, pf, t, weapon.damage);
        // The state is read again because the blow may have changed it; a state set during the
        // blow must not be overwritten by the recovery.
        if (foe.state == kActionWindUp) set_action(foe, kActionRecovery, weapon.recovery);
      }
      return kContinue;
    case kActionRecovery:
      slow_down(body);
      if (step.done) {
        set_action(foe, kActionReady);
        const double c = pf.work_class == 0 ? 0.7 : 0.4;
        // The pause before the next strike varies by tick and person without a random generator,
        // so it can be repeated. Tick 1000 and person 5 give 7005 % 10 = 5: a pause of 0.6 for
        // work class 0 and 0.45 for the others.
        const std::uint64_t roll = (static_cast<std::uint64_t>(step.now) * 7 + pf.person) % 10;
        foe.reload_time = static_cast<double>(roll) / 10.0 * c + 0.25;
      }
      return kContinue;
    case kActionBlock:
      slow_down(body);
      turn_toward(body.heading, toward, kWalkTurn);
      if (step.done || foe.guard_cooldown > 0.0) set_action(foe, kActionReady);
      return kContinue;
    default:
      break;
  }

  // Guard against a swing the target is making, shield first.
  const double facing_off = std::fabs(ov_base::wrap_angle(toward - body.heading));
  // This comes before the strike, so a fighter who could do either blocks. The guard must be off
  // its cooldown, and the fighter must face within 0.9 radians of the target.
  if ((t.combat == 1 || t.combat == 2 || t.combat == 6) && d < 3.4 &&
      combat::in_guard_arc(t.x, t.z, t.heading, body.x, body.z, 100.0) && !(foe.guard_cooldown > 0.0) &&
      foe.guard != 0 && facing_off < 0.9) {
    set_action(foe, kActionBlock, t.combat == 6 ? 0.9 : 0.55);
    return kContinue;
  }
  // Work class 0 needs an attack place to strike or close in; without one it goes to the ring
  // below. Everyone else may attack freely.
  if (pf.work_class != 0 || pf.may_attack != 0) {
    set_action(foe, kActionReady);
    if (!(foe.reload_time > 0.0) && d <= reach && same_ground(step) && facing_off < 0.5) {
      start_strike(step);
      return kContinue;
    }
    approach_target(step, weapon);
    return kContinue;
  }
  take_ring(step);
  return kContinue;
}

// Ends on its first run, with an outcome that depends only on whether there is still a target.
ModeOutcome flee_mode(FighterStep& step) { return step.target != nullptr ? 1 : 0; }

ModeOutcome hold_post_mode(FighterStep& step) {
  PersonFight& pf = step.pf;
  if (!pf.post) return 0;
  const FightPost post = *pf.post;
  components::Body& body = step.body;
  const auto [gx, gz] = post_goal(step, post);
  set_action(step.foe, kActionToPost);
  const double e = std::hypot(gx - body.x, gz - body.z);
  double want = post.heading;
  // The speed falls with the distance: 7.5 from 2.5 outward, 3 at a distance of 1. Within the last
  // 1 the guard already turns to the post's heading.
  if (e > 0.15) {
    queue_remove_stationary(step.fp.commands, step.entity);
    const double speed = std::min(3.0 * e, 7.5);
    steering::steer_body(foot_steer_context(step), body, (gx - body.x) / e * speed, (gz - body.z) / e * speed);
    if (e > 1.0) want = heading_to(body.x, body.z, gx, gz);
  } else {
    // Snapping onto the goal ends the approach exactly, and the stationary mark queued here is
    // taken off again by the branch above once the goal moves.
    body.vx = 0.0;
    body.vz = 0.0;
    body.x = gx;
    body.z = gz;
    queue_insert_stationary(step.fp.commands, step.entity);
    if (step.target != nullptr && step.distance < 8.0) {
      want = heading_to(body.x, body.z, step.target->x, step.target->z);
    }
  }
  turn_toward(body.heading, want, kWalkTurn);
  return kContinue;
}

ModeOutcome chase_mode(FighterStep& step) {
  if (step.target == nullptr) return 2;
  PersonFight& pf = step.pf;
  components::Body& body = step.body;
  const PlayerView& t = *step.target;
  const double d = step.distance;
  sight_update(step);
  // The sight update has to come first, so that a sighting in this very tick keeps the chase
  // alive.
  if (d > 20.0 || step.now - pf.last_seen > 120) return 2;
  if (d < 2.4 && same_ground(step)) {
    // This note carries the person first and the player second, unlike the guard's call, which
    // starts with the town.
    append_law_note(step, law::LawNote{.kind = kNoteCaughtUp, .a = pf.person, .b = t.id});
    return kContinue;
  }
  set_action(step.foe, kActionReady);
  if (d > 1.6 && (static_cast<std::uint64_t>(step.now) + pf.person) % 3 == 0 &&
      try_vault(step, t.x - body.x, t.z - body.z)) {
    return kContinue;
  }
  const double speed = d > 4.0 ? steering::run_speed(pf.work_class) : 3.5;
  // A chaser held up (slower than 1.2 m/s for 16 ticks) steps aside for 36 ticks, the other way each time.
  if (std::hypot(body.vx, body.vz) > 1.2) {
    pf.stuck_since = step.now;
  } else if (step.now - pf.stuck_since >= 16 && step.now >= pf.side_step_until) {
    pf.side_step_until = step.now + 36;
    pf.flank = -pf.flank;
  }
  const double span = std::max(d, 1e-9);
  double ux = (t.x - body.x) / span;
  double uz = (t.z - body.z) / span;
  if (step.now < pf.side_step_until) {
    // The step aside is mostly at right angles, with a little forward motion left. Heading (1, 0)
    // with flank 1 becomes (0.2, 0.9).
    const double sx = 0.2 * ux + 0.9 * pf.flank * -uz;
    const double sz = 0.2 * uz + 0.9 * pf.flank * ux;
    ux = sx;
    uz = sz;
    // Holding the stuck time at the present makes the 16 ticks start afresh once the side step is
    // over.
    pf.stuck_since = step.now;
  }
  steering::steer_body(foot_steer_context(step), body, ux * speed, uz * speed);
  turn_with_motion(body);
  return kContinue;
}

ModeOutcome downed_mode(FighterStep& step) {
  PersonFight& pf = step.pf;
  fighting::Foe& foe = step.foe;
  step.body.vx = 0.0;
  step.body.vz = 0.0;
  if (foe.state == kActionDown) {
    if (step.now < pf.rise_at) return kContinue;
    // Lifts health to a quarter of the maximum but never lowers it: 10 of 100 becomes 25, and 40
    // stays 40.
    step.health.current = std::max(step.health.current, 0.25 * step.health.maximum);
    set_action(foe, kActionRising, 2.4);
    queue_remove_stationary(step.fp.commands, step.entity);
    return kContinue;
  }
  if (foe.state == kActionRising && step.done) {
    // Once risen, only work class 0 with a target closer than 14 goes straight back to fighting;
    // the rest leave through an outcome.
    if (step.target == nullptr || pf.work_class != 0) return step.target != nullptr ? 1 : 0;
    if (step.distance < 14.0) {
      set_mode(pf, kModeFight, step.now);
      reset_to_ready(foe);
      return kContinue;
    }
    return 1;
  }
  return kContinue;
}

ModeOutcome dead_mode(FighterStep& step) {
  step.body.vx = 0.0;
  step.body.vz = 0.0;
  return kContinue;
}

// Work class 0 holds the ring as long as it has a target, while others leave after 18 ticks.
ModeOutcome stand_off_mode(FighterStep& step) {
  PersonFight& pf = step.pf;
  if (step.target == nullptr) return pf.work_class == 0 ? 2 : 0;
  if (pf.work_class != 0 && step.now - pf.mode_since > 18) return 0;
  take_ring(step);
  return kContinue;
}

ModeOutcome run_foot_mode(FighterStep& step) {
  switch (step.pf.mode) {
    case kModeFight:
      return fight_mode(step);
    case kModeFlee:
      return flee_mode(step);
    case kModeHoldPost:
      return hold_post_mode(step);
    case kModeChase:
      return chase_mode(step);
    case kModeDowned:
      return downed_mode(step);
    case kModeDead:
      return dead_mode(step);
    // A mode without a case of its own ends up in the stand-off, so a new mode needs a case here.
    default:
      return stand_off_mode(step);
  }
}

}  // namespace ov_sim::systems::fighters
