// This file defines the chunk model groups, the last phase of the frame sync's "sync models": each chunk's
// placed models and glowcaps (at the region map's cave glows and at the grove glow spots of the places) as
// one instance group of the renderer, keyed by the chunk entity. A chunk's group is built once, in the first
// frame in which every model it needs is loaded or failed, the places are loaded and, where it needs them,
// the region map and both glowcap models are in; afterwards a move of the render origin only rewrites the
// group's offset, never its instances.
//
// Instances are relative to the chunk's corner and the group's offset is the corner less the render origin,
// so f32 positions hold anywhere in the world.
#pragma once

#include "ov_app/present/models/models.hpp"
#include "ov_app/present/places/places.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_render/face/models.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/region_map_set.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ov_app::models {

// A cave glowcap's model and size from the glow's strength: tall above 1.2.
struct CaveGlowcapSize {
  std::string_view model;
  float size = 0.0f;
};
CaveGlowcapSize cave_glowcap_size(float strength);

// The hash of a glow's place, to 0.1 m, and the unit values drawn from it by salt.
std::uint32_t glow_place_hash(float x, float z);
double glow_unit(std::uint32_t hash, std::uint32_t salt);

// Files the region map's cave glows by chunk when the map's shared record changed (none counts as one).
void refresh_glow_cache(ModelRegistry& registry, const ov_world::regions::RegionMapSet& regions);

// The glowcap instances of a chunk (corner (64 i, 64 j)) for its cave glows and its grove spots; glowcaps
// whose variant the loaded model lacks are left out.
void append_cave_glowcaps(std::vector<ov_render::models::ModelInstance>& out, const ModelRegistry& registry,
                          std::span<const ov_world::regions::CaveGlow> glows, ov_world::ChunkCoord coord);
void append_grove_glowcaps(std::vector<ov_render::models::ModelInstance>& out, const ModelRegistry& registry,
                           std::span<const places::GroveGlowSpot> spots, ov_world::ChunkCoord coord);

// What the groups phase reads of the play world besides the chunk entities.
struct GroupInputs {
  const ov_world::origin::RenderOrigin& origin;
  const ov_world::regions::RegionMapSet& regions;
  const places::Places& places;
};

// Hands the removal of the groups the registry queued over as edits; gives how many.
std::size_t remove_queued_groups(ModelRegistry& registry, ov_render::models::GroupEdits& groups);

// Builds the groups of chunks whose models are all in, and re-bases built groups after an origin move, as
// edits of the renderer's groups. `world` gives each chunk entity's coordinate and content. Gives how many
// groups it set.
std::size_t update_chunk_groups(ModelRegistry& registry, const ov_ecs::World& world, const GroupInputs& inputs,
                                ov_render::models::GroupEdits& groups);

}  // namespace ov_app::models
