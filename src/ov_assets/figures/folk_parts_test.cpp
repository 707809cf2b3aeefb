/*
 * Checks the folk masks as sets of part names. One test pins a few positions in the part table,
 * one compares whole looks with the exact parts they show, and one sweeps garments and tools for
 * pairs of parts that must exclude each other. Comparing complete sets means that an extra part
 * fails a case just as a missing one does.
 */
#include "ov_assets/figures/folk_parts.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace ov_assets::figures {
namespace {

std::set<std::string> names_of(std::uint64_t mask) {
  std::set<std::string> names;
  for (std::size_t i = 0; i < kFolkParts.size(); ++i) {
    if (mask >> i & 1) names.emplace(kFolkParts[i]);
  }
  // Bits above the last part have no name and would be lost in the set, so they must be zero.
  EXPECT_EQ(mask >> kFolkParts.size(), 0u);
  return names;
}

TEST(FolkPartIndex, FindsExactNamesOnly) {
  EXPECT_EQ(folk_part_index("body"), 0u);
  EXPECT_EQ(folk_part_index("hand-right"), 47u);
  EXPECT_EQ(folk_part_index("fist-right"), 48u);
  EXPECT_EQ(folk_part_index("hose"), 53u);
  // Written as a sum to show the rule that tool code k sits at 25 + k; the sword is code 8.
  EXPECT_EQ(folk_part_index("tool-sword"), 25u + 8);
  // The match is case-sensitive and covers the whole name, and the empty name finds nothing, which
  // the mask builder relies on for bytes that select no part.
  EXPECT_FALSE(folk_part_index("Body").has_value());
  EXPECT_FALSE(folk_part_index("hat").has_value());
  EXPECT_FALSE(folk_part_index("").has_value());
}

TEST(PartsMask, NamesThePartsOfEachLook) {
  struct Case {
    std::string_view name;
    FolkLook look;
    std::set<std::string> parts;
  };
  FolkLook worker;
  worker.head_shape = 1;
  worker.hair = 4;
  worker.footwear = 1;
  worker.beard = 3;
  worker.hat = 4;
  worker.leather_belt = 1;
  worker.tool = 2;
  worker.sack = 1;
  // Keeps the worker's shoes and leather belt, so the case shows that a robe drops the hose and
  // the belt as well as trousers and tunic. The apron value of 7 checks that any nonzero byte
  // counts.
  FolkLook robed = worker;
  robed.garment = 1;
  robed.mantle_allowed = 1;
  robed.tool = 0;
  robed.apron = 7;
  robed.fiddle = 2;
  FolkLook guard;
  guard.garment = 3;
  guard.mail = 1;
  guard.leather_belt = 1;  // belts of a shirt and jerkin are rope
  guard.footwear = 2;
  guard.hat = 6;
  guard.shield = 1;
  guard.scabbard = 1;
  guard.pack = 1;
  guard.hair = 0;
  // Code 13 is the last tool, the upper edge of the range.
  guard.tool = 13;
  guard.fiddle = 1;
  FolkLook past_tables;  // bytes from a save or a peer that name nothing
  past_tables.head_shape = 3;
  past_tables.hair = 6;
  past_tables.footwear = 4;
  past_tables.beard = 4;
  past_tables.hat = 7;
  past_tables.tool = 14;
  // Unlike the other bytes here, an unknown garment still dresses the figure: it falls to trousers
  // and tunic. The right hand stays open because tool 14 is not a tool.
  past_tables.garment = 200;
  const std::vector<Case> cases = {
      {"plain tunic", FolkLook{},
       {"body", "hand-left", "hand-right", "head-round", "hair-bald", "feet-bare", "trousers", "tunic"}},
      {"worker with a scythe",
       worker,
       {"body", "hand-left", "fist-right", "head-long", "hair-tail", "shoes", "hose", "beard-moustache", "hat-coif",
        "trousers", "tunic", "belt-leather", "tool-scythe", "sack"}},
      {"robe with a mantle",
       robed,
       {"body", "hand-left", "hand-right", "head-long", "hair-tail", "shoes", "mantle", "beard-moustache", "hat-coif",
        "robe", "apron", "sack", "fiddle-back"}},
      {"armed guard",
       guard,
       {"body", "hand-left", "fist-right", "head-round", "hair-bald", "boots", "hat-kettle", "trousers", "mail",
        "shirt", "jerkin", "belt-rope", "tool-drawknife", "shield", "scabbard", "pack", "fiddle-play"}},
      {"bytes past their tables", past_tables, {"body", "hand-left", "hand-right", "trousers", "tunic"}},
  };
  for (const Case& c : cases) EXPECT_EQ(names_of(parts_mask(c.look)), c.parts) << c.name;
}

// Runs five garments against sixteen tool codes, 80 looks in all. Codes 0, 14 and 15 lie outside
// the tool range and must leave the hand open.
TEST(PartsMask, RobesNeverShowTrousersOrHoseAndToolsNeverAnOpenHand) {
  for (std::uint8_t garment = 0; garment < 5; ++garment) {
    for (std::uint8_t tool = 0; tool < 16; ++tool) {
      FolkLook look;
      look.garment = garment;
      // Hose comes with shoes only, so without this value the hose check would fail for garments
      // that are not robes.
      look.footwear = 1;
      look.tool = tool;
      const auto parts = names_of(parts_mask(look));
      const bool robe = garment == 1 || garment == 2;
      // The cast makes a failure print the code as a number; a std::uint8_t would be printed as a
      // character.
      EXPECT_EQ(parts.contains("trousers"), !robe) << int(garment);
      EXPECT_EQ(parts.contains("hose"), !robe) << int(garment);
      const bool holds = tool >= 1 && tool <= kLastTool;
      EXPECT_EQ(parts.contains("fist-right"), holds) << int(tool);
      EXPECT_EQ(parts.contains("hand-right"), !holds) << int(tool);
    }
  }
}

}  // namespace
}  // namespace ov_assets::figures
