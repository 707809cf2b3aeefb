/*
 * Turns interact presses into door changes, container searches and the events that report them.
 * `fixtures_system` walks the players in id order, drops those without a press of their own left
 * to answer, and asks `pressed_door` for a door; only when there is none does the press fall to
 * `search_nearest_container`. An open door is shut at once, while a closed one is judged by
 * locking, grant, side and hours, with `house_state` consulted just for private doors. The set of
 * open doors changes inside the loop, so one player's press alters what a later player meets in
 * the same run.
 */
#include "ov_sim/systems/items/fixtures.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/sorting.hpp"
#include "ov_rules/people/day_schedule.hpp"
#include "ov_rules/people/realm_fields.hpp"
#include "ov_sim/household_hours.hpp"
#include "ov_sim/systems/law/law.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace ov_sim::systems::items {

namespace {

namespace fields = ov_rules::people::fields;

// For example, code 6149 is place 3, building 5 (3 × 2048 + 5). The door events, the container
// event and `house_state` all split codes with this one number, so they must keep sharing it.
constexpr std::uint32_t kBuildingsPerPlace = 2048;  // a place code is place × 2048 + building
// How much a door lying ahead of the player counts over a nearer one behind him, per metre of distance.
constexpr double kFacingWeight = 0.8;
// The hours a house with nobody living in it keeps, on the 4-to-28 scale; also the hours of the day a private
// door opens when the people plans cannot say whether its household is up.
constexpr double kHouseWakes = 6.0;
// The window gives the same answer on the 4-to-28 scale and on a 0-to-24 clock: half past midnight
// is 24.5 on the first, past the end, and 0.5 on the second, before the start.
constexpr double kHouseSleeps = 22.5;
// Indexed by container kind, so the order is part of the data's meaning: moving a name changes
// what the events call existing containers.
constexpr std::array<std::string_view, 6> kContainerNames = {"chest", "barrel", "cask", "crate", "cupboard", "sacks"};

// The realm's mark on a building that is never shut for the night (the building record's second flag).
bool carries_open_mark(const ov_realm::RealmBuilding& building) { return building.flag_1; }

// Finds a player's input by binary search, which needs the list sorted by ascending player id.
// Gives null when the player has no entry; otherwise the pointer leads into the list itself and
// holds only while that list is unchanged.
const resources::PlayerInput* fixture_input_of(const resources::Inputs& inputs, std::uint32_t player) {
  const auto it = std::lower_bound(inputs.list.begin(), inputs.list.end(), player,
                                   [](const resources::PlayerInput& in, std::uint32_t id) { return in.player < id; });
  return it != inputs.list.end() && it->player == player ? &*it : nullptr;
}

// The door a press at (x, z) facing `heading` applies to: the nearest, unless a door a little further off lies
// well ahead of the player. `doors` is sorted by distance, nearest first, and not empty.
const Door& chosen_door(const std::vector<DoorInReach>& doors, double x, double z, double heading) {
  const double ahead_x = ov_base::sin(heading);
  const double ahead_z = ov_base::cos(heading);
  const auto score = [&](const DoorInReach& d) {
    const double along = ahead_x * (d.door.x - x) + ahead_z * (d.door.z - z);
    // The floor of 0.01 keeps the division finite when the player stands exactly on the door's
    // position.
    return d.distance + kFacingWeight * along / ov_base::max_num(d.distance, 0.01);
  };
  const DoorInReach* best = &doors.front();
  double best_score = score(*best);
  for (auto it = std::next(doors.begin()); it != doors.end(); ++it) {
    const double s = score(*it);
    // Only a strictly lower score takes over, so on equal scores the door earlier in the list,
    // which is no further away, stays chosen.
    if (ov_base::total_cmp(s, best_score) < 0) {
      best = &*it;
      best_score = s;
    }
  }
  return best->door;
}

// Builds the record that the opened and closed events share. `by` and `person` stay 0 here; the
// one who acted is carried in `player`.
events::DoorRecord door_record(const Door& door, std::uint32_t player) {
  return events::DoorRecord{.by = 0,
                            .person = 0,
                            .x = door.x,
                            .y = door.y,
                            .z = door.z,
                            .has_owner = door.has_owner,
                            .owner = door.owner,
                            .place_code = door.place_code,
                            .place = door.place_code / kBuildingsPerPlace,
                            .building = door.place_code % kBuildingsPerPlace,
                            .door_id = door.id,
                            .player = player};
}

// Unlike `door_record`, this carries `locking`, so a reader of the event can tell a door barred by
// its hours (1) from one that no hour opens from outside.
events::DoorBarred barred(const Door& door, std::uint32_t player) {
  return events::DoorBarred{.x = door.x,
                            .y = door.y,
                            .z = door.z,
                            .door_id = door.id,
                            .player = player,
                            .has_owner = door.has_owner,
                            .owner = door.owner,
                            .place_code = door.place_code,
                            .place = door.place_code / kBuildingsPerPlace,
                            .building = door.place_code % kBuildingsPerPlace,
                            .locking = door.locking};
}

// Whether the law lets `player` through `door`: a grant under the door's place code and owner text. The law
// files a key taken from a household container under the owner text with a line break before it, so that
// form counts too.
bool holds_grant(const law::Law& law, std::uint32_t player, const Door& door,
                 std::pair<std::uint32_t, std::string>& grant) {
  // A player with no record or no marks is turned away before any text is built, which spares the
  // common case the formatting and both lookups.
  const auto record = law.records.find(player);
  if (record == law.records.end() || record->second.marks.empty()) return false;
  grant.first = door.place_code;
  // `door_owner_text` appends, so text left from the previous lookup has to go first. Clearing
  // rather than replacing the string lets its storage be used again.
  grant.second.clear();
  door_owner_text(door, grant.second);
  if (record->second.marks.contains(grant)) return true;
  // For a door of household 12 the first lookup uses "household:12" and the second the same text
  // behind a line break, both under the same place code.
  grant.second.insert(grant.second.begin(), '\n');
  return record->second.marks.contains(grant);
}

void search_nearest_container(const ground::WorldAccess& world, const FixturePresser& p,
                              std::vector<ground::Chest>& chests, events::Events& events) {
  world.chests_near(p.x, p.y, p.z, kContainerReach, chests);
  std::optional<Container> nearest;
  double nearest_distance = 0.0;
  for (const ground::Chest& chest : chests) {
    const std::optional<Container> c = container_of(chest);
    if (!c) continue;
    const double d = std::hypot(c->x - p.x, c->z - p.z);
    // Height plays no part in this comparison, and on equal distances the container the world
    // listed first is kept.
    if (!nearest || d < nearest_distance) {
      nearest = c;
      nearest_distance = d;
    }
  }
  if (!nearest) return;
  const Container& c = *nearest;
  // A negative code means no place and is sent as 0, since the event's fields are unsigned;
  // converting it directly would wrap to a huge place number.
  const std::uint32_t code = c.place_code < 0 ? 0u : static_cast<std::uint32_t>(c.place_code);
  events::send(events, events::ContainerSearched{.kind = std::string(container_kind_name(c.kind)),
                                                 .x = c.x,
                                                 .y = c.y,
                                                 .z = c.z,
                                                 .has_owner = c.owner >= 0 ? 1u : 0u,
                                                 .owner = c.owner,
                                                 .place_code = code,
                                                 .place = code / kBuildingsPerPlace,
                                                 .building = code % kBuildingsPerPlace,
                                                 .player = p.id,
                                                 .marker = c.marker,
                                                 .spot = c.spot < 0 ? 0u : static_cast<std::uint32_t>(c.spot)});
}

}  // namespace

// Two separate numbers are taken from the record: `owner` picks the household in `house_state`,
// while `owner_number` goes into the grant text. Swapping them would test the wrong household or
// look up the wrong grant.
Door door_of(const ground::DoorHit& hit) {
  const ov_world::chunk_data::DoorProp& prop = hit.door;
  return Door{.has_owner = hit.owner ? 1u : 0u,
              .owner = hit.owner.value_or(prop.a),
              .nx = prop.facing[0],
              .nz = prop.facing[1],
              .x = prop.x,
              .y = prop.y,
              .z = prop.z,
              .id = prop.id,
              .owner_number = static_cast<std::uint32_t>(prop.q),
              .owner_kind = ov_world::chunk_data::value_byte(prop.key_kind),
              .place_code = hit.room_key,
              .locking = ov_world::chunk_data::value_byte(prop.lock),
              .hours = hit.building_kind};
}

std::optional<Door> pressed_door(const ground::WorldAccess& world, double x, double y, double z, double heading,
                                 std::vector<ground::DoorHit>& hits, std::vector<DoorInReach>& doors) {
  world.doors_near(x, y, z, kDoorReach, hits);
  // Leaving here also upholds the precondition of `chosen_door`, which reads the front of the list
  // without checking that there is one.
  if (hits.empty()) return std::nullopt;
  doors.clear();
  for (const ground::DoorHit& hit : hits) {
    const Door door = door_of(hit);
    doors.push_back({std::hypot(door.x - x, door.z - z), door});
  }
  // The stable sort leaves doors at equal distance in the order the world listed them, so the same
  // input gives the same choice.
  ov_base::stable_sort_small(doors, [](const DoorInReach& a, const DoorInReach& b) {
    return ov_base::total_cmp(a.distance, b.distance) < 0;
  });
  return chosen_door(doors, x, z, heading);
}

std::optional<Container> container_of(const ground::Chest& chest) {
  // Source 0 is a household's container; source 1 the spot of a loot chest.
  if (ov_world::chunk_data::value_byte(chest.source) != 0) return std::nullopt;
  return Container{.x = chest.x,
                   .y = chest.y,
                   .z = chest.z,
                   .id = static_cast<std::int32_t>(chest.id),
                   .place_code = static_cast<std::int32_t>(chest.c),
                   .owner = chest.e,
                   .spot = static_cast<std::int32_t>(chest.g),
                   .marker = chest.b,
                   .kind = ov_world::chunk_data::value_byte(chest.container)};
}

std::string_view container_kind_name(std::uint8_t kind) {
  // A kind past the table stops the program instead of reading beyond the array.
  if (kind >= kContainerNames.size()) ov_base::fatal("container kind {} past the six kinds", kind);
  return kContainerNames[kind];
}

// Appends to `out` without emptying it, so the caller must clear it beforehand. The wording is a
// lookup key compared as a whole: any change to it has to match the text under which grants are
// stored.
void door_owner_text(const Door& door, std::string& out) {
  switch (door.owner_kind) {
    case 0:
      return;
    case 1:
      fmt::format_to(std::back_inserter(out), "household:{}", door.owner_number);
      return;
    case 2:
      fmt::format_to(std::back_inserter(out), "room:{}", door.owner_number);
      return;
    case 3:
      out += "cell";
      return;
  }
  ov_base::fatal("door owner kind {} past the four kinds", door.owner_kind);
}

HouseState house_state(plans::Plans& plans, std::uint32_t day, double hour, const Door& door) {
  const plans::PlanContext* context = plans.plan_context();
  // Undecided is not a refusal: `hours_let_in` then falls back to fixed hours.
  if (context == nullptr) return HouseState::Undecided;
  const ov_rules::people::realm::PeopleRealm& view = *context->view;
  const ov_realm::Realm& realm = view.realm();
  const std::uint32_t place = door.place_code / kBuildingsPerPlace;
  const std::uint32_t building = door.place_code % kBuildingsPerPlace;
  // The place is checked against the list before `realm.places[place]` is read, so the order of
  // these conditions matters.
  if (place >= view.place_count() || place >= realm.places.size() ||
      building >= realm.places[place].building_count) {
    return HouseState::Undecided;
  }
  // Added in 64 bits so that the sum cannot wrap round and pass the bounds check below.
  const std::uint64_t entry = std::uint64_t{realm.places[place].first_building} + building;
  if (entry >= realm.buildings.size()) ov_base::fatal("building {} past the realm's buildings", entry);
  if (carries_open_mark(realm.buildings[entry])) return HouseState::Awake;

  // A door without an owner looks for slot 0 instead of whatever number its `owner` field happens
  // to hold.
  const std::uint32_t owner = door.has_owner == 1 ? door.owner : 0;
  std::optional<std::uint32_t> household;
  for (const std::uint32_t h : view.households_of(place)) {
    const ov_realm::Household& record = view.household(h);
    if (fields::home_building(record) != static_cast<std::int64_t>(building)) continue;
    // With households in slots 0, 1 and 2 in the building and owner 2, the first is taken
    // provisionally and the third replaces it. With owner 7 nothing matches and the first stays.
    if (!household || static_cast<std::uint32_t>(fields::home_slot(record)) == owner) household = h;
  }
  // The end of the window is excluded: with 7.0 to 25.0, hour 24.5 (half past midnight) is awake
  // and 25.0 is asleep. Window and hour must be on the same 4-to-28 scale.
  const auto within = [hour](std::pair<double, double> window) {
    return window.first <= hour && hour < window.second ? HouseState::Awake : HouseState::Asleep;
  };
  if (!household) return within({kHouseWakes, kHouseSleeps});
  const std::optional<plans::HoursWindow> hours = plans::household_hours(plans, *household, day);
  // Two layers of optional are told apart here: an empty outer one means the plans gave no answer,
  // an empty inner one that they answered without a window for this day, so the household's
  // default applies.
  if (!hours) return HouseState::Undecided;
  if (!*hours) return within(ov_rules::people::schedule::household_day(view, *household));
  return within(**hours);
}

// `house` is read for kind 0 alone; the other kinds go by the clock or ignore it.
bool hours_let_in(std::uint8_t hours, HouseState house, double hour_of_day) {
  switch (hours) {
    case 0:
      switch (house) {
        case HouseState::Awake:
          return true;
        case HouseState::Asleep:
          return false;
        case HouseState::Undecided:
          return kHouseWakes <= hour_of_day && hour_of_day < kHouseSleeps;
      }
      // Stops a state outside the three from running on into the inn's rule below.
      ov_base::fatal("house state {} unknown", static_cast<int>(house));
    case 1:
      // The span crosses midnight, hence "or" instead of "and": 23.5 and 0.5 are both let in, 1.0
      // and 6.9 are not.
      return hour_of_day >= 7.0 || hour_of_day < 1.0;
    case 2:
      return true;
    case 3:
      return 6.5 <= hour_of_day && hour_of_day < 21.0;
  }
  ov_base::fatal("door hours kind {} past the four kinds", hours);
}

void fixtures_system(ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<ground::Ground> ground,
                     ov_ecs::Res<SimClock> clock, ov_ecs::Res<DayClock> day, ov_ecs::ResMut<plans::Plans> plans,
                     ov_ecs::ResMut<ground::OpenDoors> open_doors, ov_ecs::ResMut<events::Events> events,
                     ov_ecs::Res<UseTaken> taken, ov_ecs::Res<law::Law> law, FixturePlayers players,
                     ov_ecs::Local<FixturesScratch> scratch) {
  std::vector<FixturePresser>& pressers = scratch->players;
  pressers.clear();
  for (const auto& [id, body, combat] : players) {
    pressers.push_back({id.value, body.x, body.y, body.z, body.heading, combat.state});
  }
  // Sorted in place: a steady tick takes nothing from the heap.
  ov_base::stable_sort_small(pressers, [](const FixturePresser& a, const FixturePresser& b) { return a.id < b.id; });
  const ground::WorldAccess& world = **ground;
  for (const FixturePresser& p : pressers) {
    const resources::PlayerInput* input = fixture_input_of(*inputs, p.id);
    if (input == nullptr || !input->interact_pressed || p.state > fighting::kCombatKnockedDown) continue;
    if (taken->contains(p.id)) continue;

    const std::optional<Door> pressed = pressed_door(world, p.x, p.y, p.z, p.heading, scratch->door_hits, scratch->doors);
    // A door in reach takes the press even if it turns out barred, so a container beside it is
    // searched only from a spot where no door is in reach.
    if (!pressed) {
      search_nearest_container(world, p, scratch->chests, *events);
      continue;
    }
    const Door& door = *pressed;
    const bool open = open_doors->ids.contains(door.id);
    // The player's offset from the door projected on its normal. With normal (0, 1) and the door
    // at z = 10, a player at z = 11 gets +1 and is outside; at z = 9 he gets -1 and is inside, as
    // he is at exactly 0.
    const double side = (p.z - door.z) * door.nz + (p.x - door.x) * door.nx;
    const bool outside = side > 0.0;

    HouseState house = HouseState::Undecided;
    // These conditions cover every case in which `hours_let_in` will read `house`; in the others
    // the plans are not asked and Undecided goes unread.
    if (outside && !open && door.locking == 1 && door.hours == 0) {
      // This hour is on the 4-to-28 scale, while `hours_let_in` below gets the 0-to-24 hour: one
      // in the morning is 25 here and 1 there. The two must not be exchanged.
      house = house_state(*plans, day->day, day_hour(clock->day_phase), door);
    }
    const bool granted = holds_grant(*law, p.id, door, scratch->grant);

    // Shutting asks for neither side, grant nor hours. The `continue` is essential: without it the
    // door just removed from the set would be judged as closed and could open again on the same
    // press.
    if (open) {
      open_doors->ids.erase(door.id);
      events::send(*events, events::DoorClosed{.door = door_record(door, p.id)});
      continue;
    }
    // The hours are consulted last and only for locking 1. A private door pressed from outside at
    // 23.0 with its household asleep and no grant fails all four tests and is barred; from inside
    // the same door opens.
    const bool opens = door.locking == 0 || granted || !outside ||
                       (door.locking == 1 && hours_let_in(door.hours, house, law::hour_of_day(clock->day_phase)));
    if (opens) {
      open_doors->ids.insert(door.id);
      events::send(*events, events::DoorOpened{.door = door_record(door, p.id)});
    } else {
      // A barred press leaves the set of open doors as it was; the event is its only effect.
      events::send(*events, barred(door, p.id));
    }
  }
}

}  // namespace ov_sim::systems::items
