/*
 * Runs the fighting persons of the realm through one tick in a fixed order: the watch, new
 * fighters, the players' strikes, the blows and falls suffered, the sharing of attack places, one
 * step for each fighter, and last the passes over the dead. `Fights::fighters` leads from a person
 * to the id of its being and is what the steps walk; a killed fighter moves from there to
 * `Fights::fallen`, so its body stays but is no longer stepped. Results for other systems leave as
 * law notes, person orders and events. The helpers at the end change headings, speeds, actions and
 * modes.
 */
#include "ov_sim/systems/fighters/fighter.hpp"

#include "ov_base/angle.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/law.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/systems/climb/over.hpp"
#include "ov_sim/systems/combat/blows.hpp"
#include "ov_sim/systems/fighters/blows.hpp"
#include "ov_sim/systems/fighters/commands.hpp"
#include "ov_sim/systems/fighters/enlist.hpp"
#include "ov_sim/systems/fighters/fallen.hpp"
#include "ov_sim/systems/fighters/grudges.hpp"
#include "ov_sim/systems/fighters/modes.hpp"
#include "ov_sim/systems/fighters/mounted/mode.hpp"
#include "ov_sim/systems/law/reckoning.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace ov_sim::systems::fighters {

namespace {

using ov_rules::law::LawSituation;

// A struck fighter cries out at most this often, ticks.
constexpr std::int64_t kStruckCryTicks = 90;
// A blow from the attacker of the blow before counts as one exchange while the mode is this young, ticks.
constexpr std::int64_t kBlowExchangeTicks = 600;
// A fighter of resolve 1 flees below this share of its full health.
constexpr double kStruckFleeShare = 0.35;
// A felled fighter dies at or below this health; above it, it is downed.
constexpr double kFelledDeathHealth = -30.0;
// Health of a downed fighter.
constexpr double kFelledDownedHealth = 0.5;
// Seconds of burning a felled fighter keeps at most.
constexpr double kFelledBurn = 0.5;
// The most a velocity component slows in a tick, m/s.
constexpr double kSlowDownStep = 0.5333;

// The life stages of a realm person who may avenge a kinsman: the grown.
bool fighter_may_avenge(const ov_realm::RealmPerson& p) { return p.age == 1 || p.age == 2; }

std::optional<ov_ecs::Entity> fighter_entity(const combat::FightParam& fight, std::uint32_t id) {
  return combat::entity_of(fight, id);
}

// The realm of a run; the system only runs with one.
const ov_realm::Realm& fighter_realm(const FightersParam& fp) { return *fp.realm->realm; }

// Ticks a downed person lies before it rises: 35 to 70 seconds, spread by its id.
std::int64_t downed_ticks(std::uint32_t person) {
  // The product wraps at 32 bits and its last three digits give 0 to 999, so a person lies equally
  // long each time. Person 0 gets 35 s, 1050 ticks; person 1 gets 761, so (0.761 * 35 + 35) * 30 =
  // 1849.05, rounded to 1849.
  const std::uint32_t h = static_cast<std::uint32_t>(person * 2654435761u) % 1000u;
  const double ticks = (static_cast<double>(h) / 1000.0 * 35.0 + 35.0) * 30.0;
  return static_cast<std::int64_t>(ov_base::round_half_up(ticks));
}

// Step 4: the players' strikes on fighting persons become blows.
void deliver_strikes(FightersParam& fp, combat::FightParam& fight) {
  // A strike whose person is not fighting, or whose striker is no player, is dropped, since the
  // whole list is cleared at the end.
  std::vector<Strike>& strikes = fp.strikes->list;
  for (const Strike& strike : strikes) {
    const auto fighter_id = fp.st.read().fighters.find(strike.person);
    if (fighter_id == fp.st.read().fighters.end()) continue;
    const std::optional<ov_ecs::Entity> target = fighter_entity(fight, fighter_id->second);
    const std::optional<ov_ecs::Entity> striker = combat::entity_of_id(fight, strike.striker);
    if (!target || !striker) continue;
    const auto player = fight.players.get(*striker);
    if (!player) continue;
    std::vector<std::uint32_t>& marks = std::get<3>(*player).marks;
    // The player's marks hold the fighters already struck, so further strikes on a marked fighter
    // do no harm until the marks are emptied elsewhere.
    if (std::find(marks.begin(), marks.end(), fighter_id->second) != marks.end()) continue;
    marks.push_back(fighter_id->second);
    combat::apply_blow(fight, *striker, *target, strike.damage, strike.push,
                       combat::Blow{.heavy = strike.heavy != 0, .stagger_time = strike.stagger_time, .skill = 0});
  }
  strikes.clear();
}

// A fighter struck by `attacker` for `harm`.
void react_to_blow(FightersParam& fp, combat::FightParam& fight, const PersonBlow& blow, std::int64_t now) {
  const std::optional<ov_ecs::Entity> fighter = fighter_entity(fight, blow.struck);
  const std::optional<ov_ecs::Entity> attacker = fighter_entity(fight, blow.attacker);
  if (!fighter || !attacker) return;
  const auto record = fight.person_fights.get(*fighter);
  if (!record) return;
  PersonFight& pf = std::get<0>(*record);
  // The heaviness and the attackers are recorded before the check for the dead, so they are kept
  // up even for a blow on a body.
  pf.last_blow_heavy = blow.heavy;
  if (pf.first_attacker == 0) pf.first_attacker = blow.attacker;
  const bool same_attacker = pf.last_attacker == blow.attacker;
  pf.last_attacker = blow.attacker;
  if (pf.mode == kModeDead) return;

  bool note = true;
  // The window is measured from the start of the mode, not from the last blow. With a mode entered
  // at tick 1000, a second blow by the same attacker at 1600 belongs to the exchange and at 1601
  // it is noted anew. Within the window a note is still made for a fighter standing off or holding
  // a post, for whom the blow opens the fight.
  if (same_attacker && now - pf.mode_since <= kBlowExchangeTicks) {
    if (pf.mode == kModeDowned) return;
    note = pf.mode == kModeStandOff || pf.mode == kModeHoldPost;
  }
  if (note) {
    // The flag marks a guard as the one struck. What `a` and `b` hold depends on the kind of note:
    // here the person and then the town, in kind 1 below the town and then the person.
    fp.notes->list.push_back(law::LawNote{.kind = 0,
                                          .flags = static_cast<std::uint8_t>(pf.work_class == 0 ? 1 : 0),
                                          .a = pf.person,
                                          .b = pf.town,
                                          .c = blow.attacker});
    // A blow on a downed fighter can be noted, but it changes neither mode nor target; the fighter
    // stays down until it rises or is felled again.
    if (pf.mode == kModeDowned) return;
  }

  const auto foe = fight.foes.get(*fighter);
  if (!foe) return;
  const components::Health& health = std::get<3>(*foe);
  fighting::Foe& state = std::get<4>(*foe);
  // Guards do not cry out, nor does anyone at a blow without harm. After a cry at tick 1000 the
  // next can come at 1091.
  if (pf.work_class != 0 && blow.harm > 0.0 && now - pf.last_cry > kStruckCryTicks) {
    const LawSituation line = pf.work_class == 2 ? LawSituation::Hurt : LawSituation::FightBack;
    speak_line(*fight.events, fighter_realm(fp), static_cast<std::uint8_t>(line), pf.person, blow.attacker, 4,
               static_cast<std::uint64_t>(now));
    pf.last_cry = now;
  }
  // Class 2 flees from any blow, class 1 when badly hurt, class 0 not at all here. With a full
  // health of 100, a class 1 fighter at 35 fights on and at 34 flees.
  if (pf.work_class == 2 || (pf.work_class == 1 && health.current < kStruckFleeShare * health.maximum)) {
    set_mode(pf, kModeFlee, now);
    set_action(state, kActionFleeing);
    pf.target = blow.attacker;
    return;
  }
  // A rider stays in the mounted mode and keeps its action; on foot an idle or fleeing fighter is
  // made ready.
  if (pf.horse != 0) {
    set_mode(pf, kModeMounted, now);
  } else {
    set_mode(pf, kModeFight, now);
    reset_to_ready(state);
  }
  pf.target = blow.attacker;
  if (pf.work_class == 0) {
    // Sent for each blow that brings a guard this far, also when the exchange rule above held back
    // the note of kind 0.
    fp.notes->list.push_back(law::LawNote{.kind = 1, .a = pf.town, .b = pf.person, .c = blow.attacker});
  }
}

// A fighter felled by the blow that ends `blow`: it dies, or it is downed.
void fell_fighter(FightersParam& fp, combat::FightParam& fight, const PersonBlow& blow, std::int64_t now) {
  const std::optional<ov_ecs::Entity> fighter = fighter_entity(fight, blow.struck);
  if (!fighter) return;
  const auto record = fight.person_fights.get(*fighter);
  if (!record) return;
  PersonFight& pf = std::get<0>(*record);
  if (pf.mode == kModeDead) return;
  // A fall that names no attacker is laid to whoever struck the fighter last. This may still be 0,
  // and then no being is blamed.
  const std::uint32_t attacker = blow.attacker != 0 ? blow.attacker : pf.last_attacker;
  // Done while `horse` still names the mount, which is cleared further down.
  if (pf.horse != 0) leave_horse(fight, fp.horses, *fighter);
  const auto foe = fight.foes.get(*fighter);
  if (!foe) return;
  components::Body& body = std::get<2>(*foe);
  components::Health& health = std::get<3>(*foe);
  fighting::Foe& state = std::get<4>(*foe);

  // Being felled while downed kills at any health. Otherwise the depth of the blow decides: at -29
  // the fighter is downed and put back to 0.5, at -30 it dies.
  const bool dies = pf.mode == kModeDowned || health.current <= kFelledDeathHealth;
  body.vx = 0.0;
  body.vz = 0.0;
  state.knockback_time = 0.0;
  state.burn_time = ov_base::min_num(state.burn_time, kFelledBurn);
  health.current = dies ? 0.0 : kFelledDownedHealth;
  set_action(state, dies ? kActionDead : kActionDown);
  // A fighter may fall in the middle of a vault. Its own motion is removed here and the vault
  // dropped below, or the next step would carry the fallen body on over the obstacle.
  queue_remove_own_motion(fp.commands, *fighter);
  events::send(*fight.events, FighterFelled{.x = body.x,
                                            .y = body.y,
                                            .z = body.z,
                                            .dir_x = blow.dir_x,
                                            .dir_z = blow.dir_z,
                                            .fighter = blow.struck,
                                            .person = pf.person,
                                            .attacker = attacker,
                                            .died = static_cast<std::uint8_t>(dies ? 1 : 0)});
  // The attacker may have left the world since the blow. Then the fall still takes its course, but
  // no note is written and no kin swear revenge.
  const bool by_being = fighter_entity(fight, attacker).has_value();
  pf.vault.reset();
  pf.horse = 0;
  if (!dies) {
    // A downed fighter keeps its entry in `fighters`, so it goes on being stepped and can rise
    // when this tick comes.
    pf.rise_at = now + downed_ticks(pf.person);
    pf.mode = kModeDowned;
    pf.mode_since = now;
    if (by_being) {
      fp.notes->list.push_back(law::LawNote{.kind = 3, .flags = 0, .a = pf.person, .b = pf.town, .c = attacker});
    }
    return;
  }

  const ov_realm::Realm& realm = fighter_realm(fp);
  if (pf.person >= realm.persons.size()) ov_base::fatal("person {} past the realm's {} persons", pf.person, realm.persons.size());
  const std::uint32_t household = realm.persons[pf.person].household;
  Fights& st = *fp.st;
  // Written whether or not a killer is known, because the passes over the dead work from this
  // record.
  st.fallen[pf.person] = Fallen{.died_at = static_cast<std::uint64_t>(now),
                                .x = body.x,
                                .z = body.z,
                                .person = pf.person,
                                .town = pf.town,
                                .household = household,
                                .killer = attacker,
                                .fighter = blow.struck};
  // This must go along with the remove order: once the person is gone, `step_fighter` would
  // despawn a fighter still listed, and no body would be left to find.
  st.fighters.erase(pf.person);
  fp.porders->list.push_back(people::PersonOrder{.realm_index = pf.person, .values = people::RemoveOrder{}});
  pf.mode = kModeDead;
  pf.mode_since = now;
  if (!by_being) return;
  fp.notes->list.push_back(law::LawNote{.kind = 3, .flags = 1, .a = pf.person, .b = pf.town, .c = attacker});
  if (household >= realm.households.size()) {
    ov_base::fatal("household {} past the realm's {} households", household, realm.households.size());
  }
  for (const std::uint32_t member : realm.households[household].members) {
    // The household's earlier dead swear nothing. A member who had already sworn against another
    // killer now turns to this one, as the map holds one attacker for each avenger.
    if (member == pf.person || st.fallen.contains(member)) continue;
    if (member >= realm.persons.size()) ov_base::fatal("person {} past the realm's {} persons", member, realm.persons.size());
    // The realm file carries no away byte and no flag byte for persons: only the life stage can rule one out.
    if (!fighter_may_avenge(realm.persons[member])) continue;
    st.avengers[member] = attacker;
  }
}

// Step 5: the blows and falls fighters suffered.
void take_person_blows(FightersParam& fp, combat::FightParam& fight, std::int64_t now) {
  std::vector<PersonBlow>& blows = fight.blows->list;
  // Walked by index, with each blow copied and the size read anew, so a blow added while another
  // is being handled would neither break the loop nor be missed.
  for (std::size_t i = 0; i < blows.size(); ++i) {
    const PersonBlow blow = blows[i];
    if (blow.kind == PersonBlowKind::Hit) {
      react_to_blow(fp, fight, blow, now);
    } else {
      fell_fighter(fp, fight, blow, now);
    }
  }
  blows.clear();
}

// Step 6: the two guards nearest each player, and those striking already, hold the attack places.
void share_attack_places(FightersParam& fp, combat::FightParam& fight, FighterScratch& scratch) {
  std::vector<AttackRank>& ranks = scratch.ranks;
  ranks.clear();
  for (const auto& [person, id] : fp.st.read().fighters) {
    const std::optional<ov_ecs::Entity> entity = fighter_entity(fight, id);
    if (!entity) continue;
    const auto foe = fight.foes.get(*entity);
    const auto record = fight.person_fights.get(*entity);
    if (!foe || !record) continue;
    const PersonFight& pf = std::get<0>(*record);
    // Guards fighting on foot compete for the places. Riders and townsfolk are passed over and
    // keep the `may_attack` they had.
    if (pf.mode != kModeFight || pf.work_class != 0) continue;
    const PlayerView* target = find_view(scratch.views, pf.target);
    if (target == nullptr) continue;
    const components::Body& body = std::get<2>(*foe);
    ranks.push_back({.target = pf.target,
                     .distance = std::hypot(body.x - target->x, body.z - target->z),
                     .fighter = id,
                     .entity = *entity});
  }
  // Sorting by target first puts the guards of one player side by side, and the id settles equal
  // distances so that the outcome does not depend on chance.
  std::sort(ranks.begin(), ranks.end(), [](const AttackRank& a, const AttackRank& b) {
    if (a.target != b.target) return a.target < b.target;
    if (const auto order = ov_base::total_cmp(a.distance, b.distance); order != 0) return order < 0;
    return a.fighter < b.fighter;
  });
  std::size_t start = 0;
  while (start < ranks.size()) {
    std::size_t end = start;
    while (end < ranks.size() && ranks[end].target == ranks[start].target) ++end;
    for (std::size_t i = start; i < end; ++i) {
      PersonFight& pf = std::get<0>(*fight.person_fights.get(ranks[i].entity));
      const std::uint8_t action = std::get<4>(*fight.foes.get(ranks[i].entity)).state;
      // Guards at 2, 3 and 5 m give the first two a place. The third gets one as well while it
      // winds up or recovers, so that a strike under way is not cut off; more than two can thus
      // hold places at once.
      const bool place = i - start < 2 || action == kActionWindUp || action == kActionRecovery;
      pf.may_attack = place ? 1 : 0;
      // The second guard takes the opposite sign of the nearest one's flank, so the pair comes
      // from both sides.
      if (i == start + 1) pf.flank = -std::get<0>(*fight.person_fights.get(ranks[start].entity)).flank;
    }
    start = end;
  }
}

// The mode of a fighter for one tick: mounted on horseback, else one of the modes on foot.
ModeOutcome run_fighter_mode(FighterStep& step) {
  if (step.pf.mode == kModeMounted) return mounted::mounted_mode(step);
  return run_foot_mode(step);
}

// Step 7 for one (person, fighter) pair.
void step_fighter(FightersParam& fp, combat::FightParam& fight, const ground::OpenDoors& doors,
                  const law::BuildingIndex& index, FighterScratch& scratch, std::uint32_t person, std::uint32_t id,
                  std::int64_t now, double light) {
  // An id that leads to no being any more is struck from the list, and the person can be enlisted
  // again.
  const std::optional<ov_ecs::Entity> entity = fighter_entity(fight, id);
  if (!entity) {
    fp.st->fighters.erase(person);
    return;
  }
  // A fighter spawned in this run is a being only once the run's commands are applied.
  if (std::find(scratch.spawned.begin(), scratch.spawned.end(), id) != scratch.spawned.end()) return;
  const people::Person* p = find_person(*fp.people, person);
  const auto record = fight.person_fights.get(*entity);
  // The id is erased at once while the despawn waits for the commands to be applied, so nothing
  // later in this run can look the being up.
  if (p == nullptr || p->gone != 0 || !record) {
    fight.ids->map.erase(id);
    fp.commands.entity(*entity).despawn();
    fp.st->fighters.erase(person);
    return;
  }
  // A working copy, whereas body, health and foe are references to the stored parts. Changes to
  // the copy count only where it is written back, after a vault and after the mode; the returns
  // between these leave it unchanged.
  PersonFight pf = std::get<0>(*record);
  const auto foe_item = fight.foes.get(*entity);
  if (!foe_item) return;
  components::Body& body = std::get<2>(*foe_item);
  components::Health& health = std::get<3>(*foe_item);
  fighting::Foe& foe = std::get<4>(*foe_item);

  // A vault owns the fighter until it ends: no timer runs and no mode is asked. The tick that
  // completes it still returns, so the mode resumes on the next one.
  if (pf.vault) {
    if (climb::over::step_vault(*pf.vault, body)) {
      pf.vault.reset();
      queue_remove_own_motion(fp.commands, *entity);
    }
    std::get<0>(*fight.person_fights.get(*entity)) = std::move(pf);
    return;
  }
  // Held fighters stand still and their timers stop, so an action goes on afterwards from the time
  // it had reached.
  if (foe.hold_time > 0.0) {
    body.vx = 0.0;
    body.vz = 0.0;
    return;
  }
  // Slowing shortens the step of every timer below. With a factor of 0.5, an action of one second
  // would take two.
  const double dt = foe.slow_time > 0.0 ? fight.tuning->slowed_time_factor / kTicksPerSecond : kTickSeconds;
  foe.state_time += dt;
  foe.reload_time = ov_base::max_num(foe.reload_time - dt, 0.0);
  foe.guard_cooldown = ov_base::max_num(foe.guard_cooldown - dt, 0.0);
  // The push keeps its speed until the time runs out, and then the body is stopped dead. That last
  // tick is also spent without a mode.
  if (foe.knockback_time > 0.0) {
    foe.knockback_time -= dt;
    if (foe.knockback_time <= 0.0) {
      body.vx = 0.0;
      body.vz = 0.0;
    }
    return;
  }
  // In the air the timers have already moved on, but no decision is taken before the fighter
  // lands.
  if (body.on_ground == 0) return;

  const PlayerView* target = find_view(scratch.views, pf.target);
  FighterStep step{.fp = fp,
                   .fight = fight,
                   .doors = doors,
                   .index = index,
                   .views = scratch.views,
                   .scratch = scratch,
                   .entity = *entity,
                   .id = id,
                   .pf = pf,
                   .body = body,
                   .health = health,
                   .foe = foe,
                   .target = target,
                   .distance = target != nullptr ? std::hypot(body.x - target->x, body.z - target->z) : 0.0,
                   .now = now,
                   .daylight = light,
                   .dark = is_dark(light),
                   .done = action_done(foe)};
  // A flinch outranks the mode: the fighter brakes until it is over, then goes back to running if
  // it was fleeing, or else stands ready.
  if (foe.state == kActionFlinch) {
    slow_down(body);
    if (step.done) set_action(foe, pf.mode == kModeFlee ? kActionFleeing : kActionReady);
    return;
  }
  const ModeOutcome outcome = run_fighter_mode(step);
  std::get<0>(*fight.person_fights.get(*entity)) = std::move(pf);
  // The record is stored before the dismissal, which removes the fighter by its entity and not
  // through the local copy, whose contents have been moved out.
  if (outcome) dismiss_fighter(fp, fight, *entity, *outcome);
}

}  // namespace

// Only the fraction of the phase counts, so 3.48 equals 0.48 and -0.25 equals 0.75. Day lasts to
// 0.46 and night from 0.5 to 0.96, with eased slopes between: at 0.47, a quarter of the way
// through dusk, the light is 1 - 0.15625 = 0.84375. Dawn reaches 1 just as the phase starts again
// at 0, so there is no jump.
double daylight(double day_phase) {
  const double f = day_phase - std::floor(day_phase);
  const auto smooth = [](double u) {
    const double c = ov_base::clamp(u, 0.0, 1.0);
    return c * c * (3.0 - 2.0 * c);
  };
  if (f < 0.46) return 1.0;
  if (f < 0.5) return 1.0 - smooth((f - 0.46) / 0.04);
  if (f < 0.96) return 0.0;
  return smooth((f - 0.96) / 0.04);
}

// The angle of the way from q to p. The x difference comes first, so 0 points along +z and a
// quarter turn along +x.
double heading_to(double px, double pz, double qx, double qz) { return ov_base::atan2(px - qx, pz - qz); }

// Wrapping the difference picks the shorter way round: from -3.1 to 3.1 it turns back by about
// 0.08 and not forward by 6.2. The step must not be negative, as it bounds the turn on both sides.
void turn_toward(double& heading, double want, double step) {
  heading += ov_base::clamp(ov_base::wrap_angle(want - heading), -step, step);
}

// Each component is braked by itself, and what is left below one step becomes exactly 0 instead of
// changing sign. A speed of 2 goes to 1.4667, 0.9334, 0.4001 and then 0.
void slow_down(components::Body& body) {
  const auto toward_zero = [](double v) {
    if (v > kSlowDownStep) return v - kSlowDownStep;
    if (v < -kSlowDownStep) return v + kSlowDownStep;
    return 0.0;
  };
  body.vx = toward_zero(body.vx);
  body.vz = toward_zero(body.vz);
}

void set_action(fighting::Foe& foe, std::uint8_t action, double length) { foe.enter(action, length); }

void reset_to_ready(fighting::Foe& foe) {
  // Actions outside this list run on, so being drawn into a fight does not cut them short.
  if (foe.state == 0 || foe.state == kActionAtEase || foe.state == kActionFleeing || foe.state == 12 ||
      foe.state == kActionToPost) {
    set_action(foe, kActionReady);
  }
}

void set_mode(PersonFight& fight, std::uint8_t mode, std::int64_t now) {
  // Asking for the mode already held keeps its starting tick. The exchange window in
  // `react_to_blow` relies on this, since repeated blows would otherwise keep renewing it.
  if (fight.mode != mode) fight.mode_since = now;
  fight.mode = mode;
}

bool action_done(const fighting::Foe& foe) {
  // A length of 0 means an action without an end of its own. The small margin absorbs the rounding
  // of a time summed tick by tick, which might otherwise end an action one tick late.
  return foe.state_length > 0.0 && foe.state_time >= foe.state_length - 1e-9;
}

// The variant follows from the speaker's realm id and the low 32 bits of the seed, so the same
// speaker at the same tick says the same words. The speaker is an index into the realm's persons,
// and one past the end is fatal.
void speak_line(events::Events& events, const ov_realm::Realm& realm, std::uint8_t situation, std::uint32_t speaker,
                std::uint32_t subject, std::uint8_t voice, std::uint64_t seed) {
  if (speaker >= realm.persons.size()) ov_base::fatal("person {} past the realm's {} persons", speaker, realm.persons.size());
  const auto said = static_cast<LawSituation>(situation);
  const std::uint32_t key = realm.persons[speaker].id;
  const auto time = static_cast<std::uint32_t>(seed);
  // A variant without a place or a fine to fill is a lasting text of its own: a steady fight, whose guards
  // call the watch again and again, builds no string for it.
  std::string_view text = ov_rules::law::law_variant(said, key, time);
  // A brace marks a gap to be filled. The event holds a view and not a string, so the filled text
  // needs storage that outlives this call, which `lasting_line` provides.
  if (text.find('{') != std::string_view::npos) {
    text = law::lasting_line(said, ov_rules::law::law_line(said, key, time, std::nullopt, std::nullopt));
  }
  events::send(events, events::PersonCall{.text = text, .speaker = speaker, .body = subject, .kind = voice});
}

void run_fighters(FightersParam fp, combat::FightParam fight, ov_ecs::Res<ground::OpenDoors> doors,
                  ov_ecs::Local<FighterScratch> scratch_local) {
  // Without a realm nothing below runs, which is what lets `fighter_realm` dereference it
  // unchecked.
  if (!*fp.realm) return;
  FighterScratch& scratch = *scratch_local;
  const std::shared_ptr<const law::BuildingIndex> index = law::building_index(scratch.index_cache, fp.realm->realm);
  collect_player_views(fp, fight, scratch.views);
  const std::uint64_t tick = fight.clock->ticks;
  const auto now = static_cast<std::int64_t>(tick);
  const double light = daylight(fight.clock->day_phase);

  const bool dark = is_dark(light);
  if (tick % 5 == 0) watch_pass(fp, fight, *doors, *index, scratch.views, now, dark);
  scratch.spawned.clear();
  // Collected while the pending records still stand, so that `step_fighter` can pass over the
  // fighters spawned in this run.
  for (const auto& [person, record] : *fp.pending) scratch.spawned.push_back(record.id.value);
  spawn_pending_fighters(fp, fight);
  // Strikes go first so that their blows are answered in the same tick. The places are shared out
  // after the blows, which can change a guard's mode and target, and before the steps, in which
  // the modes act.
  deliver_strikes(fp, fight);
  take_person_blows(fp, fight, now);
  share_attack_places(fp, fight, scratch);

  // The steps erase entries from `fighters`, so they walk a copy of it.
  scratch.pairs.assign(fp.st.read().fighters.begin(), fp.st.read().fighters.end());
  for (const auto& [person, id] : scratch.pairs) {
    step_fighter(fp, fight, *doors, *index, scratch, person, id, now, light);
  }
  if (tick % 15 == 0) body_pass(fp, fight, *doors, *index, scratch.keys, now, dark);
  if (tick % 30 == 7) mourning_pass(fp, fight, scratch.keys, now);
}

}  // namespace ov_sim::systems::fighters
