/*
 * Checks the looks drawn for farm beasts, the conversion of their colours and the state built from
 * them. The looks tests run many seeds and compare whole results or count outcomes, since single
 * draws depend on the random stream. A change to the draw order can therefore pass most checks
 * while still changing every beast, as no test pins the looks of a given seed.
 */
#include "ov_anim/farm.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace ov_anim::farm {
namespace farm_tests {

// Compares all eight members, the floats exactly, because equal seeds must repeat bit for bit. A
// member added to FarmLooks has to be added here too, or differences in it go unnoticed.
bool same(const FarmLooks& a, const FarmLooks& b) {
  return a.breed_name == b.breed_name && a.size == b.size && a.coat == b.coat && a.second == b.second &&
         a.features == b.features && a.variation == b.variation && a.pattern == b.pattern && a.extra == b.extra;
}

TEST(FarmLooks, TheSameSeedDrawsTheSameLooksAndSeedZeroReadsAsOne) {
  for (const std::uint8_t kind : {0, 1, 3, 7, 8, 14}) {
    EXPECT_TRUE(same(farm_looks(kind, 0, 0), farm_looks(kind, 0, 1))) << int{kind};
    EXPECT_TRUE(same(farm_looks(kind, 1, 77), farm_looks(kind, 1, 77))) << int{kind};
  }
  // Different seeds do differ somewhere.
  int differing = 0;
  // Covers 38 seeds, of which more than 30 must differ from seed 1, leaving room for a few chance
  // matches.
  for (std::uint32_t seed = 2; seed < 40; ++seed) differing += same(farm_looks(1, 0, seed), farm_looks(1, 0, 1)) ? 0 : 1;
  EXPECT_GT(differing, 30);
}

TEST(FarmLooks, YoungBeastsTakeTheirAdultsLooksSmallerAndPlain) {
  struct Case {
    std::uint8_t young;
    std::uint8_t adult;
  };
  // Spells the pairs out by hand, so an altered adult table in farm_looks shows up here. Breed 2
  // wraps to 0 for the goat, which has one breed.
  for (const Case c : {Case{9, 0}, Case{10, 1}, Case{11, 2}, Case{12, 3}, Case{13, 7}}) {
    for (std::uint32_t seed = 1; seed < 30; ++seed) {
      const FarmLooks adult = farm_looks(c.adult, 2, seed);
      const FarmLooks young = farm_looks(c.young, 2, seed);
      EXPECT_EQ(young.coat, adult.coat);
      EXPECT_EQ(young.features, adult.features);
      EXPECT_EQ(young.variation, adult.variation);
      EXPECT_EQ(young.breed_name, adult.breed_name);
      EXPECT_EQ(young.pattern, 0);
      EXPECT_EQ(young.extra, 0);
      EXPECT_FLOAT_EQ(young.size, (adult.size - 0.85f) * 0.6f + 0.9f);
    }
  }
  // A sheep of size 1.0 makes a lamb of 0.99.
  EXPECT_FLOAT_EQ((1.0f - 0.85f) * 0.6f + 0.9f, 0.99f);
}

TEST(FarmLooks, BreedsWrapAndDrawsStayInTheirRanges) {
  int whiteface = 0;
  for (std::uint32_t seed = 1; seed < 200; ++seed) {
    const FarmLooks l = farm_looks(0, 4, seed);
    whiteface += l.breed_name == "whiteface" ? 1 : 0;
    EXPECT_GE(l.variation, 0.0f);
    EXPECT_LT(l.variation, 1.0f);
    EXPECT_LE(l.coat, 0xFFFFFFu);
  }
  // Breed 4 of three wraps to 1, except where the 8 % random-breed draw fires.
  EXPECT_GT(whiteface, 170);
  // A random breed lands back on whiteface one time in three, so about 5.3 % of the 199 seeds,
  // some 10 or 11, should show another breed.
  EXPECT_LT(whiteface, 199);
  // Kinds without breeds draw the sheep's looks rather than failing.
  EXPECT_TRUE(same(farm_looks(15, 0, 9), farm_looks(0, 0, 9)));
  // The largest kinds must take the fallback as well, and the breed number still applies to the
  // sheep table.
  EXPECT_TRUE(same(farm_looks(250, 1, 9), farm_looks(0, 1, 9)));
  // Channels brightened past 255 stay at 255: a near-white coat brightened by up to 1.08 never overflows.
  int full_red = 0;
  for (std::uint32_t seed = 1; seed < 400; ++seed) {
    const FarmLooks l = farm_looks(0, 1, seed);
    // Without the cap, red 0xF2 at 1.08 would round to 261, or 0x105, and set bit 24.
    EXPECT_EQ(l.coat >> 24, 0u);
    if (l.breed_name == "whiteface" && (l.coat >> 16) == 0xFFu) {
      ++full_red;
      // No carry from the clamped red channel into the others.
      EXPECT_GE((l.coat >> 8) & 0xFFu, 0xD0u);
    }
  }
  // Makes sure the capped case came up at all; otherwise the check inside the loop would pass
  // without running.
  EXPECT_GT(full_red, 0);
}

TEST(FarmLooks, CoatColoursBecomeLinear) {
  const std::array<float, 6> white_black = coat_colours_linear(0xFFFFFF, 0x000000);
  const std::array<float, 6> expected = {1, 1, 1, 0, 0, 0};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(white_black[i], expected[i], 1e-6f) << i;
  // Byte 10 is the last value below the threshold of the curve. Index 5 is the blue of the second
  // colour, which shows that the coat fills the first three places.
  const std::array<float, 6> mid = coat_colours_linear(0x800A00, 0x0000FF);
  EXPECT_NEAR(mid[0], 0.2158605f, 1e-5f);       // 128: the power branch
  EXPECT_NEAR(mid[1], 10.0f / 255.0f / 12.92f, 1e-7f);  // 10: the linear branch
  EXPECT_EQ(mid[2], 0.0f);
  EXPECT_NEAR(mid[5], 1.0f, 1e-6f);
}

TEST(FarmBeasts, AHarnessedOxIsBuiltAtItsDrawnSize) {
  FarmBeast ox;
  harness_motion(ox, 4, 12, 0, 99, 100.0, true);
  const FarmLooks looks = farm_looks(4, 0, 99);
  EXPECT_EQ(ox.beast.scale, looks.size);
  EXPECT_EQ(ox.beast.variation, looks.variation);
  // Compares with the unscaled proportions times the drawn size, so a solver that ignored the size
  // would be caught.
  EXPECT_FLOAT_EQ(ox.beast.feet.anchors[0].x, -beast::proportions(4).fore_x * looks.size);
  EXPECT_FLOAT_EQ(ox.beast.feet.reach, beast::proportions(4).reach * looks.size);
  EXPECT_DOUBLE_EQ(ox.timer_a, 104.0 + 40.0 * static_cast<double>(looks.variation));
  EXPECT_EQ(ox.id_hash, (12u * 0x9E3779B9u) | 1u);
  EXPECT_EQ(ox.harnessed, 1);
  EXPECT_EQ(ox.kind, 4);
  FarmBeast zero;
  harness_motion(zero, 0, 0, 0, 5, 0.0, false);
  // The product for id 0 is 0, so the 1 comes from the forced lowest bit alone.
  EXPECT_EQ(zero.id_hash, 1u) << "never 0";
}

}  // namespace farm_tests
}  // namespace ov_anim::farm
