// The wind and a week of the people rules give the same bits with and without glibc's fused multiply-add
// paths: every elementary function on their way is ov_base's own.
#include "ov_base/testing/digest.hpp"
#include "ov_base/testing/without_fma.hpp"
#include "ov_rules/testing/people_digest.hpp"
#include "ov_rules/weather.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>

namespace ov_rules {
namespace {

std::uint64_t wind_digest() {
  ov_base::testing::Digest digest;
  for (const std::uint32_t seed : {1u, 77u, 0xC0FFEEu, 0xFFFFFFFFu}) {
    for (int i = 0; i < 20000; ++i) {
      const auto [c, s] = weather::wind_direction(seed, i * 3.7 + seed % 1000);
      digest.number(c);
      digest.number(s);
    }
  }
  return digest.value();
}

// The wind, then the four digests of the test town's week.
std::string digests() {
  using ov_base::testing::digest_line;
  const testing::WeekDigests week = testing::town_week();
  return digest_line("wind", wind_digest()) + digest_line("spots", week.spots) + digest_line("travel", week.travel) +
         digest_line("places", week.places) + digest_line("profiles", week.profiles);
}

// Prints the digests for the comparison below; passes by itself.
TEST(EveryCpu, PrintsWindAndTownWeekDigests) { std::cout << digests(); }

TEST(EveryCpu, WindAndTheTownWeekAreTheSameWithoutFusedMultiplyAdd) {
  const auto ours = ov_base::testing::digest_lines(digests());
  ASSERT_EQ(ours.size(), 5u);
  const auto other = ov_base::testing::run_test_without_fma("EveryCpu.PrintsWindAndTownWeekDigests");
  ASSERT_TRUE(other.has_value()) << other.error();
  EXPECT_EQ(ov_base::testing::digest_lines(*other), ours);
}

}  // namespace
}  // namespace ov_rules
