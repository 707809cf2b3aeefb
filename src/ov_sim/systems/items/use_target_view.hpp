// This file defines `use_target_view`, what the player's use press would act on right now: the HUD draws its
// prompt from it every frame, and the play flow opens a panel when the player stands at the trader. It asks the
// same rule the use system applies to a real press (`use_target`, use.hpp) with the same inputs, so the prompt
// always matches the outcome; it only reads the world.
//
// The caller owns a `UseTargetCache` holding the view's prepared queries and scratch lists. The play flow may
// pass a fresh one per call; a kept one only learns the world's new archetypes, and its lists keep their
// storage, so a frame with no new archetypes allocates nothing.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/systems/items/use.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ov_sim::systems::items {

// The view's prepared queries and lists. Belongs to one world: using it with another stops the program.
struct UseTargetCache {
  // The players as the use rule sees them, and the horses as the use system gathers them.
  using Players = ov_ecs::QueryState<const components::Id&, const components::Body&, const fighting::Combat&,
                                     const riding::Rider&, ov_ecs::With<components::Player>>;
  using Horses = ov_ecs::QueryState<const components::Id&, const components::Body&, const riding::Horse&,
                                    const collision::Footing&, ov_ecs::Without<components::Player>>;
  std::optional<Players> players;
  std::optional<Horses> horses;
  std::vector<acts::CoopSnapshot> summaries{};  // every player in ascending id order
  std::vector<HorseEntry> horse_entries{};      // every horse, in the use system's order
  UseScratch scratch{};
};

// Sets `out` to what a press by `player` would act on now: the use rule's answer unchanged, or
// `UseTarget::nothing()` when no player has the id or the player has no footing. A world without one of the
// resources the use system reads stops the program with the missing-resource message. `people`, when given,
// are the townsfolk a keeper is sought among in place of the world's own: a replica keeps none, only the views
// of them its snapshots bring (`view::shown_use_target` makes them into people). `more_horses` are horses the
// world holds without a `Horse` of their own, searched after its own: a replica's horses that its snapshots
// bring as views only (`view::shown_use_target` makes them into entries). The entries are only read.
void use_target_view(UseTarget& out, const ov_ecs::World& world, std::uint32_t player, UseTargetCache& cache,
                     const people::People* people = nullptr, std::span<const HorseEntry> more_horses = {});

}  // namespace ov_sim::systems::items
