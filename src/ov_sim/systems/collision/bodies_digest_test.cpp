// Pins what the movement, the cart clearance and the bodies' separation make of a crowded town: 2,000 bodies,
// 150 ticks, hashed field by field. Work done for speed must leave these digests exactly as they are.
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

TEST(BodiesDigest, TheTownsBodiesAfter150TicksHashAsBefore) {
  EXPECT_EQ(digest_after(BodySystems::MoveAndSeparate, 150), 0xdbd11f7a9dbc6bcaull);
  EXPECT_EQ(digest_after(BodySystems::WithoutCarts, 150), 0xf7f160b3501725a0ull);
}

}  // namespace
}  // namespace ov_sim::systems::collision::bodies_digest_cases
