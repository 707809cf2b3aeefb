// This file defines the boats' scene for picture tests and `tools/render_shots` ("boats"): a rowboat on the
// stream of the water scene (stream_water.hpp), rowed by a knight at the middle of the drive, beside a second
// boat whose oars are shipped, both drawn by the boats presenter (`boats::present_boats`) from the models of
// boat_models.hpp: an open wooden hull of 3.6 m with a thwart, an oar of 2.1 m whose blade lies about 1.3 m
// out from its pivot, and the box mannequin as the plain man at the oars. The same three models are the sample
// world's boat models ("boat/rowboat", "boat/oar", "people/man"), which `write_boat_models` writes as its files;
// here the hull is planked besides: its material's base colour a picture of boards and seams, handed with it as
// its loading hands a transcoded texture, so that the picture shows the hull's sheet textured.
//
//   auto r = ov_render::testing::offscreen_renderer(256, 192);
//   const BoatShot shot = ov_app::testing::draw_boat_scene(*r);   // r->hdr_scene holds the picture
//
// The render origin is the world's zero.
#pragma once

#include "ov_app/present/boats/boats.hpp"
#include "ov_app/sample/boat_models.hpp"
#include "ov_assets/model/model.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <array>
#include <cstdint>
#include <filesystem>

namespace ov_app::testing {

// The scene's two boats and the rower: boat 4 rowed by knight 7 at `phase` seconds of the stroke, boat 5
// resting, nobody in it. Without the knight kit loaded the knight rows as the crew figure, the plain man.
inline constexpr std::uint32_t kRowedBoat = 4, kRestingBoat = 5, kSceneRower = 7;
inline constexpr std::array<double, 3> kRowedAt{31.2, 0.0, 30.0};  // y: the stream's level there
inline constexpr std::array<double, 3> kRestingAt{33.4, 0.0, 25.5};
// How far the hulls sit in the water: their keel this far below the surface.
inline constexpr double kDraught = 0.15;

// What the picture was drawn with.
struct BoatShot {
  ov_render::FrameInput input;
  std::uint32_t hulls = 0;   // the renderer's hull count
  std::size_t figures = 0;   // rower figures pushed by the boats
  std::size_t instances = 0; // hull and oar figures
};

// Draws the scene: `with_boats` false draws the same stream without any boat.
BoatShot draw_boat_scene(ov_render::Renderer& renderer, bool with_boats = true, double phase = 0.4);

}  // namespace ov_app::testing
