/*
 * Turns the tick's copied events into changes of the law's records, of regard and of doors, and
 * into reported deeds. `take_in_events` runs the readers one type at a time in a fixed order, and
 * they share the player's `LawRecord`: the forbidden room set on an intrusion silences further
 * reports for that building until the player leaves it. Indoor codes and door keys are unpacked
 * into realm buildings and openings by the small lookups at the top, which give none for a key
 * that fits nothing.
 */
#include "ov_sim/systems/law/take_in.hpp"

#include "ov_realm/queries.hpp"
#include "ov_sim/systems/law/deeds.hpp"
#include "ov_sim/systems/law/goods.hpp"
#include "ov_sim/systems/law/internal/common.hpp"
#include "ov_sim/systems/law/poses.hpp"
#include "ov_sim/systems/law/reckoning.hpp"
#include "ov_sim/systems/law/sight.hpp"

#include <array>
#include <cmath>
#include <string_view>

namespace ov_sim::systems::law {

using namespace internal;

namespace {

// A person must heed the offender from nearer than this, in metres, to count as attending.
constexpr double kAttendReach = 6.0;
constexpr double kTrespassFrom = 2.0;  // an `Offence` of kind 0 this large is a trespass
// Ticks after picking a building's lock in which entering it is still a break-in; at 60 ticks to 2
// s this is 30 s.
constexpr std::int64_t kBrokeInWithin = 900;
// The three lock times are in ticks: 10 s for a cell, 3 s for a door with locking 1 and 5 s for
// the others.
constexpr std::int64_t kCellLock = 300;
constexpr std::int64_t kOffHoursLock = 90;
constexpr std::int64_t kLock = 150;
constexpr double kDislikedBelow = -15.0;
constexpr double kDoorReach = 12.0;
constexpr std::uint8_t kRefused = 16;
constexpr double kFoeRegardReach = 300.0;  // beyond a place's radius
constexpr double kFoeRegard = 0.5;
// Entering a room with one of these labels is an intrusion whatever the player's regard in the
// place.
constexpr std::array<std::string_view, 6> kPrivateRooms = {"loft", "store", "alcove", "pantry", "bedroom", "chamber"};

// The realm building of an indoor code, none when the place or the building within it does not exist.
std::optional<std::uint32_t> building_of(const ov_realm::Realm& realm, std::uint32_t code) {
  // The code holds the place above its low 11 bits and the building's number within the place in
  // them. Code 6149 is 3 × 2048 + 5, so place 3 and building 5 there. Both parts are checked
  // against the realm before they are used as indexes.
  const std::uint32_t place = code >> 11;
  const std::uint32_t within = code & 0x7FFu;
  if (place >= realm.places.size() || within >= realm.places[place].building_count) return std::nullopt;
  return realm.places[place].first_building + within;
}

const ov_realm::RealmInterior* interior_at(const ov_realm::Realm& realm, std::uint32_t building) {
  return building_interior(realm, realm.buildings[building]);
}

// The first opening of the door key's building with the key's number, with the building; none when absent.
std::optional<std::pair<std::uint32_t, std::uint32_t>> opening_of(const ov_realm::Realm& realm, std::uint32_t door) {
  // A door key is the indoor code with six more low bits for the opening's number: 393538 is 6149
  // × 64 + 2, opening code 2 of building code 6149.
  const std::optional<std::uint32_t> building = building_of(realm, door >> 6);
  if (!building) return std::nullopt;
  const ov_realm::RealmInterior* inside = interior_at(realm, *building);
  if (inside == nullptr) return std::nullopt;
  for (std::uint32_t k = 0; k < inside->openings.size(); ++k) {
    // The pair carries the opening's index in the list, not its code, because callers index
    // `openings` with it.
    if (inside->openings[k].code == (door & 63u)) return std::pair{*building, k};
  }
  return std::nullopt;
}

// Lowers the offender's standing first and then looks for someone who noticed. Without an
// attending person the loss of standing stays, but no deed is reported and no report is left
// pending.
void take_offences(LawStep& step, const std::vector<events::Offence>& offences) {
  for (const events::Offence& offence : offences) {
    const PlayerEntry* entry = roster_entry(step, offence.player);
    if (entry == nullptr) continue;
    const LawRecord& record = law_record(step.params.law, offence.player);
    if (!(offence.kind == 1 && record.last_visit == step.tick)) {
      lower_standing(step.params.law, offence.player, offence.place, offence.amount);
    }
    std::optional<std::uint32_t> attending;
    double best = kAttendReach;
    for (const people::Person& p : step.params.people.persons) {
      const PersonState state{&p};
      if (state.absent() || state.heeded() != offence.player || state.heed() == 0) continue;
      // Keeps the nearest person whose attention is on this offender; the strict comparison lets
      // the earlier of two equally near ones stand.
      const double d = std::hypot(p.x - entry->position_x, p.z - entry->position_z);
      if (d < best) {
        best = d;
        attending = p.realm_index;
      }
    }
    if (!attending) continue;
    // Smaller trespasses cost standing only: an amount of 1.9 stops here, 2.0 is reported with the
    // attending person as the one witness.
    if (offence.kind == 0 && offence.amount >= kTrespassFrom) {
      report_deed(step, offence.player, CrimeKind::Trespassing, offence.place, 0.0,
                  std::vector<std::uint32_t>{*attending}, true);
    } else if (offence.kind == 2 && is_watch_person(step.r(), *attending)) {
      LawRecord& r = law_record(step.params.law, offence.player);
      // A report already pending keeps its earlier start and place; a new one must not push it
      // back.
      if (r.report.pending == 0) r.report = PendingReport{.pending = 1, .since = step.tick, .place = offence.place};
    } else if (offence.kind == 3) {
      report_deed(step, offence.player, CrimeKind::Assault, offence.place, 0.0, std::vector<std::uint32_t>{*attending},
                  true);
    }
  }
}

void take_left(LawStep& step, const std::vector<doors::LeftRoom>& left) {
  for (const doors::LeftRoom& event : left) {
    // Looks the record up without creating one, as a player with no record has no forbidden room
    // to clear.
    const auto record = step.params.law.records.find(event.at.body);
    if (record == step.params.law.records.end()) continue;
    ForbiddenRoom& forbidden = record->second.forbidden_room;
    // Only leaving the same building clears the mark. After that a new intrusion there is reported
    // again.
    if (forbidden.set != 0 && forbidden.building == event.at.room) forbidden = ForbiddenRoom{};
  }
}

// A player walked into a building (weight 2) or from room to room (weight 1).
void entered(LawStep& step, const ov_realm::Realm& realm, const doors::RoomEventFields& at, std::uint32_t room,
             std::uint8_t flags, double weight) {
  const std::uint32_t player = at.body;
  if (roster_entry(step, player) == nullptr || (flags & 1u) == 0 || !has_residents(realm, at.place)) return;
  LawRecord& record = law_record(step.params.law, player);
  // One intrusion is reported once for a stay: walking on through the rooms of the building
  // neither reports it again nor raises regard.
  if (record.forbidden_room.set != 0 && record.forbidden_room.building == at.room) return;
  // Both the building and the time must fit: 899 ticks after the lock was picked is still a
  // break-in, 900 is not.
  const bool broke_in = record.picked_lock.set != 0 && record.picked_lock.building == at.room &&
                        step.tick - record.picked_lock.tick < kBrokeInWithin;
  // The fallback is itself in the list of private rooms, so a room that cannot be looked up counts
  // as an intrusion.
  std::string_view name = "chamber";
  if (const std::optional<std::uint32_t> building = building_of(realm, at.room)) {
    if (const ov_realm::RealmInterior* inside = interior_at(realm, *building); inside && room < inside->rooms.size()) {
      name = realm.text(inside->rooms[room].label);
    }
  }
  bool intrusion =
      broke_in || step.dark || std::find(kPrivateRooms.begin(), kPrivateRooms.end(), name) != kPrivateRooms.end();
  if (!intrusion) {
    const std::optional<double> regard = regard_of(step.params.people, at.place, player);
    // The regard is judged as it would be after the visit. At -1.5 a player may enter a building
    // (weight 2 gives 0.5) but not go on to another room (weight 1 gives -0.5). With no regard to
    // read, this test does not make it an intrusion.
    intrusion = regard && *regard + weight < 0.0;
  }
  if (!intrusion) {
    raise_regard(step.params.people, at.place, player, weight);
    step.params.touched.people = true;
    record.last_visit = step.tick;
    return;
  }
  // The mark is set for break-ins and trespasses alike, and it is what the check near the top
  // reads on the next room.
  record.forbidden_room = ForbiddenRoom{.set = 1, .building = at.room};
  report_deed(step, player, broke_in ? CrimeKind::BreakingIn : CrimeKind::Trespassing, at.place, 0.0, std::nullopt,
              false);
}

void take_locked(LawStep& step, const std::vector<events::DoorBarred>& locked) {
  const ov_realm::Realm& realm = step.r();
  for (const events::DoorBarred& event : locked) {
    if (event.locking == 0) continue;
    // A door whose opening cannot be found stays an ordinary door and gets one of the shorter
    // times.
    bool cell_door = false;
    if (const auto opening = opening_of(realm, event.door_id)) {
      const ov_realm::RealmInterior* inside = interior_at(realm, opening->first);
      cell_door = realm.text(inside->openings[opening->second].name_c) == "cell";
    }
    LawRecord& record = law_record(step.params.law, event.player);
    // Trying the same door again keeps the running errand, since a new one would start its time
    // from zero. Another door replaces the errand.
    if (record.errand && record.errand->door_key == event.door_id) continue;
    // The cell test comes first, so a cell door takes 300 ticks even when its locking is 1.
    const std::int64_t duration = cell_door ? kCellLock : event.locking == 1 ? kOffHoursLock : kLock;
    record.errand = Errand{
        .form = 0, .place = 0, .chest = {}, .door_key = event.door_id, .started = step.tick, .duration = duration};
  }
}

void shut_in_face(LawStep& step, const events::DoorOpened& event, const PlayerEntry& entry, std::string_view why) {
  const ov_realm::Realm& realm = step.r();
  const std::uint32_t player = event.door.player;
  const std::uint32_t place = event.door.place;
  // Taking the key out of the open doors is what shuts the door; the event sent next tells others
  // of it.
  step.params.doors.ids.erase(event.door.door_id);
  step.params.touched.doors = true;
  events::DoorClosed closed{.door = event.door};
  // The closing event is a copy of the opening one, with `by` set to 0 so that it does not carry
  // the opener's value over.
  closed.door.by = 0;
  events::send(step.params.events, closed);
  send_notice(step, events::LawNotice{.goods = {},
                                      .place_name = place_name(realm, place),
                                      .detail = std::string(why),
                                      .place = place,
                                      .amount = std::nullopt,
                                      .person = std::nullopt,
                                      .player = player,
                                      .flag = 0,
                                      .crime = 255,
                                      .kind = 14});
  // The refusal is spoken by the nearest person of the place within 12 m of the player. If there
  // is none, the door still shuts and the notice is still sent, but nobody speaks.
  std::optional<std::uint32_t> speaker;
  double best = kDoorReach;
  for (const people::Person& p : step.params.people.persons) {
    if (p.gone != 0 || p.realm_index >= realm.persons.size() || realm.persons[p.realm_index].place != place) continue;
    const double d = std::hypot(p.x - entry.position_x, p.z - entry.position_z);
    if (d < best) {
      best = d;
      speaker = p.realm_index;
    }
  }
  if (speaker) say_line(step, kRefused, *speaker, player, kCalledOut);
}

// Handles cell doors and other doors apart. Opening a cell can be the crime of letting a prisoner
// out, while a lit opening in a settlement with residents can be refused, for one of two reasons:
// low regard or being wanted.
void take_opened(LawStep& step, const std::vector<events::DoorOpened>& opened) {
  const ov_realm::Realm& realm = step.r();
  for (const events::DoorOpened& event : opened) {
    const std::uint32_t player = event.door.player;
    const PlayerEntry* entry = player != 0 ? roster_entry(step, player) : nullptr;
    if (entry == nullptr) continue;
    const std::uint32_t door = event.door.door_id;
    const auto found = opening_of(realm, door);
    if (!found) continue;
    const auto [building, k] = *found;
    const ov_realm::RealmInterior& inside = *interior_at(realm, building);
    const ov_realm::InteriorOpening& opening = inside.openings[k];
    const std::uint32_t place = event.door.place;
    if (realm.text(opening.name_c) == "cell" && !opening.lit) {
      for (const auto& [other, record] : step.params.law.records) {
        // Counts only when somebody other than the opener is locked in (stage 1) behind this very
        // door.
        if (other == player || !record.custody || record.custody->stage != 1 || record.custody->door_key != door) {
          continue;
        }
        report_deed(step, player, CrimeKind::LettingAPrisonerOut, place, 0.0, std::nullopt, false);
        // One report is enough, even if several prisoners are held behind the door.
        break;
      }
      continue;
    }
    if (!opening.lit || !has_residents(realm, place)) continue;
    // This flag picks the rule for the building: with it set only wanted players are refused,
    // without it only disliked ones.
    const bool kept_from_wanted = inside.open_flag;
    std::optional<std::string_view> refuse;
    if (const std::optional<sight::OpeningPose> pose = sight::opening_pose(realm, building, k)) {
      if (!kept_from_wanted) {
        const std::optional<double> regard = regard_of(step.params.people, place, player);
        // How far the player stands from the opening along its normal. With the opening at (0, 0)
        // and normal (0, 1), a player at z = 1 gets 1 and can be refused, one at z = -1 gets -1
        // and is let through, so nobody is shut in from within.
        const double outside = (entry->position_x - pose->x) * pose->nx + (entry->position_z - pose->z) * pose->nz;
        if (regard && *regard < kDislikedBelow && outside > 0.0) refuse = "standing";
      } else if (is_wanted_at(step.params.law, player, place)) {
        refuse = "wanted";
      }
    } else if (kept_from_wanted && is_wanted_at(step.params.law, player, place)) {
      refuse = "wanted";
    }
    if (refuse) shut_in_face(step, event, *entry, *refuse);
  }
}

void take_beasts(LawStep& step, const std::vector<combat::BeastSlain>& killed) {
  for (const combat::BeastSlain& event : killed) {
    // Player 0 and killers outside the roster are passed over, as there is nobody to charge.
    if (event.second_known == 0 || event.attacker == 0 || roster_entry(step, event.attacker) == nullptr) continue;
    if (!has_residents(step.r(), event.owner)) continue;
    // The beasts' owner is the place wronged, and their worth goes into the deed as its amount.
    report_deed(step, event.attacker, CrimeKind::KillingTheirBeasts, event.owner, static_cast<double>(event.worth),
                std::nullopt, false);
  }
}

// A foe slain near a settlement with people in it raises the killer's regard there.
void take_foes(LawStep& step, const std::vector<combat::FoeSlain>& slain) {
  for (const combat::FoeSlain& event : slain) {
    if (event.attacker == 0 || roster_entry(step, event.attacker) == nullptr) continue;
    // Every settlement in range is rewarded by itself: a foe slain within reach of two inhabited
    // places earns 0.5 in both.
    for (const std::uint32_t place : ov_realm::places_at(step.r(), event.x, event.z, kFoeRegardReach)) {
      if (has_residents(step.r(), place)) raise_regard(step.params.people, place, event.attacker, kFoeRegard);
    }
  }
}

}  // namespace

// Keep the order of the calls. Leavings come before entries, so a player who leaves a forbidden
// building and comes back in the same tick is judged afresh. Building entries come before room
// entries, so an intrusion marked at the entry also covers a change of room in that tick.
void take_in_events(LawStep& step, const TickEvents& events) {
  const ov_realm::Realm& realm = step.r();
  take_offences(step, events.offences);
  take_left(step, events.buildings_left);
  for (const doors::EnteredRoom& e : events.buildings_entered) entered(step, realm, e.at, e.floor, e.floor_flag, 2.0);
  for (const doors::ChangedFloor& e : events.rooms_entered) entered(step, realm, e.at, e.floor, e.floor_flag, 1.0);
  take_locked(step, events.doors_locked);
  take_opened(step, events.doors_opened);
  for (const events::ContainerSearched& opened : events.containers_opened) open_container(step, opened);
  take_beasts(step, events.beasts_killed);
  take_foes(step, events.foes_slain);
}

}  // namespace ov_sim::systems::law
