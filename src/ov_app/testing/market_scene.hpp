// This file defines the market scene for the kept picture and `tools/render_shots` ("market"): the sample
// realm's market, or rather what lies just east of it: the pond the program's sample world digs in the hills
// (`ov_world::sample::kSamplePond`), with a horse team's cart on the pond's bank and the realm's rowboat out
// on the pond, rowed by the knight, as one frame of the scripted feed over the sample realm has them
// (sample_feed.hpp: the simulation of the sample realm, the knight on the shore taking the oars and rowing
// out), seen from above the trees that stand in the sample chunks' hills (the market among them: the sample
// world draws nothing of the market itself, so the picture looks past it). The ground of the six chunks in
// view (x −64 to 128, z −64 to 64, as the program's sample world writes them) is laid from their heights,
// their trees and kit pieces go through the models presenter's step, the pond's water through the chunk
// water job and `water::sync_water`, the boat through the boats presenter (`boats::present_boats`, its three
// models read from the files the sample world carries, the boat and its rower the feed's views) and the cart
// through the carts presenter on the same ground, pushed with the frame sync's `push_carts`. The sample
// town's day plans send no one out with a cart, so the cart's team is scripted here: it walks south on the
// bank.
//
//   auto r = ov_render::testing::offscreen_renderer(320, 240);
//   const MarketShot shot = ov_app::testing::draw_market_scene(*r);   // r->hdr_scene holds the picture
//
// The render origin is the world's zero.
#pragma once

#include "ov_render/face/renderer.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace ov_app::testing {

// The camera: over the pond's south-east water, clear of the trees, looking down north-west to the boat, the
// cart on the bank and the market beyond the trees.
inline constexpr std::array<double, 2> kMarketEye{52.0, -14.0};
inline constexpr float kMarketEyeHeight = 12.0f;  // metres over the ground under it

// What the picture was drawn with.
struct MarketShot {
  ov_render::FrameInput input;
  std::uint32_t hulls = 0;       // the renderer's hull count
  std::size_t rowers = 0;        // figures pushed by the boats
  std::uint32_t rower = 0;       // the simulation id at the boat's oars (0 for nobody)
  std::size_t cart_figures = 0;  // figures pushed by the carts (beast, body, two wheels a team)
  std::array<double, 3> boat{};  // the rowed boat's centre
  std::array<double, 3> cart{};  // the cart body's centre
};

// The frames of the scripted feed over the sample realm (sample_feed.hpp) the boat is taken from: the knight
// has rowed for about two seconds.
inline constexpr int kMarketFeedFrames = 90;

// Draws the scene and waits for the GPU.
MarketShot draw_market_scene(ov_render::Renderer& renderer);

}  // namespace ov_app::testing
