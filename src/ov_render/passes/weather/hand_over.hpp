// This file defines what the presenters of the air near the view are handed of the renderer's weather
// passes: the rain, rain shafts and mist records the frame sync fills, and the cave haze's light map and
// corner. The renderer makes it (`frame/weather_hand_over.hpp`) only once the world passes are in; the snow
// trails' window is handed on its own, every frame.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/passes/weather/cave_haze.hpp"
#include "ov_render/passes/weather/rain_passes.hpp"

namespace ov_render::weather {

// The weather passes' records (`rain::update`, the rain shafts, the mist banks) and the cave haze pass
// (`cave_haze::upload_light`), by reference for one step. The rain and the mist key their marks on the
// records' addresses, which are the passes' own.
struct HandOver {
  const ov_gpu::Queue& queue;
  WeatherPasses& passes;
  cave_haze::CaveHazePass& cave_haze;
};

}  // namespace ov_render::weather
