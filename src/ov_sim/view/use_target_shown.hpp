// This file defines `shown_use_target`, what the player's use press would act on as the HUD's prompt and the
// play flow's panels read it: `systems::items::use_target_view` on a local world. A replica world keeps no
// townsfolk of its own, only the views of them its snapshots bring, so there the keepers are sought among those
// views (`people_of_views`): the prompt names the keeper a press will reach on the host, which decides. What the
// host alone knows of a person (held by another system, heeding something else) is not in the views: the prompt
// may offer a talk the host then turns down. Likewise a replica holds whole only the player's own horse; every
// other horse (a stall's, another member's) comes as a view, and is searched as the horse its view shows
// (`horses_of_views`): its rider, the one behind him and its speed, which are all the horse acts ask.
//
//   ShownUseCache cache;  // kept by the caller: a steady frame allocates nothing
//   shown_use_target(target, host.sim.world, host.player, host.current.people, cache);
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/systems/items/use_target_view.hpp"
#include "ov_sim/view/people_views.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace ov_sim::view {

// The use view's cache, and the replica's townsfolk and horses as the use rule reads people and horses.
struct ShownUseCache {
  systems::items::UseTargetCache use;
  systems::people::People people;
  std::vector<riding::Horse> horses;                     // what `horse_entries` point at
  std::vector<systems::items::HorseEntry> horse_entries;
};

// The townsfolk of `views` as people the use rule searches for a keeper: each where his view stands him, on the
// height he stands at, in play. `out`'s persons are rewritten in place, one per view, in the views' order
// (ascending by realm index, as the people keep them).
void people_of_views(std::span<const PersonView> views, systems::people::People& out);

// The horses of the replica `world` that it holds as views only (`net::replica::Remote`, horse part present),
// as the horse searches read a horse: rider, passenger, speed and state from the view, the body where the
// replica carries it; each is held by a player when its rider is one, the local player or a member the replica
// shows. `horses` and `entries` are rewritten in place, in ascending id order, each entry pointing at its horse
// in `horses` and at the being's Body in `world`.
void horses_of_views(const ov_ecs::World& world, std::vector<riding::Horse>& horses,
                     std::vector<systems::items::HorseEntry>& entries);

// Sets `out` to what a press by `player` would act on now; on a replica world with `people` (the townsfolk its
// current view shows) as the ones a keeper is sought among, and its horses held as views searched after its own.
void shown_use_target(systems::items::UseTarget& out, const ov_ecs::World& world, std::uint32_t player,
                      std::span<const PersonView> people, ShownUseCache& cache);

}  // namespace ov_sim::view
