/*
 * Pins the edge cases of the two integer readers and of spawning under an id that is already
 * taken. The readers run on hand-written bytes, the spawn on a fresh world.
 */
#include "ov_sim/net/replica/helpers.hpp"

#include "ov_sim/components.hpp"
#include "ov_sim/ids.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::net::replica {
namespace helpers_cases {

using ov_net::codec::Cursor;
using ov_net::codec::DecodeError;

// Each row gives raw bytes with either a value or a fault; in the fault rows the value serves only
// as the trace label.
TEST(ReplicaReaders, ZigzagI32TakesTheI32RangeOnly) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::int64_t value;  // when `error` is none
    std::optional<DecodeError> error;
  };
  // Zigzag maps even n to n/2 and odd n to −(n+1)/2, so 4294967296 would be 2147483648, one past
  // the range. The last two rows are a varint cut off after its first byte and one of eleven
  // bytes, where 64 bits need at most ten.
  const Case cases[] = {
      {{0x01}, -1, {}},
      {{0x02}, 1, {}},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, -2147483648LL, {}},  // 4294967295
      {{0xFE, 0xFF, 0xFF, 0xFF, 0x0F}, 2147483647LL, {}},   // 4294967294
      {{0x80, 0x80, 0x80, 0x80, 0x10}, 0, DecodeError::BadValue},  // 4294967296
      {{0x80}, 0, DecodeError::Truncated},
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 0, DecodeError::BadVarint},
  };
  for (const Case& c : cases) {
    Cursor cursor(c.bytes);
    const auto got = read_zigzag_i32(cursor);
    SCOPED_TRACE(c.value);
    if (c.error) {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), *c.error);
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.value);
    }
  }
}

TEST(ReplicaReaders, U16TakesNothingWhenShort) {
  const std::uint8_t bytes[] = {0x34, 0x12, 0x99};
  Cursor whole(std::span(bytes, 2));
  EXPECT_EQ(read_u16_le(whole), 0x1234);
  Cursor one(std::span(bytes, 1));
  EXPECT_EQ(read_u16_le(one).error(), DecodeError::Truncated);
  // The lone byte must still be there after the fault.
  EXPECT_EQ(one.remaining, 1u);
}

// Both entities carry id 40, so their different kinds tell them apart.
TEST(ReplicaSpawn, AnIdAlreadyMappedPointsAtTheNewEntityAndTheOldOneStays) {
  ov_ecs::World world;
  world.insert_resource(ids::Ids{});
  const ov_ecs::Entity first = spawn_replicated(world, 40, components::kKindPlayer);
  const ov_ecs::Entity second = spawn_replicated(world, 40, components::kKindHorse);
  EXPECT_EQ(world.resource<ids::Ids>().map.at(40), second);
  ASSERT_TRUE(world.contains(first));
  EXPECT_EQ(world.get<components::Id>(first)->value, 40u);
  EXPECT_EQ(world.get<components::Kind>(second)->code, components::kKindHorse);
}

}  // namespace helpers_cases
}  // namespace ov_sim::net::replica
