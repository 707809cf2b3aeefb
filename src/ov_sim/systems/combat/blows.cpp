/*
 * Settles a player's blow on a foe and the blows that players take. apply_blow runs in a fixed
 * order: the foe's guard, the damage factors, the credit for health lost, then either the kill or
 * the flinch and knockback. On the other side, guard_blow judges a player's guard and passes chip
 * damage to hurt, which lowers health, records wounds and brings the player down. Both sides work
 * on the components in place and report through events, with an extra record in fight.blows for
 * persons.
 */
#include "ov_sim/systems/combat/blows.hpp"

#include "ov_base/angle.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/systems/combat/awards.hpp"
#include "ov_sim/systems/combat/kills.hpp"

#include <cmath>
#include <numbers>

namespace ov_sim::systems::combat {

namespace {

using ov_rules::items::EffectKind;
using ov_sim::fighting::Foe;

using ov_base::kPi;

// States in which a foe does not flinch: waiting, dead, and the two states of the fighters' own falls.
bool holds_against_flinch(std::uint8_t state) {
  return state == fighting::kFoeWaiting || state == fighting::kFoeKilled || state == fighting::kFoeDown ||
         state == fighting::kFoeRising;
}

// States in which a foe with a shield keeps it raised.
bool guards_in(std::uint8_t state) {
  return state == fighting::kFoeStill || state == fighting::kFoeReady || state == fighting::kFoeCircling ||
         state == fighting::kFoeBlock || state == fighting::kFoeToPost;
}

// These kinds pay experience for hits in apply_blow and leave wounds on players in hurt; other
// foes do neither.
bool wild_kind(std::uint8_t kind) {
  return kind == components::kKindSkeleton || kind == components::kKindWolf || kind == components::kKindBear;
}

void flinch(Foe& foe, double length) {
  if (foe.engaged != 0) {
    foe.engaged = 0;
    foe.engage_cooldown = tune::kAfterFlinchValue;
  }
  // A new flinch cannot shorten a stagger: with 1.0 s still to run, a flinch of 0.4 s restarts the
  // clock at 1.0 s. A NaN length keeps just what remained, which is 0 for a foe that was not
  // staggered.
  const double remaining = foe.state == ov_sim::fighting::kFoeStagger ? foe.state_length - foe.state_time : 0.0;
  foe.state = ov_sim::fighting::kFoeStagger;
  foe.state_time = 0.0;
  foe.state_length = std::isnan(length) ? remaining : std::max(remaining, length);
}

void provoke(FightParam& fight, ov_ecs::Entity target) {
  const auto mind = fight.minds.get(target);
  if (!mind) return;
  ov_sim::fighting::Mind& m = std::get<0>(*mind);
  // reach_time restarts only on the change to alert 1, so a run of blows does not keep setting it
  // back. Foes without a mind or a home are left as they are.
  if (m.home && m.alert != 1) {
    m.alert = 1;
    m.reach_time = 0.0;
  }
}

}  // namespace

bool in_guard_arc(double x, double z, double heading, double source_x, double source_z, double arc_deg) {
  // The bearing runs from the source to the defender and equals the heading when the defender
  // faces the source. For a defender at z -1.5 and a source at the origin it is pi, so heading pi
  // is covered and heading 0 is turned away. The arc is split over both sides: 120 degrees allow
  // 60 each way, edge included.
  const double bearing = ov_base::atan2(x - source_x, z - source_z);
  const double d = ov_base::wrap_angle(bearing - heading);
  return std::fabs(d) <= arc_deg * kPi / 180.0 * 0.5;
}

bool apply_blow(FightParam& fight, ov_ecs::Entity attacker, ov_ecs::Entity target, double damage, double knock,
                const Blow& blow) {
  const auto player = fight.players.get(attacker);
  if (!player) return false;
  // The level gap and the finder are made here for a single blow; a caller with many blows can
  // work them out once and use the overload below.
  const double factor = level_gap_factor(fight, attacker, target);
  ov_rules::progress::LevelFinder levels(fight.curve->thresholds);
  return apply_blow(fight, *player, attacker, target, damage, knock, blow, factor, levels);
}

// Returns true when the blow did its harm, killing or not, and false when the target is no foe, is
// already dead or blocked it. The factor must be the level gap for this same pair, as it is not
// checked here.
bool apply_blow(FightParam& fight, PlayerItem player, ov_ecs::Entity attacker, ov_ecs::Entity target,
                double damage, double knock, const Blow& blow, double factor,
                ov_rules::progress::LevelFinder& levels) {
  const std::uint32_t attacker_id = std::get<0>(player).value;
  const double attacker_x = std::get<1>(player).x;
  const double attacker_z = std::get<1>(player).z;
  const std::uint32_t marked_foe = std::get<3>(player).marked;

  const auto found = fight.foes.get(target);
  if (!found) return false;
  auto& [id, kind, body, health, foe, stationary, dummy] = *found;
  // A dead foe is out of every blow: a second kill would loot and credit it twice.
  if (foe.state == ov_sim::fighting::kFoeKilled || health.current <= 0.0) return false;
  const std::uint32_t target_id = id.value;

  // A blow with its own direction is judged by its line of flight, not by where the attacker
  // stands now: the source is put one step back along it. For a foe at (5, 5) and direction (0,
  // -1) that is (5, 6).
  const double source_x = blow.has_direction ? body.x - blow.direction_x : attacker_x;
  const double source_z = blow.has_direction ? body.z - blow.direction_z : attacker_z;
  std::optional<std::uint8_t> work_class;
  if (const auto person = fight.person_fights.get(target)) work_class = std::get<0>(*person).work_class;

  // A foe in hold_time cannot guard, so a blow on it goes on to the shatter below.
  if (!blow.unblockable && foe.guard != 0 && foe.guard_cooldown <= 0.0 && foe.hold_time <= 0.0 &&
      guards_in(foe.state) &&
      in_guard_arc(body.x, body.z, body.heading, source_x, source_z, tune::kFoeGuardArcDeg)) {
    // A light blow ends here with no harm, flinch or knock, and the attacker's mark is kept.
    // Persons still get a record, with harm 0.
    if (!blow.heavy) {
      events::send(*fight.events, BlowBlocked{.defender = target_id, .attacker = attacker_id});
      if (work_class) {
        fight.blows->list.push_back({.kind = PersonBlowKind::Hit, .heavy = 0, .struck = target_id,
                                     .attacker = attacker_id, .harm = 0.0});
      }
      return false;
    }
    // A heavy blow spends the guard and then carries on with its full damage. The cooldown keeps
    // the guard down for the blows that follow.
    foe.guard_cooldown = tune::kFoeGuardCooldown;
    events::send(*fight.events, GuardBroken{.defender = target_id, .attacker = attacker_id});
  }

  const bool marked = target_id == marked_foe;
  double dealt = factor * damage;
  if (marked) dealt *= tune::marked_hit_factor(*fight.tuning);
  if (foe.hold_time > 0.0) {
    // Clearing the hold first gives the shatter factor to one blow only.
    foe.hold_time = 0.0;
    events::send(*fight.events,
                 FoeShattered{.x = body.x, .y = body.y + 1.0, .z = body.z, .foe = target_id, .fire = blow.fire});
    dealt *= tune::shatter_factor(*fight.tuning);
  }
  if (work_class && *work_class == 0) dealt *= 0.75;

  health.current -= dealt;
  foe.since_hit = 0.0;
  if (work_class) {
    fight.blows->list.push_back({.kind = PersonBlowKind::Hit, .heavy = static_cast<std::uint8_t>(blow.heavy ? 1 : 0),
                                 .struck = target_id, .attacker = attacker_id, .harm = dealt});
  }
  provoke(fight, target);

  const double left = ov_base::max_num(health.current, 0.0);
  // stored_health is the level down to which losses have been credited. A blow from 50 to 30
  // credits 20 and stores 30; if the foe then heals to 40 while 30 stays stored, a blow to 35
  // credits nothing. Flooring at 0 keeps damage beyond the last health out of the credit.
  const double taken = foe.stored_health - left;
  if (taken > 0.0) {
    // Stored even when no award follows, so a later blow is not paid for health that this one
    // took.
    foe.stored_health = left;
    if (blow.skill != Blow::kNoSkill && wild_kind(kind.code) && foe.no_award == 0) {
      // The floor of 1 under the maximum avoids a division by zero. The share serves twice: it is
      // kept for the kill award and paid now, less the kill's part.
      const double share = std::min(taken / ov_base::max_num(health.maximum, 1.0), 1.0);
      add_contribution(foe.contributions, attacker_id, blow.skill, share);
      award_by_rank_gap(fight, player, levels, blow.skill, foe.foe_level, share);
    }
  }
  // The refill comes after the credit and before the death check, so a dummy does not reach
  // loot_on_kill.
  if (dummy && health.current <= 0.0) health.current = health.maximum;

  double dir_x = blow.has_direction ? blow.direction_x : body.x - attacker_x;
  double dir_z = blow.has_direction ? blow.direction_z : body.z - attacker_z;
  const double length = std::sqrt(dir_x * dir_x + dir_z * dir_z);
  // An attacker standing exactly on the target leaves a zero direction, which skips the division
  // and later gives no push.
  if (length > 0.0) {
    dir_x /= length;
    dir_z /= length;
  }
  events::send(*fight.events, BlowLanded{.damage = dealt, .x = body.x, .y = body.y + 1.2, .z = body.z,
                                         .attacker = attacker_id, .target = target_id, .marked = marked,
                                         .ranged = blow.ranged});

  if (health.current <= 0.0) {
    if (marked) {
      // The mark is cleared before the kill is handled, through a fresh lookup of the attacker.
      if (auto again = fight.players.get(attacker)) std::get<3>(*again).marked = 0;
    }
    loot_on_kill(fight, target, dir_x, dir_z, attacker_id);
    return true;
  }

  const bool held = foe.hold_time > 0.0;
  if (blow.heavy) {
    if (!holds_against_flinch(foe.state) && !held) flinch(foe, blow.stagger_time);
  } else {
    // A foe whose wind-up has no more than the commit time left goes through with its attack
    // despite a light blow. Bears shrug off light blows altogether; a heavy blow staggers in both
    // cases.
    const bool committed = foe.state == ov_sim::fighting::kFoeWindUp &&
                           foe.state_length - foe.state_time <= tune::commit_time(*fight.tuning);
    if (!blow.no_flinch && !holds_against_flinch(foe.state) && !committed && kind.code != components::kKindBear &&
        !held) {
      flinch(foe, tune::flinch_time(*fight.tuning));
    }
  }

  if (knock > 0.0 && !stationary) {
    // The speed is set so that the knock distance is covered in the knock time: 1.5 m over 0.25 s
    // is 6 m/s.
    double speed = knock / tune::knock_duration(*fight.tuning);
    if (kind.code == components::kKindBear) speed *= tune::bear_knock_factor(*fight.tuning);
    body.vx = dir_x * speed;
    body.vz = dir_z * speed;
    foe.knockback_time = tune::knock_duration(*fight.tuning);
  }
  if (marked) std::get<3>(player).marked = 0;
  return true;
}

// Open means that nothing has been dealt and the harm is left to the caller. Parried deals nothing
// either, while Blocked means that the chip damage has already gone through hurt.
GuardResult guard_blow(FightParam& fight, ov_ecs::Entity player, double source_x, double source_z,
                       std::uint32_t attacker_id, double damage, bool heavy) {
  const auto found = fight.players.get(player);
  if (!found) return GuardResult::Open;
  const std::uint32_t player_id = std::get<0>(*found).value;
  const components::Body& body = std::get<1>(*found);
  ov_sim::fighting::Combat& combat = std::get<3>(*found);
  if (!combat.blocking) return GuardResult::Open;
  if (!in_guard_arc(body.x, body.z, body.heading, source_x, source_z, tune::guard_arc_deg(*fight.tuning))) {
    return GuardResult::Open;
  }
  // Tested before the weight of the blow, so a heavy blow can be parried too.
  if (combat.aux_time <= tune::parry_window(*fight.tuning)) {
    events::send(*fight.events, BlowParried{.defender = player_id, .attacker = attacker_id});
    return GuardResult::Parried;
  }
  // With a chip of 0.2 and plain gear, 30 damage leaves 6. hurt then applies the gear's
  // DamageTaken factor on top.
  const double chip =
      damage * tune::guard_chip(*fight.tuning) * gear_factor(std::get<5>(*found), EffectKind::BlockedDamage);
  if (chip > 0.0) hurt(fight, player, chip, attacker_id, true);
  // hurt may have felled the player, so the state is read again; setting state 8 below would
  // otherwise pull a fallen player out of the fall.
  const auto after = fight.players.get(player);
  ov_sim::fighting::Combat& now = std::get<3>(*after);
  if (now.state > ov_sim::fighting::kCombatKnockedDown) return GuardResult::Blocked;
  if (heavy) {
    now.blocking = false;
    now.state = 8;
    now.state_time = 0.0;
    now.state_duration = tune::guard_break_time(*fight.tuning);
    events::send(*fight.events, GuardBroken{.defender = player_id, .attacker = attacker_id});
  } else {
    events::send(*fight.events, BlowBlocked{.defender = player_id, .attacker = attacker_id});
  }
  return GuardResult::Blocked;
}

void hurt(FightParam& fight, ov_ecs::Entity player, double damage, std::uint32_t source_id, bool quiet) {
  const bool down_instead = fight.options->revives && fight.players.count() >= 2;
  const auto found = fight.players.get(player);
  if (!found) return;
  auto& [id, body, health, combat, vitals, gear] = *found;
  // A player already down or fallen takes no more harm, which keeps the fall and its events from
  // happening twice.
  if (combat.state > ov_sim::fighting::kCombatKnockedDown) return;
  vitals.last_hurt = static_cast<std::int64_t>(fight.clock->ticks);
  const double harm = damage * gear_factor(gear, EffectKind::DamageTaken);
  const double before = health.current;
  // Held at 0 exactly, which the equality test for the fall below relies on.
  health.current = ov_base::max_num(before - harm, 0.0);

  if (const std::optional<ov_ecs::Entity> source = entity_of(fight, source_id)) {
    if (const auto foe = fight.foes.get(*source); foe && wild_kind(std::get<1>(*foe).code)) {
      if (const auto wounds = fight.wounds.get(player)) {
        // The wound gets the health really lost, not the harm: 25 harm on a player with 10 health
        // counts as 10.
        belongings::add_wound(std::get<0>(*wounds), std::get<4>(*foe).foe_level, before - health.current,
                              health.current, health.maximum);
      }
    }
  }
  // A quiet blow is still announced when it takes the last health. The event carries the harm
  // before it is cut to the health that was left.
  if (!quiet || health.current <= 0.0) {
    events::send(*fight.events, PlayerHurt{.damage = harm, .source = source_id, .player = id.value});
  }
  if (health.current == 0.0) {
    combat.blocking = false;
    body.vx = 0.0;
    body.vz = 0.0;
    combat.state_time = 0.0;
    combat.state_duration = 0.0;
    // Being downed takes the revive option and at least two players in the world; a lone player
    // dies outright.
    if (down_instead) {
      combat.state = ov_sim::fighting::kCombatDown;
      events::send(*fight.events, PlayerDowned{.player = id.value});
    } else {
      combat.state = ov_sim::fighting::kCombatFallen;
      events::send(*fight.events, PlayerDied{.player = id.value});
    }
  }
}

}  // namespace ov_sim::systems::combat
