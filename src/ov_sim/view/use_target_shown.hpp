// This file defines `shown_use_target`, what the player's use press would act on as the HUD's prompt and the
// play flow's panels read it: `systems::items::use_target_view` on a local world. A replica world keeps no
// townsfolk of its own, only the views of them its snapshots bring, so there the keepers are sought among those
// views (`people_of_views`): the prompt names the keeper a press will reach on the host, which decides. What the
// host alone knows of a person (held by another system, heeding something else) is not in the views: the prompt
// may offer a talk the host then turns down.
//
//   ShownUseCache cache;  // kept by the caller: a steady frame allocates nothing
//   shown_use_target(target, host.sim.world, host.player, host.current.people, cache);
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/systems/items/use_target_view.hpp"
#include "ov_sim/view/people_views.hpp"

#include <cstdint>
#include <span>

namespace ov_sim::view {

// The use view's cache, and the replica's townsfolk as the use rule reads people.
struct ShownUseCache {
  systems::items::UseTargetCache use;
  systems::people::People people;
};

// The townsfolk of `views` as people the use rule searches for a keeper: each where his view stands him, on the
// height he stands at, in play. `out`'s persons are rewritten in place, one per view, in the views' order
// (ascending by realm index, as the people keep them).
void people_of_views(std::span<const PersonView> views, systems::people::People& out);

// Sets `out` to what a press by `player` would act on now; on a replica world with `people` (the townsfolk its
// current view shows) as the ones a keeper is sought among.
void shown_use_target(systems::items::UseTarget& out, const ov_ecs::World& world, std::uint32_t player,
                      std::span<const PersonView> people, ShownUseCache& cache);

}  // namespace ov_sim::view
