/*
 * Adds a reverberation tail to a stereo frame, one mono input sample at a time. Tuning derives
 * each line's length and feedback gain from the sample rate; processing then smears the input
 * through the allpasses, mixes the eight damped line outputs and writes them back with the new
 * input. Buffers are allocated before the first tuning, which reads their sizes.
 */
#include "ov_audio/reverb.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov_audio::reverb {
namespace {

struct LineSpec {
  float ms;
  // For 29.7 ms: 29.7 * 192 + 3 = 5705.4, kept as 5705.
  std::size_t capacity;  // the delay at 192000 Hz plus 3, rounded down
};
constexpr std::array<LineSpec, 8> kLines{{{29.7f, 5705}, {33.1f, 6358}, {37.3f, 7164}, {41.9f, 8047},
                                          {44.3f, 8508}, {47.9f, 9199}, {53.3f, 10236}, {57.7f, 11081}}};
constexpr std::array<LineSpec, 2> kAllpasses{{{4.7f, 905}, {1.6f, 310}}};

}  // namespace

std::size_t tuned_length(float seconds, float rate, std::size_t capacity) {
  const auto length = ov_base::saturating_cast<std::size_t>(ov_base::round_half_away(seconds * rate));
  // The length must stay inside the buffer, so above 192000 Hz the delays stop growing. The
  // capacity must be at least 2. Example: 0.0297 s at 48000 Hz is 1425.6, so 1426.
  return std::clamp<std::size_t>(length, 1, capacity - 1);
}

Reverb::Reverb() {
  for (std::size_t i = 0; i < 8; ++i) lines_[i].buffer.assign(kLines[i].capacity, 0.0f);
  for (std::size_t i = 0; i < 2; ++i) allpasses_[i].buffer.assign(kAllpasses[i].capacity, 0.0f);
  set_sample_rate(48000.0f);
}

void Reverb::set_sample_rate(float rate) {
  rate_ = rate;
  for (std::size_t i = 0; i < 8; ++i) {
    DelayLine& line = lines_[i];
    line.length = tuned_length(kLines[i].ms / 1000.0f, rate, line.buffer.size());
    std::fill(line.buffer.begin(), line.buffer.end(), 0.0f);
    line.index = 0;
    // Uses the rounded length, so the decay time holds for the real delay: 1426 samples at 48000
    // Hz give a gain of about 0.898.
    gains_[i] = std::pow(10.0f, -3.0f * (static_cast<float>(line.length) / rate) / 1.9f);
  }
  for (std::size_t i = 0; i < 2; ++i) {
    DelayLine& line = allpasses_[i];
    line.length = tuned_length(kAllpasses[i].ms / 1000.0f, rate, line.buffer.size());
    std::fill(line.buffer.begin(), line.buffer.end(), 0.0f);
    line.index = 0;
  }
  damped_ = {};
  damping_ = 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * 6500.0f / rate);
}

void Reverb::process(float x, float& left, float& right) {
  for (DelayLine& ap : allpasses_) {
    float& slot = ap.buffer[ap.index];
    // The slot is read before it is overwritten, which makes the delay exactly `length` samples.
    const float v = slot - 0.62f * x;
    slot = x + 0.62f * v;
    x = v;
    if (++ap.index >= ap.length) ap.index = 0;
  }
  const float u = x;
  std::array<float, 8> r{};
  float sum = 0.0f;
  for (std::size_t i = 0; i < 8; ++i) {
    r[i] = lines_[i].buffer[lines_[i].index];
    damped_[i] += (r[i] - damped_[i]) * damping_;
    sum += damped_[i];
  }
  // The factor is 2 / 8, which keeps the energy: a lone 1 becomes 0.75 and seven times -0.25,
  // whose squares sum to 1. All lines must be read before any is written.
  const float m = 0.25f * sum;
  for (std::size_t i = 0; i < 8; ++i) {
    DelayLine& line = lines_[i];
    line.buffer[line.index] = (damped_[i] - m) * gains_[i] + u;
    if (++line.index >= line.length) line.index = 0;
  }
  // The taps are the undamped reads; the right side is the left pattern moved on by one line.
  left += 0.175f * (0.5f * (r[1] - r[5]) + r[0] - r[2] + r[4] - r[6]);
  right += 0.175f * (0.5f * (r[2] - r[6]) + r[1] - r[3] + r[5] - r[7]);
}

}  // namespace ov_audio::reverb
