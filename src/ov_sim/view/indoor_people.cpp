/*
 * Answers where townsfolk are from one of two sources, chosen by whether the world holds a
 * replica. Without one, the people resource is read and the caller's views are ignored; with one,
 * the views are searched and their rooms are asked of the ground. Both paths arrive at the same
 * kind of building key, so their answers can be compared. Where a needed resource is absent, the
 * answer is none or 0.
 */
#include "ov_sim/view/indoor_people.hpp"

#include "ov_sim/records/people.hpp"
#include "ov_sim/replica.hpp"
#include "ov_sim/world_data.hpp"

#include <algorithm>

namespace ov_sim::view {

namespace {

// The building key a person's record holds; none outdoors or with a place or room no key can hold.
std::optional<std::uint32_t> record_building(const systems::people::Person& person) {
  // The room must fit the key's lower 11 bits, 0 to 2047, or it would spill into the place; place
  // 3 with room 5 gives 3 × 2048 + 5 = 6149.
  if (person.indoors == 0 || person.place < 0 || person.room < 0 || person.room > 0x7ff) return std::nullopt;
  return (static_cast<std::uint32_t>(person.place) << 11) | static_cast<std::uint32_t>(person.room);
}

}  // namespace

std::optional<std::array<double, 2>> person_position(const ov_ecs::World& world, std::span<const PersonView> views,
                                                     std::uint32_t realm_index) {
  if (replica::get_replica(world) == nullptr) {
    const auto* people = world.get_resource<systems::people::People>();
    const std::optional<std::size_t> slot = people != nullptr ? people->find(realm_index) : std::nullopt;
    if (!slot || people->persons[*slot].gone != 0) return std::nullopt;
    const systems::people::Person& person = people->persons[*slot];
    return std::array{person.x, person.z};
  }
  for (const PersonView& view : views) {
    if (view.realm_index == realm_index) return std::array{view.x, view.z};
  }
  return std::nullopt;
}

std::optional<std::uint32_t> view_room(const PersonView& view, const ground::WorldAccess& world) {
  const std::optional<ground::RoomHit> hit = world.room_at(view.x, view.y + kRoomLift, view.z);
  if (!hit) return std::nullopt;
  return hit->room;
}

std::optional<std::uint32_t> person_building(const ov_ecs::World& world, std::span<const PersonView> views,
                                             std::uint32_t realm_index) {
  if (replica::get_replica(world) == nullptr) {
    const auto* people = world.get_resource<systems::people::People>();
    if (people == nullptr) return std::nullopt;
    const std::optional<std::size_t> slot = people->find(realm_index);
    return slot ? record_building(people->persons[*slot]) : std::nullopt;
  }
  const auto* ground = world.get_resource<ground::Ground>();
  if (ground == nullptr || !ground->access) return std::nullopt;
  for (const PersonView& view : views) {
    if (view.realm_index == realm_index) return view_room(view, **ground);
  }
  return std::nullopt;
}

std::size_t persons_in_building(const ov_ecs::World& world, std::span<const PersonView> views, std::uint32_t building) {
  std::size_t count = 0;
  if (replica::get_replica(world) == nullptr) {
    const auto* people = world.get_resource<systems::people::People>();
    if (people == nullptr) return 0;
    for (const systems::people::Person& person : people->persons) {
      // An outdoor person's key is empty, and an empty optional equals no number, so he is not
      // counted for any `building`, 0 included.
      if (person.gone == 0 && record_building(person) == building) ++count;
    }
    return count;
  }
  const auto* ground = world.get_resource<ground::Ground>();
  if (ground == nullptr || !ground->access) return 0;
  for (const PersonView& view : views) {
    if (view_room(view, **ground) == building) ++count;
  }
  return count;
}

std::size_t unseen_householders(const ov_ecs::World& world, std::span<const PersonView> views, std::uint32_t building) {
  if (replica::get_replica(world) == nullptr) return 0;
  const auto* realm_data = world.get_resource<world_data::Realm>();
  if (realm_data == nullptr || !realm_data->realm) return 0;
  std::size_t count = 0;
  for (const ov_realm::Household& household : realm_data->realm->households) {
    // Sorted out before the shift: with place 0 a `value_a` of 2049 would read as place 1, room 1,
    // and a place above 2097151 would lose its top bits.
    if (household.place > (0xFFFFFFFFu >> 11) || household.value_a > 0x7ff) continue;
    if (((household.place << 11) | household.value_a) != building) continue;
    for (const std::uint32_t member : household.members) {
      // A member counts as seen when a view bears his index, indoors or out, so one shown in the
      // street is not taken to be at home.
      if (!std::ranges::binary_search(views, member, {}, &PersonView::realm_index)) ++count;
    }
  }
  return count;
}

}  // namespace ov_sim::view
