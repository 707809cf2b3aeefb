// This file defines `Resampler`, the linear interpolator that brings one mono stream of voice samples (the
// microphone at its device's rate, or the echo reference at the output's rate) to the voice chat's fixed
// 48 000 Hz, block by block as the blocks arrive. It keeps the position, the rate step and the previous
// block's last sample, so consecutive blocks form one continuous signal; there is no filter beyond the
// interpolation itself (downsampling skips samples, it does not average them).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ov_platform::voice {

// The rate every voice stream is brought to.
inline constexpr std::uint32_t kVoiceRate = 48000;

class Resampler {
 public:
  // A conversion from `rate` Hz (0 is taken as 1 Hz) to 48 000 Hz.
  explicit Resampler(std::uint32_t rate);

  // Appends to `out` the 48 000 Hz samples that fall within `block` (any length) and carries the rest of
  // the position into the next call. Allocates nothing but what `out` grows by.
  void process(std::span<const float> block, std::vector<float>& out);

  bool pass_through() const { return pass_through_; }
  double step() const { return step_; }
  double pos() const { return pos_; }
  float last() const { return last_; }

 private:
  bool pass_through_;  // the rate is exactly 48 000: samples are copied unchanged
  double step_;        // source samples per output sample, max(rate, 1) / 48 000
  double pos_ = 1.0;   // next output's position in the current block's samples, one-based (k: sample k - 1)
  float last_ = 0.0f;  // the previous non-empty block's last sample
};

}  // namespace ov_platform::voice
