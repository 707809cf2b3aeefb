/*
 * Checks the dressed masks by turning them back into sets of part names, so a failure shows which
 * part is wrong rather than a number. The cases cover the fallbacks for unknown faces, for part
 * counts that cut the table short and for styles past their tables, then the exact lookups and the
 * folk props. The last test goes through pick_variant with drawn figures instead of looks made by
 * hand. A full count is written as 37, the length of the part table, so it has to change with that
 * table.
 */
#include "ov_assets/figures/dressed.hpp"

#include "ov_assets/figures/looks.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace ov_assets::figures::dressed {
namespace {

std::set<std::string> names_of(std::uint64_t mask) {
  std::set<std::string> names;
  for (std::size_t i = 0; i < kDressedParts.size(); ++i) {
    if (mask >> i & 1) names.emplace(kDressedParts[i]);
  }
  // A bit past the table has no name and would vanish from the set unseen, so it is checked apart.
  EXPECT_EQ(mask >> kDressedParts.size(), 0u);
  return names;
}

// Reads bits by the folk table, as prop_parts needs; passing it a dressed mask would give wrong
// names.
std::set<std::string> folk_names_of(std::uint64_t mask) {
  std::set<std::string> names;
  for (std::size_t i = 0; i < kFolkParts.size(); ++i) {
    if (mask >> i & 1) names.emplace(kFolkParts[i]);
  }
  return names;
}

TEST(PartIndex, ShowsBareSkinForEmptyRegionsAndKeepsTheHeadForUnknownFaces) {
  const std::set<std::string> bare = {"skin-head", "skin-hands", "skin-top", "skin-bottom", "skin-feet"};
  // Codes 6 and 255 lie past the six faces and keep the plain head.
  EXPECT_EQ(names_of(part_index({}, 0, 37)), bare);
  EXPECT_EQ(names_of(part_index({}, 6, 37)), bare);
  EXPECT_EQ(names_of(part_index({}, 255, 37)), bare);
  auto with_face = bare;
  with_face.erase("skin-head");
  with_face.insert("face-2");
  EXPECT_EQ(names_of(part_index({}, 2, 37)), with_face);
  EXPECT_EQ(names_of(part_index({}, 2, 33)), bare);  // face-2 is part 33: past a count of 33
  // A count of 3 admits parts 0 to 2, so the skins of bottom and feet, parts 3 and 4, drop out.
  EXPECT_EQ(names_of(part_index({}, 0, 3)), (std::set<std::string>{"skin-head", "skin-hands", "skin-top"}));
}

TEST(DressParts, ChoosesOneVariantPerRegion) {
  struct Case {
    std::string_view name;
    FolkLook look;
    std::uint8_t garment;
    Body body;
    std::set<std::string> parts;
  };
  FolkLook barefoot_apron;
  barefoot_apron.apron = 1;
  // The apron flag is set, yet the expected parts have no apron, because garment 0 never shows
  // one.
  FolkLook man_apron;
  man_apron.apron = 1;
  man_apron.footwear = 2;
  man_apron.hair = 4;
  man_apron.beard = 2;
  // Differs from the man above in the mantle flag alone, which turns beard code 2 from full to
  // braided.
  FolkLook elder = man_apron;
  elder.mantle_allowed = 1;
  FolkLook child;
  child.hair = 4;
  // Used twice with the same hair style: garment 3 gives the braid and garment 2 the long hair.
  FolkLook braided;
  braided.hair = 3;
  const std::vector<Case> cases = {
      {"barefoot woman in a gown with an apron",
       barefoot_apron,
       1,
       Body::Woman,
       {"skin-head", "skin-hands", "top-gown", "bottom-gown", "skin-feet", "apron-full"}},
      {"man with an apron in his traits",
       man_apron,
       0,
       Body::Man,
       {"skin-head", "skin-hands", "top-peasant", "bottom-trousers", "feet-boots", "hair-tail", "beard-full"}},
      {"elder of kind 3",
       elder,
       0,
       Body::Man,
       {"skin-head", "skin-hands", "top-peasant", "bottom-trousers", "feet-boots", "hair-tail", "beard-braided"}},
      {"child with style 4",
       child,
       3,
       Body::Child,
       {"skin-head", "skin-hands", "top-pinafore", "bottom-pinafore", "skin-feet", "hair-pigtails"}},
      {"woman with style 3 in a pinafore",
       braided,
       3,
       Body::Woman,
       {"skin-head", "skin-hands", "top-pinafore", "bottom-pinafore", "skin-feet", "hair-braid"}},
      {"woman with style 3 in a bodice",
       braided,
       2,
       Body::Woman,
       {"skin-head", "skin-hands", "top-bodice", "bottom-skirt", "skin-feet", "hair-long"}},
  };
  for (const Case& c : cases) EXPECT_EQ(names_of(dress_parts(c.look, c.garment, c.body, 0, 37)), c.parts) << c.name;
}

TEST(DressParts, FallsBackToTheRegionsFirstPartWithinTheCount) {
  FolkLook look;
  look.hair = 1;  // a woman's "bob", part 20: past a count of 12, whose first hair part is "hair-short"
  EXPECT_EQ(
      names_of(dress_parts(look, 0, Body::Woman, 0, 12)),
      (std::set<std::string>{"skin-head", "skin-hands", "hair-short", "top-peasant", "bottom-trousers", "skin-feet"}));
  // With a count of 0 no variant and no region skin can be found; head and hands do not depend on
  // the count.
  EXPECT_EQ(names_of(dress_parts(look, 0, Body::Woman, 0, 0)), (std::set<std::string>{"skin-head", "skin-hands"}));
}

TEST(HairParts, MapsKnightStyles) {
  // Hair style 9 is "tousled" and beard style 8 is "braided". The other skins stay because the
  // mask starts from the bare body.
  EXPECT_EQ(names_of(hair_parts(0, 9, 8)), (std::set<std::string>{"skin-head", "skin-hands", "skin-top", "skin-bottom",
                                                                  "skin-feet", "hair-tousled", "beard-braided"}));
  EXPECT_EQ(hair_parts(0, 16, 12), part_index({}, 0, 37));  // styles past the tables: none
  // Beard style 1 lies inside the table but names no part, so it equals no beard.
  EXPECT_EQ(hair_parts(1, 0, 1), part_index({}, 1, 37));
}

TEST(FindPart, MatchesRegionAndVariantExactly) {
  // These numbers are positions in kDressedParts, so putting a part in before them breaks the
  // test.
  EXPECT_EQ(find_part(0, "bob"), 20u);
  EXPECT_EQ(find_part(4, "full"), 21u);
  EXPECT_FALSE(find_part(5, "full").has_value());  // the apron is not a region find_part knows
  // "bo" is a prefix of "bob" and "bowl", which shows that a partial variant does not match.
  EXPECT_FALSE(find_part(0, "bo").has_value());
  EXPECT_EQ(head_part(), 0u);
  EXPECT_EQ(skin_part(1), 2u);
  EXPECT_FALSE(skin_part(0).has_value());
  EXPECT_FALSE(skin_part(5).has_value());
}

TEST(PropParts, KeepsOnlyTheProps) {
  appearance::Appearance s;
  s.tool = 2;
  s.sack = 1;
  EXPECT_EQ(folk_names_of(prop_parts(s)), (std::set<std::string>{"tool-scythe", "sack"}));
  s.fiddle = appearance::Fiddle::Played;
  s.shield = 1;
  s.pack = 1;
  s.scabbard = 1;
  // Tool and sack are cleared so that the second set holds just the fiddle and the gear set above.
  s.tool = 0;
  s.sack = 0;
  EXPECT_EQ(folk_names_of(prop_parts(s)), (std::set<std::string>{"fiddle-play", "shield", "pack", "scabbard"}));
}

TEST(PickVariant, GivesSmithsFaceThreeAndWomenAGarment) {
  for (std::uint32_t seed = 0; seed < 300; ++seed) {
    appearance::Appearance smith = appearance::draw_appearance(seed, 1, appearance::AppearanceOverrides{});
    // Sex and age class are overwritten after the draw, so that each seed gives an adult man
    // whatever was drawn.
    smith.female = 0;
    smith.age_class = appearance::AgeClass::Adult;
    const auto look = looks::pick_variant(smith, Body::Man, 37);
    EXPECT_TRUE(look.part_mask >> 34 & 1) << seed;  // face-3
    EXPECT_EQ(look.body, Body::Man);
    EXPECT_EQ(look.paint.tints.size(), 16u);
    // Here the sex is fixed before the draw, through the overrides, so the rest of the figure is
    // drawn with it in place.
    appearance::AppearanceOverrides woman;
    woman.sex = 1;
    const appearance::Appearance s = appearance::draw_appearance(seed, 3, woman);
    const auto names = names_of(looks::pick_variant(s, Body::Woman, 37).part_mask);
    EXPECT_TRUE(names.contains("top-gown") && names.contains("bottom-gown")) << seed;  // kind 3 wears a gown
    EXPECT_FALSE(names.contains("beard-full") || names.contains("beard-trimmed")) << seed;
  }
}

}  // namespace
}  // namespace ov_assets::figures::dressed
