// This file defines the replicated wire forms of the components a snapshot carries for the local player and
// its horse: `Body`, `Health`, `Player`, `Footing`, `Combat`, `Vitals`, `Climber`, `Wounds`, `Social`,
// `Rider`, `Gear`, `Indoors`, `Mortal`, `Aboard`, `Horse` and `Reins`. Each has an encoder that appends to a
// message and a decoder that reads one value from a cursor, leaving the rest of the message to the caller.
// Decoders refuse a presence or flag byte other than 0 or 1 (`BadValue`), an enumeration past its last
// variant (`BadTag`) and a count past its limit (`TooLong`) or past the bytes left (`Truncated`), and never
// reserve for a count before those checks. Floats travel as their 8-byte bit patterns, so a value decodes
// to exactly what was encoded. `ov_sim/net/replica/components.hpp` applies them to entities.
#pragma once

#include "ov_net/codec/decode_error.hpp"
#include "ov_net/codec/read.hpp"
#include "ov_net/codec/write.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/doors.hpp"
#include "ov_sim/riding.hpp"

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
// each id as a varint, never 0), `aux_flag` (0 or 1), `blocking`, `aux_time`, `marked` (0, or 1 and the id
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
// `extra` (0, or 1 and its two values), `down_time`, the two sack counts (varints) and `known` (0 or 1). Then
// a presence byte for `mark`; when 1, its `id` (varint, never 0), `kind` (a byte) and `value`. Last `revive` (8 bytes).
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

// `current` and `maximum`, 8 bytes each: 16 bytes.
void encode_health(Bytes& out, const components::Health& health);
Decoded<components::Health> decode_health(Cursor& c);

// `pitch`, 8 bytes.
void encode_player(Bytes& out, const components::Player& player);
Decoded<components::Player> decode_player(Cursor& c);

// `mana`, `mana_wait` (8 bytes each), then `last_hurt` as a zigzag varint. `spent` and `stamp` are not sent:
// a decoded value has them as a new player's. A new player's Vitals take 21 bytes.
void encode_vitals(Bytes& out, const fighting::Vitals& vitals);
Decoded<fighting::Vitals> decode_vitals(Cursor& c);

// A presence byte (0 outdoors, 1 inside), then, inside, `room` and `floor` as varints. Outdoors is one byte
// whatever the other fields hold; a decoded outdoors value has them 0.
void encode_indoors(Bytes& out, const systems::doors::Indoors& indoors);
Decoded<systems::doors::Indoors> decode_indoors(Cursor& c);

// The horse (0, or 1 and its id as a varint, never 0), then `passenger` (0 or 1). 2 to 7 bytes.
void encode_rider(Bytes& out, const riding::Rider& rider);
Decoded<riding::Rider> decode_rider(Cursor& c);

// The act (0 for none, or 1, the act's kind as a varint of at most 7 (else `BadTag`), `act_started`
// (varint), `act_seq` (any byte), `act_health` (8 bytes) and the horse (0, or 1 and its id, never 0)); then
// `rising` (0, or 1, `until` as a varint and `health`); `limit` (0, or 1, `tokens` and `last` as a varint);
// `act_count` (any byte) and `tend_ready` (varint). While no act runs the act's other fields are not sent
// and decode as 0.
void encode_social(Bytes& out, const belongings::Social& social);
Decoded<belongings::Social> decode_social(Cursor& c);

// The most struck victims a horse decoder accepts.
inline constexpr std::uint32_t kMaxStruck = 1024;
// The last behaviour code of `Horse::mode`.
inline constexpr std::uint8_t kLastHorseMode = riding::kModeBolt;

// `mode` (a varint of at most 4, else `BadTag`), `mode_time`, `shown_gait`, `gait`, `asked_gait` (any byte
// each, two's complement), `gait_timer`, `turn_rate`, `speed`, `sidestep_timer`, `sidestep_side`, the anchor
// and the target (x then z), `rider`, `passenger` and `owner` (each 0, or 1 and the id, never 0), the struck
// list (a count of at most kMaxStruck, then each id as a varint, never 0, and tick as a varint) and the stall
// (0, or 1, `place`, `building` as varints, `x`, `z`, `taken` and `reserved` as 0 or 1). At least 89 bytes.
void encode_horse(Bytes& out, const riding::Horse& horse);
Decoded<riding::Horse> decode_horse(Cursor& c);

}  // namespace ov_sim::component_wire
