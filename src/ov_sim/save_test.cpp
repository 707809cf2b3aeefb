#include "ov_sim/save.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_sim::save {
namespace {

TEST(SaveCarry, KeepsEachPlayersLatestRestInPlayerOrder) {
  SaveCarry carry;
  EXPECT_TRUE(carry.rests.empty());
  EXPECT_TRUE(carry.carried.empty());

  record_rest(carry, 9, {4, 0});  // a lodging without a second number
  record_rest(carry, 2, {1, 7});
  record_rest(carry, 9, {5, 3});  // a second rest replaces the first
  const std::map<std::uint32_t, RestPlace> expected = {{2, {1, 7}}, {9, {5, 3}}};
  EXPECT_EQ(carry.rests, expected);
  EXPECT_EQ(carry.rests.begin()->first, 2u);
  EXPECT_FALSE(carry.rests.contains(3));  // no default entry for a player who never rested
}

}  // namespace
}  // namespace ov_sim::save
