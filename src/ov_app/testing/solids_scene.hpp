// This file defines the solids scene for picture tests and `tools/render_shots` ("solids"): one chunk at the
// world's zero meshed as the game meshes it (the ground mesh job's `build_ground_mesh` with the renderer's
// vertex packing and grid list), a gentle slope with a rock outcrop standing on it (the chunk's rock solids)
// and a square cave shaft cut into the ground beside it, walled and floored by the chunk's cave solids; the
// mesh handed to the renderer by "sync terrain", then drawn by whole frames under the plain daylight, looking
// down at both. The sample world's own solids lie under its ground, or over its closed caves on the ground's
// own surface, so no picture of it shows them apart from the ground.
//
//   auto r = ov_render::testing::offscreen_renderer(128, 128);
//   const ov_render::FrameInput in = ov_app::testing::draw_solids_scene(*r, true);
//   // r->hdr_scene holds the outcrop and the shaft
//
// The render origin is the world's zero, so render space is world space.
#pragma once

#include "ov_render/face/renderer.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_world/chunk_data.hpp"

#include <array>

namespace ov_app::testing {

// The scene's ground height at chunk metres (x, z).
float solids_scene_ground(float x, float z);

// The outcrop: a squared frustum of rock on the slope, its foot sunk half a metre into the ground.
struct Outcrop {
  float x = 40.0f, z = 20.0f;  // centre
  float foot = 4.5f;           // half side at the foot
  float top = 2.2f;            // half side at the top
  float rise = 5.0f;           // top above the ground at the centre
};
// The shaft: a square opening of the cave layer, its floor `depth` under the ground at its corners.
struct Shaft {
  int x0 = 14, z0 = 34;  // the first cave vertex (whole metres)
  int cells = 8;         // cells a side
  float depth = 6.0f;
};
inline constexpr Outcrop kOutcrop{};
inline constexpr Shaft kShaft{};

// The scene's chunk: the sample world's typical chunk at (0, 0) on the scene's slope, with the shaft's cave
// layer; with `solids`, the outcrop as its rock solids and the shaft's walls and floor as its cave solids.
ov_world::chunk_data::ChunkData solids_scene_chunk(bool solids);

// The scene's eye and the point it looks at.
inline constexpr ov_render::Vec3 kSolidsEye{30.0f, 26.0f, 64.0f};
inline constexpr ov_render::Vec3 kSolidsAt{31.0f, 11.0f, 29.0f};

// Meshes the scene's chunk, hands it over by "sync terrain" (the terrain pass's other chunks taken out) and
// draws it twice at the renderer's size (`draw_twice`). Waits for the GPU. Gives the frame's input.
ov_render::FrameInput draw_solids_scene(ov_render::Renderer& renderer, bool solids);

}  // namespace ov_app::testing
