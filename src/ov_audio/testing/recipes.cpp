/*
 * Turns cue parameters into one test sound, a bell, a noise burst, a sine or a stack of filtered
 * sines, and returns its length in seconds.
 */
#include "ov_audio/testing/recipes.hpp"

#include "ov_audio/builders.hpp"

#include <algorithm>

namespace ov_audio::testing {

// The fifth value is p6, and its 0 leaves a stack at 64 sines.
std::array<float, 8> tone(float freq, float seconds, float level, float kind) {
  return {freq, seconds, level, kind, 0.0f, 0.0f, 0.0f, 0.0f};
}

float test_recipe(std::uint8_t, synth::SynthCtx& ctx, float start) {
  const float freq = ctx.p[2] > 0.0f ? ctx.p[2] : 440.0f * ctx.p[1];
  const float length = ctx.p[3] > 0.0f ? ctx.p[3] : 0.5f;
  const float level = ctx.p[4] > 0.0f ? ctx.p[4] : 0.5f;
  const int kind = static_cast<int>(ctx.p[5]);
  if (kind == 1) {
    builders::bell_pairs(ctx, start, freq, level, length);
    return length;
  }
  if (kind == 2) {
    // The subtraction turns the burst's result into a length from `start`, as the other kinds
    // return.
    return builders::noise_burst(ctx, start, builders::NoiseSpec{0, 0, 0.0f, 1.0f, 0.001f, length, level}) - start;
  }
  partial::Partial p;
  p.pitch.push(start, freq);
  // A quarter of the length at most, so the two ramps can't overlap: a 10 ms sound gets edges of
  // 2.5 ms.
  const float edge = std::min(0.005f, length / 4.0f);
  p.amp.push(start, 0.0f);
  p.amp.push(start + edge, level);
  p.amp.push(start + length - edge, level);
  p.amp.push(start + length, 0.0f);
  p.start = start;
  p.end = start + length;
  if (kind == 3) {
    const int count = ctx.p[6] > 0.0f ? static_cast<int>(ctx.p[6]) : 64;
    for (int i = 0; i < count; ++i) {
      partial::Partial q = p;
      // The copy already holds the pitch point of `p` at `start`, so it is emptied before its own
      // is pushed. Each sine lies 1% of `freq` above the one before: from 440 Hz the 64th is at
      // 717.2 Hz.
      q.pitch = {};
      q.pitch.push(start, freq * (1.0f + 0.01f * static_cast<float>(i)));
      q.filter_mode = 1;  // each through a low-pass, as a filtered partial of a cue would be
      q.cutoff.push(start, 8000.0f);
      synth::push_partial(ctx, q);
    }
    return length;
  }
  synth::push_partial(ctx, p);
  return length;
}

}  // namespace ov_audio::testing
