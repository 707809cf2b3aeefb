/*
 * Runs block effects of the mix: a two-tap echo into the ambience, a stereo slap-back on the
 * effects, a low-pass muffle and a limiter. set_sample_rate derives the rate-dependent values that
 * process uses, so it comes first. Delay lines and filter states carry over between blocks, and
 * both delays go idle 3 s after their input stops. Gains and amounts given as two values run
 * linearly across the block.
 */
#include "ov_audio/effects.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_audio::effects {
namespace {

constexpr std::size_t kEchoCapacity = 134400;    // 0.7 s at 192000 Hz
constexpr std::size_t kSlapCapacity = 48000;     // frames

std::size_t delay_length(float seconds, float rate, std::size_t capacity) {
  const auto samples = ov_base::saturating_cast<std::size_t>(seconds * rate);
  // At least 1 and at most the allocated size, so an index below the length is inside the line.
  // 0.19 s at 48000 Hz is 9120.
  return std::max<std::size_t>(1, std::min(samples, capacity));
}

std::uint32_t hang_samples(float rate) { return ov_base::saturating_cast<std::uint32_t>(3.0f * rate); }

}  // namespace

void Pair::clear(std::size_t n) {
  std::fill_n(left.begin(), n, 0.0f);
  std::fill_n(right.begin(), n, 0.0f);
}

Echo::Echo() : a_(kEchoCapacity, 0.0f), b_(kEchoCapacity, 0.0f) {}

void Echo::set_sample_rate(float rate) {
  rate_ = rate;
  length_a_ = delay_length(0.33f, rate, kEchoCapacity);
  length_b_ = delay_length(0.61f, rate, kEchoCapacity);
  std::fill(a_.begin(), a_.end(), 0.0f);
  std::fill(b_.begin(), b_.end(), 0.0f);
  index_a_ = 0;
  index_b_ = 0;
  filter_ = dsp::lowpass(std::min(1.0f, 1700.0f / (rate / 2.0f)), 1.0592537f);
  state_ = {};
  hang_ = 0;
}

void Echo::process(const Mono& e, Pair& ambience, std::size_t n) {
  const bool input = std::any_of(e.begin(), e.begin() + static_cast<std::ptrdiff_t>(n), [](float v) { return v != 0.0f; });
  if (input) {
    // Each block with input restarts the 3 s tail, 144000 samples at 48000 Hz; once it has run
    // out, silent blocks cost only the scan.
    hang_ = hang_samples(rate_);
  } else if (hang_ == 0) {
    return;
  }
  hang_ -= std::min<std::uint32_t>(hang_, static_cast<std::uint32_t>(n));
  for (std::size_t k = 0; k < n; ++k) {
    // Both slots are read before they are overwritten, which makes each delay exactly its length.
    const float y = state_.step(filter_, a_[index_a_] + b_[index_b_]);
    a_[index_a_] = e[k];
    // Only the longer line feeds back, so an impulse returns at 0.33 s and 0.61 s, then at 0.94 s
    // and 1.22 s scaled by 0.32, low-passed on each pass.
    b_[index_b_] = 0.32f * y + e[k];
    if (++index_a_ >= length_a_) index_a_ = 0;
    if (++index_b_ >= length_b_) index_b_ = 0;
    ambience.left[k] += 0.55f * y;
    ambience.right[k] += 0.55f * y;
  }
}

SlapBack::SlapBack() : line_(kSlapCapacity, {0.0f, 0.0f}) {}

void SlapBack::set_sample_rate(float rate) {
  rate_ = rate;
  length_ = delay_length(0.19f, rate, kSlapCapacity);
  std::fill(line_.begin(), line_.end(), std::array<float, 2>{0.0f, 0.0f});
  index_ = 0;
  filter_ = dsp::lowpass(std::min(1.0f, 2400.0f / (rate / 2.0f)), 1.1220185f);
  left_ = {};
  right_ = {};
  hang_ = 0;
}

void SlapBack::process(Pair& effects, Pair& ambience, Mono& reverb_send, float e0, float e1, std::size_t n) {
  // The tail keeps running for 3 s after the amount falls to 0, so the repeats die away instead of
  // being cut.
  if (e0 > 1e-4f || e1 > 1e-4f) hang_ = hang_samples(rate_);
  const bool running = hang_ != 0;
  hang_ -= std::min<std::uint32_t>(hang_, static_cast<std::uint32_t>(n));
  const float fn = static_cast<float>(n);
  for (std::size_t k = 0; k < n; ++k) {
    const float ek = e0 + static_cast<float>(k + 1) / fn * (e1 - e0);
    const float xl = effects.left[k];
    const float xr = effects.right[k];
    float yl = 0.0f;
    float yr = 0.0f;
    if (running) {
      auto& slot = line_[index_];
      yl = left_.step(filter_, slot[0]);
      yr = right_.step(filter_, slot[1]);
      const float t = 0.6f * ek;
      // At an amount of 1 a sound enters at 0.6 and leaves at 0.55, a first repeat of 0.33; each
      // further one is 0.38 of the last, before the low-pass.
      slot = {0.38f * yl + xl * t, 0.38f * yr + xr * t};
      if (++index_ >= length_) index_ = 0;
      reverb_send[k] += (xl + xr) * 0.5f * t * 0.7f;
      yl *= 0.55f;
      yr *= 0.55f;
    }
    effects.left[k] = xl + yl;
    effects.right[k] = xr + yr;
    ambience.left[k] *= 1.0f - 0.8f * ek;
    ambience.right[k] *= 1.0f - 0.8f * ek;
  }
}

float muffle_target(float openness) {
  if (openness >= 0.99f) return 20000.0f;
  // Gives 120 Hz at 0, about 981 Hz at 0.5 and about 1608 Hz just below 0.99. The floor at 0 keeps
  // pow from returning NaN for a negative openness.
  return 120.0f + 1500.0f * std::pow(std::max(openness, 0.0f), 0.8f);
}

void Muffle::set_sample_rate(float rate) {
  rate_ = rate;
  states_ = {};
}

void Muffle::process(const Pair& w0, const Pair& w1, const Mono& rw, Pair& p0, Pair& p1, Mono& r, float c0, float c1,
                     float g0, float g1, float f0, float f1, std::size_t n) {
  const bool active = c0 < 0.45f * rate_ || c1 < 0.45f * rate_;
  // One design from the end cutoff serves the whole block; only the gains are ramped.
  const dsp::Coeffs k = active ? dsp::lowpass(c1 / (rate_ / 2.0f), 1.0715193f) : dsp::kPass;
  const float fn = static_cast<float>(n);
  const auto lp = [&](std::size_t i, float x) {
    if (!active) return x;
    // Each signal owns two consecutive states, hence the even indices 0 to 8, and passes the
    // filter twice for a steeper slope.
    return states_[i + 1].step(k, states_[i].step(k, x));
  };
  for (std::size_t j = 0; j < n; ++j) {
    const float step = static_cast<float>(j + 1) / fn;
    const float g = g0 + step * (g1 - g0);
    const float f = f0 + step * (f1 - f0);
    p0.left[j] += g * lp(0, w0.left[j]);
    p0.right[j] += g * lp(2, w0.right[j]);
    p1.left[j] += g * lp(4, w1.left[j]);
    p1.right[j] += g * lp(6, w1.right[j]);
    r[j] += f * lp(8, rw[j]);
  }
}

void Limiter::set_sample_rate(float rate) {
  // Coefficients per chunk of 32 frames: at 48000 Hz the 4 ms attack closes about 15 % of the gap
  // each time, the 200 ms release about 0.33 %.
  attack_ = 1.0f - std::exp(-32.0f / (rate * 0.004f));
  release_ = 1.0f - std::exp(-32.0f / (rate * 0.2f));
}

void Limiter::process(std::span<float> frames) {
  for (std::size_t at = 0; at < frames.size(); at += 64) {
    const std::span<float> chunk = frames.subspan(at, std::min<std::size_t>(64, frames.size() - at));
    float peak = 0.0f;
    for (const float v : chunk) peak = ov_base::max_num(peak, std::fabs(v));
    // An infinite peak would drive the reduction to -inf and then NaN for good: it counts as the largest
    // finite one.
    peak = std::min(peak, std::numeric_limits<float>::max());
    const float over = 20.0f * std::log10(peak) + 16.0f;
    float wanted = 0.0f;
    // The curve bends over 30 dB and then falls 0.75 dB per dB; both branches give -11.25 at 30.
    // Full scale, 16 dB over, asks for -3.2 dB.
    if (peak > 1e-6f && over > 0.0f) wanted = over < 30.0f ? -0.75f * over * over / 60.0f : -0.75f * (over - 15.0f);
    reduction_ += (wanted - reduction_) * (wanted < reduction_ ? attack_ : release_);
    const float gain = std::pow(10.0f, reduction_ / 20.0f) * 1.2473835f;
    const std::size_t f = std::max<std::size_t>(1, chunk.size() / 2);
    for (std::size_t i = 0; i < chunk.size(); ++i) {
      const float j = static_cast<float>(i / 2 + 1);
      // Ramps from the previous chunk's gain to avoid a step; i / 2 gives both channels of a frame
      // the same factor.
      const float v = chunk[i] * (gain_ + j * (gain - gain_) / static_cast<float>(f));
      // NaN compares false both ways and leaves as 0.
      chunk[i] = v >= 1.0f ? 1.0f : v <= -1.0f ? -1.0f : v > -1.0f && v < 1.0f ? v : 0.0f;
    }
    gain_ = gain;
  }
}

}  // namespace ov_audio::effects
