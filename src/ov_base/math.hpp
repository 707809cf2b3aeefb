// This file defines the double-precision elementary functions deterministic code calls instead of the C
// library's: `sin`, `cos`, `tan`, `asin`, `acos`, `atan`, `atan2`, `exp`, `log` and `pow`.
//
// glibc picks a code path for these by what the CPU offers, and its fused multiply-add paths return other
// bits than the plain ones, so a settlement or a day plan computed with `std::pow` or `std::atan2` can differ
// between two machines. These versions use only IEEE additions, multiplications, divisions, square roots
// and integer steps (the build never contracts them into fused operations), so they give the same bits on
// every x86-64 CPU and in every build type. exp, log, pow, atan and atan2 are accurate to about half an ulp
// (a little more for results in the subnormal range), asin and acos to under 0.7 ulp, sin, cos and tan to
// under 0.9; all follow C's rules for NaN, infinities, signed zeros and huge arguments.
//
// Presentation code (rendering, audio) may keep the C library's functions; the `float` forms, `std::sqrt`,
// `std::hypot`, `std::cbrt` and `std::exp2` give the same bits everywhere and need no replacement. glibc's
// `log2`, `log10`, `expm1`, `log1p`, `sinh`, `cosh`, `tanh`, `asinh`, `acosh`, `atanh` and `erf` do differ
// between CPUs: deterministic code must not call them (none has a version here yet).
#pragma once

namespace ov_base {

// Half a turn and a full turn in radians, π and 2π, the doubles nearest them.
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;

// Sine of `x` radians; NaN for an infinite or NaN `x`. Exact reduction for arguments of any size.
double sin(double x);
// Cosine of `x` radians; NaN for an infinite or NaN `x`.
double cos(double x);
// The sine and the cosine of one angle, as `sin_cos` gives them.
struct SinCos {
  double sin = 0.0;
  double cos = 1.0;
};
// `sin(x)` and `cos(x)`, to the bit, from one reduction of `x`: for code that needs both of one angle.
SinCos sin_cos(double x);
// Tangent of `x` radians; NaN for an infinite or NaN `x`.
double tan(double x);
// Arcsine in [-pi/2, pi/2]; NaN outside [-1, 1].
double asin(double x);
// Arccosine in [0, pi]; NaN outside [-1, 1].
double acos(double x);
// Arctangent in [-pi/2, pi/2].
double atan(double x);
// Angle of the point (x, y) from the positive x axis, in [-pi, pi], with C's signs for zeros and infinities.
double atan2(double y, double x);
// e to the power `x`; overflows to +inf above about 709.78 and gives +0 below about -745.13.
double exp(double x);
// Natural logarithm; -inf at +-0, NaN below zero.
double log(double x);
// `x` to the power `y`, with every special case of C's `pow` (pow(x, 0) = 1 even for NaN, pow(-8, 1/3) NaN,
// pow(-0, -3) = -inf, ...).
double pow(double x, double y);

}  // namespace ov_base
