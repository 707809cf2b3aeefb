// This file defines `sync_interiors`, the interiors presenter's step of the frame sync: once a frame, with the
// play world's `Interiors` taken out for the call, it notes the interiors of the indexed chunks within reach
// of the focus (the set the game step chooses the shown interiors from), brings the door and fitting groups
// up to date in the renderer's model record (groups.hpp; nothing while the renderer has none),
// hands the shown set to the world passes when it changed, and fills the indoor light block and the rain
// shelters (block.hpp), writing the block to the GPU only when it differs from the last one. What it is handed
// of the renderer (`ov_render::models::InteriorsHandOver`) exists only once the world passes are installed.
//
// Main thread only.
#pragma once

#include "ov_app/present/interiors/interiors.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/passes/models/interiors_hand_over.hpp"

#include <cstdint>
#include <vector>

namespace ov_app::interiors {

// The interiors of the indexed chunks within `kDoorReach` of the focus chunk (none without a focus); a change
// of the set raises `version`, so the shown list is chosen again.
void note_in_range(Interiors& state);

// Copies the shown ids, sorted, into the world passes' list `shown` when they differ from it, raising its
// change count `changes`; returns whether they differed.
bool hand_shown(Interiors& state, std::vector<std::uint32_t>& shown, std::uint64_t& changes);

// The step. Does nothing in a play world without `Interiors`; `ModelRegistry` must exist.
void sync_interiors(ov_ecs::World& play_world, const ov_render::models::InteriorsHandOver& interiors_hand);

}  // namespace ov_app::interiors
