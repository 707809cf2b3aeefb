// This file defines the sky's two resources of the play world: the time of day and the weather, which the
// game step sets and the air computation, the presenters and the sound read.
#pragma once

namespace ov_world::sky {

// Resource: the position in the day-night cycle as a fraction of one cycle. Readers take it modulo 1 (it
// may have been written as a running day count): [0, 0.46) is full day, night falls over [0.46, 0.5), full
// night lasts until 0.96 and day returns by 1.
struct TimeOfDay {
  float value = 0.3f;
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// Resource: the weather, each value 0 to 1.
struct Weather {
  float clouds = 0.0f;
  float rain = 0.0f;
  float storm = 0.0f;    // storminess: drives lightning
  float mist = 0.0f;
  float wetness = 0.0f;  // ground wetness accumulated from rain
  friend bool operator==(const Weather&, const Weather&) = default;
};

}  // namespace ov_world::sky
