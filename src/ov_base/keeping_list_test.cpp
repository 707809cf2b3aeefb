#include "ov_base/keeping_list.hpp"

#include "ov_base/testing/counting_new.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace ov_base {
namespace {

using Item = std::array<std::uint32_t, 4>;

std::vector<Item> items_of(const KeepingList<Item>& list) { return {list.begin(), list.end()}; }

Item item(std::uint32_t n) { return {n, n + 1, n + 2, n + 3}; }

// A list of `n` items 0, 10, 20, ... grown one push at a time.
KeepingList<Item> pushed(std::uint32_t n) {
  KeepingList<Item> list;
  for (std::uint32_t i = 0; i < n; ++i) list.push_back(item(10 * i));
  return list;
}

TEST(KeepingList, ACutAndAGrowthWithinTheCapacityShowTheItemsItHeldAndAllocateNothing) {
  struct Case {
    const char* what;
    std::size_t cut_to;
    std::size_t grown_to;
  };
  const Case cases[] = {
      {"cleared and grown back", 0, 6},
      {"cut to one and grown back", 1, 6},
      {"cut to four, grown to five", 4, 5},
      {"cut to nothing, grown to one", 0, 1},
  };
  for (const Case& c : cases) {
    KeepingList<Item> list = pushed(6);
    list.reserve(16);
    const Item* storage = list.data();
    const std::uint64_t moves = list.moves();
    const std::size_t allocations = testing::allocations();
    if (c.cut_to == 0) {
      list.clear();
    } else {
      list.resize(c.cut_to);
    }
    EXPECT_EQ(list.size(), c.cut_to) << c.what;
    list.resize(c.grown_to);
    EXPECT_EQ(testing::allocations() - allocations, 0u) << c.what;
    EXPECT_EQ(list.data(), storage) << c.what;
    EXPECT_EQ(list.moves(), moves) << c.what;
    const std::vector<Item> full = items_of(pushed(6));
    EXPECT_EQ(items_of(list), std::vector<Item>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.grown_to)))
        << c.what;
  }
}

// Each move counts, so that a keeper can tell storage that moved from storage that stayed, even when new
// storage lands where the old one was.
TEST(KeepingList, GrowingPastTheCapacityMovesTheItemsBelowTheSizeDoublesTheCapacityAndCountsAMove) {
  KeepingList<Item> list = pushed(5);
  list.shrink_to_fit();
  EXPECT_EQ(list.capacity(), 5u);
  const std::uint64_t moves = list.moves();
  list.shrink_to_fit();  // already fitting: no move
  EXPECT_EQ(list.moves(), moves);
  list.resize(3);
  list.resize(7);  // past the capacity: at least twice it
  EXPECT_EQ(list.size(), 7u);
  EXPECT_EQ(list.capacity(), 10u);
  EXPECT_EQ(list.moves(), moves + 1);
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(list[i], item(10 * i)) << i;
  list.resize(40);  // past twice the capacity: the size asked
  EXPECT_EQ(list.capacity(), 40u);
  list.reserve(12);  // below the capacity: nothing
  EXPECT_EQ(list.capacity(), 40u);
  EXPECT_EQ(list.moves(), moves + 2);
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(list[i], item(10 * i)) << i;
}

TEST(KeepingList, PushesGrowTheCapacityByDoublingFromEight) {
  KeepingList<Item> list;
  std::vector<std::size_t> capacities;
  for (std::uint32_t i = 0; i < 33; ++i) {
    list.push_back(item(i));
    if (capacities.empty() || capacities.back() != list.capacity()) capacities.push_back(list.capacity());
  }
  EXPECT_EQ(capacities, (std::vector<std::size_t>{8, 16, 32, 64}));
  for (std::uint32_t i = 0; i < 33; ++i) ASSERT_EQ(list[i], item(i)) << i;
}

TEST(KeepingList, CopiesHoldTheItemsBelowTheSizeAndMovesTakeTheStorage) {
  KeepingList<Item> list{item(1), item(2), item(3)};
  EXPECT_EQ(items_of(list), (std::vector<Item>{item(1), item(2), item(3)}));
  list.reserve(9);
  list.resize(2);
  const KeepingList<Item> copy(list);
  EXPECT_EQ(items_of(copy), (std::vector<Item>{item(1), item(2)}));
  EXPECT_EQ(copy.capacity(), 2u);
  EXPECT_NE(copy.moves(), list.moves());  // it does not hold what the list holds beyond its size
  KeepingList<Item> assigned{item(7)};
  assigned = list;
  EXPECT_EQ(items_of(assigned), items_of(copy));
  EXPECT_NE(assigned.moves(), list.moves());
  const KeepingList<Item>& itself = assigned;
  assigned = itself;  // a list assigned to itself keeps its items
  EXPECT_EQ(items_of(assigned), items_of(copy));

  const Item* storage = list.data();
  const std::uint64_t moves = list.moves();
  KeepingList<Item> moved(std::move(list));
  EXPECT_EQ(moved.data(), storage);
  EXPECT_EQ(moved.moves(), moves);  // the same storage, holding what it held
  EXPECT_EQ(moved.capacity(), 9u);
  moved.resize(3);  // the storage moved with what it held
  EXPECT_EQ(moved[2], item(3));
  EXPECT_TRUE(list.empty());       // NOLINT(bugprone-use-after-move): a moved-from list is empty
  EXPECT_EQ(list.capacity(), 0u);  // NOLINT(bugprone-use-after-move)
  KeepingList<Item> taken;
  taken = std::move(moved);
  EXPECT_EQ(taken.data(), storage);
  EXPECT_GT(taken.moves(), moves);  // not what `taken` held before
  EXPECT_EQ(items_of(taken), (std::vector<Item>{item(1), item(2), item(3)}));

  // A span over the list is its items below the size.
  const std::span<const Item> seen(taken);
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen.data(), storage);
}

}  // namespace
}  // namespace ov_base
