#include "ov_app/present/lights/chimneys.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_app::smoke {
namespace {

TEST(Chimneys, InheritTheScheduleInForceAndMarkTheFirstAfterEachBuilding) {
  const std::vector<Chimney> made = chimneys_of(
      "s 1 2 3 1 0\n"                       // before any b line: the default schedule, first
      "s 4 5 6 1.9 -1\n"                    // style 1.9 gives 1, meal -1 none
      "b 0 0 1 0 4 4 7 21 -1\n"
      "s 7 8 9 3 3.7\n"                     // style 3 gives 0, meal 3.7 gives 3
      "s 7.05 8.01 9.09 2 1e20\n"           // same tenths as the chimney before; meal saturates
      "b 1 2 3\n"                           // malformed, yet the next chimney is first again
      "s 1 1 1 2\n"                         // four numbers: ignored, `first` stays
      "s 1 1 1 2 0\n");
  ASSERT_EQ(made.size(), 5u);
  EXPECT_EQ(made[0].gloom_threshold, 0.5f);
  EXPECT_EQ(made[0].wake, 6.0f);
  EXPECT_EQ(made[0].bed, 22.5f);
  EXPECT_TRUE(made[0].first);
  EXPECT_FALSE(made[1].first);
  EXPECT_EQ(made[1].style, 1);
  EXPECT_FALSE(made[1].meal.has_value());
  EXPECT_TRUE(made[2].first);
  EXPECT_FALSE(made[2].gloom_threshold.has_value());
  EXPECT_EQ(made[2].wake, 7.0f);
  EXPECT_EQ(made[2].style, 0);
  EXPECT_EQ(made[2].meal, 3u);
  EXPECT_FALSE(made[3].first);
  EXPECT_EQ(made[3].id, made[2].id) << "one id within a tenth of a metre";
  EXPECT_EQ(made[3].carry, made[2].carry);
  EXPECT_NE(made[0].id, made[1].id);
  EXPECT_EQ(made[3].meal, 4294967295u);
  EXPECT_TRUE(made[4].first) << "a malformed b line still starts a household";
  EXPECT_EQ(made[4].wake, 7.0f) << "but keeps the schedule in force";
  for (const Chimney& c : made) {
    EXPECT_GE(c.carry, 0.0f);
    EXPECT_LT(c.carry, 1.0f);
    EXPECT_EQ(c.rate, 0.0f);
    EXPECT_FALSE(c.puffing);
  }
}

TEST(Chimneys, HashIsTheLowBiasMixOfTheFlooredTenths) {
  // a = 10, c = 20, b = 30: h = 20 ^ 10·0x9E3779B9 ^ 30·0x85EBCA6B, then the lowbias32 rounds, by hand.
  std::uint32_t h = 20u ^ (10u * 0x9E3779B9u) ^ (30u * 0x85EBCA6Bu);
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  EXPECT_EQ(chimney_hash(1.05, 2.0, 3.0).id, h ^ (h >> 16));
  EXPECT_EQ(chimney_hash(-0.01, 0, 0).id, chimney_hash(-0.1, 0.05, 0.0).id) << "-0.1 floors to -1 tenth";
}

TEST(Chimneys, BuildFilesThemByChunkAndReplacesEarlierOnes) {
  Chimneys chimneys;
  build_chimneys(chimneys, "s 70 0 -1 1 0\ns 71 0 -2 1 0\n");
  EXPECT_EQ(chimneys.chimney_count, 2u);
  EXPECT_EQ(chimneys.chimney_cells.at({1, -1}).size(), 2u);
  build_chimneys(chimneys, "s 1 0 1 1 0\n");
  EXPECT_EQ(chimneys.chimney_count, 1u);
  EXPECT_FALSE(chimneys.chimney_cells.contains({1, -1}));
}

}  // namespace
}  // namespace ov_app::smoke
