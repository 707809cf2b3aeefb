// This file defines `allocations`, the count of heap allocations the calling thread has made, for tests that
// check that a steady tick or a refilled view allocates nothing:
//
//   const std::size_t before = ov_sim::testing::allocations();
//   ... the work that must not allocate ...
//   EXPECT_EQ(ov_sim::testing::allocations() - before, 0u);
//
// Linking a test that calls it replaces every form of the standard `operator new` and `operator delete` in
// that program (counting_new_test.cpp, a source of the test program itself rather than of the testing library,
// so that benchmarks linking that library keep their own counter): only one source of a program may replace
// them, so tests share this one.
#pragma once

#include <cstddef>

namespace ov_sim::testing {

// Allocations made so far by the calling thread, through any form of `operator new`.
std::size_t allocations();

}  // namespace ov_sim::testing
