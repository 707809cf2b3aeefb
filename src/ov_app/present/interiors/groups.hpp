// This file defines the interiors presenter's instance groups in the renderer: one door group per indexed
// chunk within 4 chunks of the stream focus, holding the door leaves of the chunk's insides, each turned about
// its hinge by how far its door stands open; and one fitting group per shown interior, holding its furniture.
// A group is built when it is new, when its chunk is marked `fresh` (or its interior waits for a model) and,
// for door groups, every frame while one of its doors swings; a moved render origin only rewrites the
// offsets. Placements whose model is not loaded yet are left out and the group is built again next frame.
//
// Both kinds of group are drawn at the chunk's corner less the render origin; their instances are relative
// to the corner.
#pragma once

#include "ov_app/present/interiors/interiors.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/models.hpp"
#include "ov_world/origin.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_app::interiors {

// How far from the focus chunk, along x or z, a chunk keeps its door group.
inline constexpr std::int32_t kDoorReach = 4;

// The renderer's keys of a chunk's door group and an interior's fitting group.
constexpr std::uint64_t door_group_key(ov_ecs::Entity chunk) { return std::uint64_t{0x1E} << 56 | chunk.index(); }
constexpr std::uint64_t fitting_group_key(std::uint32_t interior) { return std::uint64_t{0x1D} << 56 | interior; }

// The chunk of the focus the near list was last chosen at (each floor saturated to i32, NaN as 0); none
// without one.
std::optional<ov_world::ChunkCoord> focus_chunk(const Interiors& state);

// The chunks whose door group must go: no longer indexed, no focus, or farther than `kDoorReach`.
std::vector<ov_ecs::Entity> stale_door_chunks(const Interiors& state);
// The interiors whose fitting group must go: no longer shown.
std::vector<std::uint32_t> stale_fitting_interiors(const Interiors& state);

// Where the groups go (as edits of the renderer's groups), and the render origin they are placed against.
struct GroupTarget {
  ov_render::models::GroupEdits& groups;
  const ov_world::origin::RenderOrigin& origin;
  std::uint64_t& changes;  // raised once for every group set or removed
};

// The door groups: stale ones removed, then every chunk in reach built or moved as needed.
void sync_door_groups(Interiors& state, const ov_ecs::World& world, const models::ModelRegistry& registry,
                      GroupTarget& target);

// The fitting groups: stale ones removed, then every shown interior built or moved as needed.
void sync_fitting_groups(Interiors& state, const ov_ecs::World& world, const models::ModelRegistry& registry,
                         GroupTarget& target);

}  // namespace ov_app::interiors
