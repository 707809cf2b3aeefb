// Settling plans give the same bits with and without glibc's fused multiply-add paths: every elementary
// function on their way is ov_base's own.
#include "ov_base/testing/digest.hpp"
#include "ov_base/testing/without_fma.hpp"
#include "ov_buildings/sample/kit_fixtures.hpp"
#include "ov_buildings/settle.hpp"
#include "ov_buildings/testing/settle_digest.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>

namespace ov_buildings {
namespace {

// Every field of the settle records of 4,000 houses of varied sizes, turned and placed apart.
std::uint64_t settle_digest() {
  draws::KitDraws list;
  for (std::uint32_t i = 0; i < 4000; ++i) {
    const float degrees = static_cast<float>((i * 37) % 360);
    list.frames.push_back(
        sample::turned(degrees, static_cast<float>(i % 64) * 30.0f, 0.0f, static_cast<float>(i / 64) * 30.0f));
    sample::House house;
    house.length = 6.0f + static_cast<float>(i % 7);
    house.width = 4.0f + static_cast<float>(i % 5) * 0.5f;
    house.wall_height = 2.5f + static_cast<float>(i % 3) * 0.5f;
    house.roof_rise = 2.0f + static_cast<float>(i % 4) * 0.5f;
    sample::add_house(list, i, house);
  }
  const settle::SettleSet set = settle::plan_settling(list);
  ov_base::testing::Digest digest;
  testing::add(digest, set);
  return digest.value();
}

// Prints the digest for the comparison below; passes by itself.
TEST(EveryCpu, PrintsSettleDigest) { std::cout << ov_base::testing::digest_line("settle", settle_digest()); }

TEST(EveryCpu, SettlingIsTheSameWithoutFusedMultiplyAdd) {
  const auto ours = ov_base::testing::digest_lines(ov_base::testing::digest_line("settle", settle_digest()));
  const auto other = ov_base::testing::run_test_without_fma("EveryCpu.PrintsSettleDigest");
  ASSERT_TRUE(other.has_value()) << other.error();
  EXPECT_EQ(ov_base::testing::digest_lines(*other), ours);
}

}  // namespace
}  // namespace ov_buildings
