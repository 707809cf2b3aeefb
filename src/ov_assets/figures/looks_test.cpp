/*
 * Checks which body `choose_looks` gives a figure, and the masks, zones and tints that come with
 * it, then the slots that `tone_palette` must leave untinted. The look tests start from `person`,
 * which strips a drawn appearance of whatever would force the man model, and then add back the one
 * or two traits under test. The palette test instead runs over many unaltered appearances.
 */
#include "ov_assets/figures/looks.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_assets::figures::looks {
namespace {

using appearance::AgeClass;
using appearance::Appearance;
using appearance::Hat;

// Tool, sack, hair style, apron, belt and footwear keep whatever seed 41 drew, so a test that
// depends on one of them has to set it itself.
Appearance person(std::uint8_t female, AgeClass age, double height) {
  Appearance s = appearance::draw_appearance(41, 0, appearance::AppearanceOverrides{});
  s.female = female;
  s.age_class = age;
  s.height = height;
  s.pack = s.shield = s.scabbard = s.mail = s.extra_prop = 0;
  s.fiddle = appearance::Fiddle::None;
  s.hat = Hat::None;
  return s;
}

// Reads the low word alone, which holds all the zone bits; that the high word is zero is checked
// separately.
bool has_zone(const FigureLook& look, unsigned bit) { return (look.paint.show_word.low >> bit & 1) != 0; }

TEST(ChooseLooks, PicksTheBodyBySexAgeHeightAndProps) {
  struct Case {
    std::string_view name;
    Appearance figure;
    std::optional<Body> body;
  };
  // Short and covered at once: the shield rules out the child and woman models, and 1.45 m is
  // under the man's 1.5 m.
  Appearance shielded = person(0, AgeClass::Adult, 1.45);
  shielded.shield = 1;
  Appearance armed_woman = person(1, AgeClass::Adult, 1.7);
  armed_woman.hat = Hat::Kettle;
  const std::vector<Case> cases = {
      {"young woman of 1.45 m", person(1, AgeClass::Young, 1.45), Body::Woman},
      {"girl of 1.41 m", person(1, AgeClass::Young, 1.41), Body::Child},
      {"young man of 1.45 m", person(0, AgeClass::Young, 1.45), Body::Child},
      {"young man of 1.5 m", person(0, AgeClass::Young, 1.5), Body::Man},
      {"adult man of 1.45 m", person(0, AgeClass::Adult, 1.45), std::nullopt},
      {"old woman", person(1, AgeClass::Old, 1.3), Body::Woman},
      {"short man with a shield", shielded, std::nullopt},
      {"woman in a kettle hat", armed_woman, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto look = choose_looks(c.figure, 40);
    // The body is wrapped in an optional so that a missing look compares equal to an expected
    // `nullopt`.
    EXPECT_EQ(look ? std::optional<Body>(look->body) : std::nullopt, c.body) << c.name;
  }
}

TEST(ChooseLooks, PaintsWomenAndChildrenThroughFolkSlotsAndZones) {
  Appearance girl = person(1, AgeClass::Young, 1.3);
  girl.hat = Hat::Hood;
  girl.tool = 3;
  girl.sack = 1;
  // Styles 3, 4 and 5 would set zone 8 or 25 on a bareheaded girl, so the loop proves that the
  // hood suppresses them; style 2 sets neither.
  for (const std::uint8_t style : {2, 3, 4, 5}) {
    girl.hair_style = style;
    // A count of 64 reaches the full-mask case, where a plain shift would be undefined; the
    // woman's 20 parts below take the ordinary shift.
    const auto look = choose_looks(girl, 64);
    ASSERT_TRUE(look.has_value());
    EXPECT_TRUE(has_zone(*look, 29) && has_zone(*look, 12)) << int(style);
    EXPECT_FALSE(has_zone(*look, 8) || has_zone(*look, 25) || has_zone(*look, 6)) << int(style);
    EXPECT_EQ(look->part_mask, ~std::uint64_t{0});
    EXPECT_EQ(look->paint.show_word.high, 0u);
    ASSERT_EQ(look->paint.tints.size(), kFolkSlots);
    EXPECT_EQ(look->paint.tints[24], tint(girl.skin, 0xd8a184));  // never weathered
    // Tool 3 lands on bit 25 + 3 = 28, and the sack's bit is looked up by name.
    EXPECT_EQ(look->prop_mask, (std::uint64_t{1} << 28) | (std::uint64_t{1} << *folk_part_index("sack")));
  }
  const auto woman = choose_looks(person(1, AgeClass::Old, 1.6), 20);
  ASSERT_TRUE(woman.has_value());
  EXPECT_EQ(woman->part_mask, (std::uint64_t{1} << 20) - 1);
  // Zone 5 follows from Old whatever the hash, and zone 6 from the bare head that `person` sets.
  EXPECT_TRUE(has_zone(*woman, 5) && has_zone(*woman, 6));
  EXPECT_FALSE(has_zone(*woman, 3) || has_zone(*woman, 4));
}

TEST(ChooseLooks, DrawsMenWithTheirPartsAndTonePalette) {
  Appearance man = person(0, AgeClass::Adult, 1.75);
  man.shield = 1;
  const auto look = choose_looks(man, 40);
  ASSERT_TRUE(look.has_value());
  EXPECT_EQ(look->part_mask, parts_mask(folk_look_of(man)));
  EXPECT_EQ(look->prop_mask, 0u);
  EXPECT_EQ(look->paint.show_word, ShowWord::all());
  ASSERT_EQ(look->paint.tints.size(), 16u);
}

TEST(TonePalette, LeavesTheFixedSlotsUntinted) {
  for (std::uint32_t seed = 0; seed < 200; ++seed) {
    const Appearance s =
        appearance::draw_appearance(seed, static_cast<std::uint8_t>(seed % 6), appearance::AppearanceOverrides{});
    const FigurePaint paint = tone_palette(s);
    // Exact float equality holds because colour and base are the same value, and a nonzero number
    // divided by itself is 1.
    EXPECT_EQ(paint.tints[13], (Tint{1, 1, 1}));
    EXPECT_EQ(paint.tints[14], (Tint{1, 1, 1}));
    if (s.shield == 0) {
      EXPECT_EQ(paint.tints[15], (Tint{1, 1, 1}));
    }
    if (s.garment == appearance::Garment::ShirtAndJerkin) {
      // Fails if `kUnwornBelt` and `kToneBases[8]` ever drift apart.
      EXPECT_EQ(paint.tints[8], (Tint{1, 1, 1}));
    }
  }
}

}  // namespace
}  // namespace ov_assets::figures::looks
