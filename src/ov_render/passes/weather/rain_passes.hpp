// This file defines the GPU side of the three weather passes: "rain shafts" (distant curtains of rain under
// storm clouds, right after the sky), "mist" (drifting bank puffs and free sprites) and "rain" with "snow"
// (streaks, flakes and lightning bolts made in the vertex shader from hashes of the vertex index), each with
// its storage block, bind group and pipeline, the processor records the frame sync hands in
// (`weather::HandOver`, `hand_over.hpp`), and the recording of each pass.
//
//   weather::WeatherPasses w = weather::weather_passes(device, frame_view_layout, sky_layout);
//   rain::update(w.rain_state, &record);                   // the rain's record, before it is handed in
//   weather::record_rain_shafts(renderer, w, encoder);     // after the sky
//   weather::record_mist(renderer, w, encoder);            // after the particles
//   weather::record_rain(renderer, w, encoder);
//
// The device blends every colour target of a pipeline alike, so the rain draws into the scene colour alone
// (its streaks are not marked in "velocity").
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/scene_pass.hpp"
#include "ov_render/face/weather/mist.hpp"
#include "ov_render/face/weather/rain.hpp"
#include "ov_render/face/weather/rain_shafts.hpp"

#include <cstdint>
#include <string_view>

namespace ov_render::weather {

struct WeatherPasses {
  // Unique over the process, given when the passes are made (0 for passes put together by hand): a step that
  // leaves its last output in place while its inputs stay the same compares this, not the passes' address,
  // which a renderer made again after a lost device may well give its passes again.
  std::uint64_t made = 0;
  ov_gpu::BindGroupLayout mist_layout, rain_layout, shafts_layout;
  ov_gpu::Buffer mist_buffer, rain_buffer, shafts_buffer;
  ov_gpu::BindGroup mist_group, rain_group, shafts_group;
  ov_gpu::RenderPipeline mist, rain, snow, shafts;
  mist::MistState mist_state;
  rain::RainState rain_state;
  rain_shafts::ShaftsState shafts_state;
};

std::string_view mist_text();
std::string_view rain_text();
std::string_view rain_shafts_text();

// Makes the three passes; the rain shafts bind the sky's group as their group 1.
WeatherPasses weather_passes(const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& frame_view_layout,
                             const ov_gpu::BindGroupLayout& sky_layout);

// Each records its pass (uploading its whole block first) when it has something to draw; the caller checks
// the sky hidden flag and the world. Each gives whether it recorded. The shafts bind the sky's group.
bool record_rain_shafts(const SceneContext& scene, const ov_gpu::BindGroup& sky_group, WeatherPasses& passes,
                        ov_gpu::CommandEncoder& encoder);
bool record_mist(const SceneContext& scene, WeatherPasses& passes, ov_gpu::CommandEncoder& encoder);
bool record_rain(const SceneContext& scene, WeatherPasses& passes, ov_gpu::CommandEncoder& encoder);

}  // namespace ov_render::weather
