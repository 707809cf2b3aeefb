// This file defines the two ways deterministic code brings an angle into one turn, each written once:
//
// | function         | type | range     | how                                                          | used by    |
// |------------------|------|-----------|--------------------------------------------------------------|------------|
// | `wrap_angle`     | f64  | (-pi, pi] | the remainder by 2 pi of a + pi, then two corrections        | simulation |
// | `wrap_angle_f32` | f32  | [-pi, pi) | a - 2 pi * floor(a / 2 pi + 0.5), every step in f32          | animation  |
//
// They are two rules, not two precisions of one: they disagree on which end of the turn is kept (pi itself
// is pi to the first and -pi to the second), and their steps are the ones the pinned digests were made
// with, so neither may be written in the other's terms. Both use only exact or correctly rounded IEEE steps
// (`std::fmod` and `std::floor` are exact), so they give the same bits on every machine.
//
// Code that turns by an angle's difference "the short way round" calls one of these on the difference. An
// angle wrapped in some other way (into [0, 2 pi), or relative to a previous key) is not one of these rules.
#pragma once

#include "ov_base/math.hpp"

#include <cmath>

namespace ov_base {

static_assert(kTwoPi == 2.0 * kPi, "2 pi is exactly twice pi, so either spelling gives the same remainder");

// `a` brought into (-pi, pi]: a + pi, its remainder by 2 pi, plus 2 pi when negative, minus pi, and plus
// 2 pi when that is -pi or less. A NaN or an infinite `a` gives NaN; -0 gives +0.
inline double wrap_angle(double a) {
  double r = std::fmod(a + kPi, kTwoPi);
  if (r < 0.0) r += kTwoPi;
  r -= kPi;
  // A remainder of 0 (an odd multiple of pi) is -pi here; the range keeps pi instead.
  if (r <= -kPi) r += kTwoPi;
  return r;
}

// `a` brought into [-pi, pi) in f32: a - 2 pi * floor(a / 2 pi + 0.5), with 2 pi the float nearest it. A NaN
// or an infinite `a` gives NaN.
inline float wrap_angle_f32(float a) {
  constexpr float kTwoPi32 = static_cast<float>(kTwoPi);
  return a - kTwoPi32 * std::floor(a / kTwoPi32 + 0.5f);
}

}  // namespace ov_base
