#include "ov_render/face/renderer/identity_table.hpp"

#include "ov_base/testing/counting_new.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

namespace ov_render {
namespace {

std::uint64_t identity(std::uint64_t i) { return (i + 1) * 0x9e3779b97f4a7c15ull; }

TEST(IdentityTable, FindsWhatWasSetAndNothingAfterAClear) {
  IdentityTable<std::uint32_t> table;
  EXPECT_EQ(table.find(identity(0)), nullptr);
  for (std::uint64_t i = 0; i < 1000; ++i) table[identity(i)] = static_cast<std::uint32_t>(i * 3);
  EXPECT_EQ(table.size(), 1000u);
  for (std::uint64_t i = 0; i < 1000; ++i) {
    ASSERT_NE(table.find(identity(i)), nullptr) << i;
    EXPECT_EQ(*table.find(identity(i)), i * 3);
  }
  EXPECT_EQ(table.find(identity(1000)), nullptr);
  // A missing key reads as zero and counts up like a map's.
  EXPECT_EQ(table[identity(5000)]++, 0u);
  EXPECT_EQ(table[identity(5000)], 1u);
  table.clear();
  EXPECT_EQ(table.size(), 0u);
  for (std::uint64_t i = 0; i <= 1000; ++i) EXPECT_EQ(table.find(identity(i)), nullptr) << i;
  EXPECT_EQ(table.find(identity(5000)), nullptr);
  // What is set after the clear does not meet the old entries in their slots.
  table[identity(7)] = 70;
  EXPECT_EQ(*table.find(identity(7)), 70u);
  EXPECT_EQ(table.find(identity(8)), nullptr);
}

// Keys that share their top bits probe into the slots after theirs; the table agrees with a map.
TEST(IdentityTable, CollidingKeysAgreeWithAMap) {
  IdentityTable<std::uint64_t> table;
  std::map<std::uint64_t, std::uint64_t> map;
  for (std::uint64_t i = 0; i < 300; ++i) {
    const std::uint64_t key = (0xABCDull << 48) | (i * 7);  // one home slot for all
    table[key] += i;
    map[key] += i;
    table[identity(i)] += 1;
    map[identity(i)] += 1;
  }
  EXPECT_EQ(table.size(), map.size());
  for (const auto& [key, value] : map) {
    ASSERT_NE(table.find(key), nullptr);
    EXPECT_EQ(*table.find(key), value);
  }
}

// Refilled frame after frame with as many entries, the table allocates nothing once it has grown.
TEST(IdentityTable, ASteadyRefillAllocatesNothing) {
  IdentityTable<std::uint32_t> now, before;
  const auto fill = [&](std::uint64_t frame) {
    std::swap(now, before);
    now.clear();
    for (std::uint64_t i = 0; i < 10000; ++i) now[identity(i + frame % 3)] = static_cast<std::uint32_t>(i);
  };
  fill(0);
  fill(1);
  const std::size_t allocations = ov_base::testing::allocations();
  for (std::uint64_t frame = 2; frame < 10; ++frame) fill(frame);
  EXPECT_EQ(ov_base::testing::allocations() - allocations, 0u);
  EXPECT_EQ(now.size(), 10000u);
  // Last frame's (frame 8: keys 2 to 10001) kept beside this one's.
  EXPECT_NE(before.find(identity(2)), nullptr);
  EXPECT_EQ(before.find(identity(1)), nullptr);
}

}  // namespace
}  // namespace ov_render
