// This file defines the world passes' hand-over on the renderer's side: starting the build
// (`start_world_build`), taking the finished record at the start of a frame (`take_world_passes`), the
// installation (`Renderer::world_ready`, defined here), the world targets that follow the output size
// (`resize_world_targets`), the world's share of the quality knobs (`apply_world_quality`) and the stone
// maps handed to the installed passes (`share_stone_maps`).
//
// The world state moves none → pending (a build runs) → ready (installed), and stays ready for the
// renderer's life. Until ready, frames draw no world and these routines (but the start and the take) do
// nothing. The pieces without the renderer are in `world/`.
#pragma once

#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/details/world/slot.hpp"

#include <memory>

namespace ov_render {

// Starts the build on the thread "ov world passes" when the world state is none: an empty slot, a job over
// the renderer's device, queue and shared layouts, then the state pending with the slot. Otherwise nothing.
// The game builds every pass group; a test may ask for fewer.
void start_world_build(Renderer& renderer, const world::WorldParts& parts = world::kAllParts);

// What a world-passes build is handed: the renderer's device, queue and shared layouts, `slot`, the ground
// detail and `parts`.
world::WorldBuildJob world_build_job(const Renderer& renderer, std::shared_ptr<world::WorldSlot> slot,
                                     const world::WorldParts& parts);

// The terrain's ground detail on the renderer's adapter (`terrain::ground_detail_for` its device type; full
// without an adapter).
terrain::GroundDetail ground_detail(const Renderer& renderer);

// At the start of every frame and interface frame: when pending and the slot holds the record, installs it.
void take_world_passes(Renderer& renderer);

// When ready: the rays targets at the render size × the effects scale, "water below" and the mirror pair
// when their sizes changed. Nothing before.
void resize_world_targets(Renderer& renderer);

// When ready: the mirror scale, the effects scale and the rain density follow the current quality.
void apply_world_quality(Renderer& renderer);

// When ready: the renderer's current stone group goes to the passes that sample the stone maps.
void share_stone_maps(Renderer& renderer);

// The frame's world recording: step 17's share of the pass "depth" (the scopes "depth ground", "depth
// cliffs" and "depth walls", drawn into the open pass), the same share in a pass "depth" of its own (over
// the scene colour and depth, cleared; for scenes drawn without the frame), and step 21's pass "ground" on
// the prepass's depth, each drawing the main view's visible chunks. Only when ready.
void draw_depth_ground(Renderer& renderer, ov_gpu::RenderPass& pass);
void record_depth_ground(Renderer& renderer, ov_gpu::CommandEncoder& encoder);
void record_ground(Renderer& renderer, ov_gpu::CommandEncoder& encoder);

}  // namespace ov_render
