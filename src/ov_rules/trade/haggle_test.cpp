#include "ov_rules/trade/haggle.hpp"

#include <gtest/gtest.h>

namespace ov_rules::trade::haggle {
namespace {

HaggleState opened(double offer, double limit, std::int32_t patience) {
  HaggleState s;
  s.offer = offer;
  s.limit = limit;
  s.patience = patience;
  haggle_line(s, HaggleSituation::Opening, 0.0);
  return s;
}

TEST(HaggleLines, EverySituationHasItsLines) {
  const std::size_t counts[] = {4, 4, 3, 3, 3, 3, 3, 3, 3};
  for (std::uint8_t i = 0; i < kHaggleSituationCount; ++i) {
    EXPECT_EQ(haggle_lines(static_cast<HaggleSituation>(i)).size(), counts[i]) << int{i};
  }
  EXPECT_EQ(haggle_lines(HaggleSituation::NoHaggling)[0], "I don't bargain with the likes of you.");
  EXPECT_EQ(haggle_lines(HaggleSituation::Insulted)[0], "{asked}! Are you robbing me? {offer}, and mind your tongue.");
}

TEST(HaggleLine, PicksByTheDrawAndWritesPercentages) {
  HaggleState s;
  s.offer = 0.1;
  haggle_line(s, HaggleSituation::Opening, 0.6);
  EXPECT_EQ(s.line, "Hm. 10% off, say?");
  EXPECT_EQ(s.situation, HaggleSituation::Opening);
  s.asked = 0.125;  // halves round up
  s.offer = 0.145;  // 14.499999999999998 %
  haggle_line(s, HaggleSituation::Counter, 0.0);
  EXPECT_EQ(s.line, "13%? No. 14%, then.");
  s.off = 0.07;
  haggle_line(s, HaggleSituation::Deal, 0.99);
  EXPECT_EQ(s.line, "Shake on it. 7% off.");
  // Draws outside [0, 1) still pick a line.
  haggle_line(s, HaggleSituation::NoDeal, 1.0);
  EXPECT_EQ(s.line, "Suit yourself.");
  haggle_line(s, HaggleSituation::NoDeal, -0.1);
  EXPECT_EQ(s.line, "Another time, then.");
}

TEST(HaggleStep, AnAskWithinTheLimitIsGrantedAtOnce) {
  HaggleState s = opened(0.1, 0.2, 3);
  haggle_step(s, HaggleAction::AskLittleMore, 0.0);
  EXPECT_EQ(s.asked, 0.14);
  EXPECT_EQ(s.stage, HaggleStage::Agreed);
  EXPECT_EQ(s.off, 0.14);
  EXPECT_EQ(s.offer, 0.14);
  EXPECT_EQ(s.situation, HaggleSituation::Granted);
  EXPECT_EQ(s.line, "14%... Fine. Done.");
  // Over: further buttons change nothing.
  const HaggleState before = s;
  haggle_step(s, HaggleAction::AskMuchMore, 0.5);
  haggle_step(s, HaggleAction::WalkAway, 0.5);
  EXPECT_EQ(s.line, before.line);
  EXPECT_EQ(s.off, before.off);
}

TEST(HaggleStep, RunningOutOfPatienceGivesTheLastWord) {
  HaggleState s = opened(0.05, 0.12, 2);
  haggle_step(s, HaggleAction::AskMuchMore, 0.0);
  EXPECT_EQ(s.asked, 0.15);
  EXPECT_EQ(s.patience, 0);
  EXPECT_EQ(s.stage, HaggleStage::LastWordGiven);
  EXPECT_EQ(s.offer, 0.11);
  EXPECT_EQ(s.situation, HaggleSituation::LastWord);
  EXPECT_EQ(s.line, "11%, and that is my last word.");
  // Any ask after the last word ends the haggle.
  haggle_step(s, HaggleAction::AskLittleMore, 0.0);
  EXPECT_EQ(s.stage, HaggleStage::Ended);
  EXPECT_EQ(s.off, 0.0);
  EXPECT_EQ(s.situation, HaggleSituation::Enough);
}

TEST(HaggleStep, CountersConcedeLessEachTime) {
  HaggleState s = opened(0.0, 0.05, 10);
  haggle_step(s, HaggleAction::AskLittleMore, 0.0);  // asks 0.04: granted
  EXPECT_EQ(s.stage, HaggleStage::Agreed);

  s = opened(0.02, 0.05, 10);
  haggle_step(s, HaggleAction::AskMuchMore, 0.0);  // asks 0.12, not greedy (≤ 0.15)
  EXPECT_EQ(s.asked, 0.12);
  EXPECT_EQ(s.asks, 1u);
  EXPECT_EQ(s.patience, 8);
  // (0.05 − 0.02) × 1 × 0.3 = 0.009, at least 0.01 → 0.03.
  EXPECT_EQ(s.offer, 0.03);
  EXPECT_EQ(s.situation, HaggleSituation::Counter);
  EXPECT_EQ(s.line, "12%? No. 3%, then.");
  haggle_step(s, HaggleAction::AskMuchMore, 0.0);  // asks 0.13
  EXPECT_EQ(s.offer, 0.04);
  EXPECT_EQ(s.asks, 2u);
}

TEST(HaggleStep, GreedyAsksInsultAndCostMorePatience) {
  HaggleState s = opened(0.18, 0.1, 5);
  haggle_step(s, HaggleAction::AskMuchMore, 0.0);  // asks 0.28 > 0.2: greedy
  EXPECT_EQ(s.asked, 0.28);
  EXPECT_EQ(s.patience, 2);
  EXPECT_EQ(s.situation, HaggleSituation::Insulted);
  // min(limit, offer + concession): the offer falls to the limit.
  EXPECT_EQ(s.offer, 0.1);
  haggle_step(s, HaggleAction::AskMuchMore, 0.0);  // asks 0.2: not greedy, patience 0
  EXPECT_EQ(s.stage, HaggleStage::LastWordGiven);
  EXPECT_EQ(s.offer, 0.1);  // max(0.1, 0.09)
}

TEST(HaggleStep, AsksNeverExceedThirtyPercent) {
  HaggleState s = opened(0.25, 0.1, 100);
  haggle_step(s, HaggleAction::AskMuchMore, 0.0);
  EXPECT_EQ(s.asked, 0.3);
  haggle_step(s, HaggleAction::AskLittleMore, 0.0);
  EXPECT_LE(s.asked, 0.3);
}

TEST(HaggleStep, AcceptingAndWalkingAway) {
  HaggleState s = opened(0.0, 0.1, 3);
  haggle_step(s, HaggleAction::Accept, 0.0);
  EXPECT_EQ(s.stage, HaggleStage::Agreed);
  EXPECT_EQ(s.situation, HaggleSituation::NoDeal);
  EXPECT_EQ(s.line, "Suit yourself.");

  s = opened(0.08, 0.1, 3);
  haggle_step(s, HaggleAction::Accept, 0.4);
  EXPECT_EQ(s.off, 0.08);
  EXPECT_EQ(s.line, "A bargain, then: 8% off.");

  s = opened(0.08, 0.1, 3);
  haggle_step(s, HaggleAction::WalkAway, 0.7);
  EXPECT_EQ(s.stage, HaggleStage::Ended);
  EXPECT_EQ(s.off, 0.0);
  EXPECT_EQ(s.line, "Another time, then.");

  s = opened(0.08, 0.1, 3);
  const std::string line = s.line;
  haggle_step(s, HaggleAction::None, 0.7);
  haggle_step(s, static_cast<HaggleAction>(9), 0.7);
  EXPECT_EQ(s.line, line);
  EXPECT_EQ(s.stage, HaggleStage::Open);
}

TEST(WholePercentRound, RoundsHalvesUp) {
  EXPECT_EQ(whole_percent_round(0.155), 0.16);
  EXPECT_EQ(whole_percent_round(0.145), 0.14);  // 100 × 0.145 is just below 14.5
  EXPECT_EQ(whole_percent_round(0.1449), 0.14);
  EXPECT_EQ(whole_percent_round(0.05 + 0.1), 0.15);
  EXPECT_EQ(whole_percent_round(0.3), 0.3);
}

}  // namespace
}  // namespace ov_rules::trade::haggle
