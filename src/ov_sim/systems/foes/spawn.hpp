// This file defines how the camps and the attack waves bring a foe into the world: the two spawn bundles
// (`SkeletonFoeBundle`, `HunterFoeBundle`), the spawn functions that fill them (`spawn_skeleton_foe`,
// `spawn_hunter_foe`), which send the `FoeSpawned` event ("ov_sim/records/foe_events.hpp").
//
// A spawn function takes the next simulation id, reserves an entity through the caller's `Commands` and queues
// one spawn of the whole bundle there; the id enters `ids::Ids` at once, but the foe's components exist only
// once the caller's command queue is applied, after its system's run. Spawns queued in one run are applied in
// queue order. A reserved entity that has gone or was spawned already when the queue is applied stops the
// program (the framework's `spawn_reserved`); nothing else spawns at a freshly reserved entity, so it does not
// happen in play.
//
// Random draws come from `SimRng`: with s its state on entry, the heading is the draw at s + K, the side the
// draw at s + 2K and, for a foe with a home, its first wait the draw at s + 3K (K the Mulberry32 step); the
// state is left at the last of these.
// The events named here are declared in records/foe_events.hpp, below the systems, where the presentation reads them.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/foe_events.hpp"
#include "ov_sim/records/hunter.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/tuning.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_sim::systems::foes::spawn {

// A skeleton foe's role (`fighting::Mind::role`).
inline constexpr std::uint8_t kRolePlain = 0;
inline constexpr std::uint8_t kRoleGuard = 1;  // carries a shield: its `Foe::guard` is 1
inline constexpr std::uint8_t kRoleArcher = 2;

// Who spawns a skeleton foe. Camp foes are tougher (the tuning's camp factors); wave foes are not.
enum class FoeOrigin : std::uint32_t { Camp = 1, Wave = 2 };

// Every component of a new skeleton foe, spawned in one step.
struct SkeletonFoeBundle {
  components::Id id;
  components::Kind kind;
  components::Body body;
  components::Health health;
  collision::Footing footing;
  fighting::Foe foe;
  fighting::Mind mind;
  fighting::Skeleton skeleton;

  using ecs_bundle = ov_ecs::Fields<&SkeletonFoeBundle::id, &SkeletonFoeBundle::kind, &SkeletonFoeBundle::body,
                                    &SkeletonFoeBundle::health, &SkeletonFoeBundle::footing,
                                    &SkeletonFoeBundle::foe, &SkeletonFoeBundle::mind,
                                    &SkeletonFoeBundle::skeleton>;
};

// Every component of a new wolf or bear, spawned in one step.
struct HunterFoeBundle {
  components::Id id;
  components::Kind kind;
  components::Body body;
  components::Health health;
  collision::Footing footing;
  fighting::Foe foe;
  fighting::Mind mind;
  life::hunters::Hunter hunter;

  using ecs_bundle =
      ov_ecs::Fields<&HunterFoeBundle::id, &HunterFoeBundle::kind, &HunterFoeBundle::body, &HunterFoeBundle::health,
                     &HunterFoeBundle::footing, &HunterFoeBundle::foe, &HunterFoeBundle::mind,
                     &HunterFoeBundle::hunter>;
};

// What the spawn functions read and write; borrowed from the calling system for one call.
struct SpawnContext {
  const Tuning& tuning;
  const ground::WorldAccess& ground;
  ids::Ids& ids;
  events::Events& events;
  SimRng& rng;
};

// The id and the (reserved) entity of a spawned foe.
struct SpawnedFoe {
  std::uint32_t id = 0;
  ov_ecs::Entity entity{};
};

// One skeleton foe at (x, z), standing on the floor found with `floor_hint` as the height hint. `rise` (waves
// only) keeps it in the waiting state for the tuning's `rise_time` first; `role` is kRole*; a foe with a
// `home` starts calm and wanders about it, one without hunts from the start. Level 0 counts as 1. Sends
// `FoeSpawned`.
SpawnedFoe spawn_skeleton_foe(SpawnContext& context, ov_ecs::Commands& commands, double x, double z,
                              std::optional<double> floor_hint, bool rise, std::uint8_t role,
                              std::optional<fighting::Home> home, FoeOrigin origin, std::uint32_t level);

// One wolf (`kind` components::kKindWolf) or bear (components::kKindBear) at (x, z), as `spawn_skeleton_foe`
// with the camp's damage factor, no health factor, no rise, no role and no event. Any other kind stops the
// program.
SpawnedFoe spawn_hunter_foe(SpawnContext& context, ov_ecs::Commands& commands, std::uint8_t kind, double x, double z,
                            std::optional<double> floor_hint, std::optional<fighting::Home> home,
                            std::uint32_t level);

}  // namespace ov_sim::systems::foes::spawn
