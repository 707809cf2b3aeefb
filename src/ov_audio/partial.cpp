/*
 * Adds one partial's samples to a block by cutting the block into pieces inside which no envelope
 * segment ends and the filter coefficients stay fixed. A loop specialised for the partial's
 * features, chosen once per call, runs each piece. Phases, ramps, noise and filter state live in
 * the `Partial` and carry over between calls, so blocks must be rendered in order and at one rate.
 */
#include "ov_audio/partial.hpp"

#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov_audio::partial {
namespace {

constexpr float kTwoPow31Inv = 4.656612873e-10f;  // 2^-31

// Reads the generator's 32 bits as a signed number, so the scaled result is centred on zero and
// spans about -1 to 1.
float white(std::uint32_t& state) {
  return static_cast<float>(static_cast<std::int32_t>(ov_base::xorshift32_next(state))) * kTwoPow31Inv;
}

// The sample loop of one segment, instantiated once per combination of source, modulation, filter and
// low-frequency oscillator so that none of them is decided per sample.
template <Source kSource, bool kFm, bool kFilter, bool kLfo>
void render_segment(Partial& p, float* out, std::uint32_t count, float r) {
  constexpr bool kOscillator = kSource == Source::Sine || kSource == Source::Saw;
  const float depth = p.lfo_depth;
  const bool square = p.lfo_square != 0;
  const bool multiply = p.lfo_multiply != 0;
  const float lfo_step = p.lfo_rate * r;
  const float fm_step = p.fm_rate * r;
  const float gain = p.gain;
  for (std::uint32_t i = 0; i < count; ++i) {
    float x = 0.0f;
    if constexpr (kSource == Source::White) {
      x = white(p.noise_state);
    } else if constexpr (kSource == Source::Pink) {
      const float w = white(p.noise_state);
      auto& b = p.noise_filter;
      b[0] = 0.99765f * b[0] + 0.0990460f * w;
      b[1] = 0.96300f * b[1] + 0.2965164f * w;
      b[2] = 0.57f * b[2] + 1.0526913f * w;
      x = (b[0] + b[1] + b[2] + 0.1848f * w) * 0.22f;
    } else if constexpr (kSource == Source::Brown) {
      const float w = white(p.noise_state);
      // A leaky integrator: dividing by 1.02 balances the 0.02 input share, so a steady input of 1
      // settles at 1 and the state cannot outgrow the white noise feeding it.
      p.noise_filter[0] = (p.noise_filter[0] + 0.02f * w) / 1.02f;
      x = 3.5f * p.noise_filter[0];
    } else {
      float f = p.pitch_ramp.value;
      if constexpr (kFm) {
        f += p.fm_ramp.value * dsp::poly_sin(p.fm_phase);
        p.fm_phase = dsp::wrap_phase(p.fm_phase + fm_step);
      }
      const float ph = p.phase;
      if constexpr (kSource == Source::Sine) {
        x = dsp::poly_sin(ph);
      } else {
        // Modulation deeper than the pitch makes `f` negative, so the step size is passed as a
        // magnitude, capped at half a cycle per sample.
        x = dsp::blep_saw(ph, std::min(std::fabs(f * r), 0.5f));
      }
      p.phase = dsp::wrap_phase(ph + f * r);
    }
    if constexpr (kFilter) x = p.filter_state.step(p.coeffs, x);
    float a = p.amp_ramp.value;
    if constexpr (kLfo) {
      const float l = square ? (p.lfo_phase < 0.5f ? 0.848f : -0.848f) : dsp::poly_sin(p.lfo_phase);
      // With amplitude 0.8, depth 0.5 and the square at its high level, scaling gives 1.424 * 0.8
      // = 1.139 and adding gives 0.8 + 0.424 = 1.224.
      a = multiply ? (1.0f + l * depth) * a : a + l * depth;
      p.lfo_phase = dsp::wrap_phase(p.lfo_phase + lfo_step);
    }
    out[i] += x * a * gain;
    if constexpr (kOscillator) p.pitch_ramp.value = p.pitch_ramp.value * p.pitch_ramp.mul + p.pitch_ramp.add;
    if constexpr (kFm) p.fm_ramp.value = p.fm_ramp.value * p.fm_ramp.mul + p.fm_ramp.add;
    p.amp_ramp.value = p.amp_ramp.value * p.amp_ramp.mul + p.amp_ramp.add;
  }
}

using SegmentFn = void (*)(Partial&, float*, std::uint32_t, float);

template <Source kSource, bool kFm>
SegmentFn pick_rest(bool filter, bool lfo) {
  if (filter) return lfo ? &render_segment<kSource, kFm, true, true> : &render_segment<kSource, kFm, true, false>;
  return lfo ? &render_segment<kSource, kFm, false, true> : &render_segment<kSource, kFm, false, false>;
}

SegmentFn pick_segment(std::uint8_t source, bool fm, bool filter, bool lfo) {
  switch (source) {
    case 0: return pick_rest<Source::White, false>(filter, lfo);
    case 1: return pick_rest<Source::Pink, false>(filter, lfo);
    case 2: return pick_rest<Source::Brown, false>(filter, lfo);
    case 3: return fm ? pick_rest<Source::Sine, true>(filter, lfo) : pick_rest<Source::Sine, false>(filter, lfo);
    default: return fm ? pick_rest<Source::Saw, true>(filter, lfo) : pick_rest<Source::Saw, false>(filter, lfo);
  }
}

}  // namespace

SampleSpan sample_span(float start, float end, float rate) {
  return SampleSpan{
      ov_base::saturating_cast<std::uint32_t>(ov_base::round_half_away(std::max(start, 0.0f) * rate)),
      ov_base::saturating_cast<std::uint32_t>(std::ceil(std::max(start, end) * rate))};
}

bool Partial::render(std::span<float> out, std::uint32_t from, std::uint32_t to, float rate) {
  const float r = 1.0f / rate;
  const SampleSpan span = sample_span(start, end, rate);
  const std::uint32_t s0 = span.first;
  const std::uint32_t s1 = span.end;
  if (s0 >= to) return true;
  std::uint32_t q = std::max(from, s0);
  const std::uint32_t e = std::min(std::max(s1, s0), to);
  // Nothing to write: a block past the span returns false, while an empty block inside it returns
  // true and keeps the partial.
  if (q >= e) return q < s1;
  if (to - from > out.size()) ov_base::fatal("a partial's block holds {} samples, not {}", out.size(), to - from);
  const bool oscillator = source == 3 || source == 4;
  // Ramps are seeded at `q`, the first sample actually rendered. Envelope times count from the
  // start of the voice, not of the partial, so a late partial enters its envelopes partway
  // through.
  if (started == 0) {
    started = 1;
    pitch_ramp = pitch.ramp_at(q, rate);
    fm_ramp = fm_depth.ramp_at(q, rate);
    amp_ramp = amp.ramp_at(q, rate);
    filter_state = {};
    coeffs = dsp::biquad_design(filter_mode, cutoff.value_at(static_cast<float>(q) * r), resonance, rate);
    // A cutoff with fewer than two points cannot change, so its coefficients are designed once.
    next_refresh = cutoff.count >= 2 ? q + 16 : dsp::kNever;
  }
  const bool fm = oscillator && fm_depth.count >= 1;
  const SegmentFn segment = pick_segment(source, fm, filter_mode != 0, lfo_depth != 0.0f);
  // Each pass stops at the nearest boundary: from 0, with an amplitude segment ending at 10 and a
  // refresh due at 16, the pieces are [0, 10) and [10, 16). Progress depends on `ramp_at`
  // returning a segment that ends after `q`.
  while (q < e) {
    if (pitch_ramp.end <= q) pitch_ramp = pitch.ramp_at(q, rate);
    if (fm_ramp.end <= q) fm_ramp = fm_depth.ramp_at(q, rate);
    if (amp_ramp.end <= q) amp_ramp = amp.ramp_at(q, rate);
    if (q >= next_refresh) {
      coeffs = dsp::biquad_design(filter_mode, cutoff.value_at(static_cast<float>(q) * r), resonance, rate);
      next_refresh = q + 16;
    }
    std::uint32_t stop = std::min({next_refresh, amp_ramp.end, e});
    if (oscillator) stop = std::min(stop, pitch_ramp.end);
    if (fm) stop = std::min(stop, fm_ramp.end);
    segment(*this, out.data() + (q - from), stop - q, r);
    q = stop;
  }
  if (to >= std::max(s1, s0)) return false;
  // Lets a partial go before its end once its amplitude has played out and rests below about -78
  // dB. Later samples would add next to nothing.
  if (amp.last_time() <= static_cast<float>(e) * r) {
    const float final_value = amp.count == 0 ? 0.0f : amp.values[amp.count - 1];
    if (std::fabs(final_value) >= 0.00012f) return true;
    // An added oscillator still sounds over a zero amplitude; a multiplying one only scales the
    // zero.
    return lfo_depth != 0.0f && lfo_multiply == 0;
  }
  return true;
}

}  // namespace ov_audio::partial
