// This file sets up farm beasts, free in a herd or harnessed to a cart: `farm_looks` draws a beast's looks
// (breed, size, coat and marking colours, feature bits, pattern, a yes/no trait and a per-beast random value)
// from a seed with a Mulberry32 stream, and `harness_motion` builds the beast's solver state at that size with
// the few fields the farm presenters keep. `coat_colours_linear` turns the two colours into linear RGB.
#pragma once

#include "ov_anim/beast.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace ov_anim::farm {

struct FeatureChance {
  std::uint32_t bit;
  float chance;
};
struct PatternWeight {
  std::uint8_t code;
  float weight;
};

struct Breed {
  std::string_view name;
  std::span<const std::uint32_t> coats;    // 0xRRGGBB
  std::span<const std::uint32_t> seconds;  // 0xRRGGBB
  std::span<const FeatureChance> features;
  std::span<const PatternWeight> patterns;
  float size_min;
  float size_max;
  std::uint32_t base_features;
  float extra_chance;
};

// The breeds of a kind with its own table (0 to 8 and 14); empty for the others.
std::span<const Breed> BREEDS(std::uint8_t kind);

struct FarmLooks {
  std::string_view breed_name;
  float size = 1.0f;
  std::uint32_t coat = 0;
  std::uint32_t second = 0;
  std::uint32_t features = 0;
  float variation = 0.0f;
  std::uint8_t pattern = 0;
  std::uint8_t extra = 0;
};

struct FarmBeast {
  beast::Beast beast{0, 1.0f, 0.0f};
  FarmLooks looks;
  double timer_a = 0.0;
  double timer_b = 0.0;
  std::uint32_t id = 0;
  float pending = 0.0f;
  std::uint32_t id_hash = 1;
  std::uint8_t harnessed = 0;
  std::uint8_t solved = 0;
  std::uint8_t mode = 0;
  std::uint8_t kind = 0;
};

// The looks of a beast of `kind`. The young (9 to 13) take their adult kind's looks, smaller and plain; a kind
// without breeds of its own (15 and up, from a realm file or a snapshot) draws the sheep's.
FarmLooks farm_looks(std::uint8_t kind, std::uint32_t breed, std::uint32_t seed);
// Fills a new farm beast.
void harness_motion(FarmBeast& out, std::uint8_t kind, std::uint32_t id, std::uint32_t breed, std::uint32_t seed,
                    double now, bool harnessed);

}  // namespace ov_anim::farm

namespace ov_anim {
// The two colours as linear RGB (the sRGB transfer), coat first.
std::array<float, 6> coat_colours_linear(std::uint32_t coat, std::uint32_t second);
}  // namespace ov_anim
