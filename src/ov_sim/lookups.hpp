// This file defines the lookups through which the application reads a simulation between ticks: its resources
// (`get_resource`, `get_resource_opt`), the being behind a simulation id (`find_entity`, and its writable twin
// `find_entity_mut`, which the spawns use) and a knight's looks (`looks_of`). None of them runs a system;
// `set_looks` is the only one that changes the world.
//
// Failure rules, the same for every lookup: a missing required resource stops the program with the
// framework's missing-resource message naming the caller's line; an id that is not mapped (0 never is, nor
// are loot and sack ids) gives none; an id mapped to a being that is not in the world stops the program, as
// spawning and despawning never allow it.
//
// The references returned are valid until the world is next changed.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_rules/looks.hpp"
#include "ov_sim/run.hpp"

#include <cstdint>
#include <optional>
#include <source_location>

namespace ov_sim {

// A resource that every simulation holds, for reading. Used for the clock, `Loot`, `Chests`, `Picked`,
// `Camps`, `WorldSeed` and the views' other resources; a missing one is a broken invariant and stops the
// program naming `where`.
template <class T>
const T& get_resource(const ov_ecs::World& world, std::source_location where = std::source_location::current()) {
  return world.resource<T>(where);
}

// The run of a waves game, or none in an exploration game. Never fails.
inline const run::Run* get_resource_opt(const ov_ecs::World& world) { return world.get_resource<run::Run>(); }

// The being of `id` for reading, or none when no spawned being has the id.
std::optional<ov_ecs::EntityRef> find_entity(const ov_ecs::World& world, std::uint32_t id);

// The being of `id` for writing, or none when no spawned being has the id.
std::optional<ov_ecs::EntityMut> find_entity_mut(ov_ecs::World& world, std::uint32_t id);

// A copy of the looks of the being of `id`; none when the id is not mapped or the being has no looks (never
// a default look).
std::optional<ov_rules::looks::Looks> looks_of(const ov_ecs::World& world, std::uint32_t id);

// Overwrites the looks of the being of `id`, marking them changed. Returns the stored looks, or none (and
// changes nothing) when the id is not mapped or the being has no looks to overwrite.
ov_rules::looks::Looks* set_looks(ov_ecs::World& world, std::uint32_t id, const ov_rules::looks::Looks& looks);

}  // namespace ov_sim
