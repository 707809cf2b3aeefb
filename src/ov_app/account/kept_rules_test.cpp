/*
 * Tests the kept rules' text in both directions: a round trip through writer and reader, the fault
 * and the number of worlds kept for each kind of bad line, the limit on worlds, and the bounds of
 * an id. Expected faults are compared as whole strings, so a change of wording or line numbering
 * in the reader fails here.
 */
#include "ov_app/account/kept_rules.hpp"

#include "ov_app/account/options_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_app::account {
namespace {

// Two accounts' worlds: a night world of hard rules and a day world of one account, and a world of the other
// account under the first's world id.
KeptRules two_accounts() {
  // The two worlds of account-7 differ from the base rules in different fields, so a round trip
  // that lost or swapped rules would show in the comparison.
  ov_sim::WorldOptions night = preset_world_options(ov_sim::Preset::Hard);
  night.timeOfDay = ov_sim::TimeOfDay::Night;
  night.horses = false;
  ov_sim::WorldOptions day = base_world_options();
  day.timeOfDay = ov_sim::TimeOfDay::Day;
  day.enemyHealth = 150;
  day.preset = ov_sim::Preset::Custom;
  // Night is listed before day on purpose of order: the map sorts "w-day" first, and the expected
  // text begins with it.
  return {{{"account-7", "w-night"}, night}, {{"account-7", "w-day"}, day}, {{"other", "w-night"}, base_world_options()}};
}

TEST(KeptRules, WhatIsWrittenReadsBackInKeyOrder) {
  const KeptRules rules = two_accounts();
  const std::string text = kept_rules_text(rules);
  EXPECT_TRUE(text.starts_with("ombrevel world rules 1\naccount-7 w-day preset=custom,enemyHealth=150,")) << text;
  // The last line belongs to "other", whose key sorts after "account-7".
  EXPECT_TRUE(text.ends_with(",sword=true,bow=true,magic=true\n")) << text;
  const KeptRulesRead read = parse_kept_rules(text);
  EXPECT_TRUE(read.faults.empty());
  EXPECT_EQ(read.rules, rules);
  // With no worlds the header is still written, so the result reads back without a fault.
  EXPECT_EQ(kept_rules_text({}), "ombrevel world rules 1\n");
  EXPECT_TRUE(parse_kept_rules("").rules.empty());
  EXPECT_TRUE(parse_kept_rules("").faults.empty()) << "no file yet is no fault";
}

TEST(KeptRules, ALineThatDoesNotReadIsLeftOutWithItsFault) {
  const std::string rules = world_options_text(base_world_options());
  // `kept` is the number of worlds that survive the read, and `name` is printed when a case fails.
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> faults;
    std::size_t kept;
  };
  const std::string head = "ombrevel world rules 1\n";
  const Case cases[] = {
      {"another header", "ombrevel world rules 2\na w " + rules + "\n",
       {"no header: none of the worlds' rules read"}, 0},
      {"a header after a blank", "\n" + head, {"no header: none of the worlds' rules read"}, 0},
      {"carriage returns and blank lines", "ombrevel world rules 1\r\n\r\na w " + rules + "\r\n\n", {}, 1},
      {"two fields", head + "a " + rules + "\n", {"line 2: not an account, a world and its rules"}, 0},
      {"four fields", head + "a w " + rules + " x\n", {"line 2: not an account, a world and its rules"}, 0},
      {"a doubled space", head + "a  w " + rules + "\n", {"line 2: not an account, a world and its rules"}, 0},
      {"a control character", head + "a\x01 w " + rules + "\n",
       {"line 2: an id that is not 1 to 128 printable characters"}, 0},
      {"a long id", head + std::string(129, 'a') + " w " + rules + "\n",
       {"line 2: an id that is not 1 to 128 printable characters"}, 0},
      {"rules out of range", head + "a w enemyHealth=7\na v " + rules + "\n",
       {"line 2: the rules don't read (enemyHealth is out of range)"}, 1},
      {"no weapon", head + "a w sword=false,bow=false,magic=false\n",
       {"line 2: the rules don't read (at least one weapon must be allowed)"}, 0},
      {"a world twice", head + "a w preset=easy\na w preset=hard\n", {"line 3: the world is listed already"}, 1},
  };
  for (const Case& c : cases) {
    const KeptRulesRead read = parse_kept_rules(c.bytes);
    EXPECT_EQ(read.faults, c.faults) << c.name;
    EXPECT_EQ(read.rules.size(), c.kept) << c.name;
  }
  // The first of a world's lines counts.
  const KeptRulesRead twice = parse_kept_rules(head + "a w preset=easy\na w preset=hard\n");
  // Comparing the preset tells which line was kept; the count alone would be 1 either way.
  EXPECT_EQ(twice.rules.at({"a", "w"}).preset, ov_sim::Preset::Easy);
}

TEST(KeptRules, AReadStopsTakingWorldsAtItsLimit) {
  std::string text = "ombrevel world rules 1\n";
  for (std::size_t k = 0; k <= kMostKeptRules; ++k) text += "a w" + std::to_string(k) + " preset=easy\n";
  const KeptRulesRead read = parse_kept_rules(text);
  EXPECT_EQ(read.rules.size(), kMostKeptRules);
  EXPECT_EQ(read.faults, std::vector<std::string>{"line 258: past 256 worlds"});
}

TEST(KeptRules, AnIdIsOneTo128PrintableCharactersWithoutASpace) {
  EXPECT_TRUE(keepable_id("w-1"));
  // '~' is the last printable ASCII character and 128 bytes the longest length, so this id sits on
  // both upper bounds.
  EXPECT_TRUE(keepable_id(std::string(128, '~')));
  EXPECT_FALSE(keepable_id(""));
  EXPECT_FALSE(keepable_id(std::string(129, 'a')));
  EXPECT_FALSE(keepable_id("a b"));
  EXPECT_FALSE(keepable_id("a\tb"));
  // 0x7f is a control character, one past '~'.
  EXPECT_FALSE(keepable_id("\x7f"));
  // One accented letter in UTF-8: both bytes lie outside ASCII, so it is refused although it would
  // print.
  EXPECT_FALSE(keepable_id("\xc3\xa9"));
}

}  // namespace
}  // namespace ov_app::account
