// This file defines section 22 of a snapshot, the player's own trade: the talk he holds with a person and the
// counter he trades at, as the host's shop view shows it (`view::ShopView`). The replica runs no trade system
// and keeps no shops, so this is how a member's talk and shop panels learn what the host answered: the talk is
// written into the replica world's `systems::trade::Trade` (`apply_own_trade`), where the panels read it as in a
// local game, and the shop is read back from the newest snapshot state by `view::shop_view_of`.
//
// The body: a flags byte (bit 0 a talk, bit 1 a shop; no other bit), then for a talk the person (u32 varint)
// and a byte (bit 0 through a shut door, bit 1 he agreed to trade), then for a shop its view: the title, the
// keeper's name and the town's (texts), the goods (a count, then each kind byte, count and price), the offers
// for the bag's places (a count, then each a u64 varint), the haggle's lines (a present byte, a count and the
// texts), its last word (a text), the five haggle fractions and the price factor (each an f64 as two fixed u32,
// low word first), the haggle's mood and standing (bytes), beds, bed price, site and keeper (u32 varints), the
// others at the counter (zigzag), a byte of flags (bit 0 served, 1 after hours, 2 a fence, 3 a strongbox) and
// the trade kind. Absent, the section is the baseline's, as the world lists are; a body of the flags byte 0
// says the player trades no more.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_net/codec/read.hpp"
#include "ov_net/codec/write.hpp"
#include "ov_sim/records/shop_view.hpp"

#include <cstdint>

namespace ov_sim::net::replica {

inline constexpr std::uint8_t kSectionTrade = 22;

// The bounds a section's body is read within: the texts of the shop's heading, those of the haggle, the goods
// (every item kind once at most), the offers (far above a bag's places) and the haggle's lines.
inline constexpr std::uint32_t kMaxShopText = 256;
inline constexpr std::uint32_t kMaxHaggleText = 512;
inline constexpr std::uint32_t kMaxShopOffers = 256;
inline constexpr std::uint32_t kMaxHaggleLines = 16;

// The player's talk as the panels read it.
struct TradeTalkRecord {
  std::uint32_t person = 0;   // realm person index
  bool through_door = false;  // the talk is held through a shut door
  bool traded = false;        // the person agreed to trade in this talk
  friend bool operator==(const TradeTalkRecord&, const TradeTalkRecord&) = default;
};

// What section 22 carries. Cleared, not freed, between uses: the shop's texts and lists keep their storage.
struct OwnTrade {
  bool talking = false;
  TradeTalkRecord talk;  // meaningful while `talking`
  bool trading = false;
  view::ShopView shop;   // meaningful while `trading`

  void clear() {
    talking = false;
    trading = false;
  }
};

// Appends the section's body (without its tag).
void write_own_trade(ov_net::codec::Bytes& out, const OwnTrade& trade);

// Reads a section's body into `out`. A count past its bound or the bytes left is `TooLong` or `Truncated`, a
// flag bit outside the flags, an item kind, mood, standing or trade kind past its range, or a fraction that is
// not finite, `BadValue`; `out` then holds partial content the caller throws away.
ov_net::codec::Decoded<void> read_own_trade(ov_net::codec::Cursor& c, OwnTrade& out);

// Writes the talk of `trade` into the world's `systems::trade::Trade` as the talk of `own_id`, its only one,
// or leaves it without talks; the resource is taken for writing only when that changes it.
void apply_own_trade(ov_ecs::World& world, std::uint32_t own_id, const OwnTrade& trade);

}  // namespace ov_sim::net::replica
