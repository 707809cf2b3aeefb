/*
 * Tests how a knight's looks, gear and helmet flag turn into shown parts, tints and emblem data,
 * and how cloth colours are muted. The `DressKnight` tests build their inputs with small helpers
 * that leave unnamed bytes and tiers at zero, call `dress_knight`, then decode the result.
 * Visibility is compared by part name through the decoded mask, and tints by the part's place in
 * the table. The expected tints are built with the same `tint`, `mix_colour` and `muted_colour`
 * calls, so they pin the chosen colours and weights, not that arithmetic.
 */
#include "ov_assets/figures/knight.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace ov_assets::figures::knight {
namespace {

// Turns the two 64-bit halves of the mask back into names, taking bit i as row i of
// `kKnightParts`. The table crosses the halves in the middle of the jewels: `charmL` is row 63,
// the top bit of `low`, and `charmLGem` is row 64, bit 0 of `high`. Reordering the table therefore
// changes the meaning of a mask.
std::set<std::string> shown(const FigurePaint& paint) {
  std::set<std::string> names;
  for (std::size_t i = 0; i < kKnightParts.size(); ++i) {
    const bool on = i < 64 ? (paint.show_word.low >> i & 1) : (paint.show_word.high >> (i - 64) & 1);
    if (on) names.emplace(kKnightParts[i].name);
  }
  return names;
}

// The part must be a name from the table, because the optional index is dereferenced without a
// check.
Tint tint_of(const FigurePaint& paint, std::string_view part) { return paint.tints.at(*knight_part_index(part)); }

// Bytes not listed stay 0, which means bald, beardless and without an emblem. Indices must be
// below 18, and a repeated index keeps its last value.
KnightLooks looks_with(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
  KnightLooks looks;
  for (const auto& [at, value] : bytes) looks.bytes[at] = value;
  return looks;
}

// The order of the jewels matters, since places are filled in list order.
KnightGear gear_of(std::uint8_t armour, std::vector<Jewel> jewels = {}) {
  KnightGear gear;
  gear.armour = armour;
  gear.jewels = std::move(jewels);
  return gear;
}

TEST(DressKnight, GreatHelmHidesTheFaceHairAndBeard) {
  const KnightLooks looks = looks_with({{KnightLooks::kHairStyle, 3}, {KnightLooks::kBeardStyle, 6},
                                        {KnightLooks::kAge, 2}, {KnightLooks::kEars, 2}, {KnightLooks::kEmblem, 1}});
  const auto parts = shown(dress_knight(looks, gear_of(3), 1));
  // Ears stay visible at tier 3, and the sword and staff show even with their tiers at 0.
  for (const char* name : {"greatHelm", "greatHelmTrim", "plume", "earsPointed", "cuirass", "flutes", "giltTrim",
                           "swordBlade", "staffCrystal", "emblemPlate"}) {
    EXPECT_TRUE(parts.contains(name)) << name;
  }
  // The telling names are those checked again with the helmet off, such as `noseSmall` and
  // `beardLong`: the same looks and gear show them there, so the helmet alone hides them.
  for (const char* name : {"head", "eyes", "iris", "brows", "noseSmall", "noseStraight", "noseSnub", "hairLong",
                           "hairLongHang", "beardFull", "beardLong", "moustache", "wrinkles", "kettleHat"}) {
    EXPECT_FALSE(parts.contains(name)) << name;
  }
  // Without the helmet the same knight shows face, hair, beard and wrinkles, and the straight nose.
  const auto bare = shown(dress_knight(looks, gear_of(3), 0));
  for (const char* name : {"head", "noseSmall", "hairLong", "hairLongHang", "beardLong", "wrinkles"}) {
    EXPECT_TRUE(bare.contains(name)) << name;
  }
  EXPECT_FALSE(bare.contains("greatHelm"));
}

TEST(DressKnight, ArmingCapShowsOnlyHangingHair) {
  const auto parts = shown(dress_knight(looks_with({{KnightLooks::kHairStyle, 3}}), gear_of(0), 1));
  EXPECT_TRUE(parts.contains("hairLongHang"));
  EXPECT_FALSE(parts.contains("hairLong"));
  EXPECT_TRUE(parts.contains("armingCap") && parts.contains("kettleHat"));
  EXPECT_FALSE(parts.contains("earsRound"));  // covered below tier 3
  EXPECT_TRUE(parts.contains("gambeson") && parts.contains("mailSkirt"));
  // One tier up, the same hair style loses its hanging part as well.
  const auto tier1 = shown(dress_knight(looks_with({{KnightLooks::kHairStyle, 3}}), gear_of(1), 1));
  EXPECT_FALSE(tier1.contains("hairLongHang"));
  EXPECT_TRUE(tier1.contains("coif") && tier1.contains("nasalHelm"));
}

TEST(DressKnight, ShowsTwoRingsTwoCharmsAndTheirGems) {
  // Three rings compete for two places: the first goes right, the second left, and the third is
  // dropped. The only charm takes the right place.
  const std::vector<Jewel> jewels = {{2, 1, 0x20c040}, {2, 0, 0}, {2, 1, 0x123456}, {1, 1, 0xff0000}, {0, 1, 0x0000ff}};
  const FigurePaint paint = dress_knight(KnightLooks{}, gear_of(0, jewels), 0);
  const auto parts = shown(paint);
  for (const char* name : {"ringR", "ringRGem", "ringL", "ringLGem", "charmR", "charmRGem", "amulet", "amuletGem"}) {
    EXPECT_TRUE(parts.contains(name)) << name;
  }
  EXPECT_FALSE(parts.contains("charmL"));
  EXPECT_EQ(tint_of(paint, "ringRGem"), tint(0x20c040, 0xc8c8c8));
  // The fallback gem colour also proves that the third ring's 0x123456 did not overwrite the
  // second.
  EXPECT_EQ(tint_of(paint, "ringLGem"), tint(0xffd070, 0xc8c8c8));  // the second ring has no gem colour
  EXPECT_EQ(tint_of(paint, "amuletGem"), tint(0x0000ff, 0xc8c8c8));
  // Hidden parts still get a tint: `charmL` is not shown, yet its gem carries the fallback colour.
  EXPECT_EQ(tint_of(paint, "charmLGem"), tint(0xffd070, 0xc8c8c8));
  EXPECT_EQ(paint.per_part, 1u);
  // `tint_of` relies on this one-to-one match between tints and table rows.
  EXPECT_EQ(paint.tints.size(), kKnightParts.size());
}

TEST(DressKnight, TintsByTheColourRules) {
  const KnightLooks old = looks_with({{KnightLooks::kHairColour, 4}, {KnightLooks::kAge, 2},
                                      {KnightLooks::kSkinTone, 200}, {KnightLooks::kEyeColour, 9}});
  const FigurePaint paint = dress_knight(old, gear_of(2), 0);
  // Age 2 mixes the hair colour toward grey by 0.245, which is 0.7 of the 0.35 used for the beard
  // below, so the beard greys more.
  EXPECT_EQ(tint_of(paint, "hairCrop"), tint(mix_colour(0x7e3220, 0xb8b4ac, 0.245), 0xb4987a));
  EXPECT_EQ(tint_of(paint, "beardFull"), tint(mix_colour(0x7e3220, 0xb8b4ac, 0.35), 0xb4987a));
  EXPECT_EQ(tint_of(paint, "head"), tint(0xdfb08c, 0xd8a184));  // skin tone past the table: entry 3
  EXPECT_EQ(tint_of(paint, "iris"), tint(0x5c3a1e, 0xb8b8b8));  // eye colour past the table: entry 1
  EXPECT_EQ(tint_of(paint, "cuirass"), tint(mix_colour(0xa8b6ca, 0x2c3036, 0.52), 0x8e949c));
  // A part without a colour rule keeps its authored colour through a neutral tint of 1.
  EXPECT_EQ(tint_of(paint, "eyes"), (Tint{1, 1, 1}));
  // The tabard does have a rule, but its part tint stays neutral; its colour travels separately in
  // `tabard_tint`.
  EXPECT_EQ(tint_of(paint, "tabardCloth"), (Tint{1, 1, 1}));
  KnightGear gear = gear_of(9);  // tiers past 3 count as 3
  gear.staff = 2;
  const FigurePaint top = dress_knight(KnightLooks{}, gear, 0);
  EXPECT_EQ(tint_of(top, "hauberkShort"), tint(mix_colour(0x868076, 0x30343a, 0.15), 0xa8acb0));
  EXPECT_EQ(tint_of(top, "staffCrystal"), tint(0x5a9cf0, 0xffffff));
  EXPECT_TRUE(shown(top).contains("giltTrim"));
}

TEST(DressKnight, LaysTheEmblemAndItsGround) {
  // Without an emblem the emblem parts are hidden and the grid is empty, but the layout is still
  // passed on.
  const FigurePaint none = dress_knight(looks_with({{KnightLooks::kEmblemLayout, 3}}), gear_of(0), 0);
  const auto parts = shown(none);
  EXPECT_FALSE(parts.contains("emblemCloth") || parts.contains("shieldEmblem"));
  EXPECT_EQ(none.emblem_bits, (std::array<std::uint8_t, 12>{}));
  EXPECT_EQ(none.emblem_layout, 3u);

  const FigurePaint cross = dress_knight(
      looks_with({{KnightLooks::kEmblem, 1}, {KnightLooks::kEmblemColour, 5}, {KnightLooks::kEmblemLayout, 0}}),
      gear_of(0), 0);
  EXPECT_EQ(cross.ground_tint, tint(0x34302a, 0xc4c0b8));  // black emblem on layout 0: dark ground
  // Cells are numbered row by row, nine to a row, and packed lowest bit first. Row 8, column 3 is
  // cell 8 × 9 + 3 = 75, which lands in byte 9, bit 3.
  EXPECT_EQ(cross.emblem_bits[0], 0b00111000);             // row 0: cells 3, 4 and 5
  EXPECT_EQ(cross.emblem_bits[9], 0b00111000);             // row 8: bits 75, 76 and 77
  EXPECT_EQ(cross.emblem_bits[10], 0);                     // bit 80, the grid's last cell, is clear
  EXPECT_EQ(cross.emblem_tint, tint(muted_colour(0x1c1c22), 0xc4c0b8));

  const FigurePaint far = dress_knight(looks_with({{KnightLooks::kEmblem, 1}, {KnightLooks::kEmblemLayout, 12},
                                                   {KnightLooks::kTabardColour, 0x31}, {KnightLooks::kEmblemColour, 0}}),
                                       gear_of(0), 0);
  // Layout 12 is clamped to 7; keeping only its low three bits would give 4.
  EXPECT_EQ(far.emblem_layout, 7u);
  EXPECT_EQ(far.tabard_tint, tint(muted_colour(0xe0b030), 0xc4c0b8));  // low 4 bits: Gold
  // White lies 0.04 from the light reference in luminance, gold 0.44 from the dark one: a light ground only
  // when the light reference is at least as far from both colours as the dark one.
  EXPECT_EQ(far.ground_tint, tint(0x34302a, 0xc4c0b8));
}

TEST(MutedColour, HoldsLightnessWithinItsBand) {
  // Black and white press against the two ends of the band, while red brings full saturation.
  for (const Colour c : {0x000000u, 0xffffffu, 0xff0000u, 0x1c1c22u, 0xeeeeeau}) {
    const Colour m = muted_colour(c);
    const Tint t = tint(m, 0xffffff);
    const double hi = std::max({t.r, t.g, t.b});
    const double lo = std::min({t.r, t.g, t.b});
    // Half the sum of the largest and smallest channel is the HSL lightness. The limits are 0.02
    // wider on each side than the documented 0.13 to 0.7, which leaves some slack.
    EXPECT_GE((hi + lo) / 2.0, 0.11) << std::hex << c;
    EXPECT_LE((hi + lo) / 2.0, 0.72) << std::hex << c;
  }
}

}  // namespace
}  // namespace ov_assets::figures::knight
