// This file defines the mixer's room effects other than the reverberator, each run once per sub-block of at
// most 128 frames on the mix buffers: the echo (repeats at 0.33 and 0.61 s of the sounds that ask for it,
// heard in the ambience pair), the muffle stage (low-passes the world's sounds as the listener's openness
// falls), the slap-back (a 190 ms reflection of the effects pair that ducks the ambience while enclosed) and
// the output limiter. Buffers are sized for 192000 Hz; `set_sample_rate` retunes and clears them.
#pragma once

#include "ov_audio/dsp.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ov_audio::effects {

// The largest sub-block, in frames.
inline constexpr std::size_t kBlock = 128;

// A stereo mix buffer of one sub-block.
struct Pair {
  std::array<float, kBlock> left{};
  std::array<float, kBlock> right{};

  void clear(std::size_t n);
};
using Mono = std::array<float, kBlock>;

class Echo {
 public:
  Echo();
  void set_sample_rate(float rate);
  // Reads the echo send `e`, adds the repeats into `ambience`.
  void process(const Mono& e, Pair& ambience, std::size_t n);

  std::size_t length_a() const { return length_a_; }
  std::size_t length_b() const { return length_b_; }

 private:
  std::vector<float> a_;
  std::vector<float> b_;
  std::size_t length_a_ = 1;
  std::size_t length_b_ = 1;
  std::size_t index_a_ = 0;
  std::size_t index_b_ = 0;
  dsp::Coeffs filter_;
  dsp::BiquadState state_;
  std::uint32_t hang_ = 0;
  float rate_ = 48000.0f;
};

class SlapBack {
 public:
  SlapBack();
  void set_sample_rate(float rate);
  // `e0`, `e1`: the enclosure parameter before and after this sub-block's update.
  void process(Pair& effects, Pair& ambience, Mono& reverb_send, float e0, float e1, std::size_t n);

  std::size_t length() const { return length_; }

 private:
  std::vector<std::array<float, 2>> line_;
  std::size_t length_ = 1;
  std::size_t index_ = 0;
  dsp::Coeffs filter_;
  dsp::BiquadState left_;
  dsp::BiquadState right_;
  std::uint32_t hang_ = 0;
  float rate_ = 48000.0f;
};

// The muffle cutoff target for an openness: 20000 Hz at 0.99 and above, else 120 + 1500 openness^0.8.
float muffle_target(float openness);

class Muffle {
 public:
  void set_sample_rate(float rate);
  // Filters (when the cutoff is below 0.45 rate) and adds W0, W1 and RW into P0, P1 and R, with the world
  // gain ramping from g0 to g1 and the world reverb gain from f0 to f1. `c0`, `c1`: the cutoff before and
  // after this sub-block's update.
  void process(const Pair& w0, const Pair& w1, const Mono& rw, Pair& p0, Pair& p1, Mono& r, float c0, float c1,
               float g0, float g1, float f0, float f1, std::size_t n);

 private:
  std::array<dsp::BiquadState, 10> states_{};
  float rate_ = 48000.0f;
};

// The output limiter: chunks of 32 frames, a soft knee above -16 dBFS, make-up gain 1.2473835, a final clamp
// to [-1, 1] that maps NaN to 0.
class Limiter {
 public:
  void set_sample_rate(float rate);
  // Limits `n` interleaved frames in place.
  void process(std::span<float> frames);

  float reduction_db() const { return reduction_; }

 private:
  float attack_ = 0.0f;
  float release_ = 0.0f;
  float reduction_ = 0.0f;
  float gain_ = 1.0f;
};

}  // namespace ov_audio::effects
