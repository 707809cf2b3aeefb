/*
 * Pins the spell table and the exact wording of the notes. The table test checks order, keys and
 * the first index past the end; the text tests run one case per kind, then unknown kinds and bad
 * spell indices, and last the appending overload.
 */
#include "ov_rules/spellbook.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace ov_rules::spellbook {
namespace {

TEST(SpellTable, HoldsTheSixSpellsInIndexOrder) {
  ASSERT_EQ(kSpells.size(), 6u);
  std::set<char> keys;
  for (std::size_t i = 0; i < kSpells.size(); ++i) {
    EXPECT_EQ(kSpells[i].index, i);
    keys.insert(kSpells[i].key);
  }
  // Comparing sets also proves the keys distinct: two spells on one key would leave five members.
  EXPECT_EQ(keys, (std::set<char>{'2', '3', '4', '5', '6', '7'}));
  EXPECT_EQ(kSpells[1].description, "A shard that chills; strike the chilled again to freeze, and shatter the frozen.");
  EXPECT_EQ(kSpells[5].name, "Brambles");
  EXPECT_EQ(kSpells[5].required_level, 8u);
  EXPECT_EQ(school_name(kSpells[2].school), "Combat Magic");
  EXPECT_EQ(school_name(kSpells[4].school), "Nature Magic");
  EXPECT_FALSE(spell(6).has_value());
}

TEST(SpellbookText, WritesTheLineOfEachKind) {
  struct Case {
    BookNote note;
    std::string_view line;
  };
  const Case cases[] = {
      {{0, 0, 0}, "That is not a page."},
      {{1, 0, 0}, "You have no spellbook."},
      {{2, 0, 0}, "Your book has no place there."},
      {{3, 2, 3}, "Lightning needs Combat Magic 6 (you have 3)."},
      {{3, 5, 0}, "Brambles needs Nature Magic 8 (you have 0)."},
      {{4, 4, 0}, "Healing wind is in your book already."},
      {{5, 0, 1}, "No room in your pack for the 1 pages that won't fit."},
      {{5, 0, 4000000000u}, "No room in your pack for the 4000000000 pages that won't fit."},
      {{6, 0, 0}, "The pack you wear holds as much."},
      {{7, 0, 0}, "That is not a page."},
      {{255, 1, 1}, "That is not a page."},
      {{3, 6, 1}, "That is not a page."},
      {{4, 200, 0}, "That is not a page."},
  };
  for (const Case& c : cases) {
    // The casts make a failure print numbers, since a stream writes a std::uint8_t as a character.
    EXPECT_EQ(spellbook_text(c.note), c.line) << int{c.note.kind} << " " << int{c.note.spell};
  }
}

TEST(SpellbookText, AppendsToWhatTheSinkHolds) {
  // The prefix must survive, which shows that the overload appends and does not overwrite.
  std::string out = "> ";
  spellbook_text(BookNote{4, 0, 0}, out);
  EXPECT_EQ(out, "> Fire bolt is in your book already.");
}

}  // namespace
}  // namespace ov_rules::spellbook
