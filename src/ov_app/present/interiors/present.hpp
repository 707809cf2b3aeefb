// This file defines `sync_interiors`, the interiors presenter's step of the frame sync: once a frame, with the
// play world's `Interiors` taken out for the call, it notes the interiors of the indexed chunks within reach
// of the focus (the set the game step chooses the shown interiors from), queues the edits that bring the door
// and fitting groups up to date in the renderer's model record (groups.hpp; nothing while the renderer has
// none), hands the shown set, and fills the indoor light block and the rain shelters (block.hpp), handing the
// block only when it differs from the last one. It fills a record of its own
// (`ov_render::models::InteriorsHandOver`, which the renderer makes only once the world passes are installed)
// and the renderer's prepare step takes it right after.
//
// Main thread only.
#pragma once

#include "ov_app/present/interiors/interiors.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/models.hpp"

#include <cstdint>
#include <vector>

namespace ov_app::interiors {

// The interiors of the indexed chunks within `kDoorReach` of the focus chunk (none without a focus); a change
// of the set raises `version`, so the shown list is chosen again.
void note_in_range(Interiors& state);

// Hands the shown ids, sorted (into `handed_shown`, which the record borrows until the prepare step); the world
// passes' list is replaced, and its change count raised, only when they differ from it.
void hand_shown(Interiors& state, ov_render::models::InteriorsHandOver& handed);

// The step. Does nothing in a play world without `Interiors`; `ModelRegistry` must exist.
void sync_interiors(ov_ecs::World& play_world, ov_render::models::InteriorsHandOver& interiors_hand);

}  // namespace ov_app::interiors
