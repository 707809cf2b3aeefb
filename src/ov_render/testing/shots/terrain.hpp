// This file defines the terrain's synthetic scenes: ground chunks packed from a height and weight field as
// the ground mesh job packs them (`add_ground`), a frame input lit plainly (`ground_input`), and the ground
// drawn through the world passes' real path (`draw_ground`): the depth prepass "depth" with "depth ground",
// then "ground" on equal depth. The picture tests use them, and `tools/render_shots` writes the scene
// "terrain" (a hill with every weight band, `draw_terrain_scene`) as a PNG.
#pragma once

#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/details/world/passes.hpp"
#include "ov_render/passes/ground/terrain.hpp"

#include <functional>

namespace ov_render::shots {

// One vertex of a synthetic field: its height and the attributes `terrain::pack_vertex` packs, with the
// bytes the mesh job writes itself (rock-face allowance, rock relief, stream bed).
struct GroundSample {
  float height = 0.0f;
  terrain::VertexAttributes attributes{};
  float rock_face = 0.0f;
  float rock_relief = 0.0f;
  float stream_bed = 0.0f;
};
// Plain grass: every weight 0, tint 1.
GroundSample plain_grass();
using GroundField = std::function<GroundSample(float x, float z)>;

// Installs the world passes when they are not yet (built on this thread): those of `parts` alone, the rest
// left empty, for a picture that draws only them. They are of the full detail on any adapter, and so is the
// renderer's building kit made again while it is the empty one.
void ensure_world(Renderer& renderer, const world::WorldParts& parts = world::kAllParts);

// Adds chunks_x × chunks_z chunks from the corner (x0, z0) (multiples of 64 m, render space) sampled from
// `field`; normals from the field's heights one metre either side.
void add_ground(Renderer& renderer, float x0, float z0, int chunks_x, int chunks_z, const GroundField& field);

// A frame input of width × height looking from `eye` at `target`: a sun of colour pi from `sun_dir` (so a
// lit flat pixel is about its albedo), no shadow, no haze or mist, neutral moods.
FrameInput ground_input(std::uint32_t width, std::uint32_t height, Vec3 eye, Vec3 target, Vec3 sun_dir = {0, 1, 0});

// Writes the views, culls the chunks and records the ground into "hdr scene" (cleared to transparent black
// first); `single_pass` draws with the colour-with-depth pipeline (or `pipeline` when given) in one pass
// instead. Waits for the GPU and gives the main view it wrote.
View draw_ground(Renderer& renderer, const FrameInput& input, bool single_pass = false,
                 const ov_gpu::RenderPipeline* pipeline = nullptr);

// The scene "terrain": a hill of 3 × 3 chunks with every weight band in its own sector, a glacier on top.
void draw_terrain_scene(Renderer& renderer);

}  // namespace ov_render::shots
