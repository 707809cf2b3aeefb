// This file defines what the mixer knows of each cue number before it builds one: its priority class (a
// higher class survives stealing), its gain and, for the 49 cues that play a recorded take when their bank
// row is loaded, the bank recipe.
#pragma once

#include <cstdint>
#include <optional>

namespace ov_audio::cue_table {

// Number of cue numbers.
inline constexpr std::size_t kCues = 150;

// The class a flat (2D) cue gets one more of, except class 4.
std::uint8_t priority_class(std::uint8_t cue);
// The cue's own gain; 1 for numbers outside the table.
float cue_gain(std::uint8_t cue);

// A cue that plays a take of a bank row.
struct BankRecipe {
  std::uint8_t row = 0;
  std::uint8_t first = 0;      // first take index
  std::uint16_t count = 0;     // takes to choose from; kAll: every take from the first on
  float gain = 0.0f;
  float rate = 1.0f;
  float spread = 0.0f;         // rate spread v
  float intensity = 0.0f;      // intensity weight S, 0 = none
  float lowpass = 0.0f;        // voice low-pass Hz, 0 = none
  bool also = false;           // the cue synthesiser runs as well
  float second_layer = 0.0f;   // gain of a second request on take 1, 0 = none
};
inline constexpr std::uint16_t kAll = 0xFFFF;

std::optional<BankRecipe> bank_recipe(std::uint8_t cue);

}  // namespace ov_audio::cue_table
