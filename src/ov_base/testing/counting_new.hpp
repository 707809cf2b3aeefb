// This file defines `allocations`, the count of heap allocations the calling thread has made, for tests that
// check that a steady tick or a refilled view allocates nothing:
//
//   const std::size_t before = ov_base::testing::allocations();
//   ... the work that must not allocate ...
//   EXPECT_EQ(ov_base::testing::allocations() - before, 0u);
//
// Every form of the standard `operator new` and `operator delete` is replaced in the test programs that count
// (counting_new_test.cpp, compiled into ov_base's test program and included by a one-line source that other
// libraries list as TEST_SUPPORT: a source of each test program rather than of a testing library, so that
// benchmarks linking those libraries keep their own counter; the ThreadSanitizer programs have it too). Only one
// source of a program may replace them, so tests share this one rather than hooking malloc themselves. It
// counts in every build, with or without sanitizers; memory taken with malloc directly is not counted, nor
// that of other threads.
#pragma once

#include <cstddef>

namespace ov_base::testing {

// Allocations made so far by the calling thread, through any form of `operator new`.
std::size_t allocations();

}  // namespace ov_base::testing
