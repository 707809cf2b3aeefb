// This file defines `sync_interiors`, the interiors presenter's step of the frame sync: once a frame, with the
// play world's `Interiors` taken out for the call, it notes the interiors of the indexed chunks within reach
// of the focus (the set the game step chooses the shown interiors from), brings the door and fitting groups
// up to date in the renderer's model record (groups.hpp; nothing while the renderer has none),
// hands the shown set to the world passes when it changed, and fills the indoor light block and the rain
// shelters (block.hpp), writing the block to the GPU only when it differs from the last one.
//
// Main thread only; the world passes must be installed (`Renderer::world_ready`).
#pragma once

#include "ov_app/present/interiors/interiors.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/frame/renderer.hpp"

namespace ov_app::interiors {

// The interiors of the indexed chunks within `kDoorReach` of the focus chunk (none without a focus); a change
// of the set raises `version`, so the shown list is chosen again.
void note_in_range(Interiors& state);

// Copies the shown ids, sorted, into the world record's list when they differ from it, raising its change
// count; returns whether they differed.
bool hand_shown(Interiors& state, ov_render::world::WorldRecord& world);

// The step. Does nothing in a play world without `Interiors`; `ModelRegistry` must exist.
void sync_interiors(ov_ecs::World& play_world, ov_render::Renderer& renderer);

}  // namespace ov_app::interiors
