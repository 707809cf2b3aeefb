// This file defines the frame's recording of the world's scenery beside the ground: the horizon and the main
// view's lists (far tiles, cliff faces, walls, ground cover), and their shares of the depth, ground, walls,
// far and glass passes. Every routine here runs only when the world is ready.
//
//   step 9    `update_horizon` (span "horizon"), `prepare_scenery` (the lists and the cover's treaders, in
//             span "prepare")
//   step 17   `draw_depth_scenery`: "depth cliffs", "depth walls" inside the pass "depth"
//   step 19   `draw_depth_rest_scenery`: "depth far", "depth cover" inside the open one of "depth" and "depth rest"
//   step 21   `draw_ground_scenery`: "cliffs", "cover" inside the pass "ground"
//   25 26 31  `record_walls`, `record_far`, `record_glass`: passes of their own
#pragma once

#include "ov_render/frame/details/renderer.hpp"

namespace ov_render {

// Brings the renderer's horizon up to date for the eye from the terrain chunks and the far tiles.
void update_horizon(Renderer& renderer, Vec3 eye);

// The main view's lists, each tested against the horizon: terrain chunks, far tiles, cliff faces, walls and
// the cover's draw items; then the cover's treaders, the eight figures of the frame nearest the eye within
// 24 m, written into both wind blocks (last frame's into the block before).
void prepare_scenery(Renderer& renderer, const View& main_view);

void draw_depth_scenery(Renderer& renderer, ov_gpu::RenderPass& pass);
void draw_depth_rest_scenery(Renderer& renderer, ov_gpu::RenderPass& pass);
void draw_ground_scenery(Renderer& renderer, ov_gpu::RenderPass& pass);

// The pass "depth rest" on the prepass's depth with the world's share only (models add theirs when they
// land in it).
void record_depth_rest(Renderer& renderer, ov_gpu::CommandEncoder& encoder);
void record_walls(Renderer& renderer, ov_gpu::CommandEncoder& encoder);
void record_far(Renderer& renderer, ov_gpu::CommandEncoder& encoder);
void record_glass(Renderer& renderer, ov_gpu::CommandEncoder& encoder);

}  // namespace ov_render
