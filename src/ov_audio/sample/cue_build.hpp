// This file defines `CueBuild`, the build context the cue builders' tests start cues on: 64 partial slots,
// three formant voices and a bank table whose rows are filled on demand, with the partials rendered alone.
#pragma once

#include "ov_audio/bank.hpp"
#include "ov_audio/partial.hpp"
#include "ov_audio/synth.hpp"
#include "ov_audio/voices.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ov_audio::sample {

struct CueBuild {
  std::array<partial::Partial, 64> partials{};
  std::array<voices::FormantVoice, 3> voices{};
  bank::BankTable table;
  synth::SynthCtx ctx;

  explicit CueBuild(std::uint32_t seed, bool deterministic = false);
  CueBuild(const CueBuild&) = delete;
  CueBuild& operator=(const CueBuild&) = delete;

  // Fills bank row `row` with `takes` silent takes of 4,800 frames at 48 kHz and hands the table to the context.
  void load(std::uint8_t row, std::uint32_t takes = 4);
  // The partials the builders started, summed at 48 kHz for `seconds`, in blocks of 128 frames.
  std::vector<float> render(float seconds);
  std::span<const partial::Partial> used() const { return {partials.data(), ctx.partials_used}; }
};

}  // namespace ov_audio::sample
