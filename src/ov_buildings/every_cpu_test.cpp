// Settling plans give the same bits with and without glibc's fused multiply-add paths: every elementary
// function on their way is ov_base's own.
#include "ov_base/testing/without_fma.hpp"
#include "ov_buildings/settle.hpp"
#include "ov_buildings/testing/kit_fixtures.hpp"

#include <gtest/gtest.h>

#include <iostream>

namespace ov_buildings {
namespace {

using ov_base::testing::BitsDigest;

// Every field of the settle records of 4,000 houses of varied sizes, turned and placed apart.
std::uint64_t settle_digest() {
  draws::KitDraws list;
  for (std::uint32_t i = 0; i < 4000; ++i) {
    const float degrees = static_cast<float>((i * 37) % 360);
    list.frames.push_back(testing::turned(degrees, static_cast<float>(i % 64) * 30.0f, 0.0f,
                                          static_cast<float>(i / 64) * 30.0f));
    testing::House house;
    house.length = 6.0f + static_cast<float>(i % 7);
    house.width = 4.0f + static_cast<float>(i % 5) * 0.5f;
    house.wall_height = 2.5f + static_cast<float>(i % 3) * 0.5f;
    house.roof_rise = 2.0f + static_cast<float>(i % 4) * 0.5f;
    testing::add_house(list, i, house);
  }
  const settle::SettleSet set = settle::plan_settling(list);
  BitsDigest digest;
  for (const auto& record : set.records) {
    digest.add(std::uint64_t{record.has_value()});
    if (!record) continue;
    const settle::BuildingSettle& r = *record;
    for (const auto& offsets : r.noise_offsets) {
      for (const double v : offsets) digest.add(v);
    }
    for (const auto* pair : {&r.centre, &r.axis, &r.lean}) {
      for (const double v : *pair) digest.add(v);
    }
    for (const double v : r.placement.linear) digest.add(v);
    for (const double v : r.placement.translation) digest.add(v);
    for (const double v : r.inverse) digest.add(v);
    for (const double v : r.min) digest.add(v);
    for (const double v : r.max) digest.add(v);
    for (const double v : {r.base, r.eave, r.ridge, r.half_length, r.half_width, r.wall_line, r.taper, r.sag,
                           r.eaves_amp, r.body_amp}) {
      digest.add(v);
    }
    digest.add(static_cast<std::uint64_t>(r.style));
    for (const bool a : r.attached) digest.add(std::uint64_t{a});
  }
  for (const settle::SettleInterval& interval : set.intervals) {
    digest.add(interval.start);
    digest.add(interval.end);
    digest.add(interval.frame);
  }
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
