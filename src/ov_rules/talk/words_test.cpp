/*
 * Pins the texts that the word-builders return, from clock hours to shaped descriptions, with
 * tables whose failed rows can be told by their label or input. The tests of shop hours read the
 * program's own shop table, so a change to its hours calls for new expected texts here. The length
 * tests build their inputs by counting characters from position 0 and compare the result with the
 * leading part plus an ellipsis.
 */
#include "ov_rules/talk/words.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace ov_rules::talk::words {
namespace {

// The first `count` bytes of `text` and an ellipsis, as a cut text ends. The string is filled in place and never
// moved: GCC 12 at -O2 reports a false out-of-bounds copy in the move of a string it cannot bound below 16 bytes.
std::string cut_at(std::string_view text, std::size_t count) {
  // `count` is in bytes, which equals characters for ASCII text alone; with two-byte letters it
  // would keep half as many, so the å case builds its expected text itself.
  std::string cut(text.substr(0, count));
  cut += "\u2026";
  return cut;
}

TEST(ClockWords, ReadsTheHourOnATwelveHourClock) {
  struct Case {
    double hour;
    std::string_view words;
  };
  // The hour is wrapped to 0 to 23 before it is named. 27.9 becomes 3 and, being past three
  // quarters, is called four. -0.5 has the floor -1, which wraps to 23, and the fraction 0.5, so
  // it is half past eleven. At 12.75 the next hour's index is 12 % 12 = 0, "one", and 13.24 lies
  // just short of the quarter where "half past" begins.
  const Case cases[] = {
      {23.2, "eleven"},
      {23.4, "half past eleven"},
      {23.5, "half past eleven"},
      {23.8, "twelve"},
      {0.1, "twelve"},
      {12.75, "one"},
      {12.0, "twelve"},
      {9.5, "half past nine"},
      {6.5, "half past six"},
      {17.0, "five"},
      {24.3, "half past twelve"},
      {27.9, "four"},
      {13.24, "one"},
      {-0.5, "half past eleven"},
  };
  for (const Case& c : cases) EXPECT_EQ(clock_words(c.hour), c.words) << c.hour;
}

TEST(HoursWords, JoinsOpeningAndClosing) {
  EXPECT_EQ(hours_words(6.5, 17.0), "from half past six till five");
  EXPECT_EQ(hours_words(9.0, 23.4), "from nine till half past eleven");
}

TEST(ShopHoursWords, ReadsTheShopKindsHours) {
  EXPECT_EQ(shop_hours_words(0), "from half past six till five");      // smithy
  EXPECT_EQ(shop_hours_words(3), "from nine till half past eleven");   // inn, 9.0 to 23.4
  EXPECT_EQ(shop_hours_words(10), "from nine till half past eleven");  // a quiet word, 9.0 to 23.5
  EXPECT_EQ(shop_hours_words(4), "from half past seven till seven");   // herbalist
  EXPECT_EQ(shop_hours_words(11), "from seven till half past seven");  // pedlar
}

// Kind 11 is the last in the table, so 12 is the first number past it. The death test runs the
// call in a child process and looks for "12" in what that process writes to stderr.
TEST(ShopHoursWordsDeathTest, RefusesAKindPastTheShopTable) { EXPECT_DEATH(shop_hours_words(12), "12"); }

TEST(ListAnd, WritesGoldAndThings) {
  EXPECT_EQ(list_and(0, 0), "nothing");
  EXPECT_EQ(list_and(5, 0), "5 gold");
  EXPECT_EQ(list_and(0, 1), "1 thing");
  EXPECT_EQ(list_and(0, 2), "2 things");
  EXPECT_EQ(list_and(3, 4), "3 gold and 4 things");
  EXPECT_EQ(list_and(1, 1), "1 gold and 1 thing");
  // The largest 32-bit amount must be written as unsigned; taken as signed it would read -1.
  EXPECT_EQ(list_and(4294967295u, 0), "4294967295 gold");
}

TEST(SiteWords, ShapesADescriptionToStandInASentence) {
  struct Case {
    std::string_view name;
    std::string_view description;
    std::string_view prefix;
    std::string_view words;
  };
  // Shaping runs in a fixed order: sentence end, closing marks, colon, prefix, length, article. A
  // mark ends the sentence when white space follows, so "St.Olaf's" stays whole. The colon after
  // "ridge" is at position 37, past the limit of 25, and cuts; the one after "Falls" is at 5 and
  // stays. The prefix must match at the start, with the same case. A digit counts as a word
  // character, so "A1" keeps its capital.
  const Case cases[] = {
      {"first sentence, no stop, article lowered", "The Old Barrow. Kings lie under it.", "", "the Old Barrow"},
      {"all closing marks go", "A cave!?! Dark inside", "", "a cave"},
      {"a stop inside a word stays", "Old St.Olaf's well. Cold water.", "", "Old St.Olaf's well"},
      {"a new line ends a sentence", "An old mill?\nNobody grinds there.", "", "an old mill"},
      {"Unicode space ends a sentence", "The ford.\u2003Shallow.", "", "the ford"},
      {"long lead before a colon", "Ruins of the watch tower on the ridge: burnt in the war", "",
       "Ruins of the watch tower on the ridge"},
      {"short lead before a colon stays", "Falls: white water over black rock", "",
       "Falls: white water over black rock"},
      {"prefix with commas and spaces", "Ruin, , of a hall", "Ruin", "of a hall"},
      {"prefix not at the start", "A ruin of a hall", "ruin", "a ruin of a hall"},
      {"article needs a word break", "Anvil rock", "", "Anvil rock"},
      {"theatre keeps its capital", "Theatre of stones", "", "Theatre of stones"},
      {"bare article", "A", "", "a"},
      {"article before a digit stays", "A1 road", "", "A1 road"},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(site_words(c.description, c.prefix), c.words) << c.name;
}

TEST(SiteWords, CutsLongTextsAtASpaceWithAnEllipsis) {
  // 110 characters stay whole; 111 are cut at the last space within the first 107.
  const std::string word9 = "abcdefgh ";  // 9 characters
  std::string exact(110, 'x');
  EXPECT_EQ(site_words(exact, ""), exact);

  std::string spaced;
  while (spaced.size() < 120) spaced += word9;  // spaces at 8, 17, ..., 98, 107, 116
  // The text grows to 14 words, 126 characters. The search covers positions 0 to 106, so the space
  // at 107 is just missed and the one at 98 is found.
  EXPECT_EQ(site_words(spaced, ""), cut_at(spaced, 98));

  const std::string solid(130, 'y');
  // With no space to cut at, the text is cut after 106 characters, one fewer than the span
  // searched.
  EXPECT_EQ(site_words(solid, ""), cut_at(solid, 106));

  // Characters, not bytes, are counted: 111 two-byte letters are cut after 106 of them.
  std::string wide;
  for (int i = 0; i < 111; ++i) wide += "\xC3\xA5";  // å
  std::string cut;
  for (int i = 0; i < 106; ++i) cut += "\xC3\xA5";
  // The 111 letters take 222 bytes; a cut counted in bytes would leave 53 letters instead of 106.
  EXPECT_EQ(site_words(wide, ""), cut + "\u2026");
}

TEST(AboutWords, MakesTheRumourPhraseOfALandmark) {
  struct Case {
    std::string_view label;
    std::string_view description;
    std::string_view name;
    std::string_view phrase;
  };
  // The landmark's name serves as the prefix to strip. "Ulvhola" opens its text and goes, together
  // with the comma and space after it; "Fort" stands inside its text and is left alone. The colon
  // after "Elv" is at position 32 and cuts, the one after "Ruins" at 5 does not.
  const Case cases[] = {
      {"first sentence, closing mark dropped", "An old barrow. Nobody digs there.", "Moen", "an old barrow"},
      {"a leading repeat of the name goes with its comma and spaces", "Ulvhola, a cave where wolves den!", "Ulvhola",
       "a cave where wolves den"},
      {"a long lead before a colon stands alone", "The falls of the upper river Elv: loud in spring.", "Fossen",
       "the falls of the upper river Elv"},
      {"a short lead keeps its colon", "Ruins: old ones.", "X", "Ruins: old ones"},
      {"a question ends the sentence too", "The Old Fort? Some say so.", "Fort", "the Old Fort"},
      {"only a whole article is lowered", "Anvil rock.", "Stone", "Anvil rock"},
      {"empty text", "", "Moen", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(about_words(c.description, c.name), c.phrase);
  }
}

TEST(AboutWords, CutsAbove105CharactersAtTheLastSpaceBefore) {
  const std::string exact(105, 'x');
  EXPECT_EQ(about_words(exact, ""), exact);
  std::string spaced;
  const std::string word9 = "abcdefgh ";
  while (spaced.size() < 120) spaced += word9;  // spaces at 8, 17, ..., 98, 107, 116
  // The span searched here is positions 0 to 104, two fewer than for sites, yet the last space
  // found is the same one at 98.
  EXPECT_EQ(about_words(spaced, ""), cut_at(spaced, 98));
  // 106 characters with a space at 104: cut there.
  std::string late(104, 'a');
  late += " b";
  // Position 104 is the last one inside the span. The cut drops the space itself, leaving 104
  // letters before the ellipsis.
  EXPECT_EQ(about_words(late, ""), cut_at(late, 104));
  // 106 characters with the only space at 105 (not before the 106th): cut hard at 105.
  std::string at_end(105, 'a');
  at_end += " ";
  EXPECT_EQ(about_words(at_end + "b", ""), cut_at(at_end, 105));
}

// hours_text passes its kind straight to shop_hours_words, so these rows and those of
// ShopHoursWords must agree on the kinds they share.
TEST(HoursText, SaysEachTradeKindsHours) {
  struct Case {
    std::uint8_t kind;
    std::string_view text;
  };
  // An afternoon hour is brought down to the 12-hour clock first: 16.5 becomes 4 with the fraction
  // 0.5, "half past four".
  const Case cases[] = {
      {0, "from half past six till five"},      // smithy 6.5 to 17.0
      {2, "from six till half past four"},      // bakehouse 6.0 to 16.5
      {3, "from nine till half past eleven"},   // inn 9.0 to 23.4
      {8, "from seven till six"},               // leather 7.0 to 18.0
      {10, "from nine till half past eleven"},  // the fence's corner 9.0 to 23.5
      {11, "from seven till half past seven"},  // pedlar 7.0 to 19.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(hours_text(c.kind), c.text);
  }
}

}  // namespace
}  // namespace ov_rules::talk::words
