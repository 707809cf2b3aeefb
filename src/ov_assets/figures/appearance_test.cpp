/*
 * Checks the seed's stream state, the cloth draw and whole appearances. Exact numbers pin the
 * first two, since a change there would alter existing people, while appearances are tested by
 * rules over many seeds: equal inputs give equal results, fields stay in range, shares follow the
 * weights, and kinds, childhood and overrides have their effects. The seeds are fixed, so a run
 * gives the same result each time.
 */
#include "ov_assets/figures/appearance.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string_view>
#include <vector>

namespace ov_assets::figures::appearance {
namespace {

// For an even split, 10,000 independent draws have a standard deviation of 0.005 in the share, so
// the tolerance of 0.02 is four of them.
constexpr int kSeeds = 10000;

AppearanceOverrides none() { return AppearanceOverrides{}; }

std::uint32_t channel(Colour c, int shift) { return c >> shift & 0xFF; }

// The share of each value of `trait` over 10,000 seeds is within 0.02 of its weight's share.
template <class T, class Trait>
void expect_shares(std::uint8_t kind, const AppearanceOverrides& o, Trait trait, const std::map<T, double>& weights,
                   std::string_view what) {
  std::map<T, int> counts;
  for (int seed = 0; seed < kSeeds; ++seed) ++counts[trait(draw_appearance(static_cast<std::uint32_t>(seed), kind, o))];
  double sum = 0.0;
  for (const auto& [value, weight] : weights) sum += weight;
  // The tolerance below would not notice a rare value that the weights leave out, so any such
  // value fails here.
  for (const auto& [value, count] : counts) {
    EXPECT_TRUE(weights.contains(value)) << what << ": value " << static_cast<int>(value) << " drawn";
  }
  for (const auto& [value, weight] : weights) {
    // Indexing the map adds a zero for a value that was never drawn, so a missing value is
    // compared as a share of 0. It fails if its expected share is above 0.02, as with Robe2's 0.3
    // / 7.3 = 0.041.
    const double share = static_cast<double>(counts[value]) / kSeeds;
    EXPECT_NEAR(share, weight / sum, 0.02) << what << ": value " << static_cast<int>(value);
  }
}

TEST(StreamState, FollowsTheFloatingPointProduct) {
  // The largest seed's product lies between 2^63 and 2^64, where doubles are 2048 apart: exact
  // arithmetic would end in 1640531535, and rounding moves it to 1640531968. The seed 2^31 keeps
  // its product exact, because multiplying by a power of two changes only the exponent.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases = {
      {0, 0},
      {1, 2654435761u},
      {2, 1013904226u},
      {12345, 2703968361u},
      {0xFFFFFFFFu, 1640531968u},  // the product loses its low bits before the remainder
      {0x80000000u, 0x80000000u},
  };
  for (const auto& [seed, state] : cases) EXPECT_EQ(stream_state(seed), state) << seed;
}

TEST(ClothColour, DrawsTheColourAndAdvancesFourSteps) {
  std::uint32_t state = 1;
  // Chance 1 exceeds every draw below 1, so the colour is dyed. The second draw is small enough to
  // pick entry 0, and green shows the brightness alone: 74 × 1.115 = 82.5 becomes 83, or 0x53.
  EXPECT_EQ(cloth_colour(1.0, state), 0xc55341u);  // dyed 0xb04a3a, warmed and brightened
  // Mulberry32 adds 1831565813 to its state for each draw: 1 + 4 × 1831565813 = 7326263253, less
  // 2^32 = 3031295957.
  EXPECT_EQ(state, 3031295957u);
  std::uint32_t drab_state = 1;
  const Colour drab = cloth_colour(0.0, drab_state);
  // Chance 0 chooses drab, yet the state ends where the dyed case did, since both paths take four
  // draws.
  EXPECT_EQ(drab_state, 3031295957u);
  // Green is the channel to check because warmth does not touch it: 142 × 1.115 is about 158.
  EXPECT_NEAR(channel(drab, 8), 0x8e * 1.11, 1.0);  // drab 0xa08e72, brightness 1 + 0.12 × (2 × 0.981 - 1)
}

TEST(DrawAppearance, GivesTheSameFigureForTheSameInputs) {
  AppearanceOverrides o;
  o.age_given = 1;
  o.age = 40;
  // The uniform makes apply_overrides draw as well, so those late draws are compared too.
  o.uniform = 1;
  for (std::uint32_t seed : {0u, 1u, 77u, 0xFFFFFFFFu}) {
    for (std::uint8_t kind = 0; kind < 6; ++kind) {
      for (const AppearanceOverrides& overrides : {none(), o}) {
        const Appearance a = draw_appearance(seed, kind, overrides);
        const Appearance b = draw_appearance(seed, kind, overrides);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(a.main_colour, b.main_colour);
        EXPECT_EQ(a.trim, b.trim);
        EXPECT_EQ(a.extra_factor, b.extra_factor);
        EXPECT_EQ(a.hat, b.hat);
        EXPECT_EQ(a.seed, seed);
        EXPECT_EQ(a.kind, kind);
      }
    }
  }
}

TEST(DrawAppearance, KeepsEveryFieldInItsRange) {
  for (std::uint8_t kind = 0; kind < 6; ++kind) {
    for (int seed = 0; seed < 2000; ++seed) {
      const Appearance s = draw_appearance(static_cast<std::uint32_t>(seed), kind, none());
      // The lowest is an old woman with a mean of 0, 1.5 - 0.04; the highest is a man near a mean
      // of 1, 1.6 + 0.32. No age is given, so no one is scaled down as a child.
      EXPECT_TRUE(s.height >= 1.46 && s.height <= 1.92) << seed;
      EXPECT_TRUE(s.leg_length >= -1 && s.leg_length < 1) << seed;
      EXPECT_TRUE(s.shoulder_width >= -1 && s.shoulder_width <= 1) << seed;
      EXPECT_TRUE(s.hip_width >= -1 && s.hip_width <= 1) << seed;
      EXPECT_TRUE(s.belly >= 0 && s.belly <= 1) << seed;
      EXPECT_TRUE(s.girth >= 0.8 && s.girth <= 1.36) << seed;
      EXPECT_TRUE(s.head_scale >= 0.94 && s.head_scale < 1.07) << seed;
      EXPECT_TRUE(s.extra_factor >= 0.6 && s.extra_factor < 1.5) << seed;
      EXPECT_LE(s.hair_style, 5);
      EXPECT_LE(static_cast<int>(s.hat), 5);  // the kettle hat comes with arms only
      // A top byte other than 0 would mean that a channel had overflowed while being packed.
      for (const Colour c : {s.skin, s.hair, s.hat_colour, s.main_colour, s.linen, s.second_colour, s.leather}) {
        EXPECT_LE(c, 0xFFFFFFu);
      }
      if (s.female) {
        EXPECT_EQ(s.beard, Beard::None);
      }
      // Holds in one direction only: a wealthy person in shirt and jerkin has no trim.
      if (s.trim) {
        EXPECT_EQ(s.wealth, Wealth::Wealthy);
      }
    }
  }
}

TEST(DrawAppearance, PicksTraitsByTheirWeights) {
  // Head shape and the garment of kind 0 have weights that depend on sex, and footwear has a table
  // for each wealth. Fixing the sex or the wealth leaves one set of weights to compare with.
  AppearanceOverrides man = none();
  man.sex = 0;
  AppearanceOverrides common = none();
  common.wealth = 1;
  expect_shares<std::uint8_t>(
      0, none(), [](const Appearance& s) { return s.female; }, {{0, 0.5}, {1, 0.5}}, "sex");
  expect_shares<std::uint8_t>(
      1, none(), [](const Appearance& s) { return s.female; }, {{0, 0.9}, {1, 0.1}}, "sex of kind 1");
  expect_shares<AgeClass>(
      0, none(), [](const Appearance& s) { return s.age_class; },
      {{AgeClass::Young, 2}, {AgeClass::Adult, 5}, {AgeClass::Old, 1.2}}, "age class");
  expect_shares<Wealth>(
      5, none(), [](const Appearance& s) { return s.wealth; },
      {{Wealth::Poor, 2}, {Wealth::Common, 4}, {Wealth::Wealthy, 1.6}}, "wealth");
  expect_shares<Wealth>(
      4, none(), [](const Appearance& s) { return s.wealth; }, {{Wealth::Poor, 3}, {Wealth::Common, 2}},
      "wealth of kind 4");
  expect_shares<Footwear>(
      0, common, [](const Appearance& s) { return s.footwear; },
      {{Footwear::Shoes, 4}, {Footwear::Wraps, 2}, {Footwear::Boots, 2}}, "footwear");
  expect_shares<HeadShape>(
      0, man, [](const Appearance& s) { return s.head_shape; },
      {{HeadShape::Round, 3}, {HeadShape::Long, 2}, {HeadShape::Square, 2}}, "head shape");
  expect_shares<Garment>(
      0, man, [](const Appearance& s) { return s.garment; },
      {{Garment::Tunic, 5}, {Garment::ShirtAndJerkin, 2}, {Garment::Robe2, 0.3}}, "garment");
  // Kind 4 uses the same hat weights for both sexes, so nothing needs to be fixed here.
  expect_shares<Hat>(
      4, none(), [](const Appearance& s) { return s.hat; }, {{Hat::Hood, 4}, {Hat::Cap, 2}, {Hat::None, 1.5}},
      "hat of kind 4");
  expect_shares<std::uint8_t>(
      0, man, [](const Appearance& s) { return s.variant; }, {{0, 0.5}, {1, 0.5}}, "variant");
}

TEST(DrawAppearance, KindsFixTheirTraits) {
  for (int seed = 0; seed < 500; ++seed) {
    const auto u = static_cast<std::uint32_t>(seed);
    EXPECT_EQ(draw_appearance(u, 2, none()).female, 1);
    EXPECT_EQ(draw_appearance(u, 3, none()).age_class, AgeClass::Old);
    const Appearance smith = draw_appearance(u, 1, none());
    EXPECT_EQ(smith.garment, Garment::ShirtAndJerkin);
    EXPECT_EQ(smith.apron, Apron::Leather);
    EXPECT_EQ(smith.tool, kHammer);
    EXPECT_EQ(smith.variant, 1);
    EXPECT_EQ(draw_appearance(u, 0, none()).tool, kScythe);
    EXPECT_EQ(draw_appearance(u, 2, none()).tool, kBroom);
    EXPECT_EQ(draw_appearance(u, 4, none()).sack, 1);
    EXPECT_EQ(draw_appearance(u, 5, none()).sack, 0);
  }
  // A given age wins over the kind: 30 makes a person of kind 3 Adult instead of Old.
  AppearanceOverrides aged = none();
  aged.age_given = 1;
  aged.age = 30;
  EXPECT_EQ(draw_appearance(3, 3, aged).age_class, AgeClass::Adult);
}

TEST(DrawAppearance, ChildrenAreSmallerAndPlainer) {
  // Kind 2 gives most people an apron, and imposing the male sex brings in beards, style 0 and a
  // man's height. The checks below thus show grow_down removing traits that were really drawn.
  AppearanceOverrides child = none();
  child.age_given = 1;
  child.age = 10;
  child.sex = 0;
  // At 10 a child has grown (8 / 15)^0.85 of the way from 0.9 m to an adult's 1.6..1.92 m.
  const double grown = std::pow(8.0 / 15.0, 0.85);
  for (int seed = 0; seed < 1000; ++seed) {
    const auto u = static_cast<std::uint32_t>(seed);
    const Appearance c = draw_appearance(u, 2, child);
    EXPECT_GE(c.height, 0.9 + 0.7 * grown - 1e-12);
    EXPECT_LE(c.height, 0.9 + 1.02 * grown + 1e-12);
    // Heights at age 10 run from about 1.31 to 1.50 m, below 1.55, so this factor stays above 1
    // and the head is enlarged.
    const double head_factor = (1.55 - c.height) * 0.42 + 1.0;
    EXPECT_GE(c.head_scale, 0.94 * head_factor - 1e-12);
    EXPECT_LT(c.head_scale, 1.07 * head_factor);
    EXPECT_EQ(c.beard, Beard::None);
    EXPECT_EQ(c.apron, Apron::None);
    EXPECT_NE(c.hair_style, 0);
    EXPECT_EQ(c.belly, 0.0);
  }
}

TEST(DrawAppearance, UniformsAndArmsOverrideTheDrawnLook) {
  AppearanceOverrides uniform = none();
  uniform.uniform = 1;
  // Copies the uniform settings, so this figure has both and shows which of the two wins for each
  // field.
  AppearanceOverrides armed = uniform;
  armed.armed = 1;
  armed.scabbard = 1;
  AppearanceOverrides tools = none();
  tools.tool = 8;
  tools.sack = 0;
  tools.fiddle = 2;
  tools.pack = 1;
  tools.wealth = 2;
  for (int seed = 0; seed < 300; ++seed) {
    const auto u = static_cast<std::uint32_t>(seed);
    for (std::uint8_t kind = 0; kind < 6; ++kind) {
      const Appearance s = draw_appearance(u, kind, uniform);
      EXPECT_EQ(s.garment, Garment::ShirtAndJerkin);
      EXPECT_EQ(s.footwear, Footwear::Boots);
      EXPECT_EQ(s.hat, Hat::Cap);
      EXPECT_EQ(s.apron, Apron::None);
      EXPECT_FALSE(s.trim.has_value());
      // Red cloth around (154, 47, 40): warmth ±4 %, brightness ±8 %.
      EXPECT_NEAR(channel(s.main_colour, 16), 154, 154 * 0.13);
      // Green varies by brightness alone, so its tolerance is 8 % with a little room for rounding
      // to whole steps.
      EXPECT_NEAR(channel(s.main_colour, 8), 47, 47 * 0.09);
      const Appearance a = draw_appearance(u, kind, armed);
      EXPECT_EQ(a.mail, 1);
      EXPECT_EQ(a.hat, Hat::Kettle);
      EXPECT_EQ(a.shield, 1);
      EXPECT_EQ(a.scabbard, 1);
      // The arms clear the sack even for kinds 0 and 4, which carry one by default.
      EXPECT_EQ(a.sack, 0);
      EXPECT_EQ(a.main_colour, s.main_colour);  // the uniform's, drawn before the arms
      // The linen is drawn again for arms, around a green of 128 instead of the uniform's 140.
      EXPECT_NEAR(channel(a.linen, 8), 128, 128 * 0.05);
      const Appearance t = draw_appearance(u, kind, tools);
      EXPECT_EQ(t.tool, 8);
      // An override of 0 counts as a value and removes the sack of kinds 0 and 4; only 2 leaves it
      // to the kind.
      EXPECT_EQ(t.sack, 0);
      EXPECT_EQ(t.fiddle, Fiddle::OnTheBack);
      EXPECT_EQ(t.pack, 1);
      EXPECT_EQ(t.wealth, Wealth::Wealthy);
    }
  }
}

}  // namespace
}  // namespace ov_assets::figures::appearance
