#include "ov_sim/component_wire.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ov_sim::component_wire {
namespace {

using ov_net::codec::DecodeError;
using systems::climb::ClimbMove;
using systems::climb::Climber;
using systems::collision::FallRecord;
using systems::collision::Footing;

template <class T, class Encode, class Decode>
void expect_round_trip(const T& value, Encode encode, Decode decode, std::size_t size, const char* name) {
  Bytes bytes;
  encode(bytes, value);
  EXPECT_EQ(bytes.size(), size) << name;
  Cursor c(bytes);
  auto back = decode(c);
  ASSERT_TRUE(back.has_value()) << name;
  EXPECT_EQ(*back, value) << name;
  EXPECT_TRUE(c.empty()) << name;
}

TEST(ComponentWire, RoundTripsAtTheirSizes) {
  expect_round_trip(components::Body{.x = 1, .y = -2, .z = 3.5, .vx = 4, .heading = 0.25, .radius = 0.4, .on_ground = 1},
                    encode_body, decode_body, 65, "body");
  expect_round_trip(Footing{}, encode_footing, decode_footing, 13, "an empty footing");
  expect_round_trip(Footing{.water_depth = 0.5, .in_mud = true, .in_cave = 7, .fall = FallRecord{3, 4, 5}},
                    encode_footing, decode_footing, 37, "a footing with a fall and any cave byte");
  expect_round_trip(Climber{.wait = 0.5, .active = true}, encode_climber, decode_climber, 10, "a climber at rest");
  expect_round_trip(Climber{.climb = ClimbMove{.kind = systems::climb::Mantle{.top = 1.5, .open_ground_check = 1},
                                               .time = 0.1, .travelled = 0.0, .crouch_held = true}},
                    encode_climber, decode_climber, 1 + 1 + 13 * 8 + 1 + 17 + 9, "a mantle");
  expect_round_trip(Climber{.climb = ClimbMove{.kind = systems::climb::WallClimb{.terrain_wall = 1, .boost = -0.6}}},
                    encode_climber, decode_climber, 1 + 1 + 7 * 8 + 1 + 17 + 9, "a wall climb");
  expect_round_trip(belongings::Wounds{{{2.5, 3}, {1.0, 300}}}, encode_wounds, decode_wounds, 1 + 9 + 10,
                    "two wounds");
}

// Bytes of a value with one byte changed, or cut short.
Bytes changed(Bytes bytes, std::size_t at, std::uint8_t value) {
  bytes.at(at) = value;
  return bytes;
}
Bytes cut(Bytes bytes, std::size_t keep) {
  bytes.resize(keep);
  return bytes;
}

template <class Encode>
Bytes encoded(Encode encode, const auto& value) {
  Bytes bytes;
  encode(bytes, value);
  return bytes;
}

TEST(ComponentWire, RefusesBadBytes) {
  const Bytes body = encoded(encode_body, components::Body{});
  const Bytes footing = encoded(encode_footing, Footing{});
  const Bytes climber = encoded(encode_climber, Climber{.climb = ClimbMove{}});
  const Bytes rest = encoded(encode_climber, Climber{});
  Bytes many_wounds;
  ov_net::codec::write_varint_u32(many_wounds, 1025);
  Bytes counted_past_the_bytes;
  ov_net::codec::write_varint_u32(counted_past_the_bytes, 1000);
  counted_past_the_bytes.resize(counted_past_the_bytes.size() + 100, 0);
  struct Case {
    const char* name;
    Bytes bytes;
    DecodeError (*decode)(const Bytes&);
    DecodeError want;
  };
  auto body_error = [](const Bytes& b) { Cursor c(b); return decode_body(c).error(); };
  auto footing_error = [](const Bytes& b) { Cursor c(b); return decode_footing(c).error(); };
  auto climber_error = [](const Bytes& b) { Cursor c(b); return decode_climber(c).error(); };
  auto wounds_error = [](const Bytes& b) { Cursor c(b); return decode_wounds(c).error(); };
  const Case cases[] = {
      {"a body's on_ground byte of 2", changed(body, 64, 2), body_error, DecodeError::BadValue},
      {"a body cut short", cut(body, 64), body_error, DecodeError::Truncated},
      {"a footing's swimming byte of 2", changed(footing, 8, 2), footing_error, DecodeError::BadValue},
      {"a footing's fall presence byte of 2", changed(footing, 12, 2), footing_error, DecodeError::BadValue},
      {"a climber's presence byte of 2", changed(rest, 0, 2), climber_error, DecodeError::BadValue},
      {"a climb kind of 4", changed(climber, 1, 4), climber_error, DecodeError::BadValue},
      {"a vault's open-ground byte of 2", changed(climber, 2 + 13 * 8, 2), climber_error, DecodeError::BadValue},
      {"an active byte of 2", changed(rest, 9, 2), climber_error, DecodeError::BadValue},
      {"a climb cut inside its move", cut(climber, 40), climber_error, DecodeError::Truncated},
      {"1025 wounds", many_wounds, wounds_error, DecodeError::TooLong},
      {"a wound count past the bytes left", counted_past_the_bytes, wounds_error, DecodeError::Truncated},
  };
  for (const Case& c : cases) EXPECT_EQ(c.decode(c.bytes), c.want) << c.name;
}

TEST(ComponentWire, AboardAndReinsTakeTheirSizesAndRefuseBadBytes) {
  Bytes aboard;
  encode_aboard(aboard, boating::Aboard{.boat = 200, .aboard = 1, .seat = 0});
  EXPECT_EQ(aboard, (Bytes{1, 0xC8, 0x01, 0}));
  Bytes ashore;
  encode_aboard(ashore, boating::Aboard{.boat = 0, .aboard = 0, .seat = 7});
  EXPECT_EQ(ashore, (Bytes{0, 7}));  // any seat is carried; a seat above 1 seats nobody
  EXPECT_FALSE(boating::seated(boating::Aboard{.boat = 3, .aboard = 1, .seat = 2}));

  struct Size {
    const char* name;
    riding::Reins reins;
    std::size_t bytes;
  };
  const Size sizes[] = {{"loose", riding::Reins{}, 14},
                        {"held", riding::Reins{.slack = 0.5, .holder = riding::HeldByRider{9}}, 22},
                        {"tied", riding::Reins{.slack = 1.0, .holder = riding::TiedToPost{4}, .flags = {1, 0, 1, 0, 1}}, 22}};
  for (const Size& s : sizes) {
    Bytes out;
    encode_reins(out, s.reins);
    EXPECT_EQ(out.size(), s.bytes) << s.name;
    Cursor c(out);
    const auto back = decode_reins(c);
    ASSERT_TRUE(back.has_value()) << s.name;
    EXPECT_EQ(*back, s.reins) << s.name;
    EXPECT_TRUE(c.empty()) << s.name;
  }

  Bytes loose;
  encode_reins(loose, riding::Reins{});
  auto aboard_error = [](const Bytes& b) { Cursor c(b); return decode_aboard(c).error(); };
  auto reins_error = [](const Bytes& b) { Cursor c(b); return decode_reins(c).error(); };
  struct Case {
    const char* name;
    Bytes bytes;
    DecodeError (*decode)(const Bytes&);
    DecodeError want;
  };
  const Case cases[] = {
      {"a boat presence byte of 2", Bytes{2, 0}, aboard_error, DecodeError::BadValue},
      {"an aboard without its seat", Bytes{1, 0xC8, 0x01}, aboard_error, DecodeError::Truncated},
      {"a control tag of 3", changed(loose, 8, 3), reins_error, DecodeError::BadTag},
      {"a flag of 2", changed(loose, 9, 2), reins_error, DecodeError::BadValue},
      {"reins cut short", cut(loose, 10), reins_error, DecodeError::Truncated},
  };
  for (const Case& c : cases) EXPECT_EQ(c.decode(c.bytes), c.want) << c.name;
}

}  // namespace
}  // namespace ov_sim::component_wire
