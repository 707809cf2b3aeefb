// This file defines `PlayedWeather`, the weather as the game step last played it.
#pragma once

#include "ov_world/sky.hpp"

#include <optional>

namespace ov_app::weather {

// Resource of the play world: when the weather was last played and what it was; absent until then.
struct PlayedWeather {
  struct Played {
    double time = 0.0;  // clock seconds
    ov_world::sky::Weather weather;
    friend bool operator==(const Played&, const Played&) = default;
  };
  std::optional<Played> last;
  friend bool operator==(const PlayedWeather&, const PlayedWeather&) = default;
};

}  // namespace ov_app::weather
