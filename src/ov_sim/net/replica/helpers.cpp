/*
 * Converts between the wire's integers and the values the replica works with, and registers
 * spawned entities under the server's ids. The readers pass a cursor's fault on to their caller
 * and add `BadValue` where a well-formed number lies outside the range they promise. The route and
 * person pieces work on records already decoded.
 */
#include "ov_sim/net/replica/helpers.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/try.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ids.hpp"

#include <bit>
#include <cmath>
#include <expected>
#include <limits>

namespace ov_sim::net::replica {

// Returns a reference, so a caller can change a field by its wire number as well as read it.
std::int64_t& person_field(PersonRecord& person, unsigned k) {
  switch (k) {
    case 1: return person.flags;
    case 2: return person.x;
    case 3: return person.z;
    case 4: return person.heading;
    case 5: return person.route_start;
    case 6: return person.speed;
    case 7: return person.value_7;
    case 8: return person.value_8;
    case 9: return person.height;
    case 10: return person.value_10;
    case 11: return person.value_11;
    default: ov_base::fatal("a person has fields 1 to 11, not {}", k);
  }
}

void RoutePoints::push_back(const RoutePoint& point) {
  xz.push_back({static_cast<double>(point.x) / 100.0, static_cast<double>(point.z) / 100.0});
  // The mark is tested before the division, which would otherwise turn it into a huge negative
  // height. A height of 250 becomes 2.5.
  heights.push_back(point.height == kNoHeight ? std::numeric_limits<double>::quiet_NaN()
                                              : static_cast<double>(point.height) / 100.0);
}

bool operator==(const RoutePoints& a, const RoutePoints& b) {
  // The lengths are compared first, so the loop never indexes past the end of `b.heights`.
  if (a.xz != b.xz || a.heights.size() != b.heights.size()) return false;
  for (std::size_t i = 0; i < a.heights.size(); ++i) {
    // By bits, 0.0 and −0.0 count as different heights.
    if (std::bit_cast<std::uint64_t>(a.heights[i]) != std::bit_cast<std::uint64_t>(b.heights[i])) return false;
  }
  return true;
}

ov_ecs::Entity spawn_replicated(ov_ecs::World& world, std::uint32_t id, std::uint8_t kind) {
  const ov_ecs::Entity entity = world.spawn(components::Id{id}, components::Kind{kind});
  // The world must already hold the `ids::Ids` resource, since nothing here inserts it.
  world.resource_mut<ids::Ids>().map[id] = entity;
  return entity;
}

ov_net::codec::Decoded<std::int32_t> read_zigzag_i32(ov_net::codec::Cursor& c) {
  OV_TRY(const std::int64_t value, ov_net::codec::read_varint_i64(c));
  // Checked before the cast, which would wrap: 2147483648 would come out as −2147483648.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(ov_net::codec::DecodeError::BadValue);
  }
  return static_cast<std::int32_t>(value);
}

ov_net::codec::Decoded<std::uint16_t> read_u16_le(ov_net::codec::Cursor& c) {
  OV_TRY(const std::uint8_t* at, c.take(2));
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

// For 1.0, whose bits are 0x3FF0000000000000, this writes 0 and then 0x3FF00000. NaN and
// infinities are written too, though `read_finite_f64` refuses them.
void write_f64_halves(ov_net::codec::Bytes& out, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  ov_net::codec::write_fixed_u32(out, static_cast<std::uint32_t>(bits));
  ov_net::codec::write_fixed_u32(out, static_cast<std::uint32_t>(bits >> 32));
}

ov_net::codec::Decoded<double> read_finite_f64(ov_net::codec::Cursor& c) {
  OV_TRY(const std::uint32_t low, ov_net::codec::read_fixed_u32(c));
  OV_TRY(const std::uint32_t high, ov_net::codec::read_fixed_u32(c));
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  const double value = std::bit_cast<double>((std::uint64_t{high} << 32) | low);
  if (!std::isfinite(value)) return std::unexpected(ov_net::codec::DecodeError::BadValue);
  return value;
}

}  // namespace ov_sim::net::replica
