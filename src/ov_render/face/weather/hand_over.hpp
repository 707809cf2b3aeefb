// This file defines what the presenters of the air near the view hand the renderer's weather passes. They fill
// plain records of their own (the mist's `mist::MistState`, the rain's `rain::RainState` with the shafts'
// `rain_shafts::ShaftsState`, the cave haze's `cave_haze::HazeRecord`) and hand them in through one record,
// `weather::HandOver`, which the renderer's prepare step (`face/weather.hpp`: `prepare_weather`)
// writes into the passes right after the step; the presenters never see the passes. The renderer makes it
// only once the world passes are in; the snow trails' window (`TrailWindow`, the record the trails presenter
// stamps) is handed on its own, every frame. The records are the area's plain data (`cave_haze_light.hpp`,
// `mist.hpp`, `rain.hpp`, `rain_shafts.hpp`, `trail_window.hpp`), so that this header brings in none of the GPU
// side.
#pragma once

#include "ov_render/face/weather/cave_haze_light.hpp"
#include "ov_render/face/weather/mist.hpp"
#include "ov_render/face/weather/rain.hpp"
#include "ov_render/face/weather/rain_shafts.hpp"
#include "ov_render/face/weather/trail_window.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_render::cave_haze {

// What the cave haze step hands in every frame of the world passes: where the light map's corner lies
// relative to the render origin, whether there is haze at all, and the light map when it must be written,
// held by the record until the prepare step.
struct HazeRecord {
  std::array<float, 2> corner{};
  bool active = false;
  bool write_light = false;          // `light` is the map to write this frame
  std::vector<LightTexel> light{};
};

// Whether the prepare step writes the record's light map: one is to be written, of 65536 texels (a map of any
// other size is refused there with a warning). Known when the record is filled, so that the presenter marks
// the map it handed as taken on the same frame.
inline bool takes_light(const HazeRecord& haze) { return haze.write_light && haze.light.size() == kTexels; }

}  // namespace ov_render::cave_haze

namespace ov_render::weather {

// The weather passes' hand-over for one step: what the presenters read of the passes, given when it is made,
// and what they hand in, which the prepare step copies into the passes (the mist's, the rain's and the shafts'
// records, whose lists and blocks stay the presenters' own) or uploads (the cave haze's light map), then
// empties.
struct HandOver {
  // What the presenters key the marks of their last hand-in on: the passes' making's number, a small handle
  // that no other making of them in the process shares (passes made again where the old ones were included).
  std::uint64_t made = 0;
  // The quality's particle share, which thins the near rain: the rain's record takes it before its update.
  float rain_density = 0.0f;
  // The mist's banks, parts and block, as the mist pass draws them from then on: the presenter's record,
  // alive through the step.
  const mist::MistState* mist = nullptr;
  // The near rain with its bolt, and the rain shafts: the presenter's records, alive through the step (both
  // or neither).
  const rain::RainState* rain = nullptr;
  const rain_shafts::ShaftsState* shafts = nullptr;
  // The corner and the switch; the light map when the record says so (`takes_light`).
  std::optional<cave_haze::HazeRecord> cave_haze{};
};

}  // namespace ov_render::weather
