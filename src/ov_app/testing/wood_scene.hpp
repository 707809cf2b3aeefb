// This file defines the sample wood scene for picture tests and `tools/render_shots` ("wood", "wood-meshes"): a
// stand of nine sample oaks ("tree/oak-2", three rows of three, 10 m apart, each turned its own way) on the
// world's zero, seen level from 320 m away through a narrow lens, drawn by whole frames. The oaks are parsed from
// the sample model file and uploaded by the frame sync's models hand-over
// (`game::hand_over_models_with_cards`), which bakes the crowns' impostor cards, so that this far out they are
// drawn as cards; `WoodLook::Meshes` uploads them without the bake (drawn as meshes out to their far distance),
// and `WoodLook::Bare` draws the sky alone, for comparison. No ground: the trees stand against the sky.
//
//   auto r = ov_render::testing::offscreen_renderer(256, 256);
//   ov_app::testing::draw_sample_wood(*r, ov_app::testing::WoodLook::Cards);
//   // r->hdr_scene holds the picture, ov_render::frame_stats(*r) the last frame's counts
//
// The render origin is the world's zero, so render space is world space.
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <cstdint>
#include <memory>

namespace ov_app::testing {

enum class WoodLook {
  Cards,   // uploaded with the bake: the crowns far away are impostor cards
  Meshes,  // uploaded without the bake: every part is drawn as its mesh
  Bare,    // no trees
};

// The camera's distance from the wood's middle.
inline constexpr float kWoodDistance = 320.0f;
// The wood's instance group, below the keys the presenters use.
inline constexpr std::uint64_t kWoodGroup = std::uint64_t{0xF1} << 56;

// The scene's frame input at the renderer's size, the camera `distance` m from the wood's middle.
ov_render::FrameInput wood_input(const ov_render::Renderer& renderer, float distance = kWoodDistance);

// The play world holding the wood's models and the resources the models step reads. Lives as long as the
// renderer draws the wood.
struct SampleWood {
  ov_ecs::World world;
};

// Builds the scene in `renderer` (its world passes installed when none are, its model record made), uploads the
// oaks as `look` says and sets their instance group. Gives the world that holds their models.
std::unique_ptr<SampleWood> build_sample_wood(ov_render::Renderer& renderer, WoodLook look);

// Builds the scene and draws two frames of `wood_input`, the second with the first one's shadow plan settled.
// Waits for the GPU. Gives the frame's input.
ov_render::FrameInput draw_sample_wood(ov_render::Renderer& renderer, WoodLook look);

}  // namespace ov_app::testing
