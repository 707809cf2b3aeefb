// This file defines the placed models of chunks: `place_chunk_models`, the system that keeps the models each
// streamed chunk places held in the `ModelRegistry` (a chunk holds one use per distinct model, however many
// placements name it), asks for the two glowcap models once the world has glow spots, advances the
// registry's frame clock and evicts models nobody has used for 600 runs; and `placement_instances`, the
// conversion of a chunk's placements into renderer instances that the frame sync runs when it builds the
// chunk's instance group.
//
// A model name is cut at its first "#" and becomes "baked/{name}.glb". A name that is not a data path (an
// absolute one, or one with a ".." segment) is never asked of the reader: one warning, and its placements
// stay out of the chunk's group.
#pragma once

#include "ov_app/present/models/models.hpp"
#include "ov_app/present/places/places.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_render/face/models.hpp"
#include "ov_world/cave_light.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/streaming.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::models {

inline constexpr std::string_view kGlowcapSmall = "baked/groundcover/glowcapSmall.glb";
inline constexpr std::string_view kGlowcapTall = "baked/groundcover/glowcapTall.glb";
// Runs of `place_chunk_models` an unused model stays resident.
inline constexpr std::uint64_t kEvictAfter = 600;

// Whether `name` (a model name, "#" variant text and all) stays inside the data folder: not absolute, no ".."
// segment, no back slash or NUL.
bool is_data_path(std::string_view name);

// The sorted, distinct paths of a chunk's model names; names that are not data paths are left out.
std::vector<std::string> chunk_model_paths(std::span<const std::string> names);

// Drops what chunk `key` holds: one use fewer of each of its paths, and its instance group queued for
// removal when one was built. An unknown key is ignored.
void release_chunk_models(ModelRegistry& registry, std::uint64_t key);

// Removes the entries unused, not kept and released more than 600 runs ago: a read still awaited is
// forgotten and each slot queued to be freed.
void evict_unused(ModelRegistry& registry);

using ChunkContents = ov_ecs::Query<ov_ecs::Entity, const ov_world::chunk_data::ChunkContent&,
                                    ov_ecs::Changed<ov_world::chunk_data::ChunkContent>>;

// The system, once a frame: the clock, the glowcap requests, removed chunks released, added or changed
// chunks released and held anew, then eviction.
void place_chunk_models(ov_ecs::ResMut<ModelRegistry> registry, ChunkContents chunks,
                        ov_ecs::RemovedComponents<ov_world::chunk_data::ChunkContent> removed,
                        ov_ecs::Res<ov_world::regions::RegionMapSet> regions, ov_ecs::Res<places::Places> places);

// One element of a chunk's model table: the entry of the name's path while it is loaded, and the name's
// variant text after its first "#" (none without "#").
struct TableModel {
  const ModelEntry* entry = nullptr;
  std::optional<std::string> variant;
  // The part the variant text names, found once by `model_table` (it does not depend on the seed); none:
  // found for each placement.
  std::optional<ov_render::models::PickedVariant> named;
};

// The model table of a chunk's names.
std::vector<TableModel> model_table(const ModelRegistry& registry, std::span<const std::string> names);

// One instance per usable placement, in placement order: placements whose model is out of the table, not
// loaded, or whose variant cannot be picked are left out. Positions stay chunk-local; the light pair is the
// cave light's at the placement, or (1, 0) without one.
std::vector<ov_render::models::ModelInstance> placement_instances(
    std::span<const ov_world::chunk_data::Placement> placements, std::span<const TableModel> table,
    const ov_world::cave_light::CaveLight* cave_light);

// Appends the instances of `placements` to `out` (as `placement_instances`).
void append_placement_instances(std::vector<ov_render::models::ModelInstance>& out,
                                std::span<const ov_world::chunk_data::Placement> placements,
                                std::span<const TableModel> table, const ov_world::cave_light::CaveLight* cave_light);

}  // namespace ov_app::models
