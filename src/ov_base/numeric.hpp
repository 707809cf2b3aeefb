// This file defines the numeric behaviours the game fixes where C++ leaves them open or undefined:
// saturating float-to-integer conversion, checked integer narrowing, float min/max that ignore a NaN
// operand, the IEEE total order, clamping that refuses a bad range, and the named rounding modes.
// Any float-to-integer conversion that may see NaN or an out-of-range value goes through
// `saturating_cast`; a bare cast is undefined behaviour there.
#pragma once

#include "ov_base/fatal.hpp"
#include "ov_base/float_text.hpp"

#include <bit>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace ov_base {

// Converts a float to an integer type, truncating toward zero: NaN gives 0, values below the range give
// the lowest value and values above it the highest.
template <std::integral To, std::floating_point From>
constexpr To saturating_cast(From value) {
  using Limits = std::numeric_limits<To>;
  if (value != value) return To{0};
  // 2^digits is exactly representable in every float type and lies one past the largest value.
  const From upper = std::ldexp(From{1}, Limits::digits);
  if (value >= upper) return Limits::max();
  if constexpr (Limits::is_signed) {
    const From lower = -upper;  // the lowest value, exactly
    if (value <= lower) return Limits::min();
  } else {
    if (value <= From{-1}) return To{0};
  }
  return static_cast<To>(value);
}

// Converts between integer types when the value fits, else gives nothing.
template <std::integral To, std::integral From>
constexpr std::optional<To> try_narrow(From value) {
  if (!std::in_range<To>(value)) return std::nullopt;
  return static_cast<To>(value);
}

// Converts between integer types, stopping the program when the value does not fit.
template <std::integral To, std::integral From>
constexpr To narrow(From value) {
  if (!std::in_range<To>(value)) fatal("out of range integral type conversion attempted: {}", value);
  return static_cast<To>(value);
}

// The smaller of two floats; a NaN operand is ignored (NaN only when both are NaN).
template <std::floating_point F>
constexpr F min_num(F a, F b) {
  if (a != a) return b;
  if (b != b) return a;
  return b < a ? b : a;
}

// The larger of two floats; a NaN operand is ignored (NaN only when both are NaN).
template <std::floating_point F>
constexpr F max_num(F a, F b) {
  if (a != a) return b;
  if (b != b) return a;
  return a < b ? b : a;
}

// The IEEE 754 total order: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN. Use it to sort floats.
template <std::floating_point F>
constexpr std::strong_ordering total_cmp(F a, F b) {
  using Bits = std::conditional_t<sizeof(F) == 4, std::int32_t, std::int64_t>;
  using UBits = std::make_unsigned_t<Bits>;
  Bits x = std::bit_cast<Bits>(a);
  Bits y = std::bit_cast<Bits>(b);
  // Negative values have their magnitude bits flipped so that plain signed comparison orders them.
  x ^= static_cast<Bits>(static_cast<UBits>(x >> (sizeof(Bits) * 8 - 1)) >> 1);
  y ^= static_cast<Bits>(static_cast<UBits>(y >> (sizeof(Bits) * 8 - 1)) >> 1);
  return x <=> y;
}

// A strict weak ordering by `total_cmp`, for std::sort and ordered containers.
struct TotalLess {
  template <std::floating_point F>
  constexpr bool operator()(F a, F b) const {
    return total_cmp(a, b) < 0;
  }
};

// Clamps a float into [lo, hi]; NaN stays NaN. A NaN bound or lo above hi stops the program.
template <std::floating_point F>
F clamp(F value, F lo, F hi) {
  if (!(lo <= hi)) {
    if constexpr (sizeof(F) == 4) {
      fatal("min > max, or either was NaN. min = {}, max = {}", debug_f32(lo), debug_f32(hi));
    } else {
      fatal("min > max, or either was NaN. min = {}, max = {}", debug_f64(static_cast<double>(lo)),
            debug_f64(static_cast<double>(hi)));
    }
  }
  if (value < lo) return lo;
  if (value > hi) return hi;
  return value;
}

// Clamps an integer into [lo, hi]; lo above hi stops the program.
template <std::integral I>
constexpr I clamp(I value, I lo, I hi) {
  if (lo > hi) fatal("assertion failed: min <= max");
  if (value < lo) return lo;
  if (value > hi) return hi;
  return value;
}

// The smooth step 3x² − 2x³ of x held to [0, 1]; NaN stays NaN.
template <std::floating_point F>
constexpr F smoothstep01(F x) {
  if (x < F(0)) x = F(0);
  if (x > F(1)) x = F(1);
  return x * x * (F(3) - F(2) * x);
}

// Rounds to a whole number with halves away from zero (2.5 -> 3, -2.5 -> -3).
// Computed inline from the truncation (the library call is the slow part of packing vertex data); the
// results equal std::round's bit for bit, signed zeros, infinities and NaN included.
template <std::floating_point F>
F round_half_away(F value) {
  // From 2^(digits - 1) on every float is whole; infinities and NaN come back unchanged.
  constexpr F whole = static_cast<F>(std::uint64_t{1} << (std::numeric_limits<F>::digits - 1));
  if (!(value < whole && value > -whole)) return value;
  const F truncated = static_cast<F>(static_cast<std::int64_t>(value));
  const F rest = value - truncated;  // exact: the fraction's bits fit the format
  const F rounded = rest >= F{0.5} ? truncated + F{1} : (rest <= F{-0.5} ? truncated - F{1} : truncated);
  return std::copysign(rounded, value);  // -0.4 and -0.0 round to -0.0, as std::round gives
}

// Rounds to a whole number with halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
template <std::floating_point F>
F round_half_even(F value) {
  const F rounded = std::round(value);
  // Only an exact half can differ from rounding away from zero; it then moves back to the even neighbour.
  if (std::fabs(value - std::trunc(value)) == F{0.5}) return F{2} * std::round(value / F{2});
  return rounded;
}

// Rounds to a whole number with halves up, toward +inf (2.5 -> 3, -2.5 -> -2).
template <std::floating_point F>
F round_half_up(F value) {
  const F down = std::floor(value);
  return value - down >= F{0.5} ? down + F{1} : down;
}

// A fraction written as a whole percentage, rounded half up (0.155 -> 16, 0.15 -> 15); NaN gives 0.
inline std::int64_t whole_percent(double fraction) {
  return saturating_cast<std::int64_t>(round_half_up(100.0 * fraction));
}

}  // namespace ov_base
