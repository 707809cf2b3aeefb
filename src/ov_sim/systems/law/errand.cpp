/*
 * Carries forward a player's timed errand while he keeps holding: form 1 takes his goods back out
 * of a chest, the other form picks a door's lock. On a tick, errand_step checks that the player is
 * still holding and still close enough, and only then compares the age with the duration. Success
 * clears the errand before its effects follow, and a failed condition goes through leave_off.
 * Either success is reported as picking a lock if the place has persons.
 */
#include "ov_sim/systems/law/errand.hpp"

#include "ov_base/fatal.hpp"
#include "ov_sim/systems/law/cell.hpp"
#include "ov_sim/systems/law/deeds.hpp"
#include "ov_sim/systems/law/internal/common.hpp"
#include "ov_sim/systems/law/poses.hpp"
#include "ov_sim/systems/law/reckoning.hpp"
#include "ov_sim/systems/law/sight.hpp"

#include <cmath>

namespace ov_sim::systems::law {

using namespace internal;

namespace {

constexpr double kChestReach = 2.0;
constexpr double kLockReach = 2.7;
constexpr double kLockHeight = 1.6;
// One second at 30 ticks to the second.
constexpr std::int64_t kReportedAfter = 30;

// Fills the fields errand notices share and leaves the rest empty; a caller with more to say adds
// it, as chest_gives does with the goods.
events::LawNotice law_notice(const ov_realm::Realm& realm, std::uint32_t player, std::uint8_t kind,
                             std::optional<std::uint32_t> place) {
  return events::LawNotice{.goods = {},
                           .place_name = place ? std::optional(place_name(realm, *place)) : std::nullopt,
                           .detail = std::nullopt,
                           .place = place,
                           .amount = std::nullopt,
                           .person = std::nullopt,
                           .player = player,
                           .flag = 0,
                           .crime = 255,
                           .kind = kind};
}

bool has_persons(const ov_realm::Realm& realm, std::uint32_t place) {
  return place < realm.places_persons.size() && !realm.places_persons[place].empty();
}

void leave_off(LawStep& step, LawRecord& record, std::uint32_t player, std::int64_t age,
               std::optional<std::uint32_t> place) {
  // Letting go early is silent: an errand left at 30 ticks sends nothing, at 31 it sends notice
  // 16. It is cleared in both cases.
  if (age > kReportedAfter) send_notice(step, law_notice(step.r(), player, 16, place));
  record.errand.reset();
}

}  // namespace

void chest_gives(LawStep& step, std::uint32_t player, std::uint32_t place) {
  events::LawNotice notice = law_notice(step.r(), player, 10, place);
  notice.goods = give_back_goods(step, player, true);
  send_notice(step, std::move(notice));
  // The value is 0, so the fine is just the table's 15 for a picked lock. The witnesses are left
  // for report_deed to find.
  if (has_persons(step.r(), place)) report_deed(step, player, CrimeKind::PickingALock, place, 0.0, std::nullopt, false);
}

// The player's law record must exist, or the program stops; a record without an errand is normal
// and costs nothing. Age is counted from the starting tick, not by calls, so a tick on which the
// player is not in the roster still counts towards the duration.
void errand_step(LawStep& step, std::uint32_t player, bool holding) {
  const auto found = step.params.law.records.find(player);
  if (found == step.params.law.records.end()) ov_base::fatal("no entry found for key");
  LawRecord& record = found->second;
  if (!record.errand) return;
  const PlayerEntry* entry = roster_entry(step, player);
  if (entry == nullptr) return;
  // A copy, because the record's errand is cleared before its place is used for the goods below.
  const Errand errand = *record.errand;
  const std::int64_t age = step.tick - errand.started;
  if (errand.form == 1) {
    const bool near =
        std::hypot(entry->position_x - errand.chest[0], entry->position_z - errand.chest[2]) <= kChestReach;
    // Held goods are part of the condition, so the errand is also left off when there is nothing
    // to give back any more.
    if (holding && near && record.held_goods) {
      if (age < errand.duration) return;
      record.errand.reset();
      chest_gives(step, player, errand.place);
      return;
    }
    leave_off(step, record, player, age, errand.place);
    return;
  }
  if (!errand.door_key) return;
  const std::uint32_t key = *errand.door_key;
  const ov_realm::Realm& realm = step.r();
  // A door key is place × 131072 + building × 64 + opening code, as 131072 = 2048 × 64. Key 262344
  // is place 2, building 3, opening 8; dividing it by 64 gives 4099, the building code stored and
  // sent below.
  const std::uint32_t place = key / 131072u;
  const std::uint32_t within = (key / 64u) % 2048u;
  std::optional<sight::OpeningPose> pose;
  if (place < realm.places.size() && within < realm.places[place].building_count) {
    const std::uint32_t building = realm.places[place].first_building + within;
    if (const ov_realm::RealmInterior* inside = building_interior(realm, realm.buildings[building])) {
      for (std::uint32_t k = 0; k < inside->openings.size(); ++k) {
        // The key carries the opening's code, not its position in the list, so the list has to be
        // searched.
        if (inside->openings[k].code != key % 64u) continue;
        pose = sight::opening_pose(realm, building, k);
        break;
      }
    }
  }
  if (!pose) {
    // Left off without a place, since the number read from the key may lie outside the realm.
    leave_off(step, record, player, age, std::nullopt);
    return;
  }
  const double dx = entry->position_x - pose->x;
  const double dy = entry->position_y - pose->y;
  const double dz = entry->position_z - pose->z;
  // The height has its own limit, which the reach alone would not give: a player 1 m aside and 2 m
  // below is 2.24 m away, within reach, yet refused.
  const bool at_lock = std::sqrt(dx * dx + dy * dy + dz * dz) < kLockReach && std::fabs(dy) < kLockHeight;
  // A door that someone has opened meanwhile ends the errand as well, as there is no lock left to
  // pick.
  if (!holding || !at_lock || step.params.doors.ids.contains(key)) {
    leave_off(step, record, player, age, place);
    return;
  }
  if (age < errand.duration) return;
  record.errand.reset();
  // The door counts as open from here on, and the record keeps which building's lock was picked
  // and when.
  step.params.doors.ids.insert(key);
  step.params.touched.doors = true;
  record.picked_lock = PickedLock{.set = 1, .building = key / 64u, .tick = step.tick};
  events::send(step.params.events, events::DoorOpened{.door = {.by = 0,
                                                               .person = 0,
                                                               .x = pose->x,
                                                               .y = pose->y,
                                                               .z = pose->z,
                                                               .has_owner = 0,
                                                               .owner = 0,
                                                               .place_code = key / 64u,
                                                               .place = place,
                                                               .building = within,
                                                               .door_id = key,
                                                               .player = player}});
  send_notice(step, law_notice(realm, player, 15, place));
  if (has_persons(realm, place)) report_deed(step, player, CrimeKind::PickingALock, place, 0.0, std::nullopt, false);
}

}  // namespace ov_sim::systems::law
