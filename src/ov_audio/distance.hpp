// This file defines the two small numeric functions of the mix: `distance_gain`, the gain a positioned sound
// gets at a distance by one of three distance models, and `blend_mix`, which moves the 26 mix parameters of
// the ambience toward a partial set of targets.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace ov_audio::distance {

// A distance law, carried by every positioned sound.
struct DistanceModel {
  float reference = 1.0f;  // metres; no attenuation nearer than this
  float maximum = 60.0f;   // metres; no further attenuation beyond this
  float rolloff = 1.0f;
  std::uint8_t model = 0;  // 0 inverse, 1 linear, any other value exponential

  friend bool operator==(const DistanceModel&, const DistanceModel&) = default;
};

// The gain at distance `d` metres. A NaN reference (which callers never produce) gives 0: the sound is silent.
float distance_gain(const DistanceModel& law, float d);

using MixParams = std::array<float, 26>;
// Override k applies to parameter (k + 12) mod 26: the two records keep their fields in different orders.
using MixOverrides = std::array<std::optional<float>, 26>;

// Moves every present override's parameter by `x` toward its target (nothing when x <= 0); gives the last
// moved value, 0 when none moved.
float blend_mix(const MixOverrides& overrides, MixParams& params, float x);

}  // namespace ov_audio::distance
