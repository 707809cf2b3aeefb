// This file defines `allocations`, the count of heap allocations the calling thread has made, for tests that
// check that a steady tick or a refilled view allocates nothing:
//
//   const std::size_t before = ov_sim::testing::allocations();
//   ... the work that must not allocate ...
//   EXPECT_EQ(ov_sim::testing::allocations() - before, 0u);
//
// Every form of the standard `operator new` and `operator delete` is replaced in ov_sim's test programs, the
// ThreadSanitizer one too (counting_new_test.cpp, listed as TEST_SUPPORT: a source of each test program rather
// than of the testing library, so that benchmarks linking that library keep their own counter). Only one
// source of a program may replace them, so tests share this one rather than hooking malloc themselves. It
// counts in every build, with or without sanitizers; memory taken with malloc directly is not counted, nor
// that of other threads.
#pragma once

#include <cstddef>

namespace ov_sim::testing {

// Allocations made so far by the calling thread, through any form of `operator new`.
std::size_t allocations();

}  // namespace ov_sim::testing
