// This file defines `Reverb`, the mixer's reverberator: two Schroeder allpasses into eight damped delay lines
// fed back through an 8 x 8 Householder reflection, each line decaying by 60 dB in 1.9 s. Its buffers are
// sized once for 192000 Hz; `set_sample_rate` retunes and clears them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ov_audio::reverb {

// A delay line of fixed capacity and a tuned length.
struct DelayLine {
  std::vector<float> buffer;  // capacity samples, allocated once
  std::size_t length = 1;     // 1 .. capacity - 1
  std::size_t index = 0;
};

class Reverb {
 public:
  Reverb();

  // Retunes every line for `rate` Hz and clears the state.
  void set_sample_rate(float rate);
  // One frame: `x` in, the return added into `left` and `right`.
  void process(float x, float& left, float& right);

  std::size_t line_length(std::size_t i) const { return lines_[i].length; }
  std::size_t allpass_length(std::size_t i) const { return allpasses_[i].length; }

 private:
  std::array<DelayLine, 8> lines_;
  std::array<float, 8> gains_{};
  std::array<float, 8> damped_{};
  std::array<DelayLine, 2> allpasses_;
  float damping_ = 0.0f;
  float rate_ = 48000.0f;
};

// A length of `seconds` at `rate`, rounded half away from zero and clamped to [1, capacity - 1].
std::size_t tuned_length(float seconds, float rate, std::size_t capacity);

}  // namespace ov_audio::reverb
