/*
 * Decides whether an attack lands and what it does to attacker and target. `fighter_blow` puts a
 * person's fighter through the reach, cave level and facing tests, strengthens a guard's blow and
 * handles the knock-down in custody; every other blow goes on to `blow_reaches`, which lets the
 * target's guard decide between harm, block and parry. Both look beings up in the queries of
 * `FightParam` and do nothing when the attacker isn't among its foes.
 */
#include "ov_sim/systems/fighters/blows.hpp"

#include "ov_base/angle.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/law.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/systems/combat/blows.hpp"
#include "ov_sim/systems/fighters/fighter.hpp"
#include "ov_sim/systems/law/state.hpp"

#include <cmath>

namespace ov_sim::systems::fighters {

namespace {

// Degrees to radians for the facing limits of the weapon table.
constexpr double blow_radians(double degrees) { return degrees * ov_base::kPi / 180.0; }

// The combat state, length and harm share of a player in custody knocked down by the watch.
constexpr std::uint8_t kKnockedDownState = 10;
constexpr double kKnockedDownLength = 2.5;

// How far a guard's blow grows for each player past the first.
constexpr double kGuardDamagePerPlayer = 0.12;

// Seconds a parried attacker flinches at least. The tuning table has no entry for it.
constexpr double kParryStaggerTime = 1.2;

// Height within which a fighter reaches a target on another cave level, metres.
constexpr double kBlowHeightReach = 2.0;

// The actions during which a parried attacker does not flinch: waiting, dead, down, rising.
bool blow_keeps_action(std::uint8_t action) { return action == 1 || action == 7 || action == 9 || action == 10; }

template <class E>
void send_attack_event(events::Events& events, std::uint32_t attacker) {
  events::send(events, E{.attacker = attacker});
}

}  // namespace

// Indexed by weapon class, so the order of the rows matters. Class 0 reaches 2.7 m and strikes up
// to 35 degrees to either side.
const std::array<BlowReach, 7> kBlowReach{{
    {2.7, blow_radians(35.0)},
    {2.5, blow_radians(20.0)},
    {1.85, blow_radians(40.0)},
    {1.6, blow_radians(35.0)},
    {2.2, blow_radians(55.0)},
    {1.9, blow_radians(40.0)},
    {1.25, blow_radians(30.0)},
}};

void send_fighting_event_14(events::Events& events, std::uint32_t attacker) {
  send_attack_event<AttackWindUp>(events, attacker);
}

void send_fighting_event_15(events::Events& events, std::uint32_t attacker) {
  send_attack_event<AttackStrike>(events, attacker);
}

void fighter_blow(std::uint64_t players, FightersParam& fp, combat::FightParam& fight, ov_ecs::Entity fighter,
                  const PersonFight& pf, const PlayerView& target, double damage) {
  const auto foe = fight.foes.get(fighter);
  if (!foe) return;
  const components::Body body = std::get<2>(*foe);
  const std::uint32_t fighter_id = std::get<0>(*foe).value;
  // A class of 7 or more would read past the table, so it stops the program before the lookup.
  if (pf.weapon_class >= kBlowReach.size()) ov_base::fatal("weapon class {} past the weapon table", pf.weapon_class);
  const BlowReach& weapon = kBlowReach[pf.weapon_class];

  // The target's radius is taken off the distance between centres: class 6 with its 1.25 m reaches
  // a target of radius 0.36 m from up to 1.61 m.
  if (std::hypot(body.x - target.x, body.z - target.z) - target.radius > weapon.reach) return;
  std::uint8_t in_cave = 0;
  if (const auto footing = fp.footings.get(fighter)) in_cave = std::get<0>(*footing).in_cave;
  // Height counts only when the cave levels differ. Here and in the facing test the comparison is
  // negated so that a NaN counts as a miss.
  if (in_cave != target.footing && !(std::fabs(body.y - target.y) <= kBlowHeightReach)) return;
  // The difference runs from target to attacker because heading 0 looks toward -z: a target at z =
  // -1 from a fighter at 0 gives atan2(0, 1) = 0, straight ahead. Wrapping keeps the turn small
  // where angles pass from pi to -pi.
  const double bearing = ov_base::atan2(body.x - target.x, body.z - target.z);
  if (!(std::fabs(ov_base::wrap_angle(bearing - body.heading)) <= weapon.facing)) return;

  // Work class 0 is the guard. With 3 players a blow of 10 becomes 10 * (1 + 0.12 * 2) = 12.4;
  // with 0 or 1 it stays 10, the test also keeping the unsigned subtraction from wrapping.
  if (pf.work_class == 0) {
    const double extra = players > 1 ? static_cast<double>(players - 1) : 0.0;
    damage *= 1.0 + kGuardDamagePerPlayer * extra;
    if (const auto player = fight.players.get(target.entity)) {
      auto& [id, player_body, health, combat, vitals, gear] = *player;
      const law::Law& law = fp.law.read();
      const auto record = law.records.find(id.value);
      const bool in_custody = record != law.records.end() && record->second.custody.has_value();
      // Compares the strengthened damage with the health left, before any guard or armour. A
      // blocking player skips this and is resolved by `blow_reaches`.
      if (in_custody && !combat.blocking && damage >= health.current) {
        // Half the damage is taken, but never below 1 health: 8 health and a blow of 10 leave 3,
        // while 2 health and a blow of 40 leave 1.
        health.current = ov_base::max_num(health.current - 0.5 * damage, 1.0);
        combat.state = kKnockedDownState;
        combat.state_time = 0.0;
        combat.state_duration = kKnockedDownLength;
        events::send(*fight.events, combat::PlayerHurt{.damage = 0.5 * damage, .source = fighter_id, .player = id.value});
        fp.notes->list.push_back(law::LawNote{.kind = 4, .a = pf.person, .b = id.value});
        return;
      }
    }
  }
  blow_reaches(fight, fighter, target.entity, damage);
}

std::uint8_t blow_reaches(combat::FightParam& fight, ov_ecs::Entity attacker, ov_ecs::Entity target, double damage) {
  const auto foe = fight.foes.get(attacker);
  if (!foe) return kBlowHit;
  const std::uint32_t attacker_id = std::get<0>(*foe).value;
  const double ax = std::get<2>(*foe).x;
  const double az = std::get<2>(*foe).z;
  if (const auto player = fight.players.get(target)) {
    // States above knocked down take no harm, yet the answer is still `kBlowHit`, so callers can't
    // read that value as proof of harm.
    if (std::get<3>(*player).state > fighting::kCombatKnockedDown) return kBlowHit;
  }
  switch (combat::guard_blow(fight, target, ax, az, attacker_id, damage, false)) {
    case combat::GuardResult::Open:
      combat::hurt(fight, target, damage, attacker_id, false);
      return kBlowHit;
    case combat::GuardResult::Blocked:
      return kBlowBlocked;
    case combat::GuardResult::Parried:
      break;
  }
  // Only a parry gets here. The attacker is looked up again after `guard_blow` has worked on the
  // same `FightParam`.
  if (const auto parried = fight.foes.get(attacker)) {
    fighting::Foe& f = std::get<4>(*parried);
    if (!blow_keeps_action(f.state) && !(f.hold_time > 0.0)) {
      if (f.engaged != 0) {
        f.engaged = 0;
        f.engage_cooldown = combat::tune::kAfterFlinchValue;
      }
      // Worked out before the state and time are overwritten. An attacker 0.5 s into a flinch of
      // 2.5 s has 2.0 s left and keeps them, since a new parry must not shorten a flinch; one that
      // was winding up gets 1.2 s.
      const double remaining = f.state == fighting::kFoeStagger ? f.state_length - f.state_time : 0.0;
      f.state = fighting::kFoeStagger;
      f.state_time = 0.0;
      f.state_length = ov_base::max_num(remaining, kParryStaggerTime);
    }
  }
  // Outside the flinch test on purpose of the result: an attacker that keeps its action is marked
  // as well.
  if (const auto player = fight.players.get(target)) std::get<3>(*player).marked = attacker_id;
  return kBlowParried;
}

void call_the_watch(events::Events& events, const ov_realm::Realm& realm, std::uint64_t seed, std::uint32_t person,
                    std::uint32_t subject) {
  speak_line(events, realm, static_cast<std::uint8_t>(ov_rules::law::LawSituation::CallWatch), person, subject, 4,
             seed);
}

}  // namespace ov_sim::systems::fighters
