/*
 * Ties a synthesis context to storage in the same object, so that cues started on the context can
 * be rendered from it. The context refers to these members, so it must not outlive the object.
 */
#include "ov_audio/sample/cue_build.hpp"

#include <algorithm>

namespace ov_audio::sample {

CueBuild::CueBuild(std::uint32_t seed, bool deterministic) {
  ctx.partials = partials;
  ctx.formant_voices = voices;
  ctx.seed = seed;
  ctx.deterministic = deterministic;
}

void CueBuild::load(std::uint8_t row, std::uint32_t takes) {
  bank::SoundBank bank;
  bank.rate = 48000.0f;
  bank.samples.assign(std::size_t{4800} * takes, 0.0f);
  for (std::uint32_t i = 0; i < takes; ++i) bank.takes.push_back({4800 * i, 4800});
  table.set(row, std::move(bank));
  // Until this call the context has no bank from here.
  ctx.bank = &table;
}

std::vector<float> CueBuild::render(float seconds) {
  std::vector<float> out(static_cast<std::size_t>(seconds * 48000.0f), 0.0f);
  for (std::size_t i = 0; i < ctx.partials_used; ++i) {
    // Rendering a copy leaves the stored partial at its start, so render can be called again.
    partial::Partial p = partials[i];
    for (std::uint32_t at = 0; at < out.size(); at += 128) {
      const auto n = std::min<std::uint32_t>(128, static_cast<std::uint32_t>(out.size()) - at);
      if (!p.render(std::span<float>(out.data() + at, n), at, at + n, 48000.0f)) break;
    }
  }
  return out;
}

}  // namespace ov_audio::sample
