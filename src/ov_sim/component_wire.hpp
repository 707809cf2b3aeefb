// This file defines the replicated wire forms of the body and player components: `Body`, `Footing`,
// `Climber`, `Wounds`, `Combat`, `Gear` and `Mortal`. Each has an encoder that appends to a message and a decoder that reads one value

// `Climber`, `Wounds`, `Aboard` and `Reins`. Each has an encoder that appends to a message and a decoder that reads one value
// from a cursor, leaving the rest of the message to the caller. Decoders refuse a presence or flag byte other
// than 0 or 1, a kind byte past the last kind and a count past its limit or past the bytes left, and never
// reserve for a count before that check.
#pragma once

#include "ov_net/codec/decode_error.hpp"
#include "ov_net/codec/read.hpp"
#include "ov_net/codec/write.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"

#include "ov_sim/riding.hpp"
#include "ov_sim/systems/climb.hpp"
#include "ov_sim/systems/collision.hpp"

#include <cstdint>

namespace ov_sim::component_wire {

using ov_net::codec::Bytes;
using ov_net::codec::Cursor;
using ov_net::codec::Decoded;

// The most wounds a decoder accepts.
inline constexpr std::uint32_t kMaxWounds = 1024;

// Eight little-endian doubles (x, y, z, vx, vy, vz, heading, radius), then `on_ground` as one byte (0 or 1).
void encode_body(Bytes& out, const components::Body& body);
Decoded<components::Body> decode_body(Cursor& c);

// `water_depth` (8 bytes), `swimming`, `in_mud` (0 or 1), `in_cave` (any byte), `slipping` (0 or 1), then a
// presence byte for the fall record and, when 1, its peak, x and z (8 bytes each). 13 bytes without a record.
void encode_footing(Bytes& out, const systems::collision::Footing& footing);
Decoded<systems::collision::Footing> decode_footing(Cursor& c);

// A presence byte for the move; when 1, the kind byte (0 to 3), the kind's fields in order (8 bytes each, one
// byte for the u8 fields), `time`, `travelled` and `crouch_held`; then `wait` and `active`.
void encode_climber(Bytes& out, const systems::climb::Climber& climber);
Decoded<systems::climb::Climber> decode_climber(Cursor& c);

// The count as a varint (at most kMaxWounds), then each wound's `amount` (8 bytes) and `level` (varint).
void encode_wounds(Bytes& out, const belongings::Wounds& wounds);
Decoded<belongings::Wounds> decode_wounds(Cursor& c);

// The most entries of any other list a decoder accepts (struck ids, pack places, bought goods, pages, stash
// stacks): the replication's limit, kept so that every message it accepts is accepted here.
inline constexpr std::uint32_t kMaxListEntries = 1024;
// The last state code of `Combat` and the last item kind.
inline constexpr std::uint8_t kLastCombatState = 13;
inline constexpr std::uint8_t kLastItemKind = 65;
// The longest wake place name on the wire, in bytes; the writer cuts a longer one at a character boundary.
inline constexpr std::uint32_t kMaxWakeName = 256;

// `state` (a byte, at most 13, else `BadTag`), `state_time`, `state_duration` (8 bytes each), `combo` (any
// byte), `queued` (0 or 1), `charge`, the `marks` (the struck ids: a count, at most kMaxListEntries, and
// each id as a varint, never 0), `aux_flag` (any byte), `blocking`, `aux_time`, `marked` (0, or 1 and the id
// as a varint, never 0), `dodge_wait`, `dodge_x`, `dodge_z`, `weapon` and `next_weapon` (the hands; any
// byte), then `sheathed`, `next_sheathed`, `drawing`, `crouching`, `sprinting` (0 or 1) and `aux_count`
// (varint). `exploration` and the `_seen` twins are not sent: a decoded value has them false and 0.
void encode_combat(Bytes& out, const fighting::Combat& combat);
Decoded<fighting::Combat> decode_combat(Cursor& c);

// The ten worn places (0 for none, or 1 and the kind), the pack (a count, then each place 0 for empty or 1,
// the kind, the count and the theft marks: 0, or 1 and the two marks, all varints), `gold`, `quick_item` (0,
// or 1 and the place byte, kept as it comes even past the pack: the rules check it where they use it),
// `visit`, `bought` (count and bytes), the pages (count, then 0 or 1 and the kind), `strongbox_gold`, the
// strongbox (count, then each stack's kind, count and marks) and the four experience totals (8 bytes each).
// Kinds are varints of at most 65 (else `BadTag`); counts of places at most kMaxListEntries (else `TooLong`).
// A place or stash stack with no items but a kind comes back as it went; an empty strongbox entry, which the
// rules never keep, comes back as a loose stack.
void encode_gear(Bytes& out, const fighting::Gear& gear);
Decoded<fighting::Gear> decode_gear(Cursor& c);

// A presence byte for `death`; when 1, its `x`, `z`, `name` (at most kMaxWakeName bytes of UTF-8), `flag`,
// `extra` (0, or 1 and its two values), `down_time` and the two sack counts (varints). Then a presence byte
// for `mark`; when 1, its `id` (varint, never 0), `kind` (a byte) and `value`. Last `revive` (8 bytes).
void encode_mortal(Bytes& out, const belongings::Mortal& mortal);
Decoded<belongings::Mortal> decode_mortal(Cursor& c);

// A presence byte for the boat (0 or 1), then, when aboard, the boat's number as a varint; then the seat
// (any byte). Aboard boat 200 in seat 0 is 1, 0xC8 0x01, 0.
void encode_aboard(Bytes& out, const boating::Aboard& aboard);
Decoded<boating::Aboard> decode_aboard(Cursor& c);

// `slack` (8 bytes); the holder's tag (0 a rider, 1 a post, 2 loose) followed, for a rider or a post, by its id
// (8 bytes); then the five flags (0 or 1 each). Loose reins take 14 bytes, held or tied ones 22.
void encode_reins(Bytes& out, const riding::Reins& reins);
Decoded<riding::Reins> decode_reins(Cursor& c);

}  // namespace ov_sim::component_wire
