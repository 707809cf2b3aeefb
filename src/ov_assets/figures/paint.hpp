// This file defines the colour work shared by all figure code: tints (per-channel factors against the colour
// a model's material was authored with, so one model serves every colour), the colour operations in linear
// light (`tint`, `mix_colour`, `worn_colour`, `jitter_lightness`, `mix_hash`), the 16 tone slots and
// `FigurePaint`, the tints and flags a figure is drawn with. `tint_from_colour` paints a knight's skin and
// hair; `ov_assets/figures/looks.hpp` paints the people of the world.
#pragma once

#include "ov_assets/figures/appearance.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace ov_assets::figures {

using appearance::Colour;

// Factors for red, green and blue, each 0..2.
struct Tint {
  float r = 0;
  float g = 0;
  float b = 0;
  bool operator==(const Tint&) const = default;
};

// The authored colours of the 16 tone slots.
inline constexpr std::array<Colour, 16> kToneBases = {0xd8a184, 0x3a281c, 0x3a281c, 0x4a3225, 0x4a3225, 0x7c624f,
                                                      0xe6d6b8, 0x5e5045, 0x7a5a40, 0x5e4535, 0x7a5c46, 0x7d6a54,
                                                      0x5c4232, 0x8a6a48, 0x8c9096, 0x96402f};

// 128 flag bits: shown knight parts, or zone flags of folk woman and child models (upper 96 bits zero).
struct ShowWord {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  static constexpr ShowWord all() { return {~std::uint64_t{0}, ~std::uint64_t{0}}; }
  bool operator==(const ShowWord&) const = default;
};

struct FigurePaint {
  std::vector<Tint> tints;                     // by tone slot, folk slot or knight part
  std::uint32_t per_part = 0;                  // 1 when `tints` holds one entry per knight part
  Tint tabard_tint;                            // knight only
  Tint emblem_tint;                            // knight only
  std::uint32_t emblem_layout = 0;             // knight only
  Tint ground_tint;                            // knight only
  std::array<std::uint8_t, 12> emblem_bits{};  // knight only (81 bits used)
  ShowWord show_word;
};

// Per channel linear(colour) / linear(base), clamped to 0..2.
Tint tint(Colour colour, Colour base);
// Per channel linear(colour) / linear(base) with no cap but the factor that takes the base to white (0 for a
// black base): the tint of a colour a player names, which must show as named however dark the authored base.
// (Capped at 2, a dark brown base reaches no lighter than twice itself, and "Flaxen" or "White" hair would show
// dark brown.)
Tint full_tint(Colour colour, Colour base);
// The colour of linear-light channels (each clamped to the byte range when encoded).
Colour linear_to_colour(double r, double g, double b);
// Per channel a + (b - a) × t in linear light.
Colour mix_colour(Colour a, Colour b, double t);
// A colour worn toward tone slot `slot`'s base by `amount`, desaturated a little and shifted in hue and
// lightness by the seed and salt.
Colour worn_colour(Colour colour, std::size_t slot, double amount, std::uint32_t seed, double salt);
// The lightness scaled by 1 ± amount (from `mix_hash(seed, salt)`), at most 0.92.
Colour jitter_lightness(Colour colour, std::uint32_t seed, std::uint32_t salt, double amount);
// A hash of seed and salt in [0, 1).
double mix_hash(std::uint32_t seed, std::uint32_t salt);
// A colour mixed toward `target` by `amount`, desaturated and shifted in lightness by `mix_hash(seed, 40 + i)`
// for folk slot i.
Colour weathered(Colour colour, Colour target, double amount, std::uint32_t seed, std::uint32_t i);

// A knight's paint: slot 0 the skin, slots 1 to 3 the hair (their full tints: the hair and beard colours the
// creator names), every other slot untinted.
FigurePaint tint_from_colour(Colour skin, Colour hair);

}  // namespace ov_assets::figures
