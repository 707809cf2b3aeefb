// This file defines the stones lying in the ground cover: grown plants of the three stone kinds are drawn
// as instances of two rock models ("rock/pebble", "rock/slab") rather than as cover. Here are the kind to
// model table, a usable variant of a rock (`StoneVariant`, from its box), the instance of one stone (its
// wider extent stretched to the plant's width, 0.85 of it across, sunk 0.3 h + 0.012 m along its tilted
// up axis) and the key of a chunk's instance group.
#pragma once

#include "ov_app/present/models/models.hpp"
#include "ov_render/face/models.hpp"
#include "ov_world/cover/scatter.hpp"

#include "ov_ecs/world.hpp"
#include "ov_render/face/models.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_index.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ov_app::cover_stones {

// One stone kind: its name in the cover kind table, its rock model and the two variants of it it uses.
struct StoneKind {
  std::string_view kind;
  std::string_view model;
  std::array<std::uint64_t, 2> variants;
};
inline constexpr std::array<StoneKind, 3> kStoneKinds{{{"setStone", "rock/pebble", {0, 1}},
                                                       {"mossyStone", "rock/pebble", {2, 3}},
                                                       {"lichenStone", "rock/slab", {0, 1}}}};

// A usable variant of a rock model.
struct StoneVariant {
  std::uint32_t slot = 0;
  std::array<float, 3> inv_size{};  // 1 / the wider horizontal extent, 1 / the height, 1 / the wider extent
  std::uint16_t part = 0;
  float base = 0.0f;  // the box's lowest y
  friend bool operator==(const StoneVariant&, const StoneVariant&) = default;
};

StoneVariant stone_variant(const models::PartBounds& box, std::uint32_t slot, std::uint16_t part);

// The instance of a stone plant (x, z relative to the chunk corner, y the world height) with its variant.
ov_render::models::ModelInstance stone_instance(const ov_world::cover::CoverPlant& plant, const StoneVariant& variant);

// The sunk depth of a stone of height h.
inline float stone_sink(float h) { return 0.3f * h + 0.012f; }

// The instance group key of chunk (i, j): 0xF5 in the top byte, j + 32768 in bits 16 to 31, i + 32768 in
// bits 0 to 15 (each modulo 65536).
std::uint64_t stone_group_key(std::int32_t i, std::int32_t j);

// Resource of the play world: the stone kinds' usable variants (one list a row of `kStoneKinds`, built once
// all three rock models are loaded), the chunks with a stone group and what it was built from (the cover's
// serial, the origin's move count), this pass's chunks, and whether the rock models were asked for.
struct CoverStones {
  std::vector<std::vector<StoneVariant>> variants;
  std::unordered_map<ov_world::ChunkCoord, std::pair<std::uint32_t, std::uint32_t>, ov_world::streaming::ChunkCoordHash>
      placed;
  std::unordered_set<ov_world::ChunkCoord, ov_world::streaming::ChunkCoordHash> seen;
  bool requested = false;
};

// The frame sync's step: the rock models asked for once, the variants built once they are loaded, then one
// instance group a chunk with grown cover (set even when it holds no stone), rebuilt when its cover or the
// render origin changes, removed once the chunk or its cover is gone. Nothing while the play world backs the
// menus or without the renderer's group edits.
void sync_cover_stones(ov_ecs::World& play_world, ov_render::models::GroupEdits* groups);

}  // namespace ov_app::cover_stones
