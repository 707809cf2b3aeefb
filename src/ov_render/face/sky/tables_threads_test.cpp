/*
 * Racing threads each store the address `tables()` gives them; after the joins, the addresses must
 * match and the noise must equal a fresh build's.
 */
#include "ov_render/face/sky/tables.hpp"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

namespace ov_render::sky {
namespace {

TEST(SkyTablesThreads, EightRacingFirstCallersShareOneBuild) {
  std::array<const SkyTables*, 8> seen{};
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // `i` is copied because the loop goes on changing it; each thread writes only its own slot, so
    // no lock is needed.
    threads.emplace_back([&seen, i] { seen[i] = &tables(); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const SkyTables* t : seen) EXPECT_EQ(t, seen[0]);
  EXPECT_EQ(seen[0]->noise, build_tables().noise);
}

}  // namespace
}  // namespace ov_render::sky
