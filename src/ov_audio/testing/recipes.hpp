// This file defines the test recipes: a cue synthesiser made of the partial builders that the mixer tests,
// the sound probe and the benchmark play. They stay apart from the game's own cue recipes (cue_recipes.hpp)
// so that those programs hear a sound chosen by its parameters alone. The cue number does not matter; the cue
// parameters pick the sound:
//
//   p2: frequency in Hz (0: 440 x p1)    p3: length in s (0: 0.5)    p4: level (0: 0.5)
//   p5: kind: 0 a steady sine with 5 ms edges, 1 `bell_pairs`, 2 a white-noise burst, 3 64 sines
//       (`kind_stack`, the benchmark's voice of 64 partials, each through an 8 kHz low-pass; p6 other
//       than 0 sets the count)
//
//   auto [mixer, ends] = ov_audio::mixer::Mixer::create(&ov_audio::testing::test_recipe);
//   command.params = ov_audio::testing::tone(1000.0f, 1.0f, 0.25f);  // 1 kHz for 1 s at 0.25
#pragma once

#include "ov_audio/synth.hpp"

#include <array>
#include <cstdint>

namespace ov_audio::testing {

inline constexpr float kind_sine = 0.0f;
inline constexpr float kind_bell = 1.0f;
inline constexpr float kind_noise = 2.0f;
inline constexpr float kind_stack = 3.0f;

float test_recipe(std::uint8_t cue, synth::SynthCtx& ctx, float start);

// The cue parameters p2..p9 of a test sound.
std::array<float, 8> tone(float freq, float seconds, float level, float kind = kind_sine);

}  // namespace ov_audio::testing
