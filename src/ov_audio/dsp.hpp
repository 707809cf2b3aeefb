// This file defines the small signal-processing pieces the audio engine is built from: the breakpoint
// envelope `Envelope` and the running segment `Ramp` that renders it by recurrence, the biquad filter in
// transposed direct form II with its designs (the Audio EQ Cookbook low-pass, high-pass, constant-peak
// band-pass, peaking and high-shelf forms), the smoothed mix parameter `SmoothedParam`, and the polynomial
// sine the renderers use instead of the C library's.
//
// Names: the synthesis records call the breakpoint envelope a `Curve`; it is this `Envelope`.
#pragma once

#include <array>
#include <cstdint>

namespace ov_audio::dsp {

// Sample index meaning "never" (a ramp that does not end, a filter that is not refreshed).
inline constexpr std::uint32_t kNever = 0xFFFFFFFFu;

// Segment shapes of an envelope: the shape of segment i is the one stored at point i.
enum class Shape : std::uint8_t { Step = 0, Linear = 1, Exponential = 2 };

// The running segment of an envelope: per sample, value <- value * mul + add, until sample `end`.
struct Ramp {
  float value = 0.0f;
  float mul = 1.0f;
  float add = 0.0f;
  std::uint32_t end = kNever;  // the sample at which the segment must be set up again

  friend bool operator==(const Ramp&, const Ramp&) = default;
};

// A breakpoint curve of up to 6 points, a plain record copied freely.
struct Envelope {
  std::array<float, 6> times{};          // seconds from the voice's start, ascending
  std::array<float, 6> values{};         // point values
  std::uint8_t count = 0;                // points used, 0..6
  std::array<std::uint8_t, 6> shapes{};  // shapes[i]: shape of the segment ending at point i (a `Shape`)

  // Appends a point; a seventh stops the program.
  void push(float time, float value, Shape shape = Shape::Linear);
  // The curve's value at `t` seconds.
  float value_at(float t) const;
  // The ramp that starts at sample `n` at `rate` Hz.
  Ramp ramp_at(std::uint32_t n, float rate) const;
  // The time of the last point (0 without points).
  float last_time() const { return count == 0 ? 0.0f : times[count - 1]; }

  friend bool operator==(const Envelope&, const Envelope&) = default;
};

// Biquad coefficients b0, b1, b2, a1, a2, already divided by a0.
struct Coeffs {
  float b0 = 1.0f;
  float b1 = 0.0f;
  float b2 = 0.0f;
  float a1 = 0.0f;
  float a2 = 0.0f;

  friend bool operator==(const Coeffs&, const Coeffs&) = default;
};
inline constexpr Coeffs kPass{};
inline constexpr Coeffs kSilence{0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

// Filter modes of a partial: 0 none, 1 low-pass, 2 high-pass, 3 and above band-pass.
Coeffs biquad_design(std::uint8_t mode, float cutoff, float resonance, float rate);

// The magnitude of the filter's response at `freq` Hz for a rate of `rate` Hz.
float magnitude(const Coeffs& k, float freq, float rate);

// The cookbook low-pass at normalised cutoff `c` (a fraction of Nyquist, clamped to [0, 1]) with quality `q`;
// c >= 0.999 passes the signal unchanged.
Coeffs lowpass(float c, float q);
// The cookbook peaking filter at normalised centre `x` (in (0, 1)), width `q` and linear peak gain `a`.
Coeffs peaking(float x, float q, float a);
// The cookbook high shelf of slope 1 at normalised corner `c` with gain 10^(gain_db / 40) squared.
Coeffs high_shelf(float c, float gain_db);

// One biquad's running state; `step` is the transposed direct form II.
struct BiquadState {
  float s1 = 0.0f;
  float s2 = 0.0f;

  float step(const Coeffs& k, float x) {
    const float y = k.b0 * x + s1;
    s1 = k.b1 * x - k.a1 * y + s2;
    s2 = k.b2 * x - k.a2 * y;
    return y;
  }
};

// A mix parameter that follows its target with a time constant, once per sub-block.
struct SmoothedParam {
  float value = 0.0f;
  float target = 0.0f;
  float time_constant = 0.03f;  // seconds

  // Moves `value` one sub-block of `dt` seconds toward `target`; returns the value before the move.
  float update(float dt);
};

// sin(2π p) for a phase p in [0, 1), from the odd polynomial the renderers share (within 1e-4 of the sine).
inline float poly_sin(float p) {
  float u = p - 0.5f;
  if (u > 0.25f) u = 0.5f - u;
  else if (u < -0.25f) u = -0.5f - u;
  const float u2 = u * u;
  return -(u * (6.2831855f + u2 * (-41.3417f + u2 * (81.60525f - 76.70586f * u2))));
}

// The band-limited sawtooth (polyBLEP) at phase `p` with phase step `dt` (at most 0.5), amplitude 0.848.
inline float blep_saw(float p, float dt) {
  float x = 2.0f * p - 1.0f;
  if (p < dt) {
    const float t = p / dt;
    x -= 2.0f * t - t * t - 1.0f;
  } else if (p > 1.0f - dt) {
    const float t = (p - 1.0f) / dt;
    x -= t * t + 2.0f * t + 1.0f;
  }
  return x * 0.848f;
}

// Wraps a phase into [0, 1) by subtracting its floor when it has left that range.
float wrap_phase(float p);

}  // namespace ov_audio::dsp
