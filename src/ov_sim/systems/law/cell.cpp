/*
 * Takes an arrested player through custody: finds a cell, has the player led or set there, locks
 * them in without their goods, and lets them out again. `take_to_cell` fills `record.custody` at
 * stage 0; `lock_in` raises it to stage 1 and moves bag and coins into `record.held_goods`;
 * `release` empties both through `give_back_goods`. When nobody needs to walk, `take_to_cell`
 * calls `lock_in` itself, otherwise that is left to a later call. Orders, doors and events go into
 * shared lists of the step, and whoever adds to one also sets its flag in `params.touched`.
 */
#include "ov_sim/systems/law/cell.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/systems/law/internal/common.hpp"
#include "ov_sim/systems/law/poses.hpp"
#include "ov_sim/systems/law/reckoning.hpp"
#include "ov_sim/systems/law/robs.hpp"
#include "ov_sim/systems/law/sight.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>

namespace ov_sim::systems::law {

using namespace internal;

namespace {

// Measured between the centres of places; the search for a fall-back room has no such limit.
constexpr double kCellReach = 1500.0;
constexpr double kPalletSide = 0.45;   // the spot beside a pallet, along −u
constexpr double kDoorFront = 0.9;     // where an escort brings the player, along −u from the cell door
constexpr double kSmallestRoom = 6.0;  // m²
// The order is a preference: within one place the first kind with a usable room wins, even if a
// later kind has a smaller one.
constexpr std::array<std::string_view, 5> kFallBackKinds = {"kingsHall", "guildhall", "bellTower", "church", "inn"};
constexpr double kFarFromEntrance = 160.0;
constexpr double kOutFront = 22.0;
constexpr double kLeadPace = 1.35;
constexpr std::int64_t kGraceTicks = 900;
constexpr double kLift = 0.05;
constexpr double kFloorBand = 1.5;
constexpr std::uint8_t kLeadLine = 0;
constexpr std::uint8_t kLockedLine = 1;
constexpr std::uint8_t kReleasedLine = 2;

using ov_rules::items::ItemStack;
using ov_rules::items::StackState;

std::array<double, 3> world_point(const ov_realm::RealmBuilding& b, double u, double v, double y) {
  const ov_realm::Point p = b.to_world({u, v});
  return {p.x, y, p.z};
}

// A building without an inside is fatal here, whereas `set_door` and `in_room` merely give up. The
// two searches therefore test `b.interior` before they call this.
const ov_realm::RealmInterior& cell_interior(const ov_realm::Realm& realm, const ov_realm::RealmBuilding& b) {
  if (!b.interior || *b.interior >= realm.interiors.size()) ov_base::fatal("an inside");
  return realm.interiors[*b.interior];
}

// Goes through the places from the nearest outwards and takes the first watch house that has a
// room labelled as a cell, an opening named "cell" and a pose for that opening. A house that lacks
// one of them is passed over, not an error.
std::optional<Custody> watch_house_cell(const ov_realm::Realm& realm, std::uint32_t arrest) {
  const ov_realm::RealmWords& words = realm.words();
  // A word the realm does not have is `kNoWord`. Without the first test, a building or room whose
  // own word is also `kNoWord` would match it.
  const auto is = [](std::uint32_t word, std::uint32_t fixed) {
    return fixed != ov_realm::RealmWords::kNoWord && word == fixed;
  };
  for (const std::uint32_t p : places_near(realm, arrest, kCellReach)) {
    const ov_realm::RealmPlace& place = realm.places[p];
    for (std::uint32_t within = 0; within < place.building_count; ++within) {
      const std::uint32_t index = place.first_building + within;
      if (index >= realm.buildings.size()) ov_base::fatal("building {} past the realm's buildings", index);
      const ov_realm::RealmBuilding& b = realm.buildings[index];
      if (!is(b.kind, words.watch_house) || !b.interior) continue;
      const ov_realm::RealmInterior& inside = cell_interior(realm, b);
      const auto room = std::find_if(inside.rooms.begin(), inside.rooms.end(),
                                     [&](const ov_realm::InteriorRoom& r) { return is(r.label, words.cell); });
      if (room == inside.rooms.end()) continue;
      const auto door =
          std::find_if(inside.openings.begin(), inside.openings.end(),
                       [&](const ov_realm::InteriorOpening& o) { return realm.text(o.name_c) == "cell"; });
      if (door == inside.openings.end()) continue;
      // The middle of the room is the spot unless a pallet is found, in which case the player
      // stands beside it: a pallet at u = 3.0 gives 2.55.
      double u = 0.5 * (room->area.min_x + room->area.max_x);
      double v = 0.5 * (room->area.min_z + room->area.max_z);
      const auto pallet = std::find_if(inside.fixtures.begin(), inside.fixtures.end(),
                                       [&](const ov_realm::InteriorFixture& f) { return is(f.kind, words.pallet); });
      if (pallet != inside.fixtures.end()) {
        u = pallet->at.x - kPalletSide;
        v = pallet->at.z;
      }
      const auto door_index = static_cast<std::uint32_t>(door - inside.openings.begin());
      const std::optional<sight::OpeningPose> pose = sight::opening_pose(realm, index, door_index);
      if (!pose) continue;
      // Room floors are counted from the base of the building: a floor of 0.5 on a base of 12 is y
      // = 12.5 in the world.
      const double y = room->floor + b.base_height;
      Custody c;
      c.kind = 1;
      c.door_key = pose->door_key;
      c.inside = world_point(b, u, v, y);
      // The offset is taken in the building's own axes before `world_point` turns it, so it keeps
      // its side of the door whichever way the house faces.
      c.door_front = world_point(b, door->at.x - kDoorFront, door->at.z, y);
      c.cell_place = b.place;
      c.building = index;
      c.room = static_cast<std::uint64_t>(room - inside.rooms.begin());
      return c;
    }
  }
  return std::nullopt;
}

// Chooses by nearness of the place first, then by the order of `kFallBackKinds`, then by the
// smallest area that is still at least 6 m². The infinite reach lets a realm with one distant inn
// still provide a room.
std::optional<Custody> fall_back_room(const ov_realm::Realm& realm, std::uint32_t arrest) {
  const std::uint32_t porch = realm.words().porch;
  for (const std::uint32_t p : places_near(realm, arrest, std::numeric_limits<double>::infinity())) {
    const ov_realm::RealmPlace& place = realm.places[p];
    for (const std::string_view kind : kFallBackKinds) {
      std::optional<Custody> best;
      double best_area = 0.0;
      for (std::uint32_t within = 0; within < place.building_count; ++within) {
        const std::uint32_t index = place.first_building + within;
        const ov_realm::RealmBuilding& b = realm.buildings[index];
        if (realm.text(b.kind) != kind || !b.interior) continue;
        const ov_realm::RealmInterior& inside = cell_interior(realm, b);
        for (std::size_t r = 0; r < inside.rooms.size(); ++r) {
          const ov_realm::InteriorRoom& room = inside.rooms[r];
          const double area = (room.area.max_x - room.area.min_x) * (room.area.max_z - room.area.min_z);
          // Written as a negation so that a NaN area is rejected as well. A room of 2 by 2.9 m has
          // 5.8 m² and is too small.
          if (!(area >= kSmallestRoom) || room.byte_a > 1) continue;
          if (porch != ov_realm::RealmWords::kNoWord && room.label == porch) continue;
          // Equal areas keep the earlier room: of 12, 8 and 8 m² the second is chosen.
          if (best && !(area < best_area)) continue;
          Custody c;
          // Kind 0 gets neither a door key nor a spot before a door, so `take_to_cell` never has
          // the player led to such a room.
          c.kind = 0;
          c.inside = world_point(b, 0.5 * (room.area.min_x + room.area.max_x),
                                 0.5 * (room.area.min_z + room.area.max_z), room.floor + b.base_height);
          c.cell_place = b.place;
          c.building = index;
          c.room = r;
          best = c;
          best_area = area;
        }
      }
      if (best) return best;
    }
  }
  return std::nullopt;
}

std::uint32_t hours_amount(double hours) { return ov_base::saturating_cast<std::uint32_t>(hours); }

// Empties only the slots in state `Bound` and leaves the rest of the bag and the coins. It is the
// whole penalty on the player's goods when the realm offers no room to lock anyone in.
void take_stolen_goods(PlayerBody& body) {
  fighting::Gear& gear = *body.gear;
  for (std::size_t s = 0; s < gear.bag.size(); ++s) {
    if (gear.bag[s].state != StackState::Bound) continue;
    gear.bag[s] = ItemStack::empty();
    // `quick_item` is a slot number and would go on pointing at the emptied slot.
    if (gear.quick_item && *gear.quick_item == s) gear.quick_item.reset();
  }
}

}  // namespace

// The town fills the upper 32 bits and the place the lower: town 2 and place 5 give 2 · 2^32 + 5.
// `lock_in` splits owners by the same layout, so the two must change together.
std::uint64_t stolen_owner(std::uint32_t place, std::uint32_t town) { return (std::uint64_t{town} << 32) | place; }

// The place itself is in the result, first at distance 0 unless another shares its centre. A place
// number past the realm's places is fatal.
std::vector<std::uint32_t> places_near(const ov_realm::Realm& realm, std::uint32_t place, double reach) {
  if (place >= realm.places.size()) ov_base::fatal("place {} past the realm's places", place);
  const ov_realm::Point c = realm.places[place].centre;
  std::vector<std::pair<double, std::uint32_t>> kept;
  for (std::uint32_t p = 0; p < realm.places.size(); ++p) {
    const double dx = realm.places[p].centre.x - c.x;
    const double dz = realm.places[p].centre.z - c.z;
    const double d2 = dx * dx + dz * dz;
    // Squares are compared, which needs no root and works for an infinite reach too. A NaN
    // distance fails the test and drops the place.
    if (reach * reach >= d2) kept.emplace_back(d2, p);
  }
  // `std::sort` does not keep the order of equals, so ties in distance are settled by the lower
  // place number and the choice of cell stays the same from run to run.
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
    const auto order = ov_base::total_cmp(a.first, b.first);
    return order != 0 ? order < 0 : a.second < b.second;
  });
  std::vector<std::uint32_t> out;
  out.reserve(kept.size());
  for (const auto& [d2, p] : kept) out.push_back(p);
  return out;
}

// Two hours plus one for each 10 of the fine, rounded and kept within 3 to 24: a fine of 0 gives
// 3, 20 gives 4, 25 gives 4.5 and so 5, and from 215 on it is 24.
double cell_hours(double fine) { return ov_base::clamp(ov_base::round_half_up(fine / 10.0 + 2.0), 3.0, 24.0); }

// Ends in one of three ways. Without any room the arrest is over at once; with `at_once` or a
// fall-back room the player is locked in within this call; otherwise the custody stays at stage 0
// with the cell door open. `guard` gets orders only if `with_guard` is set.
void take_to_cell(LawStep& step, std::uint32_t player, std::uint32_t place, double fine, bool with_guard,
                  std::uint32_t guard, bool at_once) {
  // The copy of the pointer keeps the realm alive for as long as the references into it are used
  // below.
  const std::shared_ptr<const ov_realm::Realm> held = step.realm;
  const ov_realm::Realm& realm = *held;
  LawParams& params = step.params;
  std::optional<Custody> cell = watch_house_cell(realm, place);
  if (!cell) cell = fall_back_room(realm, place);
  LawRecord& record = law_record(params.law, player);
  // The entry goes whatever happens next, so the fine is settled even when no cell is found.
  record.wanted.erase(place);
  const double hours = cell_hours(fine);
  const PlayerEntry* entry = roster_entry(step, player);
  const std::string arrest_name = place_name(realm, place);
  // No custody is made and `free_after` is left alone: the player loses the stolen goods and walks
  // on.
  if (!cell) {
    if (entry != nullptr) {
      if (PlayerBody* body = player_body(step, player)) take_stolen_goods(*body);
    }
    send_notice(step, events::LawNotice{.goods = {},
                                        .place_name = arrest_name,
                                        .detail = arrest_name,
                                        .place = place,
                                        .amount = hours_amount(hours),
                                        .person = std::nullopt,
                                        .player = player,
                                        .flag = 0,
                                        .crime = 255,
                                        .kind = 6});
    if (with_guard) {
      params.porders.list.push_back({.realm_index = guard, .values = people::CalmDownOrder{}});
      params.touched.porders = true;
    }
    return;
  }
  // This only queues the dismount; the rider's state is not touched here.
  if (entry != nullptr && entry->horse != 0) {
    params.dismounts.ids.push_back(player);
    params.touched.dismounts = true;
  }
  // `emplace` replaces a custody the record may already hold. `cell` has been moved from and must
  // not be read after this.
  Custody& custody = record.custody.emplace(std::move(*cell));
  // The cell may lie in another place than the arrest, so the two are kept apart: this name
  // belongs to the cell, `arrest_place` to the arrest.
  custody.cell_place_name = place_name(realm, custody.cell_place);
  custody.hours = hours;
  custody.fine = fine;
  custody.since = step.tick;
  custody.arrest_place = place;
  // No tick reaches this value, so the time stays blocked until `release` writes a real one.
  record.free_after = std::numeric_limits<std::int64_t>::max();
  if (at_once || custody.kind == 0) {
    if (with_guard) {
      params.porders.list.push_back({.realm_index = guard, .values = people::CalmDownOrder{}});
      params.touched.porders = true;
    }
    if (custody.door_key) {
      params.doors.ids.erase(*custody.door_key);
      params.touched.doors = true;
    }
    lock_in(step, player, true);
    return;
  }
  // Led to the cell: through the watch house's entrance.
  const ov_realm::RealmBuilding& house = realm.buildings[custody.building];
  const ov_realm::RealmInterior& inside = cell_interior(realm, house);
  std::optional<sight::OpeningPose> entrance;
  // The entrance is the first opening that is `lit` and has no `flag_b`. The search ends there
  // even if that opening has no pose, and then the player is not moved.
  for (std::uint32_t k = 0; k < inside.openings.size(); ++k) {
    if (!inside.openings[k].lit || inside.openings[k].flag_b) continue;
    entrance = sight::opening_pose(realm, custody.building, k);
    break;
  }
  // A guard leads only if he is present and belongs to the place of the watch house; one from
  // elsewhere is sent back to calm instead.
  bool escorts = false;
  if (with_guard) {
    const std::optional<PersonState> state = person_state(params.people, guard);
    escorts = state && !state->absent() && state->person->place == static_cast<std::int32_t>(house.place);
  }
  // A player more than 160 m from the entrance is set down 22 m in front of it. An entrance at
  // (100, 50) whose normal is (0, 1) gives the spot (100, 72).
  if (entrance && entry != nullptr &&
      std::hypot(entry->position_x - entrance->x, entry->position_z - entrance->z) > kFarFromEntrance) {
    const double sx = entrance->x + kOutFront * entrance->nx;
    const double sz = entrance->z + kOutFront * entrance->nz;
    move_player(step, player, sx, params.world.height_at(sx, sz), sz);
    if (escorts) {
      const double heading = ov_base::atan2(entrance->nx, entrance->nz) + std::numbers::pi;
      // The guard is put 1.6 m nearer the door and 0.8 m to the side, facing against the normal
      // and so towards the door. In the example above he stands at (100.8, 70.4) with heading π.
      params.porders.list.push_back(
          {.realm_index = guard,
           .values = people::RelocateOrder{.heading = heading,
                                           .x = sx - 1.6 * entrance->nx + 0.8 * entrance->nz,
                                           .z = sz - 1.6 * entrance->nz - 0.8 * entrance->nx}});
      params.touched.porders = true;
    }
  }
  set_door(step, custody.door_key, true, with_guard ? 1 : 0, guard);
  if (escorts) {
    // The order takes the building's number within its place, not the realm-wide number kept in
    // the custody.
    const std::uint32_t within = custody.building - realm.places[house.place].first_building;
    params.porders.list.push_back({.realm_index = guard,
                                   .values = people::LeadOrder{.room = within,
                                                               .target = player,
                                                               .x = custody.door_front[0],
                                                               .y = custody.door_front[1],
                                                               .z = custody.door_front[2],
                                                               .speed = kLeadPace}});
    params.touched.porders = true;
    say_line(step, kLeadLine, guard, player, kSaid);
    custody.led = 1;
  } else {
    if (with_guard) {
      params.porders.list.push_back({.realm_index = guard, .values = people::CalmDownOrder{}});
      params.touched.porders = true;
    }
    custody.led = 0;
  }
  // Stored even when nobody leads, so `led` has to be checked before this guard is given lines or
  // orders, as `lock_in` does.
  custody.guard = guard;
  send_notice(step, events::LawNotice{.goods = {},
                                      .place_name = custody.cell_place_name,
                                      .detail = std::nullopt,
                                      .place = place,
                                      .amount = hours_amount(hours),
                                      .person = custody.led == 1 ? std::optional<std::uint32_t>(guard) : std::nullopt,
                                      .player = player,
                                      .flag = 0,
                                      .crime = 255,
                                      .kind = 8});
}

// Needs a record of the player, else it is fatal, and does nothing without a custody. `move` is
// false for a player who already stands in the cell and should not be shifted.
void lock_in(LawStep& step, std::uint32_t player, bool move) {
  LawParams& params = step.params;
  const auto found = params.law.records.find(player);
  if (found == params.law.records.end()) ov_base::fatal("no entry found for key");
  LawRecord& record = found->second;
  if (!record.custody) return;
  Custody& custody = *record.custody;
  if (move) move_player(step, player, custody.inside[0], custody.inside[1], custody.inside[2]);
  std::vector<HeldSlot> taken;
  std::uint32_t coins = 0;
  // A player who is not in the roster keeps bag and purse for now; the custody still goes on to
  // stage 1.
  if (roster_entry(step, player) != nullptr) {
    if (PlayerBody* body = player_body(step, player)) {
      fighting::Gear& gear = *body->gear;
      for (ItemStack& slot : gear.bag) {
        if (slot.state != StackState::Empty) {
          taken.push_back({.tag = static_cast<std::uint32_t>(slot.state),
                           .place = static_cast<std::uint32_t>(slot.owner & 0xFFFFFFFFu),
                           .town = static_cast<std::uint32_t>(slot.owner >> 32),
                           .count = slot.count,
                           .kind = slot.kind});
        }
        // Each slot is cleared after its contents were noted, since the owner is split out of the
        // slot itself.
        slot = ItemStack::empty();
      }
      gear.quick_item.reset();
      coins = gear.gold;
      gear.gold = 0;
    }
  }
  // Goods still held from an earlier time are kept and the new ones are added behind them.
  HeldGoods goods = record.held_goods ? std::move(*record.held_goods) : HeldGoods{};
  goods.items.insert(goods.items.end(), taken.begin(), taken.end());
  // Gold taken from the dead turns into a debt on the held coins, which `give_back_goods`
  // subtracts later. The list is cleared so that it is not counted twice.
  for (const auto& [place, gold] : record.taken_from_dead) goods.owed.emplace_back(place, gold);
  record.taken_from_dead.clear();
  goods.building = custody.building;
  goods.place = custody.cell_place;
  // Added in 64 bits and then saturated: 4,000,000,000 + 1,000,000,000 becomes 4,294,967,295 and
  // does not wrap. Sums of this size are exact in a double.
  goods.coins = ov_base::saturating_cast<std::uint32_t>(static_cast<double>(std::uint64_t{goods.coins} + coins));
  record.held_goods = std::move(goods);
  // Only marks with the value 0 outlast the lock-in.
  std::erase_if(record.marks, [](const auto& mark) { return mark.second != 0; });
  custody.stage = 1;
  // Overwrites the tick of the arrest, so the time spent walking is no longer part of it.
  custody.since = step.tick;
  // The door event names the guard only through `led`, so this must run before `led` is reset
  // below.
  if (custody.door_key) set_door(step, custody.door_key, false, custody.led, custody.guard);
  if (custody.led == 1) {
    say_line(step, kLockedLine, custody.guard, player, kSaid);
    params.porders.list.push_back({.realm_index = custody.guard, .values = people::CalmDownOrder{}});
    params.touched.porders = true;
    custody.led = 0;
  }
  events::LawNotice notice{.goods = {},
                           .place_name = custody.cell_place_name,
                           .detail = custody.cell_place_name,
                           .place = custody.arrest_place,
                           .amount = hours_amount(custody.hours),
                           .person = std::nullopt,
                           .player = player,
                           .flag = 0,
                           .crime = 255,
                           .kind = 6};
  // Lists what was taken this time, without the goods held from before and without the coins.
  for (const HeldSlot& slot : taken) notice.goods.emplace_back(slot.kind, slot.count);
  send_notice(step, std::move(notice));
}

// Does nothing without a custody, so a second call is harmless, but a missing record is fatal. The
// guard's line and orders come first, then the goods, and the custody is cleared last because the
// notice draws on it.
void release(LawStep& step, std::uint32_t player, bool by_guard, std::uint32_t guard) {
  LawParams& params = step.params;
  const auto found = params.law.records.find(player);
  if (found == params.law.records.end()) ov_base::fatal("no entry found for key");
  if (!found->second.custody) return;
  if (by_guard) {
    say_line(step, kReleasedLine, guard, player, kSaid);
    if (const PlayerEntry* entry = roster_entry(step, player)) {
      // Queued ahead of the order to calm down, so the two stand in the list in that sequence.
      params.porders.list.push_back({.sub = kWalkSub,
                                     .realm_index = guard,
                                     .values = people::FaceOrder{.x = entry->position_x, .z = entry->position_z}});
    }
    params.porders.list.push_back({.realm_index = guard, .values = people::CalmDownOrder{}});
    params.touched.porders = true;
  }
  std::vector<std::pair<std::uint8_t, std::uint32_t>> goods = give_back_goods(step, player, false);
  LawRecord& record = params.law.records.at(player);
  // Moved out before the reset, since the notice still needs its names and hours.
  const Custody custody = std::move(*record.custody);
  record.custody.reset();
  // Replaces the unreachable tick set at the arrest with a real one, 900 ticks from now.
  record.free_after = step.tick + kGraceTicks;
  send_notice(step, events::LawNotice{.goods = std::move(goods),
                                      .place_name = custody.cell_place_name,
                                      .detail = std::nullopt,
                                      .place = custody.arrest_place,
                                      .amount = hours_amount(custody.hours),
                                      .person = by_guard ? std::optional<std::uint32_t>(guard) : std::nullopt,
                                      .player = player,
                                      .flag = 0,
                                      .crime = 255,
                                      .kind = 7});
}

// With `all` the player gets everything, stolen goods and debts included. Without it, only slots
// of tag 0 come back, and the coins are lowered by the gold owed. Returns pairs of kind and count
// for the notice.
std::vector<std::pair<std::uint8_t, std::uint32_t>> give_back_goods(LawStep& step, std::uint32_t player, bool all) {
  std::vector<std::pair<std::uint8_t, std::uint32_t>> out;
  LawRecord& record = law_record(step.params.law, player);
  if (!record.held_goods) return out;
  const HeldGoods goods = std::move(*record.held_goods);
  // Cleared before anything is handed out, so goods can be given back only once; slots skipped
  // below are gone for good.
  record.held_goods.reset();
  double owed = 0.0;
  for (const auto& [place, gold] : goods.owed) owed += gold;
  // 100 coins with 30 owed return 70; with 130 owed the lower bound of 0 holds, as a negative
  // number of coins cannot be handed out.
  const std::uint32_t coins =
      all ? goods.coins
          : ov_base::saturating_cast<std::uint32_t>(ov_base::max_num(0.0, static_cast<double>(goods.coins) - owed));
  PlayerBody* body = roster_entry(step, player) != nullptr ? player_body(step, player) : nullptr;
  if (body != nullptr) {
    fighting::Gear& gear = *body->gear;
    for (const HeldSlot& slot : goods.items) {
      if (slot.tag != 0 && !all) continue;
      // The owner is rebuilt for tag 1 alone; stacks of other tags get owner 0.
      const ItemStack stack{.state = static_cast<StackState>(slot.tag),
                            .owner = slot.tag == 1 ? stolen_owner(slot.place, slot.town) : 0,
                            .count = slot.count,
                            .kind = slot.kind};
      // Reports the count that fitted into the bag, which can be less than the count held.
      const std::uint32_t fitted = ov_rules::items::inventory_put(gear, stack);
      if (fitted != 0) out.emplace_back(slot.kind, fitted);
    }
    add_coins(gear, coins);  // saturates at 2^32 − 1
  }
  // Coins travel in the same list as an entry of kind 0.
  if (coins != 0) out.emplace_back(0, coins);
  if (all) {
    // Added, not assigned, because the player may have taken more from the dead of the same place
    // meanwhile.
    for (const auto& [place, gold] : goods.owed) record.taken_from_dead[place] += gold;
  }
  return out;
}

// The key holds the place from bit 17 up, the building within the place in 11 bits and the
// opening's code in the lowest 6. Place 3, building 5 and code 2 make 393216 + 320 + 2 = 393538. A
// key that names nothing in this realm is ignored.
void set_door(LawStep& step, std::optional<std::uint32_t> key, bool open, std::uint32_t by_person,
              std::uint32_t opener) {
  if (!key) return;
  const ov_realm::Realm& realm = step.r();
  const std::uint32_t place = *key >> 17;
  const std::uint32_t within = (*key >> 6) & 0x7FFu;
  const std::uint8_t number = static_cast<std::uint8_t>(*key & 0x3Fu);
  if (place >= realm.places.size() || within >= realm.places[place].building_count) return;
  const std::uint32_t building = realm.places[place].first_building + within;
  if (building >= realm.buildings.size()) ov_base::fatal("building {} past the realm's buildings", building);
  const ov_realm::RealmBuilding& b = realm.buildings[building];
  if (!b.interior || *b.interior >= realm.interiors.size()) return;
  const ov_realm::RealmInterior& inside = realm.interiors[*b.interior];
  // The key carries the opening's `code`, which need not equal its position in the list;
  // `opening_pose` below wants the position.
  const auto opening = std::find_if(inside.openings.begin(), inside.openings.end(),
                                    [&](const ov_realm::InteriorOpening& o) { return o.code == number; });
  if (opening == inside.openings.end()) return;
  const std::optional<sight::OpeningPose> pose =
      sight::opening_pose(realm, building, static_cast<std::uint32_t>(opening - inside.openings.begin()));
  // The event needs the door's position, so without a pose the door is left as it was.
  if (!pose) return;
  LawParams& params = step.params;
  // The set holds the doors that stand open. The event goes out even if the door already stood
  // that way.
  if (open) {
    params.doors.ids.insert(*key);
  } else {
    params.doors.ids.erase(*key);
  }
  params.touched.doors = true;
  const events::DoorRecord record{.by = by_person,
                                  .person = opener,
                                  .x = pose->x,
                                  .y = pose->y,
                                  .z = pose->z,
                                  .has_owner = 0,
                                  .owner = 0,
                                  .place_code = *key >> 6,
                                  .place = place,
                                  .building = within,
                                  .door_id = *key,
                                  .player = 0};
  if (open) {
    events::send(params.events, events::DoorOpened{.door = record});
  } else {
    events::send(params.events, events::DoorClosed{.door = record});
  }
  params.touched.events = true;
}

// Writes the position to the body and to the roster entry alike, so that code reading the roster
// later in this step sees the new place. Without either of them nothing is moved.
void move_player(LawStep& step, std::uint32_t player, double x, double y, double z) {
  PlayerEntry* entry = nullptr;
  for (PlayerEntry& e : step.players) {
    if (e.player == player) {
      entry = &e;
      break;
    }
  }
  if (entry == nullptr) return;
  PlayerBody* body = player_body(step, player);
  if (body == nullptr) return;
  components::Body& b = *body->body;
  b.x = x;
  // The lift sets the player slightly above the floor or ground height that was passed in.
  b.y = y + kLift;
  b.z = z;
  // Speed from before the move must not carry on at the new spot.
  b.vx = 0.0;
  b.vy = 0.0;
  b.vz = 0.0;
  entry->position_x = b.x;
  entry->position_y = b.y;
  entry->position_z = b.z;
  const fighting::Combat& combat = body->combat.read();
  entry->state = combat.state;
  // Overwrites the whole byte: 1 for a sheathed weapon, else 0.
  entry->flags = static_cast<std::uint8_t>(combat.sheathed ? 1 : 0);
}

// Compares in the building's own axes, where room areas are plain rectangles. `margin` widens the
// area sideways only; the height must lie within 1.5 m of the floor, so a floor of 3 on a base of
// 10 accepts y between 11.5 and 14.5, limits excluded. A NaN coordinate gives false.
bool in_room(const ov_realm::Realm& realm, std::uint32_t building, std::uint32_t room, double x, double y, double z,
             double margin) {
  if (building >= realm.buildings.size()) ov_base::fatal("building {} past the realm's buildings", building);
  const ov_realm::RealmBuilding& b = realm.buildings[building];
  if (!b.interior || *b.interior >= realm.interiors.size()) return false;
  const ov_realm::RealmInterior& inside = realm.interiors[*b.interior];
  if (room >= inside.rooms.size()) return false;
  const ov_realm::InteriorRoom& r = inside.rooms[room];
  const ov_realm::Point p = b.to_local({x, z});
  return r.area.min_x - margin < p.x && p.x < r.area.max_x + margin && r.area.min_z - margin < p.z &&
         p.z < r.area.max_z + margin && std::fabs(y - b.base_height - r.floor) < kFloorBand;
}

}  // namespace ov_sim::systems::law
