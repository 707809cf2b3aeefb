// Counts the heap allocations of a benchmark program: linking this replaces the standard `operator new` with one
// that counts each call, so that a benchmark can tell what a steady tick allocates.
#pragma once

#include <cstdint>

namespace ov_bench {

// Allocations made so far by any thread of the program.
std::uint64_t allocations();

}  // namespace ov_bench
