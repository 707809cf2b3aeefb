#include "ov_sim/view/use_target_shown.hpp"

#include "ov_sim/components.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/net/replica/remote.hpp"
#include "ov_sim/replica.hpp"

namespace ov_sim::view {

void people_of_views(std::span<const PersonView> views, systems::people::People& out) {
  out.persons.resize(views.size());
  for (std::size_t i = 0; i < views.size(); ++i) {
    const PersonView& v = views[i];
    systems::people::Person& person = out.persons[i];
    person = systems::people::Person{};
    person.realm_index = v.realm_index;
    person.x = v.x;
    person.z = v.z;
    person.heading = v.heading;
    // The height the person stands at: a keeper a floor above or below is nobody to talk to.
    person.ground_y = v.y;
  }
}

// File-local helpers, in a named namespace so that they cannot meet another file's in a unity build.
namespace shown_use_detail {

// Whether the being `id` of a replica is a player: the local one, with his `Player`, or another member, whom
// the replica shows by his kind alone.
bool is_player_being(const ov_ecs::World& world, const ids::Ids& ids, std::uint32_t id) {
  if (id == 0) return false;
  const auto it = ids.map.find(id);
  if (it == ids.map.end() || !world.contains(it->second)) return false;
  if (world.get<components::Player>(it->second) != nullptr) return true;
  const auto* kind = world.get<components::Kind>(it->second);
  return kind != nullptr && kind->code == components::kKindPlayer;
}

}  // namespace shown_use_detail

void horses_of_views(const ov_ecs::World& world, std::vector<riding::Horse>& horses,
                     std::vector<systems::items::HorseEntry>& entries) {
  horses.clear();
  entries.clear();
  const auto& ids = world.resource<ids::Ids>();
  for (const auto& [id, entity] : ids.map) {
    if (!world.contains(entity) || world.get<components::Player>(entity) != nullptr) continue;
    const auto* remote = world.get<net::replica::Remote>(entity);
    const auto* body = world.get<components::Body>(entity);
    if (remote == nullptr || body == nullptr) continue;
    const EntityView& v = remote->view;
    if (v.kind != components::kKindHorse || v.horse_state == kNoPart) continue;
    riding::Horse horse = riding::Horse::at(body->x, body->z);
    horse.mode = v.horse_state;
    horse.shown_gait = static_cast<std::int8_t>(v.horse_b);
    horse.speed = v.horse_pair[0];
    horse.turn_rate = v.horse_pair[1];
    horse.rider = v.partner;
    horse.passenger = v.horse_u32;
    horses.push_back(std::move(horse));
    entries.push_back({.body = const_cast<components::Body*>(body),  // NOLINT: the searches only read it
                       .horse = nullptr,
                       .id = id,
                       .in_water = v.footing_b2 != 0,
                       .held_by_player = shown_use_detail::is_player_being(world, ids, v.partner)});
  }
  // Pointed at once `horses` has stopped growing.
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i].horse = &horses[i];
}

void shown_use_target(systems::items::UseTarget& out, const ov_ecs::World& world, std::uint32_t player,
                      std::span<const PersonView> people, ShownUseCache& cache) {
  if (ov_sim::replica::get_replica(world) == nullptr) {
    systems::items::use_target_view(out, world, player, cache.use);
    return;
  }
  people_of_views(people, cache.people);
  horses_of_views(world, cache.horses, cache.horse_entries);
  systems::items::use_target_view(out, world, player, cache.use, &cache.people, cache.horse_entries);
}

}  // namespace ov_sim::view
