// This file defines the frame sync's third step, "sync models": the models presenter's hand-over of the
// play world's models (`ov_app/model_gpu.hpp`: freed slots and groups, uploads of ready models, the chunks'
// instance groups) into the renderer's model record, raising the renderer's model change count.
//
// The step runs whether or not the world passes are ready (the menus' scene shows models too). The model
// record is the renderer's; the step is handed it, and does nothing without one. Main thread only.
#pragma once

#include "ov_app/model_gpu.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/renderer.hpp"

namespace ov_app::game {

// One frame's step over `models` (none: nothing is done and the registry keeps what it queued), baking
// impostors with `bake` when given.
void sync_models(ov_ecs::World& play_world, ov_render::Renderer& renderer, ov_render::models::Models* models,
                 const models::ImpostorBake* bake = nullptr);

}  // namespace ov_app::game
