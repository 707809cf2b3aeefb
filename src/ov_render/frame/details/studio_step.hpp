// This file defines the frame's studio step: the studio passes (`passes/studio/studio_and_overlay.hpp`) over
// the renderer's queue of portraits, its figure record and its overlay.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_render/passes/studio/studio_and_overlay.hpp"

namespace ov_render {

struct Renderer;

namespace studio {

// The studio plan of a frame, before its figures are prepared: the figures of up to four records from the
// front of the renderer's queue pushed into the frame's figure lists (the figure record is made when missing),
// and their count kept for the passes. Nothing with an empty queue.
void plan_studio(Renderer& renderer);

// The figure step of a frame that draws the interface alone, for its portraits: no frame sync cuts the lists
// under it, so the world's figures of the last frame drawn are cut rather than laid out again against no camera,
// the studio plan pushes the portraits' figures, and the figures are prepared. The render origin stays where
// the last frame left it, so the world's motion goes on from there. Nothing with an empty queue.
void prepare_alone(Renderer& renderer);

// Takes the records the frame's studio plan counted from the front of the renderer's queue and records, for
// each in order, the pass "studio" and the pass "studio resolve" into its overlay layer (the overlay and its
// full-size layers are made when missing). A layer past the fifth stops the program ("layer {} of 5").
StudioTally studio_and_overlay(Renderer& renderer, ov_gpu::CommandEncoder& encoder);

}  // namespace studio
}  // namespace ov_render
