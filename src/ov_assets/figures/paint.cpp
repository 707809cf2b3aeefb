/*
 * Does the colour arithmetic behind figure paint. Packed sRGB bytes are decoded to linear light,
 * mixed or divided there, and encoded again; wear and jitter take a detour through HSL computed on
 * the linear channels. The functions keep no state, and variation comes from the seed and salt
 * passed in, so equal arguments give equal colours.
 */
#include "ov_assets/figures/paint.hpp"

#include "ov_assets/colour.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"

#include <cmath>

namespace ov_assets::figures {

namespace {

struct Linear {
  double r, g, b;
};

struct Hsl {
  double h, s, l;
};

// The sRGB decoding curve, the inverse of `to_byte`: byte 128 becomes about 0.216, not 0.5.
double to_linear(std::uint32_t byte) {
  const double c = static_cast<double>(byte) / 255.0;
  return c < 0.04045 ? c * 0.0773993808 : ov_base::pow(c * 0.9478672986 + 0.0521327014, 2.4);
}

std::uint32_t to_byte(double l) {
  const double c = l < 0.0031308 ? l * 12.92 : 1.055 * ov_base::pow(l, 0.41666) - 0.055;
  // The clamp comes before the cast because converting a negative or too large double to an
  // unsigned integer is undefined. Linear 0.5 encodes as 188.
  return static_cast<std::uint32_t>(ov_base::round_half_away(ov_base::clamp(c * 255.0, 0.0, 255.0)));
}

Linear linear(Colour c) { return {to_linear(c >> 16 & 0xFF), to_linear(c >> 8 & 0xFF), to_linear(c & 0xFF)}; }

Colour colour_of(const Linear& l) { return to_byte(l.r) << 16 | to_byte(l.g) << 8 | to_byte(l.b); }

Linear mix(const Linear& a, const Linear& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Hsl to_hsl(const Linear& c) {
  const double hi = ov_base::max_num(c.r, ov_base::max_num(c.g, c.b));
  const double lo = ov_base::min_num(c.r, ov_base::min_num(c.g, c.b));
  Hsl out{0.0, 0.0, (hi + lo) / 2.0};
  const double d = hi - lo;
  // Greys stop here with hue and saturation 0; going on would divide by zero.
  if (d == 0.0) return out;
  out.s = out.l <= 0.5 ? d / (hi + lo) : d / (2.0 - hi - lo);
  if (hi == c.r) {
    // Adding 6 keeps the hue from going negative: for red 1, green 0, blue 1 it turns -1 into 5,
    // so the hue is 5/6.
    out.h = (c.g - c.b) / d + (c.g < c.b ? 6.0 : 0.0);
  } else if (hi == c.g) {
    out.h = (c.b - c.r) / d + 2.0;
  } else {
    out.h = (c.r - c.g) / d + 4.0;
  }
  out.h /= 6.0;
  return out;
}

Colour from_hsl(const Hsl& c) {
  const Rgb rgb = hsl_to_rgb(c.h, c.s, c.l);
  return colour_of({rgb.r, rgb.g, rgb.b});
}

double frac(double x) { return x - std::floor(x); }

float factor(double colour, double base) {
  // A black base leaves no factor to find: the quotient is infinite or NaN, and the clamp settles it.
  const double q = colour / base;
  // 0 over 0 is NaN, the one value unequal to itself, and becomes 0; a lit channel over 0 is
  // infinite and is cut to 2.
  return static_cast<float>(q != q ? 0.0 : ov_base::clamp(q, 0.0, 2.0));
}

// The quotient up to 1 / base: a colour's linear channel is at most 1.
float full_factor(double colour, double base) {
  return static_cast<float>(base > 0.0 ? ov_base::clamp(colour / base, 0.0, 1.0 / base) : 0.0);
}

}  // namespace

Tint tint(Colour colour, Colour base) {
  const Linear c = linear(colour);
  const Linear b = linear(base);
  return {factor(c.r, b.r), factor(c.g, b.g), factor(c.b, b.b)};
}

Tint full_tint(Colour colour, Colour base) {
  const Linear c = linear(colour);
  const Linear b = linear(base);
  return {full_factor(c.r, b.r), full_factor(c.g, b.g), full_factor(c.b, b.b)};
}

Colour linear_to_colour(double r, double g, double b) { return colour_of({r, g, b}); }

Colour mix_colour(Colour a, Colour b, double t) { return colour_of(mix(linear(a), linear(b), t)); }

// `slot` indexes the sixteen bases unchecked, so it must be below 16. Even an `amount` of 0
// changes the colour, since the steps after the mix still run.
Colour worn_colour(Colour colour, std::size_t slot, double amount, std::uint32_t seed, double salt) {
  Hsl c = to_hsl(mix(linear(colour), linear(kToneBases[slot]), amount));
  const double s = static_cast<double>(seed);
  c.s *= 0.9;
  // Shifts the hue by at most 0.01 of a turn either way; the outer `frac` wraps it, so -0.004
  // becomes 0.996.
  c.h = frac(c.h + (frac(0.414 * salt + 0.569840291 * s) - 0.5) * 0.02);
  c.l *= 0.94 + 0.12 * frac(0.618 * salt + 0.7548776662 * s);
  return from_hsl(c);
}

// Unsigned overflow wraps and is part of the hash. Dividing by 2^32 keeps the result below 1.
// Changing a constant would change the seeded choices and colours built on it, and break the
// pinned values in the tests.
double mix_hash(std::uint32_t seed, std::uint32_t salt) {
  std::uint32_t w = (salt * 0xC2B2AE35u + 0xA516C667u) ^ ((seed ^ 0x9E3779B9u) * 0x85EBCA6Bu);
  w ^= w >> 15;
  w *= 0x2C1B3C6Du;
  w ^= w >> 13;
  return static_cast<double>(w) / 4294967296.0;
}

Colour jitter_lightness(Colour colour, std::uint32_t seed, std::uint32_t salt, double amount) {
  Hsl c = to_hsl(linear(colour));
  // With amount 0.08, a hash of 0.25 scales the lightness by 1 + 0.08 × -0.5 = 0.96. The cap also
  // lowers a colour that was lighter than 0.92 to begin with.
  c.l = ov_base::min_num(c.l * (1.0 + amount * (2.0 * mix_hash(seed, salt) - 1.0)), 0.92);
  return from_hsl(c);
}

Colour weathered(Colour colour, Colour target, double amount, std::uint32_t seed, std::uint32_t i) {
  Hsl c = to_hsl(mix(linear(colour), linear(target), amount));
  c.s *= 0.9;
  // Scales the lightness by 0.95 up to 1.05; unlike `worn_colour`, it leaves the hue alone and
  // caps the lightness.
  c.l = ov_base::min_num(c.l * (0.95 + 0.1 * mix_hash(seed, 40 + i)), 0.9);
  return from_hsl(c);
}

FigurePaint tint_from_colour(Colour skin, Colour hair) {
  FigurePaint paint;
  // A default `Tint` is all zeros, which would paint black, so the untouched slots need an
  // explicit 1.
  paint.tints.assign(16, Tint{1, 1, 1});
  paint.tints[0] = tint(skin, 0xd8a184);
  paint.tints[1] = paint.tints[2] = full_tint(hair, 0x3a281c);
  paint.tints[3] = full_tint(hair, 0x4a3225);
  paint.show_word = ShowWord::all();
  return paint;
}

}  // namespace ov_assets::figures
