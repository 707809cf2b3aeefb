#include "ov_base/testing/counting_new.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace ov_base::testing {
namespace {

// Each pointer is stored here, so the optimiser cannot leave out an allocation it could prove unused.
void* volatile g_sink = nullptr;
template <typename T>
T* kept(T* p) {
  g_sink = p;
  return p;
}

// Every form of new counts once a call; delete counts nothing; another thread's allocations are its own.
TEST(Allocations, CountsEachFormOnTheCallingThreadOnly) {
  struct alignas(64) Wide {
    char bytes[64];
  };
  const std::size_t before = allocations();
  auto* one = kept(new int(1));
  auto* many = kept(new int[3]);
  auto* wide = kept(new Wide);
  auto* wides = kept(new Wide[2]);
  auto* quiet = kept(new (std::nothrow) int(2));
  const std::size_t made = allocations() - before;
  EXPECT_EQ(made, 5u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 64, 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wides) % 64, 0u);
  delete one;
  delete[] many;
  delete wide;
  delete[] wides;
  delete quiet;
  EXPECT_EQ(allocations() - before, made) << "deletes count nothing";

  std::size_t others = 0;
  std::thread worker([&others] {
    const std::size_t start = allocations();
    std::vector<int> v(10);
    g_sink = v.data();
    others = allocations() - start;
  });
  worker.join();
  EXPECT_EQ(others, 1u);
  // The thread object's own state was made here; nothing the worker made is counted on this thread.
  const std::size_t after_thread = allocations();
  {
    std::vector<int> w(4);
    g_sink = w.data();
  }
  EXPECT_EQ(allocations() - after_thread, 1u);
}

}  // namespace
}  // namespace ov_base::testing
