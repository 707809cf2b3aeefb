// This file defines what the presenters of the air near the view are handed of the renderer's weather
// passes. They fill plain records of their own (the mist's `mist::MistState`, the rain's `rain::RainState`
// with the shafts' `rain_shafts::ShaftsState`, the cave haze's `cave_haze::HazeRecord`) and hand them in;
// the hand-over writes them into the passes, which the presenters never see. The renderer makes it
// (`frame/weather_hand_over.hpp`) only once the world passes are in; the snow trails' window
// (`TrailWindow`, the record the trails presenter stamps) is handed on its own, every frame. The records are
// the area's plain data (`cave_haze_light.hpp`, `mist.hpp`, `rain.hpp`, `rain_shafts.hpp`,
// `trail_window.hpp`); the passes and the queue the light map goes through (`Uploads`) are only named here, so that this
// header brings in none of the GPU side.
#pragma once

#include "ov_render/passes/weather/cave_haze_light.hpp"
#include "ov_render/passes/weather/mist.hpp"
#include "ov_render/passes/weather/rain.hpp"
#include "ov_render/passes/weather/rain_shafts.hpp"
#include "ov_render/passes/weather/trail_window.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace ov_render {
struct Uploads;  // core/uploads.hpp
}  // namespace ov_render

namespace ov_render::cave_haze {

struct CaveHazePass;  // cave_haze.hpp

// What the cave haze step hands in every frame of the world passes: where the light map's corner lies
// relative to the render origin, whether there is haze at all, and the light map when it must be written.
struct HazeRecord {
  std::array<float, 2> corner{};
  bool active = false;
  bool write_light = false;            // `light` is the map to write this frame
  std::span<const LightTexel> light{};   // the presenter's, alive through the step
};

}  // namespace ov_render::cave_haze

namespace ov_render::weather {

struct WeatherPasses;  // rain_passes.hpp

// The weather passes' side for one step: the presenters' records go in by copy (their lists and blocks
// stay the presenters' own), the cave haze's light map by upload.
class HandOver {
 public:
  HandOver(const Uploads& uploads, WeatherPasses& passes, cave_haze::CaveHazePass& cave_haze)
      : uploads_(uploads), passes_(passes), cave_haze_(cave_haze) {}

  // What the presenters key the marks of their last hand-in on: the passes' making's number, a small handle
  // that no other making of them in the process shares (passes made again where the old ones were included).
  std::uint64_t made() const;
  // The quality's particle share, which thins the near rain: the rain's record takes it before its update.
  float rain_density() const;

  // The mist's banks, parts and block, as the mist pass draws them from now on.
  void hand_mist(const mist::MistState& mist) const;
  // The near rain with its bolt, and the rain shafts.
  void hand_rain(const rain::RainState& rain, const rain_shafts::ShaftsState& shafts) const;
  // The corner and the switch; the light map when the record says so. Whether the map was written (a map of
  // any other size than 65536 texels is refused with a warning), known when this returns.
  bool hand_cave_haze(const cave_haze::HazeRecord& haze) const;

 private:
  const Uploads& uploads_;
  WeatherPasses& passes_;
  cave_haze::CaveHazePass& cave_haze_;
};

}  // namespace ov_render::weather
