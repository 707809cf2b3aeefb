/*
 * Interpolates along a position that runs from the previous block's last sample (0) to the current
 * block's last (n).
 */
#include "ov_devices/voice/resample.hpp"

#include <algorithm>
#include <cmath>

namespace ov_platform::voice {

Resampler::Resampler(std::uint32_t rate)
    : pass_through_(rate == kVoiceRate), step_(static_cast<double>(std::max<std::uint32_t>(rate, 1)) / kVoiceRate) {}

void Resampler::process(std::span<const float> block, std::vector<float>& out) {
  const std::size_t n = block.size();
  if (pass_through_) {
    out.insert(out.end(), block.begin(), block.end());
    return;
  }
  // 2^-150 is below the smallest float: a fraction at or under it rounds to 0 as a float.
  const double tiny = std::ldexp(1.0, -150);
  while (pos_ <= static_cast<double>(n)) {
    const double f = std::floor(pos_);
    const std::size_t i = f > 0.0 ? static_cast<std::size_t>(f) : 0;
    const float a = i == 0 ? last_ : block[i - 1];
    const double frac = pos_ - f;
    // At position n exactly there is no `block[n]` to read, so `b` falls back to `a`.
    const float b = frac > tiny && i < n ? block[i] : a;
    out.push_back((b - a) * static_cast<float>(frac) + a);
    pos_ += step_;
  }
  // At 44 100 Hz a first block of four samples leaves 4.675 - 4 = 0.675, between `last_` and the
  // next block's first sample.
  pos_ -= static_cast<double>(n);
  if (n > 0) last_ = block[n - 1];
}

}  // namespace ov_platform::voice
