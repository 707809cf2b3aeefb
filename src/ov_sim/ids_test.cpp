/*
 * Exercises `IdMap` through its public calls, checking that it stays sorted with one pair per id
 * whichever way pairs enter or leave. The death tests cover `at`, which stops the program where
 * `find` would return the end.
 */
#include "ov_sim/ids.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace ov_sim::ids {
namespace {

using ov_ecs::Entity;

std::vector<std::pair<std::uint32_t, Entity>> walk_ids(const IdMap& map) {
  std::vector<std::pair<std::uint32_t, Entity>> seen;
  for (const auto& [id, entity] : map) seen.emplace_back(id, entity);
  return seen;
}

TEST(IdMap, WalksIdsInAscendingOrderWhateverTheInsertionOrder) {
  IdMap map;
  map[7] = Entity(0, 1);
  // Ids 7 and 9 are appended, while 2, 5 and 1 are lower than the last id held and take the
  // searching path.
  map[2] = Entity(1, 1);
  map[9] = Entity(2, 1);
  map.emplace(5, Entity(3, 1));
  map[1] = Entity(4, 1);
  EXPECT_EQ(walk_ids(map), (std::vector<std::pair<std::uint32_t, Entity>>{
                           {1, Entity(4, 1)}, {2, Entity(1, 1)}, {5, Entity(3, 1)}, {7, Entity(0, 1)}, {9, Entity(2, 1)}}));
  EXPECT_EQ(map.size(), 5u);
}

TEST(IdMap, FindsReplacesAndKeepsEachIdOnce) {
  IdMap map;
  map[3] = Entity(1, 1);
  map[3] = Entity(2, 1);                                    // operator[] replaces
  EXPECT_FALSE(map.emplace(3, Entity(9, 9)).second);        // emplace keeps the first
  EXPECT_TRUE(map.emplace(1, Entity(5, 1)).second);
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at(3), Entity(2, 1));
  EXPECT_TRUE(map.contains(1));
  EXPECT_FALSE(map.contains(2));
  EXPECT_EQ(map.find(4), map.end());
}

TEST(IdMapDeathTest, AskingForTheEntityOfAnAbsentIdStopsTheProgram) {
  IdMap map;
  map[3] = Entity(1, 1);
  EXPECT_DEATH((void)map.at(2), "no being has the id 2");
  // `std::as_const` picks the const overload of `at`. Id 100 lies past the last pair, whereas 2
  // above lands on the pair of 3 and fails to match.
  EXPECT_DEATH((void)std::as_const(map).at(100), "no being has the id 100");
}

TEST(IdMap, ErasesOnlyTheGivenIdAndComparesByContents) {
  IdMap map;
  for (std::uint32_t id = 1; id <= 5; ++id) map[id] = Entity(id, 1);
  EXPECT_EQ(map.erase(3), 1u);
  EXPECT_EQ(map.erase(3), 0u);
  EXPECT_EQ(map.erase(42), 0u);
  EXPECT_EQ(walk_ids(map), (std::vector<std::pair<std::uint32_t, Entity>>{
                           {1, Entity(1, 1)}, {2, Entity(2, 1)}, {4, Entity(4, 1)}, {5, Entity(5, 1)}}));

  IdMap same;
  // Built in another order and without any erasing, yet equal, since only the sorted pairs are
  // compared.
  for (const std::uint32_t id : {5u, 1u, 4u, 2u}) same[id] = Entity(id, 1);
  EXPECT_EQ(map, same);
  same[2] = Entity(2, 2);
  EXPECT_NE(map, same);
  map.clear();
  EXPECT_TRUE(map.empty());
}

}  // namespace
}  // namespace ov_sim::ids
