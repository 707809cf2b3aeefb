// This file defines the frame sync's pools step: the glowcap spots of the groves (`places::Places`) near the
// stream focus as the renderer's light pools, and their glow strength.
//
//   1 every frame the glow strength is the air's night share, 1 − day (`pool_glow`)
//   2 without a focus, or before the places are loaded, nothing more
//   3 while the focus stays within 2 m of the last rebuild and the render origin has not moved, nothing more
//   4 rebuild: the spots of the 3 × 3 chunks around the focus that lie within 64 m of it (horizontally) become
//     pool records (`pool_records`), written into the pass's buffer, which grows in powers of two
//
// Main thread only; part of "sync walls, places".
#pragma once

#include "ov_app/present/places/places.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/sky.hpp"
#include "ov_render/face/water.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/play_state.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_app::water {

inline constexpr double kPoolReach = 64.0;    // metres from the focus, horizontally
inline constexpr double kPoolRebuild = 2.0;   // metres the focus moves before the pools are gathered anew
inline constexpr float kPoolLift = 0.14f;     // metres a pool lies over its spot's surface

// Resource: where the pools were last gathered: the focus and the render origin's move count.
struct PoolsCache {
  std::optional<ov_world::WorldPos> focus;
  std::uint32_t origin_moves = 0;
};

// The pool records of the spots of the 3 × 3 chunks around `focus` within 64 m of it, chunk rows from north to
// south, each row west to east, spots in file order: the centre (x, y + 0.14, z) less the origin with the
// spot's fourth glow value as the radius, and its first three as the surface's normal.
std::vector<ov_render::pools::PoolInstance> pool_records(const places::Places& places, const ov_world::WorldPos& focus,
                                                          const ov_world::origin::RenderOrigin& origin);

// The pools' glow strength: the night share of the air, 1 − day, within [0, 1].
float pool_glow(const ov_render::sky::Air& air);

// The step into the pools' hand-over, made once the world passes are in: the glow every frame, the records when
// gathered anew, which the renderer's prepare step puts into the pools pass. Needs the play world's render origin; a
// world without `Air` or `Places` (one that only backs the menus), or world passes without their pools part, change
// nothing. Makes `PoolsCache` when missing.
void sync_pools(ov_ecs::World& play_world, ov_render::pools::HandOver& pools);

}  // namespace ov_app::water
