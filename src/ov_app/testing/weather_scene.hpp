// This file defines the weather scenes for picture tests and `tools/render_shots`: the rain passes drawn
// with what the frame sync's own weather steps make of a scripted frame, over a cleared grey sky.
//
//   "weather"  from 10 m above flat ground looking north and a little up in heavy rain under a storm: the
//              distant rain shafts of `rain::fill_shafts`, a bolt 250 m ahead from `rain::strike_bolt` and the
//              rain around the view from `rain::near_weather`
//   "mist"     from 3 m above flat ground, the low mist layer of `mist::fill_parts` and one bank of
//              `mist::fill_banks` 40 m ahead
//   "dusk"     the rain scene's view under the dusk sky of the renderer's "sky" shot (its clouds, cirrus and
//              storm cell, drawn by the sky pass) instead of the grey backdrop: the shafts, a mist bank 60 m
//              ahead with the low layer, the bolt and the rain, in the frame's order
//
//   auto r = ov_render::testing::offscreen_renderer(128, 128);
//   const WeatherShot shot = ov_app::testing::draw_weather_scene(*r, WeatherScene::Rain);
//
// The render origin is the world's zero, so render space is world space.
#pragma once

#include "ov_render/frame/details/renderer.hpp"

#include <cstdint>

namespace ov_app::testing {

enum class WeatherScene : std::uint8_t { Rain, Mist, Dusk };

// What the scene handed the passes.
struct WeatherShot {
  std::uint32_t shafts = 0;
  std::uint32_t bolt_vertices = 0;
  std::uint32_t drops = 0;
  std::uint32_t mist_parts = 0;
  std::uint32_t mist_banks = 0;
};

// The sky's clear colour behind the passes of the rain and mist scenes, linear.
inline constexpr float kWeatherBackdrop = 0.05f;

// Draws `scene` into the renderer's "hdr scene".
WeatherShot draw_weather_scene(ov_render::Renderer& renderer, WeatherScene scene);

}  // namespace ov_app::testing
