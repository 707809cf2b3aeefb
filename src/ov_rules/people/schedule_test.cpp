#include "ov_rules/people/schedule.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_rules::people::schedule {
namespace {

TEST(PlanLocation, CounterWordNamesCounterWithoutTheTextTable) {
  const std::vector<std::string> texts = {"", "garden"};
  PlanLocation at;
  EXPECT_FALSE(location_word(texts, at).has_value());
  at.word = kCounterWord;
  EXPECT_EQ(location_word(texts, at), "counter");
  EXPECT_EQ(location_word({}, at), "counter");
  at.word = 1;
  EXPECT_EQ(location_word(texts, at), "garden");
  at.word = 2;
  EXPECT_EQ(location_word(texts, at), "");
}

TEST(PlanEntry, CopiesShareTheirTourList) {
  PlanEntry stay;
  stay.tour = std::make_shared<const std::vector<PlanLocation>>(std::vector<PlanLocation>(3));
  const PlanEntry copy = stay;
  EXPECT_EQ(copy.tour.get(), stay.tour.get());
  EXPECT_EQ(stay.tour.use_count(), 2);
  EXPECT_EQ(copy.spot, 255);
  EXPECT_EQ(copy.activity, ActivityCode::Stay);
}

TEST(ActivityCode, KeepsTheCodesOfThePlans) {
  EXPECT_EQ(static_cast<int>(ActivityCode::Idle), 12);
  EXPECT_EQ(static_cast<int>(ActivityCode::Carry), 14);
  EXPECT_EQ(static_cast<int>(ActivityCode::Serve), 16);
  EXPECT_EQ(static_cast<int>(ActivityCode::Sleep), 19);
  EXPECT_EQ(static_cast<int>(ActivityCode::Tune), 27);
  EXPECT_EQ(static_cast<int>(ActivityCode::PotsBench), 45);
}

}  // namespace
}  // namespace ov_rules::people::schedule
