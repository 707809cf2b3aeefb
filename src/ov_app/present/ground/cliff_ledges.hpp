// This file defines the ledge bushes' hand-over: once a frame, inside the frame sync's "sync cliffs" step,
// `sync_cliffs` turns the `ledges` list of every chunk's `CliffMeshes` into one instance group of the bush
// model ("meadow/bush", which the cliffs presenter asks for), keyed by `ledge_group_key`. `LedgeGroups`
// remembers what went out per chunk, so a chunk is sent again only when its cliff mesh version or the render
// origin changed, and the groups of chunks without ledges any more are removed. Until the bush model is
// loaded nothing is placed and nothing removed. Main thread only.
#pragma once

#include "ov_app/present/ground/cliffs.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/models.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_index.hpp"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace ov_app::cliffs {

// Resource: per chunk whose ledge group the renderer holds, the (cliff mesh version, origin move count) it
// was sent with; and the chunks met with ledges in the current run (emptied each run, storage kept).
struct LedgeGroups {
  std::unordered_map<ov_world::ChunkCoord, std::pair<std::uint32_t, std::uint32_t>, ov_world::streaming::ChunkCoordHash>
      sent;
  std::unordered_set<ov_world::ChunkCoord, ov_world::streaming::ChunkCoordHash> seen;
};

// The instance group key of chunk (i, j)'s ledge bushes: top byte 0xF6, then j + 32768 and i + 32768, each
// modulo 65536, in bits 16 to 31 and 0 to 15.
std::uint64_t ledge_group_key(std::int32_t i, std::int32_t j);

// The seed a bush's variant is chosen by: `pick` × 4294967295 clamped to the u32 range and truncated (NaN 0).
inline std::uint32_t ledge_seed(double pick) {
  const double v = pick * 4294967295.0;
  if (!(v > 0.0)) return 0;  // NaN and below
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(v);
}

// The bush's instance in chunk (i, j)'s group: turned by its yaw about the vertical, scaled evenly, its foot
// from the chunk's corner; in the open, unlit, untinted. Defined here so that the group's loop inlines it and
// builds each instance straight into the list: returned from a call of its own, the instance went through
// memory and its copy into the list read it back in wider pieces than it was written, a stall on every bush.
inline ov_render::models::ModelInstance ledge_instance(const LedgeBush& bush, std::int32_t i, std::int32_t j,
                                                       const models::PartRef& part, std::uint32_t seed) {
  const float theta = static_cast<float>(bush.yaw);
  const float k = static_cast<float>(bush.scale);
  // The turn from the half angle's sine and cosine, exact for the quarter turns.
  const float s = std::sin(0.5f * theta);
  const float c = std::cos(0.5f * theta);
  const float cos_t = 1.0f - 2.0f * s * s;
  const float sin_t = 2.0f * s * c;
  ov_render::models::ModelInstance inst;
  inst.transform[0] = {k * cos_t, 0.0f, -k * sin_t, 0.0f};
  inst.transform[1] = {0.0f, k, 0.0f, 0.0f};
  inst.transform[2] = {k * sin_t, 0.0f, k * cos_t, 0.0f};
  inst.transform[3] = {static_cast<float>(bush.x - 64.0 * static_cast<double>(i)), static_cast<float>(bush.y),
                       static_cast<float>(bush.z - 64.0 * static_cast<double>(j)), 1.0f};
  inst.outdoor_share = 1.0f;
  inst.cave_glow = 0.0f;
  inst.model_slot = part.slot;
  inst.seed = seed;
  inst.tint = {1.0f, 1.0f, 1.0f};
  inst.flicker_amount = 0.0f;
  inst.part = part.part;
  inst.kit_surface = 0;
  return inst;
}

// The frame sync's ledge step. Nothing while the bush model is not loaded or without the renderer's group
// edits; needs `LedgeGroups`, the model registry and the render origin in the play world.
void sync_cliffs(ov_ecs::World& play_world, ov_render::models::GroupEdits* groups);

}  // namespace ov_app::cliffs
