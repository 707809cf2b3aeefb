// Pins what the movement, the cart clearance and the bodies' separation make of a crowded town: 2,000 bodies,
// 20 ticks, hashed field by field. Work done for speed must leave these digests exactly as they are (only a
// change of the sample chunk they stand on moves them).
#include "ov_sim/testing/bodies_town.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace ov_sim::systems::collision::bodies_digest_cases {
namespace {

using ov_sim::testing::BodiesTown;
using ov_sim::testing::BodySystems;

std::uint64_t digest_after(BodySystems systems, int ticks) {
  BodiesTown town(systems);
  for (int tick = 0; tick < ticks; ++tick) town.tick();
  return ov_sim::testing::bodies_digest(town);
}

TEST(BodiesDigest, TheTownsBodiesAfter20TicksHashAsBefore) {
  EXPECT_EQ(digest_after(BodySystems::MoveAndSeparate, 20), 0xba93d7fa1e75a622ull);
  EXPECT_EQ(digest_after(BodySystems::WithoutCarts, 20), 0x31983cab43f6e3fbull);
}

}  // namespace
}  // namespace ov_sim::systems::collision::bodies_digest_cases
