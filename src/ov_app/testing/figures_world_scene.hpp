// This file defines the figures' scene in the sample world, for the kept picture and `tools/render_shots`
// ("figures-world"): a knight, a skeleton, a wolf and a horse standing in a row on the hills west of the pond
// the program's sample world digs, seen from a little way off, under the plain daylight. The ground of the
// six chunks round them (x −64 to 128, z −64 to 64, as the program's sample world writes them) is laid from
// their heights and their trees and kit pieces go through the models presenter's step, as in the market scene
// (market_scene.hpp); the four are stepped by the figures presenter (`figures::step_figures`) from a fixed feed
// of their views, with a registry holding the sample world's own knight, foe and horse models
// (sample_knight.hpp, sample_beasts.hpp), pushed by the frame sync's `push_presented_figures` (each through its
// models' sheets, the knight as its dressed body and its kit) and drawn by whole frames. With a time of day
// ("figures-world-0.73", the moon at its highest) the row stands under the atmosphere the air system computes for
// the sample world at that time (`sample_sky.hpp`'s `sample_air`), handed to the frame as the frame sync hands it
// (`air::air_light`): the light a foe met in the game is seen by.
//
//   auto r = ov_render::testing::offscreen_renderer(320, 240);
//   const FiguresWorldShot shot = ov_app::testing::draw_figures_world_scene(*r);   // r->hdr_scene
//   const FiguresWorldShot night = ov_app::testing::draw_figures_world_scene(*r, true, 0.73f);
//
// The render origin is the world's zero.
#pragma once

#include "ov_render/face/renderer.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace ov_app::testing {

// The scene's beings by simulation id, left to right: the knight, the skeleton, the wolf and the horse.
inline constexpr std::array<std::uint32_t, 4> kWorldBeings{2, 3, 4, 5};

// What the picture was drawn with.
struct FiguresWorldShot {
  ov_render::FrameInput input;
  std::size_t pushed = 0;     // figures pushed by the frame sync
  std::size_t on_models = 0;  // of them drawn through a model of the registry, not a stand-in sheet
  // Where each being stands (its ground point, world metres), in `kWorldBeings`' order.
  std::array<std::array<double, 3>, 4> beings{};
};

// The scene's name in `render_shots` under the air at `time_of_day`: "figures-world-0.73" for 0.73.
std::string figures_world_scene(float time_of_day);

// Draws the scene and waits for the GPU; `with_figures` false draws the same frame without the four. Without a
// time of day the row stands in the plain morning light of the kept picture.
FiguresWorldShot draw_figures_world_scene(ov_render::Renderer& renderer, bool with_figures = true,
                                          std::optional<float> time_of_day = std::nullopt);

}  // namespace ov_app::testing
