// This file defines the water presenter's frame-sync step, `sync_water`: it fills the water's record
// (`ov_render::water::WaterRecord`) with every chunk's `WaterBuilt` mesh under the chunk entity's key and
// every far tile's middle water as a 1024 m square under its tile key, the render origin, the frame's look
// of the water from the atmosphere and the rain (look.hpp), and a reflection map that came in since the last
// frame, then hands it in (the record stays the presenter's, the hand-over points at it through the step): the
// renderer's prepare step uploads a surface when new or of another version, only re-places it
// when the render origin moved, and removes every surface whose chunk, mesh or far tile is gone. Keys of far
// tiles (`middle_key`) have bit 63 set, so they never meet an entity's key.
//
// Main thread only; the world passes must exist (their hand-over exists only then).
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_render/face/water.hpp"

#include <cstdint>

namespace ov_app::water {

// The water surface key of far tile (i, j): 2^63 + (i as u32 << 31) + the low 31 bits of j.
std::uint64_t middle_key(std::int32_t i, std::int32_t j);

// Resource: the water's record, kept from frame to frame so that its list of surfaces is only cleared.
struct WaterHanding {
  ov_render::water::WaterRecord record;
};

// The step's work on a frame whose world passes are ready: the record filled and handed into `water`. Needs
// the play world's render origin and `Air`; without `Weather` no rain falls on the water. Makes
// `WaterHanding` when missing.
void sync_water(ov_ecs::World& play_world, ov_render::water::HandOver& water);

}  // namespace ov_app::water
