/*
 * Keeps three records in step as persons enter and leave fights: the person-to-id entry in
 * `Fights::fighters`, the id-to-entity entry in `Ids`, and the pending map that bridges them.
 * `enlist_fighter` writes the first entry and a pending record; `spawn_pending_fighters` later
 * adds the second and empties the map. An enlisted id missing from `Ids` therefore sends a
 * repeated enlistment to the pending record. Later mode changes go through `change_mode`, while a
 * new record takes its first action from `action_for_mode`. Dismissal drops both entries, after
 * `leave_horse` has settled where the fighter stands.
 */
#include "ov_sim/systems/fighters/enlist.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/systems/fighters/commands.hpp"
#include "ov_sim/systems/fighters/fighter.hpp"

#include <cmath>
#include <utility>

namespace ov_sim::systems::fighters {

double full_health(std::uint8_t work_class, std::uint64_t players) {
  if (work_class == 0) {
    // The subtraction is unsigned, so zero players must not reach it. Zero or one player gives
    // 150; three give 150 × (1 + 0.3 × 2) = 240.
    const double extra = players > 1 ? static_cast<double>(players - 1) : 0.0;
    return 150.0 * (1.0 + 0.3 * extra);
  }
  return work_class == 1 ? 80.0 : 45.0;
}

std::uint8_t action_for_mode(std::uint8_t mode) {
  switch (mode) {
    case kModeStandOff:
      return 3;
    case kModeFlee:
      return 11;
    case kModeHoldPost:
      return 13;
    default:
      return 2;
  }
}

void change_mode(PersonFight& fight, fighting::Foe& foe, std::uint8_t mode, std::uint32_t target, std::int64_t tick) {
  // Asking for the same mode again keeps `mode_since`, so time spent in a mode is counted from its
  // first tick even when the target changes.
  if (mode != fight.mode) {
    fight.mode = mode;
    fight.mode_since = tick;
  }
  fight.target = target;
  // Left empty, this keeps the running action together with its time and length.
  std::optional<std::uint8_t> action;
  switch (mode) {
    case kModeStandOff:
      if (foe.state != kActionFlinch) action = kActionAtEase;
      break;
    case kModeFight:
      // Only these states give way to the ready action. Any other runs on, including 2 itself, so
      // a repeated call does not restart its clock.
      if (foe.state == 0 || foe.state == 3 || foe.state == 11 || foe.state == 12 || foe.state == 13) action = 2;
      break;
    case kModeFlee:
      // Set whatever the fighter was doing, and each repeated call restarts the action's time at
      // zero.
      action = 11;
      break;
    case kModeHoldPost:
      action = 13;
      break;
    default:
      break;
  }
  if (action) {
    foe.state = *action;
    foe.state_time = 0.0;
    foe.state_length = 0.0;
  }
}

void enlist_fighter(FightersParam& fp, combat::FightParam& fight, std::uint64_t players, std::uint32_t person,
                    std::uint8_t mode, std::uint32_t target, std::uint64_t tick) {
  const Fights& st = fp.st.read();
  if (st.fallen.contains(person)) return;
  const auto now = static_cast<std::int64_t>(tick);
  if (const auto enlisted = st.fighters.find(person); enlisted != st.fighters.end()) {
    const ids::IdMap& map = fight.ids.read().map;
    // An id found here has a being, so its components are changed in place; otherwise the pending
    // record is.
    if (const auto found = map.find(enlisted->second); found != map.end()) {
      const auto record = fight.person_fights.get(found->second);
      if (!record) return;
      PersonFight& pf = std::get<0>(*record);
      if (pf.mode == kModeDowned || pf.mode == kModeDead) return;
      std::uint8_t asked = mode;
      // A rider asked to fight or chase does so from the saddle. Other modes are taken as asked.
      if (pf.horse != 0 && (asked == kModeFight || asked == kModeChase)) asked = kModeMounted;
      const auto foe = fight.foes.get(found->second);
      if (!foe) return;
      change_mode(pf, std::get<4>(*foe), asked, target, now);
      return;
    }
    PendingFighters& pending = *fp.pending;
    const auto waiting = pending.find(person);
    if (waiting == pending.end()) return;
    change_mode(waiting->second.fight, waiting->second.foe, mode, target, now);
    return;
  }

  // The realm is needed only for a new fighter, so mode changes above work without it.
  if (!*fp.realm) return;
  const ov_realm::Realm& realm = *fp.realm->realm;
  const people::Person* p = find_person(*fp.people, person);
  if (p == nullptr || p->gone != 0 || (p->indoors != 0 && p->held == 0)) return;
  // Checked before `person` indexes the realm's persons below.
  if (person >= realm.persons.size()) ov_base::fatal("person {} past the realm's {} persons", person, realm.persons.size());

  const std::uint8_t resolve = ov_rules::people::work_class(realm, realm.persons[person]);
  const ov_rules::people::Arms arms = ov_rules::people::role_class(realm, person, realm.persons[person]);
  const double full = full_health(resolve, players);
  double health = full;
  // A wound counts only on the day it was written; an entry from another day is passed over, not
  // erased.
  if (const auto wound = st.wounds_today.find(person);
      wound != st.wounds_today.end() && wound->second.day == fp.day->day) {
    // A remembered NaN counts as full health.
    health = std::isnan(wound->second.health) ? full : ov_base::min_num(wound->second.health, full);
  }
  const double y = p->ground_y ? *p->ground_y : fight.ground->access->floor_height(p->x, p->z, std::nullopt);

  // Taken after the last refusal, so a person left alone uses up no id.
  const std::uint32_t id = ids::next_id(*fight.ids);

  PendingFighter record;
  record.fight.mode_since = now;
  record.fight.last_seen = now;
  record.fight.stuck_since = now;
  // Bit 1 of the person id picks the side, so neighbours go in pairs: 0 and 1 get 1.0, 2 and 3 get
  // -1.0, 4 and 5 get 1.0 again.
  record.fight.flank = (person & 2u) != 0 ? -1.0 : 1.0;
  record.fight.person = person;
  record.fight.town = realm.persons[person].place;
  record.fight.target = target;
  record.fight.work_class = resolve;
  record.fight.weapon_class = arms.code;
  record.fight.mode = mode;
  record.foe.state = action_for_mode(mode);
  record.foe.reload_time = 0.3;
  record.foe.since_hit = 99.0;
  record.foe.stored_health = health;
  record.foe.can_act = 1;
  record.foe.engaged = 0;
  record.foe.guard = arms.armed ? 1 : 0;
  record.body = components::Body{.x = p->x,
                                 .y = y,
                                 .z = p->z,
                                 .heading = p->heading,
                                 .radius = kFighterRadius,
                                 .on_ground = 1};
  record.health = components::Health{.current = health, .maximum = full};
  record.id = components::Id{id};
  (*fp.pending)[person] = std::move(record);

  // Entered before any being exists, so a second call in the meantime changes the pending record
  // instead of taking another id.
  fp.st->fighters[person] = id;
  fp.porders->list.push_back(people::PersonOrder{.realm_index = person, .values = people::HoldOrder{.holder = id}});
}

void dismiss_fighter(FightersParam& fp, combat::FightParam& fight, ov_ecs::Entity fighter, std::uint8_t leave) {
  const auto record = fight.person_fights.get(fighter);
  if (!record) return;
  const PersonFight pf = std::get<0>(*record);
  if (pf.mode == kModeDead) return;
  // Must come before the body is copied below, so that the release order gives the place beside
  // the horse, not the one in the saddle.
  if (pf.horse != 0) leave_horse(fight, fp.horses, fighter);
  const auto foe = fight.foes.get(fighter);
  if (!foe) return;
  const std::uint32_t id = std::get<0>(*foe).value;
  const components::Body body = std::get<2>(*foe);
  const components::Health health = std::get<3>(*foe);

  fight.ids->map.erase(id);
  fp.commands.entity(fighter).despawn();
  Fights& st = *fp.st;
  st.fighters.erase(pf.person);
  // An unhurt fighter writes no wound. A hurt one is kept at 1.0 at least, so 0.4 is remembered as
  // 1.0.
  if (health.current < health.maximum) {
    st.wounds_today[pf.person] = TodaysWound{.health = ov_base::max_num(health.current, 1.0), .day = fp.day->day};
  }
  std::uint32_t how = kLeaveHeld;
  if (leave == 0) how = kLeaveCalm;
  // Fear needs something to be afraid of: without a target, code 1 becomes calm. Codes above 1
  // stay held.
  if (leave == 1) how = pf.target != 0 ? kLeaveAfraid : kLeaveCalm;
  fp.porders->list.push_back(people::PersonOrder{.realm_index = pf.person,
                                                 .values = people::ReleaseOrder{.x = body.x,
                                                                                .y = body.y,
                                                                                .z = body.z,
                                                                                .heading = body.heading,
                                                                                .how = how,
                                                                                .player = pf.target}});
}

void leave_horse(combat::FightParam& fight, HorsesQuery& horses, ov_ecs::Entity fighter) {
  const auto record = fight.person_fights.get(fighter);
  if (!record) return;
  PersonFight& pf = std::get<0>(*record);
  const std::uint32_t horse_id = pf.horse;
  // Cleared before the horse is looked up, so the fighter is on foot even if the horse no longer
  // exists; it then stays where it is.
  pf.horse = 0;
  if (horse_id == 0) return;
  const ids::IdMap& map = fight.ids.read().map;
  const auto found = map.find(horse_id);
  if (found == map.end()) return;
  const auto horse = horses.get(found->second);
  if (!horse) return;
  auto& [horse_body, state, reins] = *horse;
  // Let go as a player's dismount lets it go: no gait or turn of the rider's left running, and its wandering
  // starts where it stands, not where it was taken.
  state.rider = 0;
  state.gait = 0;
  state.shown_gait = 0;
  state.asked_gait = 0;
  state.turn_rate = 0.0;
  state.anchor_x = state.target_x = horse_body.x;
  state.anchor_z = state.target_z = horse_body.z;
  reins = riding::Reins{};
  const auto foe = fight.foes.get(fighter);
  if (!foe) return;
  components::Body& body = std::get<2>(*foe);
  const double h = horse_body.heading;
  // With the horse at (5, 5) and heading 0 the fighter lands at (4.1, 5); a quarter turn puts it
  // at (5, 5.9).
  body.x = horse_body.x - 0.9 * ov_base::cos(h);
  body.z = horse_body.z + 0.9 * ov_base::sin(h);
  // Asks for the floor at the new x and z, so both must be set first.
  body.y = fight.ground->access->floor_height(body.x, body.z, horse_body.y);
  body.vx = 0.0;
  body.vy = 0.0;
  body.vz = 0.0;
  body.on_ground = 1;
}

void spawn_pending_fighters(FightersParam& fp, combat::FightParam& fight) {
  PendingFighters& pending = *fp.pending;
  for (auto& [person, record] : pending) {
    // Mode, horse and id are read before the spawn, which moves `record.fight` away.
    const std::uint8_t mode = record.fight.mode;
    const bool mounted = record.fight.horse != 0;
    const std::uint32_t id = record.id.value;
    const ov_ecs::Entity entity =
        fp.commands
            .spawn(record.id, components::Kind{components::kKindFighter}, record.body, record.health,
                   std::move(record.foe), collision::Footing{}, riding::Rider{}, std::move(record.fight))
            .id();
    fight.ids->map[id] = entity;
    if (mode == kModeHoldPost) queue_insert_stationary(fp.commands, entity);
    if (mounted) fp.commands.entity(entity).insert(mounted::RiderWay{});
  }
  // A record left here would be spawned a second time under the same id.
  pending.clear();
}

}  // namespace ov_sim::systems::fighters
