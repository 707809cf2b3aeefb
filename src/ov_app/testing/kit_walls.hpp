// This file defines the kit walls scene for picture tests and `tools/render_shots` ("kit"): the sample
// world's building kit (`write_sample_kit`) loaded by the game's own path (`walls::load_kit_with` over the
// written files, its layer textures transcoded by the texture loader) and handed over by the frame sync's
// walls step (`hand_over_scene_walls`), with the walls of the sample world's typical chunk built by the walls job
// on a flat meadow at their foot, then the world passes' depth prepass, ground, walls and glass recorded into
// "hdr scene" (no sky, shadows or post chain) looking at the four houses from their south-west.
//
//   auto r = ov_render::testing::offscreen_renderer(128, 128);
//   ov_app::testing::draw_kit_walls(*r, true);
//   // r->hdr_scene holds the houses with their paints
//
// The chunk is (0, 0) and the render origin the world's zero, so render space is world space.
#pragma once

#include "ov_app/present/walls/kit.hpp"
#include "ov_app/present/walls/meshes.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_world/chunk_coord.hpp"

#include <memory>

namespace ov_app::testing {

// The sample kit written to a scratch folder and loaded to its end: atlas, surfaces and every layer texture.
// Stops the program when it does not load.
walls::WallKit loaded_sample_kit();

// The walls of the sample world's typical chunk at `coord`, lit by the sample lights file.
std::shared_ptr<const walls::WallMeshes> sample_walls(ov_world::ChunkCoord coord = {0, 0});

// The frame sync's walls step as a scene runs it, the world passes in: the building kit when its level rose
// (`walls::hand_over_kit`, into the renderer's own kit), then the chunks' walls with the interiors shown
// (`walls::hand_over_walls`). The kit goes apart from the walls, so a scene that handed the walls alone would
// draw them with the renderer's empty kit: a white atlas, no layers.
void hand_over_scene_walls(ov_ecs::World& world, ov_render::Renderer& renderer);

// Loads the sample kit, hands it over with its layer textures (`painted`) or with the atlas alone, sets the
// typical chunk's walls and draws them at the renderer's size. Gives the frame's input.
ov_render::FrameInput draw_kit_walls(ov_render::Renderer& renderer, bool painted);

}  // namespace ov_app::testing
