#include "ov_world/cover/grow.hpp"

#include "ov_world/testing/cover_chunks.hpp"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

namespace ov_world::cover {
namespace {

// Grows each world `rounds` times on `workers` threads sharing the chunk data, the region map and the
// lazily built tables (first built inside the threads), and gives every list grown.
std::vector<std::vector<CoverPlant>> grow_on(std::size_t workers, std::size_t rounds) {
  const auto meadow = testing::meadow_chunk();
  const auto forest = testing::forest_chunk();
  const testing::CoverWorld farm = testing::farmland_world();
  std::vector<std::vector<CoverPlant>> out(workers * rounds * 3);
  std::vector<std::thread> threads;
  for (std::size_t w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      for (std::size_t r = 0; r < rounds; ++r) {
        const std::size_t base = (w * rounds + r) * 3;
        // Each worker starts on another world so that the first builds race.
        for (std::size_t k = 0; k < 3; ++k) {
          const std::size_t which = (k + w) % 3;
          out[base + which] = which == 0   ? grow_chunk_cover(meadow, nullptr, true)
                              : which == 1 ? grow_chunk_cover(forest, nullptr, true)
                                           : grow_chunk_cover(farm.chunk, farm.regions.get(), true);
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  return out;
}

TEST(GrowChunkCoverThreads, EightWorkersGrowWhatOneGrows) {
  const auto many = grow_on(8, 1);
  const auto one = grow_on(1, 1);
  for (std::size_t i = 0; i < many.size(); ++i) {
    ASSERT_FALSE(many[i].empty());
    EXPECT_EQ(many[i], one[i % 3]) << "worker " << i / 3 << " world " << i % 3;
  }
}

}  // namespace
}  // namespace ov_world::cover
