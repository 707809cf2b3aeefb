#include "ov_sim/view/use_target_shown.hpp"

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

void shown_use_target(systems::items::UseTarget& out, const ov_ecs::World& world, std::uint32_t player,
                      std::span<const PersonView> people, ShownUseCache& cache) {
  if (ov_sim::replica::get_replica(world) == nullptr) {
    systems::items::use_target_view(out, world, player, cache.use);
    return;
  }
  people_of_views(people, cache.people);
  systems::items::use_target_view(out, world, player, cache.use, &cache.people);
}

}  // namespace ov_sim::view
