// This file defines test helpers that check a computation gives the same bits on a CPU without fused
// multiply-add: `run_test_without_fma` runs one test of the running test program again in a child process
// with glibc's FMA code paths turned off (the glibc tunable below, as on such a CPU), and `digest_line` /
// `digest_lines` carry the results (digests from `ov_base/testing/digest.hpp`) across as text.
//
// Use: one test prints its digests (`std::cout << digest_line("wind", d.value())`) and passes; a second
// test computes the same digests in its own process, runs the first through `run_test_without_fma` and
// compares the lines. The child runs with the same sanitizers as the parent.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace ov_base::testing {

// The GLIBC_TUNABLES value that turns off glibc's AVX2, FMA and AVX-512 code paths.
inline constexpr std::string_view kNoFmaTunables = "glibc.cpu.hwcaps=-AVX2,-FMA,-AVX512F";

// "digest <name> <16 hex digits>\n".
std::string digest_line(std::string_view name, std::uint64_t value);

// The digest lines of a test program's output, in order, without their line ends.
std::vector<std::string> digest_lines(std::string_view output);

// Runs this program (/proc/self/exe) with --gtest_filter=<test> and GLIBC_TUNABLES set to `kNoFmaTunables`,
// and gives its standard output; an error text when it cannot start or does not exit with 0.
std::expected<std::string, std::string> run_test_without_fma(std::string_view test);

}  // namespace ov_base::testing
