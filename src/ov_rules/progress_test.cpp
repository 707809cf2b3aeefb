/*
 * Holds the progress rules to worked numbers: thresholds, level lookup, titles, attributes, combat
 * numbers and experience awards. The tests share one table of default parameters, built on first
 * use, and a test that needs another parameter changes its own copy. Thresholds taken from that
 * table double as experience totals, which puts a skill exactly on a wanted level. The stateful
 * `LevelFinder` is compared with the plain search, answer by answer.
 */
#include "ov_rules/progress.hpp"

#include "ov_rules/level_finder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace ov_rules::progress {
namespace {

// The table is built on the first call and kept for the whole run, so the 1,001 thresholds are
// computed once. It is handed out const because a change would reach the other tests.
const ProgressTable& defaults() {
  static const ProgressTable table = level_thresholds(kDefaultProgressParams);
  return table;
}

TEST(LevelThresholds, DefaultCurveGivesTheKnownThresholds) {
  const auto& t = defaults().thresholds;
  ASSERT_EQ(t.size(), 1001u);
  const std::pair<std::size_t, double> known[] = {
      {0, 0},
      {1, 18},
      {2, 64},
      {3, 205},
      {4, 487},
      {5, 952},
      {10, 7422},
      {20, 55734},
      {50, 777423},
      {100, 5649344},
      {1000, 4027450057.0},
  };
  for (const auto& [level, threshold] : known) EXPECT_EQ(t[level], threshold) << "level " << level;
  // Two equal neighbours would make the lower level unreachable, since the search takes the
  // largest level at or below a total.
  for (std::size_t i = 1; i < t.size(); ++i) ASSERT_LT(t[i - 1], t[i]) << "level " << i;
  EXPECT_EQ(defaults().params, kDefaultProgressParams);
}

TEST(LevelOf, FindsTheLargestThresholdAtOrBelowTheTotal) {
  const auto& t = defaults().thresholds;
  // A total equal to a threshold has reached it (18 gives 1, 17.9 gives 0), and totals past the
  // last threshold, infinity included, stay at 1000.
  const std::pair<double, std::uint32_t> cases[] = {
      {17.9, 0},
      {18, 1},
      {63.99, 1},
      {64, 2},
      {952, 5},
      {-5, 0},
      {0, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {4027450057.0, 1000},
      {1e300, 1000},
      {std::numeric_limits<double>::infinity(), 1000},
  };
  for (const auto& [total, level] : cases) EXPECT_EQ(level_of(t, total), level) << "total " << total;
  EXPECT_EQ(level_of({}, 5.0), std::numeric_limits<std::uint32_t>::max());
}

// The finder must answer exactly as the search does whatever order the totals come in: creeping up within
// and across levels, jumping back, landing on thresholds, and the totals that have no level.
TEST(LevelFinder, AnswersAsTheSearchDoesInAnyOrder) {
  const auto& t = defaults().thresholds;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> totals = {17.9, 17.95, 18, 18, 63.99, 64, 63.99, 0, -5, nan, 20, 952, 951.5, 1e300,
                                      4027450057.0, 4027450056.9, inf, inf, 5, 17.999, 18, -inf, 64.5};
  LevelFinder finder(t);
  for (std::size_t slot = 0; slot < 4; ++slot) {
    for (const double total : totals) EXPECT_EQ(finder.level(slot, total), level_of(t, total)) << "total " << total;
  }
  // Creeping up by small gains from 0 past level 12, as burning awards do.
  for (double total = 0.0; total < t[12]; total += 0.37) {
    // Slot 2 last answered for 64.5, so the first total of 0 is a jump back. ASSERT ends the test
    // at the first mismatch, where EXPECT could report thousands of steps.
    ASSERT_EQ(finder.level(2, total), level_of(t, total)) << "total " << total;
  }
  const Experience mixed = {18, 0, 210, 64};
  EXPECT_EQ(finder.levels(mixed), skill_levels(t, mixed));
  EXPECT_EQ(finder.overall(mixed), overall_level(t, mixed));
  LevelFinder empty({});
  EXPECT_EQ(empty.level(0, 5.0), level_of({}, 5.0));
  // Asked twice because the first answer may leave state in the finder; the all-ones level must
  // come back unchanged.
  EXPECT_EQ(empty.level(0, 5.0), level_of({}, 5.0));
  EXPECT_EQ(empty.level(0, -1.0), 0u);
}

TEST(SkillLevels, ReadsEachTotalAndTheOverallIsTheHighest) {
  const auto& t = defaults().thresholds;
  const Experience totals = {18, 0, 210, 64};
  // 210 lies between 205 and 487, so it reads as level 3. The parentheses keep the commas inside
  // the braces from splitting the macro's arguments.
  EXPECT_EQ(skill_levels(t, totals), (SkillLevels{1, 0, 3, 2}));
  EXPECT_EQ(overall_level(t, totals), 3u);
}

TEST(TitleFor, PicksTheDominantSetAndTier) {
  struct Case {
    SkillLevels levels;
    std::string_view text;
    std::uint8_t set;
    std::uint8_t tier;
  };
  // The cases fit this rule: the highest skill is dominant, and another joins it from level 3 up
  // when it has at least half the highest level. With 12 and 6 both count, giving bits 1 + 2 = set
  // 3; with 12 and 5 only Melee does, giving set 1. The tier follows the highest level, so 12
  // gives tier 2 in both.
  const Case cases[] = {
      {{0, 0, 0, 0}, "Wanderer", 0, 0},
      {{4, 0, 0, 0}, "Recruit", 1, 0},
      {{12, 6, 0, 0}, "Reaver", 3, 2},
      {{12, 5, 0, 0}, "Sword Arm", 1, 2},
      {{100, 0, 0, 0}, "Paragon of Blades", 1, 5},
      {{99, 0, 0, 0}, "Blademaster", 1, 4},
      {{2, 2, 2, 2}, "Odd-jobber", 15, 0},
      {{0, 0, 0, 5}, "Firehand", 8, 1},
      {{0, 10, 20, 0}, "Greenwood Hunter", 6, 3},
      {{0, 0, 21, 20}, "Loremaster", 12, 3},
      {{0, 9, 0, 18}, "Storm Archer", 10, 2},
      {{2, 0, 4, 0}, "Herb Gatherer", 4, 0},  // 2 is below 3: never dominant unless the highest
  };
  for (const Case& c : cases) {
    const Title title = title_for(c.levels);
    EXPECT_EQ(title.text, c.text) << c.text;
    EXPECT_EQ(title.dominant, c.set) << c.text;
    EXPECT_EQ(title.tier, c.tier) << c.text;
    EXPECT_EQ(title.earned, c.set == 0 ? 0 : 1) << c.text;
    EXPECT_EQ(title.level, std::max({c.levels[0], c.levels[1], c.levels[2], c.levels[3]})) << c.text;
  }
}

TEST(TitleText, EveryTitleIsDistinctAndTheTierStepsFallWhereExpected) {
  std::set<std::string_view> seen;
  for (std::uint8_t set = 1; set <= 15; ++set) {
    for (std::uint8_t tier = 0; tier <= 5; ++tier) {
      const std::string_view text = title_text(set, tier);
      EXPECT_FALSE(text.empty());
      EXPECT_TRUE(seen.insert(text).second) << text;
    }
  }
  EXPECT_EQ(seen.size(), 90u);
  EXPECT_EQ(title_text(5, 0), "Warden's Hand");
  EXPECT_EQ(title_text(15, 5), "Legend of the Realm");
  // The rows stand on both sides of each step: tiers 1 to 5 begin at levels 5, 11, 20, 50 and 100.
  const std::pair<std::uint32_t, std::uint8_t> steps[] = {{4, 0},  {5, 1},  {10, 1}, {11, 2}, {19, 2},
                                                          {20, 3}, {49, 3}, {50, 4}, {99, 4}, {100, 5}};
  for (const auto& [level, tier] : steps) EXPECT_EQ(title_for({0, level, 0, 0}).tier, tier) << level;
}

// The call must end the process, so it runs in a child process whose error output has to match the
// message. 16 is the first value that needs a fifth bit.
TEST(TitleTextDeathTest, RefusesASetPastTheTable) { EXPECT_DEATH(title_text(16, 0), "set is at most 15"); }

TEST(Attributes, FollowTheSkillLevels) {
  const Attributes none = attributes_of_levels({0, 0, 0, 0});
  EXPECT_EQ(none.strength, 10.0);
  EXPECT_EQ(none.dexterity, 10.0);
  EXPECT_EQ(none.intelligence, 10.0);
  const Attributes a = attributes_of_levels({10, 5, 3, 1});
  // Strength takes 0.7 of Melee and 0.3 each of Ranged and Nature Magic on a base of 10: 19.4.
  // Dexterity takes 0.7 of Ranged and 0.3 each of Melee and Combat Magic: 16.8. Intelligence takes
  // 0.7 of both magics: 12.8.
  EXPECT_DOUBLE_EQ(a.strength, 7.0 + 1.5 + 0.9 + 10.0);
  EXPECT_DOUBLE_EQ(a.dexterity, 3.5 + 3.0 + 0.3 + 10.0);
  EXPECT_DOUBLE_EQ(a.intelligence, 2.1 + 0.7 + 10.0);
}

TEST(CombatStats, AtNoExperienceAreTheBaseValues) {
  const CombatStats s = combat_stats(defaults(), {0, 0, 0, 0}, 100.0, 60.0);
  EXPECT_EQ(s.sword_damage, 1.0);
  EXPECT_EQ(s.arrow_damage, 1.0);
  EXPECT_EQ(s.draw_time, 1.0);
  EXPECT_EQ(s.spell_damage, 1.0);
  EXPECT_EQ(s.mana_regen, 1.0);
  EXPECT_EQ(s.max_health, 100.0);
  EXPECT_EQ(s.max_mana, 60.0);
}

TEST(CombatStats, AtLevelZeroRaiseTheDrawTimeToAFloorAboveOne) {
  // Every level 0 (no experience, a negative total, a total below the first step) leaves every mixed level
  // at 0: the factors are 1 but for the draw time, which still meets its floor, and the maxima are the bases.
  ProgressTable slow = defaults();
  slow.params[13] = 1.25;
  const Experience totals[] = {{0, 0, 0, 0}, {-50.0, 0, 0, 0}, {1.0, 1.0, 1.0, 1.0}};
  for (const Experience& t : totals) {
    const CombatStats s = combat_stats(slow, t, 90.0, 40.0);
    EXPECT_EQ(s.sword_damage, 1.0);
    EXPECT_EQ(s.arrow_damage, 1.0);
    EXPECT_EQ(s.draw_time, 1.25);
    EXPECT_EQ(s.spell_damage, 1.0);
    EXPECT_EQ(s.mana_regen, 1.0);
    EXPECT_EQ(s.max_health, 90.0);
    EXPECT_EQ(s.max_mana, 40.0);
  }
}

TEST(CombatStats, MixBothMagicsIntoTheManaNumbers) {
  const auto& t = defaults().thresholds;
  // Nature magic 10 and combat magic 5: Intelligence 0.7·10 + 0.7·5 + 10 = 20.5 -> 20, ten points above the
  // base; blades and bows stay out of it.
  const CombatStats s = combat_stats(defaults(), {0, 0, t[10], t[5]}, 100.0, 60.0);
  EXPECT_DOUBLE_EQ(s.spell_damage, 1.0 + 0.02 * 10);
  EXPECT_DOUBLE_EQ(s.mana_regen, 1.0 + 0.02 * 10);
  EXPECT_DOUBLE_EQ(s.max_mana, 60.0 + 2.0 * 10);
  EXPECT_DOUBLE_EQ(s.max_health, 100.0 + 2.0 * 3);  // Strength 0.3·10 + 10 = 13, three points
  EXPECT_DOUBLE_EQ(s.arrow_damage, 1.0 + 0.02 * 1);  // Dexterity 0.3·5 + 10 = 11.5 -> 11
}

TEST(CombatStats, UseRoundedDownAttributesAndFloorTheDrawTime) {
  const auto& t = defaults().thresholds;
  // Melee 10 and Ranged 5: Strength 0.7·10 + 0.3·5 + 10 = 18.5 -> 18; Dexterity 3.5 + 3 + 10 = 16.5 -> 16.
  const Experience totals = {t[10], t[5], 0, 0};
  const CombatStats s = combat_stats(defaults(), totals, 100.0, 60.0);
  EXPECT_DOUBLE_EQ(s.sword_damage, 1.0 + 0.02 * 8);
  EXPECT_DOUBLE_EQ(s.max_health, 2.0 * 8 + 100.0);
  EXPECT_DOUBLE_EQ(s.arrow_damage, 1.0 + 0.02 * 6);
  EXPECT_DOUBLE_EQ(s.draw_time, 1.0 - 0.01 * 6);

  // Ranged 1000: Dexterity 710, far past the floor of the draw time.
  const CombatStats far = combat_stats(defaults(), {0, t[1000], 0, 0}, 100.0, 60.0);
  EXPECT_EQ(far.draw_time, 0.6);
  ProgressTable no_floor = defaults();
  // With the default floor, 700 points would give 1 − 7 = −6 and are held at 0.6. A floor that is
  // not a number sets no limit, so −6 comes through. Operand order matters in such a comparison:
  // `std::max(x, NaN)` returns x, while `std::max(NaN, x)` returns NaN.
  no_floor.params[13] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_DOUBLE_EQ(combat_stats(no_floor, {0, t[1000], 0, 0}, 100.0, 60.0).draw_time, 1.0 - 0.01 * 700);
}

TEST(AwardFactor, RisesForStrongerFoesAndFallsForWeakerOnes) {
  const auto& p = kDefaultProgressParams;
  // Between the limits the factor moves in a straight line: 2 levels above gives 1 + 0.5·2/5 =
  // 1.2, and 5 below gives 1 − 0.95·5/10 = 0.525. Rank 0 against skill 500 needs a signed gap, as
  // an unsigned 0 − 500 would wrap round to a huge lead.
  const std::tuple<std::uint32_t, std::uint32_t, double> cases[] = {
      {10, 10, 1.0}, {15, 10, 1.5},  {40, 10, 1.5}, {12, 10, 1.2}, {5, 10, 1.0 - 0.5 * 0.95},
      {0, 10, 0.05}, {0, 500, 0.05},
  };
  for (const auto& [rank, skill, factor] : cases) {
    EXPECT_NEAR(award_factor(p, rank, skill), factor, 1e-12) << rank << " vs " << skill;
  }
  // Rank 0 counts as rank 1 in the amount.
  EXPECT_DOUBLE_EQ(experience_award(p, 0, 0, 2.0, 0.25), 1.0 * 2.0 * 1.0 * 10.0 * 0.75);
  EXPECT_DOUBLE_EQ(experience_award(p, 3, 3, 1.0, 0.0), 30.0);
}

}  // namespace
}  // namespace ov_rules::progress
