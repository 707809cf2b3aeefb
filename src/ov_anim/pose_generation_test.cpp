/*
 * Draws 20000 generations, 5000 on each of four threads, and checks the merged list for zeros and
 * repeats.
 */
#include "ov_anim/pose_generation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace ov_anim {
namespace {

TEST(PoseGeneration, GenerationsDrawnOnSeveralThreadsAreNeverZeroAndNeverRepeat) {
  constexpr std::size_t kThreads = 4;
  constexpr std::size_t kEach = 5000;
  std::vector<std::vector<std::uint64_t>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&drawn, t] {
      // Each thread appends to its own list and the outer vector is already full size, so no lock
      // is needed.
      for (std::size_t i = 0; i < kEach; ++i) drawn[t].push_back(next_pose());
    });
  }
  for (std::thread& t : threads) t.join();
  std::vector<std::uint64_t> all;
  for (const std::vector<std::uint64_t>& d : drawn) {
    EXPECT_TRUE(std::is_sorted(d.begin(), d.end()));  // each thread's later draws are larger
    all.insert(all.end(), d.begin(), d.end());
  }
  // Sorting puts equal values side by side and the smallest first.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_NE(all.front(), 0u);
}

}  // namespace
}  // namespace ov_anim
