// This file defines the replicated wire forms of the body and player components: `Body`, `Footing`,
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

// A presence byte for the boat (0 or 1), then, when aboard, the boat's number as a varint; then the seat
// (any byte). Aboard boat 200 in seat 0 is 1, 0xC8 0x01, 0.
void encode_aboard(Bytes& out, const boating::Aboard& aboard);
Decoded<boating::Aboard> decode_aboard(Cursor& c);

// `slack` (8 bytes); the holder's tag (0 a rider, 1 a post, 2 loose) followed, for a rider or a post, by its id
// (8 bytes); then the five flags (0 or 1 each). Loose reins take 14 bytes, held or tied ones 22.
void encode_reins(Bytes& out, const riding::Reins& reins);
Decoded<riding::Reins> decode_reins(Cursor& c);

}  // namespace ov_sim::component_wire
