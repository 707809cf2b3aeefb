#include "ov_base/testing/counting_new.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace ov_base::testing {
namespace {

// Every form of new counts once a call; delete counts nothing; another thread's allocations are its own.
TEST(Allocations, CountsEachFormOnTheCallingThreadOnly) {
  struct alignas(64) Wide {
    char bytes[64];
  };
  const std::size_t before = allocations();
  auto* one = new int(1);
  auto* many = new int[3];
  auto* wide = new Wide;
  auto* wides = new Wide[2];
  auto* quiet = new (std::nothrow) int(2);
  EXPECT_EQ(allocations() - before, 5u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 64, 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wides) % 64, 0u);
  delete one;
  delete[] many;
  delete wide;
  delete[] wides;
  delete quiet;
  EXPECT_EQ(allocations() - before, 5u);

  std::size_t others = 0;
  std::thread worker([&others] {
    const std::size_t start = allocations();
    std::vector<int> v(10);
    others = allocations() - start;
  });
  worker.join();
  EXPECT_EQ(others, 1u);
  // The thread object's own state was made here; nothing the worker made is counted on this thread.
  const std::size_t after_thread = allocations();
  { std::vector<int> w(4); }
  EXPECT_EQ(allocations() - after_thread, 1u);
}

}  // namespace
}  // namespace ov_base::testing
