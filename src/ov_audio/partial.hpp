// This file defines `Partial`, one generator of a synthesised voice: a noise source or an oscillator,
// optionally frequency-modulated by a sine, optionally filtered by one biquad, shaped by breakpoint envelopes
// and an optional low-frequency oscillator, and summed into the voice's mono block by `render`. A voice holds
// up to 64 of them; the recipes fill them (see synth.hpp for the builders and the reset), the mixer renders
// them once per sub-block on the audio thread.
#pragma once

#include "ov_audio/dsp.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace ov_audio::partial {

// Source kinds.
enum class Source : std::uint8_t { White = 0, Pink = 1, Brown = 2, Sine = 3, Saw = 4 };

// One generator; the recipe fills everything but the ramps, `coeffs`, `filter_state`, `next_refresh` and
// `started`. The defaults are the template every builder starts from (the reset sets the noise state).
struct Partial {
  std::uint32_t noise_state = 0x36DEB503u;    // xorshift32 state of the noise source
  std::array<float, 3> noise_filter{};        // pink filter states b0, b1, b2; brown keeps its integrator in [0]
  dsp::Ramp pitch_ramp;                       // running segment of `pitch`
  dsp::Ramp fm_ramp;                          // running segment of `fm_depth`
  dsp::Ramp amp_ramp;                         // running segment of `amp`
  dsp::Envelope pitch;                        // oscillator frequency, Hz
  dsp::Envelope fm_depth;                     // modulation depth, Hz; points on an oscillator turn FM on
  dsp::Envelope cutoff;                       // filter cutoff or centre, Hz
  dsp::Envelope amp;                          // amplitude
  float start = 0.0f;                         // seconds from the voice's start
  float end = 0.0f;                           // seconds from the voice's start
  float fm_rate = 0.0f;                       // Hz of the modulating sine
  float resonance = 1.0f;                     // low- and high-pass: dB; band-pass: Q
  float lfo_rate = 0.0f;                      // Hz
  float lfo_depth = 0.0f;                     // 0: no low-frequency oscillator
  float gain = 1.0f;                          // output gain
  std::uint32_t seed = 1;                     // the seed the partial was reset with (not read by the render)
  float phase = 0.0f;                         // carrier phase in cycles, [0, 1)
  float fm_phase = 0.0f;                      // modulator phase in cycles
  float lfo_phase = 0.0f;                     // low-frequency oscillator phase in cycles
  dsp::Coeffs coeffs;                         // the biquad, divided by a0
  dsp::BiquadState filter_state;              // s1, s2
  std::uint32_t next_refresh = dsp::kNever;   // sample of the next cutoff re-evaluation
  std::uint8_t source = 3;                    // a `Source`
  std::uint8_t filter_mode = 0;               // 0 none, 1 low-pass, 2 high-pass, 3+ band-pass
  std::uint8_t lfo_square = 0;                // 0: sine shape; other: square
  std::uint8_t lfo_multiply = 0;              // 0: added to the amplitude; other: scales it
  std::uint8_t started = 0;                   // 0 until the first render

  // Adds voice samples [from, to) into `out` (out[0] is sample `from`, at least to - from long) at `rate`
  // Hz. True while the partial stays in its voice; on false the mixer removes it.
  bool render(std::span<float> out, std::uint32_t from, std::uint32_t to, float rate);
};

// The first and the end sample of a partial at `rate`: round(max(start, 0) * rate) and
// ceil(max(start, end) * rate), saturating.
struct SampleSpan {
  std::uint32_t first = 0;
  std::uint32_t end = 0;
};
SampleSpan sample_span(float start, float end, float rate);

}  // namespace ov_audio::partial
