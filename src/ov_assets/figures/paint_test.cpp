#include "ov_assets/figures/paint.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_assets::figures {
namespace {

TEST(Tint, DividesInLinearLightAndClamps) {
  struct Case {
    Colour colour, base;
    Tint tint;
  };
  const std::vector<Case> cases = {
      {0xd8a184, 0xd8a184, {1, 1, 1}},
      {0x000000, 0x808080, {0, 0, 0}},
      {0xffffff, 0x404040, {2, 2, 2}},
      {0x000000, 0x000000, {0, 0, 0}},  // no factor: taken as none
  };
  for (const Case& c : cases) EXPECT_EQ(tint(c.colour, c.base), c.tint) << std::hex << c.colour << " on " << c.base;
  const Tint half = tint(0x808080, 0xffffff);
  EXPECT_NEAR(half.r, 0.2158605, 1e-6);  // 128 / 255 in linear light
}

// A named colour shows as named on any authored base: past the tint's cap of 2 (white on a dark brown base
// needs some 19 to 68 a channel), up to the factor that makes the base white.
TEST(FullTint, TakesADarkBaseToAnyColourAndAgreesWithTheTintBelowTwo) {
  struct Case {
    Colour colour, base;
  };
  const std::vector<Case> cases = {{0xe8e6e0, 0x3a281c}, {0xe0cc90, 0x3a281c}, {0xc4ccd4, 0x4a3225},
                                   {0xffffff, 0x404040}, {0x1a1614, 0x3a281c}, {0x808080, 0x808080}};
  for (const Case& c : cases) {
    const Tint full = full_tint(c.colour, c.base);
    const Tint base = tint(c.base, 0xffffff);  // the base in linear light
    EXPECT_EQ(linear_to_colour(base.r * full.r, base.g * full.g, base.b * full.b), c.colour)
        << std::hex << c.colour << " on " << c.base;
  }
  EXPECT_GT(full_tint(0xe8e6e0, 0x3a281c).b, 60.0f);
  EXPECT_EQ(full_tint(0x4a3225, 0x3a281c), tint(0x4a3225, 0x3a281c));
  EXPECT_EQ(full_tint(0xffffff, 0x000000), (Tint{0, 0, 0})) << "a black base takes no factor";
}

TEST(MixColour, MixesInLinearLight) {
  EXPECT_EQ(mix_colour(0x102030, 0xf0e0d0, 0.0), 0x102030u);
  EXPECT_EQ(mix_colour(0x102030, 0xf0e0d0, 1.0), 0xf0e0d0u);
  EXPECT_EQ(mix_colour(0x000000, 0xffffff, 0.5), 0xbcbcbcu);  // linear 0.5 encodes as 188
}

TEST(MixHash, IsPinned) {
  EXPECT_DOUBLE_EQ(mix_hash(0, 0), 0.48701195721514523);
  EXPECT_DOUBLE_EQ(mix_hash(1, 2), 0.5170652067754418);
  EXPECT_DOUBLE_EQ(mix_hash(12345, 40), 0.6354620978236198);
}

TEST(JitterLightness, NeverPassesTheCap) {
  // White has lightness 1: scaled by 1 ± 0.5 it stops at 0.92 (byte 246) unless the hash scales it down.
  int capped = 0;
  for (std::uint32_t seed = 0; seed < 50; ++seed) {
    const Colour c = jitter_lightness(0xffffff, seed, 3, 0.5);
    EXPECT_LE(c & 0xFF, 0xf6u) << seed;
    if (1.0 + 0.5 * (2.0 * mix_hash(seed, 3) - 1.0) >= 0.92) {
      EXPECT_EQ(c, 0xf6f6f6u) << seed;
      ++capped;
    }
  }
  EXPECT_GT(capped, 10);
  EXPECT_EQ(jitter_lightness(0x000000, 7, 3, 0.5), 0u);
}

TEST(WornColour, StaysNearItsSourceForSmallAmounts) {
  for (std::uint32_t seed = 0; seed < 200; ++seed) {
    const Colour c = worn_colour(0x804020, 3, 0.0, seed, 2);
    EXPECT_NEAR(static_cast<double>(c >> 16 & 0xFF), 0x80, 12) << seed;
    EXPECT_NEAR(static_cast<double>(c >> 8 & 0xFF), 0x40, 12) << seed;
    // Fully worn, only the shifts of hue, saturation and lightness separate it from the slot's base.
    const Colour base = worn_colour(0x804020, 14, 1.0, seed, 2);
    EXPECT_NEAR(static_cast<double>(base & 0xFF), 0x96, 10) << seed;
  }
}

TEST(TintFromColour, PaintsSkinAndHairOnly) {
  const FigurePaint paint = tint_from_colour(0xd8a184, 0x4a3225);
  ASSERT_EQ(paint.tints.size(), 16u);
  EXPECT_EQ(paint.tints[0], (Tint{1, 1, 1}));
  EXPECT_EQ(paint.tints[3], (Tint{1, 1, 1}));
  EXPECT_EQ(paint.tints[1], tint(0x4a3225, 0x3a281c));
  for (std::size_t slot = 4; slot < 16; ++slot) EXPECT_EQ(paint.tints[slot], (Tint{1, 1, 1})) << slot;
  EXPECT_EQ(paint.show_word, ShowWord::all());
  EXPECT_EQ(paint.per_part, 0u);
}

}  // namespace
}  // namespace ov_assets::figures
