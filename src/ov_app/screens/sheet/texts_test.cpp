/*
 * Checks what `refresh_texts` leaves in a `SheetTexts`, with the expected numbers worked out from
 * the default threshold table. The first two tests build the texts once from chosen totals and
 * compare strings and fractions. The third calls it three times on one `SheetTexts`, because the
 * totals remembered there decide whether the strings are made again. Only the threshold table is
 * shared between the tests.
 */
#include "ov_app/screens/sheet/texts.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace ov_app::ui::screens::sheet {
namespace {

namespace progress = ov_rules::progress;

const progress::ProgressTable& default_curve() {
  // Built on the first call and never deleted, so the reference stays valid for every test and no
  // destructor runs at exit.
  static const auto& curve = *new progress::ProgressTable(progress::level_thresholds(progress::kDefaultProgressParams));
  return curve;
}

TEST(SheetTexts, ANewKnightsSheet) {
  SheetTexts texts;
  refresh_texts({0, 0, 0, 0}, default_curve(), 100, 50, texts);
  EXPECT_EQ(texts.title_line, "Level 0 \u00b7 no skill yet");
  for (const SkillRow& row : texts.skill_rows) {
    EXPECT_EQ(row.level_text, "0");
    EXPECT_EQ(row.amount_text, "0 / 18");
    EXPECT_EQ(row.fraction, 0.0f);
  }
  EXPECT_EQ(texts.attribute_texts, (std::array<std::string, 3>{"10", "10", "10"}));
  EXPECT_EQ(texts.bonus_lines, (std::array<std::string, 3>{"+0% melee damage \u00b7 +0 health",
                                                           "+0% bow damage \u00b7 draws 0% faster",
                                                           "+0% spell power \u00b7 +0 mana \u00b7 mana back 0% faster"}));
}

TEST(SheetTexts, RowsAttributesAndBonusesFromTheLevels) {
  const auto& t = default_curve().thresholds;
  SheetTexts texts;
  // Melee exactly at level 3, Ranged between 1 and 2, Nature Magic at the top level, Combat Magic at 999.
  refresh_texts({t[3], 30.0, t[1000] + 5.0, t[999]}, default_curve(), 100, 50, texts);
  EXPECT_EQ(texts.skill_rows[0].level_text, "3");
  // A total equal to a threshold already belongs to the level it opens, so nothing has been gained
  // yet towards level 4.
  EXPECT_EQ(texts.skill_rows[0].amount_text, fmt::format("0 / {}", static_cast<std::uint64_t>(t[4] - t[3])));
  EXPECT_EQ(texts.skill_rows[1].level_text, "1");
  // 30 lies between the thresholds 18 and 64, so the bar stands at 12 / 46, about 0.26.
  EXPECT_FLOAT_EQ(texts.skill_rows[1].fraction, static_cast<float>((30.0 - 18.0) / (64.0 - 18.0)));
  EXPECT_EQ(texts.skill_rows[2].level_text, "1000");
  // The top level has no next threshold: the 5 surplus points are shown against 0, and the
  // fraction must be 0 instead of the result of a division by zero.
  EXPECT_EQ(texts.skill_rows[2].amount_text, "5 / 0");
  EXPECT_EQ(texts.skill_rows[2].fraction, 0.0f);
  EXPECT_EQ(texts.skill_rows[3].amount_text, fmt::format("0 / {}", static_cast<std::uint64_t>(t[1000] - t[999])));
  // Strength 10 + 2.1 + 0.3 + 300, Dexterity 10 + 0.9 + 0.7 + 299.7, Intelligence 10 + 700 + 699.3.
  EXPECT_EQ(texts.attribute_texts, (std::array<std::string, 3>{"312", "311", "1409"}));
  // Two for each whole attribute point above 10: 2 × 302 is 604, and for the bow 2 × 301 is 602.
  EXPECT_EQ(texts.bonus_lines[0], "+604% melee damage \u00b7 +604 health");
  EXPECT_EQ(texts.bonus_lines[1], "+602% bow damage \u00b7 draws 40% faster") << "the draw time stops at its floor";
  EXPECT_TRUE(texts.title_line.starts_with("Level 1000 \u00b7 ")) << texts.title_line;
}

TEST(SheetTexts, NextTitlesAreTheNearestDistinctOnes) {
  SheetTexts texts;
  refresh_texts({500, 100, 0, 0}, default_curve(), 100, 50, texts);
  ASSERT_LE(texts.next_titles.size(), 3u);
  // Without this an empty list would pass the loop below with nothing checked.
  ASSERT_FALSE(texts.next_titles.empty());
  for (std::size_t k = 0; k < texts.next_titles.size(); ++k) {
    EXPECT_NE(texts.next_titles[k].name, texts.title_name);
    for (std::size_t j = 0; j < k; ++j) EXPECT_NE(texts.next_titles[j].name, texts.next_titles[k].name);
    EXPECT_NE(texts.next_titles[k].line.find(" xp to go"), std::string::npos) << texts.next_titles[k].line;
  }
  // Nothing changed: nothing is rebuilt, even texts changed by hand stay.
  texts.title_line = "kept";
  // The four totals equal those of the first call, so the hand-written title survives; one more
  // Melee point in the call after it is enough for a rebuild.
  refresh_texts({500, 100, 0, 0}, default_curve(), 100, 50, texts);
  EXPECT_EQ(texts.title_line, "kept");
  refresh_texts({501, 100, 0, 0}, default_curve(), 100, 50, texts);
  EXPECT_NE(texts.title_line, "kept");
}

}  // namespace
}  // namespace ov_app::ui::screens::sheet
