/*
 * Turns the player's trade into the bytes of a snapshot section, reads such bytes back and puts
 * the talk they describe into the replica's world. The writing and the reading half mirror each
 * other field by field, with nothing in the bytes to name a field, so a change of order, width or
 * flag in one half has to be made in the other too. Reading checks counts, ranges and flags as it
 * goes and stops at the first fault. Applying handles the talk alone and does nothing with the
 * shop.
 */
#include "ov_sim/net/replica/own_trade.hpp"

#include "ov_base/try.hpp"
#include "ov_rules/items.hpp"
#include "ov_rules/trade/trades.hpp"
#include "ov_sim/net/replica/helpers.hpp"
#include "ov_sim/systems/trade/talks.hpp"

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ov_sim::net::replica {

// File-local helpers, in a named namespace so that a unity build of the library cannot mix them up.
namespace own_trade_impl {

namespace codec = ov_net::codec;
using codec::Cursor;
using codec::Decoded;
using codec::DecodeError;

// Bits of the body's first byte. Each of the three flag bytes uses its lowest bits without a gap,
// so one comparison with all its masks joined finds a foreign bit: here 1 | 2 is 3, and a byte of
// 4 or more is refused.
constexpr std::uint8_t kTalking = 1;
constexpr std::uint8_t kTrading = 2;
// Bits of the byte after a talk's person; they share values with the two above but never a byte.
constexpr std::uint8_t kThroughDoor = 1;
constexpr std::uint8_t kTraded = 2;
// Bits of the flags near a shop's end, 15 when all are set.
constexpr std::uint8_t kServed = 1;
constexpr std::uint8_t kAfterHours = 2;
constexpr std::uint8_t kFence = 4;
constexpr std::uint8_t kStrongbox = 8;
// The highest haggle mood (`view::HaggleMood::LastWord`) and haggle standing (`shop::HaggleStanding::Refused`).
constexpr std::uint8_t kLastMood = 3;
constexpr std::uint8_t kLastStanding = 4;
// The most goods, every item kind once, and the fewest bytes one takes: a kind byte and two varints.
constexpr auto kMaxGoods = static_cast<std::uint32_t>(ov_rules::items::kItemKindCount);
constexpr std::uint64_t kGoodBytes = 3;

Decoded<std::uint8_t> read_at_most(Cursor& c, std::uint8_t last) {
  OV_TRY(const std::uint8_t value, codec::read_u8(c));
  if (value > last) return std::unexpected(DecodeError::BadValue);
  return value;
}

// A count of at most `max` items that each take at least `bytes` of what is left.
Decoded<std::uint32_t> read_bounded_count(Cursor& c, std::uint32_t max, std::uint64_t bytes) {
  OV_TRY(const std::uint32_t n, codec::read_count(c, max));
  // Tested before the caller's loop, so a short body cannot make a list grow towards a count it
  // does not hold. With 66 item kinds, a goods count of 66 passes the bound but needs 198 bytes,
  // and is truncated if fewer are left; 67 is already too long.
  if (std::uint64_t{n} * bytes > c.remaining) return std::unexpected(DecodeError::Truncated);
  return n;
}

// The sizes of the lists go out as they are: a shop has to keep within the counts `read_shop`
// allows, or the reader refuses the whole body.
void write_shop(codec::Bytes& out, const view::ShopView& shop) {
  codec::write_string(out, shop.title, kMaxShopText);
  codec::write_string(out, shop.keeper_name, kMaxShopText);
  codec::write_string(out, shop.town_name, kMaxShopText);
  codec::write_varint_u32(out, static_cast<std::uint32_t>(shop.goods.size()));
  for (const view::ShopGoods& good : shop.goods) {
    codec::write_u8(out, good.kind);
    codec::write_varint_u32(out, good.count);
    codec::write_varint_u32(out, good.price);
  }
  codec::write_varint_u32(out, static_cast<std::uint32_t>(shop.offers.size()));
  for (const view::SellOffer offer : shop.offers) codec::write_varint_u64(out, offer);
  // The tag keeps a haggle with no lines yet (present, count 0) apart from no haggle at all.
  codec::write_tag(out, shop.haggle_lines.has_value());
  if (shop.haggle_lines) {
    codec::write_varint_u32(out, static_cast<std::uint32_t>(shop.haggle_lines->size()));
    for (const std::string& line : *shop.haggle_lines) codec::write_string(out, line, kMaxHaggleText);
  }
  codec::write_string(out, shop.haggle_word, kMaxHaggleText);
  // `read_shop` fills the same six fields in the same order. All are plain doubles, so a swap on
  // one side would decode without a fault and show wrong numbers.
  for (const double fraction : {shop.haggle_at, shop.haggle_mark, shop.haggle_agreed, shop.haggle_step_small,
                                shop.haggle_step_big, shop.price_factor}) {
    write_f64_halves(out, fraction);
  }
  codec::write_u8(out, shop.haggle_mood);
  codec::write_u8(out, shop.haggle_state);
  codec::write_varint_u32(out, shop.beds);
  codec::write_varint_u32(out, shop.bed_price);
  codec::write_varint_u32(out, shop.shop);
  codec::write_varint_u32(out, shop.keeper);
  codec::write_varint_i64(out, shop.others_at_counter);
  codec::write_u8(out, static_cast<std::uint8_t>((shop.served ? kServed : 0) | (shop.after_hours ? kAfterHours : 0) |
                                                 (shop.fence ? kFence : 0) | (shop.strongbox ? kStrongbox : 0)));
  codec::write_u8(out, shop.kind);
}

// Reads over whatever `shop` held before: the lists are cleared and refilled, which lets them use
// their storage again.
Decoded<void> read_shop(Cursor& c, view::ShopView& shop) {
  OV_TRY(shop.title, codec::read_string(c, kMaxShopText));
  OV_TRY(shop.keeper_name, codec::read_string(c, kMaxShopText));
  OV_TRY(shop.town_name, codec::read_string(c, kMaxShopText));
  OV_TRY(const std::uint32_t goods, read_bounded_count(c, kMaxGoods, kGoodBytes));
  shop.goods.clear();
  for (std::uint32_t i = 0; i < goods; ++i) {
    view::ShopGoods good;
    OV_TRY(good.kind, codec::read_u8(c));
    if (!ov_rules::items::is_item_kind(good.kind)) return std::unexpected(DecodeError::BadValue);
    OV_TRY(good.count, codec::read_varint_u32(c));
    OV_TRY(good.price, codec::read_varint_u32(c));
    shop.goods.push_back(good);
  }
  // A varint takes at least one byte, hence the 1. The offers' values are taken as they come,
  // without a range check.
  OV_TRY(const std::uint32_t offers, read_bounded_count(c, kMaxShopOffers, 1));
  shop.offers.clear();
  for (std::uint32_t i = 0; i < offers; ++i) {
    OV_TRY(const std::uint64_t offer, codec::read_varint_u64(c));
    shop.offers.push_back(offer);
  }
  OV_TRY(const bool haggles, codec::read_tag(c));
  if (haggles) {
    OV_TRY(const std::uint32_t lines, read_bounded_count(c, kMaxHaggleLines, 1));
    // Made only when absent, since an `emplace` over present lines would destroy the vector and
    // its storage.
    if (!shop.haggle_lines) shop.haggle_lines.emplace();
    shop.haggle_lines->clear();
    for (std::uint32_t i = 0; i < lines; ++i) {
      OV_TRY(std::string line, codec::read_string(c, kMaxHaggleText));
      shop.haggle_lines->push_back(std::move(line));
    }
  } else {
    shop.haggle_lines.reset();
  }
  OV_TRY(shop.haggle_word, codec::read_string(c, kMaxHaggleText));
  for (double* fraction : {&shop.haggle_at, &shop.haggle_mark, &shop.haggle_agreed, &shop.haggle_step_small,
                           &shop.haggle_step_big, &shop.price_factor}) {
    OV_TRY(*fraction, read_finite_f64(c));
  }
  OV_TRY(shop.haggle_mood, read_at_most(c, kLastMood));
  OV_TRY(shop.haggle_state, read_at_most(c, kLastStanding));
  OV_TRY(shop.beds, codec::read_varint_u32(c));
  OV_TRY(shop.bed_price, codec::read_varint_u32(c));
  OV_TRY(shop.shop, codec::read_varint_u32(c));
  OV_TRY(shop.keeper, codec::read_varint_u32(c));
  OV_TRY(const std::int64_t others, codec::read_varint_i64(c));
  // The value travels as 64 bits and is narrowed below. Without this test 4294967295 would turn
  // into -1, a count that can be meant.
  if (others < std::numeric_limits<std::int32_t>::min() || others > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(DecodeError::BadValue);
  }
  shop.others_at_counter = static_cast<std::int32_t>(others);
  OV_TRY(const std::uint8_t flags, read_at_most(c, kServed | kAfterHours | kFence | kStrongbox));
  shop.served = (flags & kServed) != 0;
  shop.after_hours = (flags & kAfterHours) != 0;
  shop.fence = (flags & kFence) != 0;
  shop.strongbox = (flags & kStrongbox) != 0;
  // Kinds count from 0, so the count itself is already past the last one.
  OV_TRY(shop.kind, read_at_most(c, static_cast<std::uint8_t>(ov_rules::trade::trades::kShopKindCount - 1)));
  return {};
}

}  // namespace own_trade_impl

// The two parts are independent: a first byte of 3 announces a talk and a shop, 1 a talk alone, 2
// a shop alone, and 0 is the whole body.
void write_own_trade(ov_net::codec::Bytes& out, const OwnTrade& trade) {
  using namespace own_trade_impl;
  codec::write_u8(out, static_cast<std::uint8_t>((trade.talking ? kTalking : 0) | (trade.trading ? kTrading : 0)));
  if (trade.talking) {
    codec::write_varint_u32(out, trade.talk.person);
    codec::write_u8(out, static_cast<std::uint8_t>((trade.talk.through_door ? kThroughDoor : 0) |
                                                   (trade.talk.traded ? kTraded : 0)));
  }
  if (trade.trading) write_shop(out, trade.shop);
}

ov_net::codec::Decoded<void> read_own_trade(ov_net::codec::Cursor& c, OwnTrade& out) {
  using namespace own_trade_impl;
  OV_TRY(const std::uint8_t flags, read_at_most(c, kTalking | kTrading));
  out.talking = (flags & kTalking) != 0;
  out.trading = (flags & kTrading) != 0;
  // A part whose flag is clear is not touched: `out.talk` or `out.shop` keeps what an earlier read
  // left there, so the flag has to be asked first.
  if (out.talking) {
    OV_TRY(out.talk.person, codec::read_varint_u32(c));
    OV_TRY(const std::uint8_t talk, read_at_most(c, kThroughDoor | kTraded));
    out.talk.through_door = (talk & kThroughDoor) != 0;
    out.talk.traded = (talk & kTraded) != 0;
  }
  if (out.trading) OV_CHECK(read_shop(c, out.shop));
  return {};
}

// Looks through the read-only resource first, because `resource_mut` marks it as changed even if
// the same talk were written again. A world without the resource is left as it is.
void apply_own_trade(ov_ecs::World& world, std::uint32_t own_id, const OwnTrade& trade) {
  const auto* held = world.get_resource<systems::trade::Trade>();
  if (held == nullptr) return;
  if (!trade.talking) {
    if (!held->talks.empty()) world.resource_mut<systems::trade::Trade>().talks.clear();
    return;
  }
  const auto found = held->talks.find(own_id);
  // Compares just what the section carries: whether there is a door, not where, and whether the
  // person traded, not the number held. A second talk, or one under another id, counts as a
  // difference and is cleared below.
  if (held->talks.size() == 1 && found != held->talks.end() && found->second.person == trade.talk.person &&
      found->second.door.has_value() == trade.talk.through_door && (found->second.traded != 0) == trade.talk.traded) {
    return;
  }
  systems::trade::Talk talk;
  talk.person = trade.talk.person;
  // The section does not say where the door is, so a default point stands there and only its
  // presence has a meaning.
  if (trade.talk.through_door) talk.door = systems::trade::DoorPoint{};
  talk.traded = trade.talk.traded ? 1 : 0;
  auto& talks = world.resource_mut<systems::trade::Trade>().talks;
  talks.clear();
  talks.emplace(own_id, std::move(talk));
}

}  // namespace ov_sim::net::replica
