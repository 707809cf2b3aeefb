/*
 * Evaluates breakpoint envelopes, designs biquad coefficients and smooths parameters. An envelope
 * is built point by point; value_at reads it at a time, and ramp_at turns the segment under a
 * sample into a recurrence that holds until its end sample, where a new ramp has to be taken. The
 * filter designs divide through by a0 in one shared step and keep no state.
 */
#include "ov_audio/dsp.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace ov_audio::dsp {

// Times must come in ascending order, since the segment searches below rely on it.
void Envelope::push(float time, float value, Shape shape) {
  if (count >= 6) ov_base::fatal("an envelope holds at most 6 points");
  times[count] = time;
  values[count] = value;
  // No segment ends at the first point, so its shape is stored as 0 whatever was passed, and equal
  // curves compare equal.
  shapes[count] = count == 0 ? 0 : static_cast<std::uint8_t>(shape);
  ++count;
}

float Envelope::value_at(float t) const {
  if (count == 0) return 0.0f;
  if (t < times[0]) return values[0];
  if (t >= times[count - 1]) return values[count - 1];
  // Stops at the segment whose end lies after t. Of two points at the same time the later one
  // wins, which makes a jump.
  std::size_t d = 0;
  while (d + 2 < count && t >= times[d + 1]) ++d;
  const float f = (t - times[d]) / std::max(times[d + 1] - times[d], 1e-9f);
  const float a = values[d];
  const float b = values[d + 1];
  switch (shapes[d + 1]) {
    case 0: return a;
    case 1: return a + (b - a) * f;
    // Geometric interpolation: from 1 to 100 the middle is 10. It needs both ends non-zero and of
    // one sign, else the first value holds.
    default: return a * b <= 0.0f ? a : a * std::pow(b / a, f);
  }
}

Ramp Envelope::ramp_at(std::uint32_t n, float rate) const {
  const float t = static_cast<float>(n) / rate;
  const float g = value_at(t);
  if (count <= 1 || t >= times[count - 1]) return Ramp{g, 1.0f, 0.0f, kNever};
  // The segment ends at the ceiling of its corner, and never before the next sample.
  const auto end_at = [&](float time) {
    const std::uint32_t corner = ov_base::saturating_cast<std::uint32_t>(std::ceil(rate * time));
    // At kNever, n + 1 would wrap to 0.
    return std::max(corner, n == kNever ? n : n + 1);
  };
  if (t < times[0]) return Ramp{g, 1.0f, 0.0f, end_at(times[0])};
  std::size_t l = 1;
  while (l < count && times[l] <= t) ++l;
  // Counted to the exact corner, not its ceiling. With less than one sample left, the minimum of 1
  // keeps a single step from passing the target.
  const float length = std::max(rate * (times[l] - t), 1.0f);
  const std::uint32_t end = end_at(times[l]);
  switch (shapes[l]) {
    case 0: return Ramp{g, 1.0f, 0.0f, end};
    case 1: return Ramp{g, 1.0f, (values[l] - g) / length, end};
    default:
      if (g * values[l] <= 0.0f) return Ramp{g, 1.0f, 0.0f, end};
      // Starting from the value at this sample, length multiplications reach the target: 1 to 100
      // over 2 samples multiplies by 10 each time.
      return Ramp{g, std::pow(values[l] / g, 1.0f / length), 0.0f, end};
  }
}

namespace {

// The filtering cases share a0 = 1 + α, a1 = −2 cos w, a2 = 1 − α.
Coeffs normalise(float b0, float b1, float b2, float a0, float a1, float a2) {
  return Coeffs{b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

}  // namespace

float magnitude(const Coeffs& k, float freq, float rate) {
  const double w = 2.0 * std::numbers::pi * static_cast<double>(freq) / static_cast<double>(rate);
  const std::complex<double> z = std::polar(1.0, -w);
  const std::complex<double> num =
      static_cast<double>(k.b0) + static_cast<double>(k.b1) * z + static_cast<double>(k.b2) * z * z;
  const std::complex<double> den = 1.0 + static_cast<double>(k.a1) * z + static_cast<double>(k.a2) * z * z;
  return static_cast<float>(std::abs(num) / std::max(std::abs(den), 1e-30));
}

Coeffs lowpass(float c, float q) {
  c = ov_base::clamp(c, 0.0f, 1.0f);
  if (!(c < 0.999f)) return kPass;
  const float w = std::numbers::pi_v<float> * c;
  const float cw = std::cos(w);
  const float alpha = std::sin(w) / (2.0f * q);
  return normalise((1.0f - cw) / 2.0f, 1.0f - cw, (1.0f - cw) / 2.0f, 1.0f + alpha, -2.0f * cw, 1.0f - alpha);
}

Coeffs peaking(float x, float q, float a) {
  const float w = std::numbers::pi_v<float> * x;
  const float cw = std::cos(w);
  const float alpha = std::sin(w) / (2.0f * std::max(q, 0.0001f));
  return normalise(1.0f + alpha * a, -2.0f * cw, 1.0f - alpha * a, 1.0f + alpha / a, -2.0f * cw, 1.0f - alpha / a);
}

Coeffs high_shelf(float c, float gain_db) {
  const float w = c * std::numbers::pi_v<float>;
  // a is the square root of the linear gain: 6.02 dB gives about 1.414, and the response at
  // Nyquist is a * a = 2.
  const float a = std::pow(10.0f, gain_db / 40.0f);
  const float cw = std::cos(w);
  const float alpha = std::sin(w) / 2.0f * std::sqrt(2.0f);
  const float k = 2.0f * std::sqrt(a) * alpha;
  return normalise(a * ((a + 1.0f) + (a - 1.0f) * cw + k), -2.0f * a * ((a - 1.0f) + (a + 1.0f) * cw),
                   a * ((a + 1.0f) + (a - 1.0f) * cw - k), (a + 1.0f) - (a - 1.0f) * cw + k,
                   2.0f * ((a - 1.0f) - (a + 1.0f) * cw), (a + 1.0f) - (a - 1.0f) * cw - k);
}

Coeffs biquad_design(std::uint8_t mode, float cutoff, float resonance, float rate) {
  // A NaN cutoff clamps to NaN, which no comparison below accepts: it designs silence rather than garbage.
  float x = cutoff / (0.5f * rate);
  if (x != x) return mode == 0 ? kPass : kSilence;
  x = ov_base::clamp(x, 0.0f, 1.0f);
  if (mode == 0) return kPass;
  if (mode == 1) {
    if (x >= 0.999f) return kPass;
    if (x <= 0.0f) return kSilence;
  } else if (mode == 2) {
    if (x >= 0.999f) return kSilence;
    if (x <= 0.0f) return kPass;
  } else if (x >= 0.999f || x <= 0.0f) {
    return kSilence;
  }
  const float w = std::numbers::pi_v<float> * x;
  const float cw = std::cos(w);
  const float sw = std::sin(w);
  if (mode == 1 || mode == 2) {
    // Here resonance is in decibels: 6.02 gives Q 2.
    const float q = std::pow(10.0f, resonance / 20.0f);
    const float alpha = sw / (2.0f * q);
    if (mode == 1) return normalise((1.0f - cw) / 2.0f, 1.0f - cw, (1.0f - cw) / 2.0f, 1.0f + alpha, -2.0f * cw, 1.0f - alpha);
    return normalise((1.0f + cw) / 2.0f, -(1.0f + cw), (1.0f + cw) / 2.0f, 1.0f + alpha, -2.0f * cw, 1.0f - alpha);
  }
  // Here resonance is Q itself, floored to keep the division finite.
  const float alpha = sw / (2.0f * std::max(resonance, 0.0001f));
  return normalise(alpha, 0.0f, -alpha, 1.0f + alpha, -2.0f * cw, 1.0f - alpha);
}

float SmoothedParam::update(float dt) {
  const float old = value;
  // Apart from the snap below, two updates of dt/2 equal one of dt, so the speed does not depend
  // on the sub-block size.
  value = target + (value - target) * std::exp(-dt / std::max(time_constant, 1e-6f));
  if (std::fabs(value - target) < 1e-6f) value = target;
  return old;
}

float wrap_phase(float p) {
  if (p >= 0.0f && p < 1.0f) return p;
  // The floor handles several turns and negative phases alike: 2.25 gives 0.25, -0.25 gives 0.75.
  p -= std::floor(p);
  // A tiny negative phase can round up to exactly 1 after the subtraction.
  return p >= 1.0f ? 0.0f : p;
}

}  // namespace ov_audio::dsp
