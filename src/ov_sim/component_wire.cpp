/*
 * Turns components into bytes and back, field by field in a fixed order. Encoders append to `out`
 * and report no failure; decoders advance the shared cursor and return at the first error, so a
 * caller gets a whole component or none. Doubles travel as their eight bytes, optional parts
 * follow a tag, and lists follow a count that is checked before memory is reserved for it. The
 * bytes carry no field names or types, so an encoder and its decoder must keep the same order and
 * change together.
 */
#include "ov_sim/component_wire.hpp"

#include "ov_base/bytes.hpp"
#include "ov_base/try.hpp"

#include <bit>
#include <string>
#include <utility>
#include <variant>

namespace ov_sim::component_wire {

namespace {

using ov_net::codec::DecodeError;

// Writes the lowest byte first whatever the machine's own byte order: 0x0102 becomes 02 01 and six
// zero bytes. `get_f64` loads them back in that order.
void put_u64(Bytes& out, std::uint64_t bits) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// Sends the bit pattern, so a value returns exactly as it was, negative zero and NaN included.
void put_f64(Bytes& out, double value) { put_u64(out, std::bit_cast<std::uint64_t>(value)); }

// Takes any eight bytes as a double; infinities and NaN pass, so a caller that needs a finite
// number has to test for it.
Decoded<double> get_f64(Cursor& c) {
  OV_TRY(const std::uint8_t* at, c.take(8));
  return std::bit_cast<double>(ov_base::load_u64le(at));
}

// A byte that must be 0 or 1, kept as a byte.
Decoded<std::uint8_t> get_flag(Cursor& c) {
  OV_TRY(const bool flag, ov_net::codec::read_bool(c));
  return static_cast<std::uint8_t>(flag ? 1 : 0);
}

// The fields of each move kind, in wire order; `Io` is the writer or the reader, called once per field.
template <class Io>
bool fields(Io& io, systems::climb::Vault& v) {
  // The `&&` chain stops at the first call that returns false, so a failed read leaves the later
  // fields alone. Writer and reader share this one list, and changing its order changes the wire
  // form for both.
  return io(v.start_x) && io(v.start_y) && io(v.start_z) && io(v.landing_x) && io(v.landing_y) &&
         io(v.landing_z) && io(v.top) && io(v.dir_x) && io(v.dir_z) && io(v.duration) && io(v.near) && io(v.far) &&
         io(v.exit_speed) && io(v.open_ground_check);
}
template <class Io>
bool fields(Io& io, systems::climb::Mantle& m) {
  return io(m.start_x) && io(m.start_y) && io(m.start_z) && io(m.stand_x) && io(m.stand_y) && io(m.stand_z) &&
         io(m.top) && io(m.dir_x) && io(m.dir_z) && io(m.duration) && io(m.reach) && io(m.spare_a) &&
         io(m.spare_b) && io(m.open_ground_check);
}
template <class Io>
bool fields(Io& io, systems::climb::Ladder& l) {
  // Has no ground-check byte at its end, unlike the vault and the mantle; each kind carries just
  // its own fields, and the kind byte written before them tells the reader which list applies.
  return io(l.bottom_x) && io(l.bottom_y) && io(l.bottom_z) && io(l.top_x) && io(l.top_y) && io(l.top_z) &&
         io(l.normal_x) && io(l.normal_z) && io(l.width) && io(l.progress);
}
template <class Io>
bool fields(Io& io, systems::climb::WallClimb& w) {
  return io(w.normal_x) && io(w.normal_z) && io(w.terrain_wall) && io(w.wall_top) && io(w.boost) && io(w.start_x) &&
         io(w.start_y) && io(w.start_z);
}

// Writes a field by its type, eight bytes for a double and one for a byte. It returns true for
// both, so the `&&` chain in `fields` goes through to the last field.
struct FieldWriter {
  Bytes& out;
  bool operator()(double v) {
    put_f64(out, v);
    return true;
  }
  bool operator()(std::uint8_t v) {
    out.push_back(v);
    return true;
  }
};

// Reads fields in place and keeps the error aside, since `fields` can only return true or false.
// The references bind to exact types, so a move field that is neither a double nor a
// `std::uint8_t` does not compile here.
struct FieldReader {
  Cursor& c;
  DecodeError error = DecodeError::Truncated;
  bool operator()(double& v) {
    auto got = get_f64(c);
    if (!got) return fail(got.error());
    v = *got;
    return true;
  }
  bool operator()(std::uint8_t& v) {
    auto got = get_flag(c);
    if (!got) return fail(got.error());
    v = *got;
    return true;
  }
  // Returns false so that the caller can store the error and end the `fields` chain in one
  // statement.
  bool fail(DecodeError e) {
    error = e;
    return false;
  }
};

// A count of list entries: at most kMaxListEntries (`TooLong`), and no more than the bytes left can hold
// at `least` bytes an entry (`Truncated`), so nothing is reserved for entries the message cannot carry.
Decoded<std::uint32_t> get_count(Cursor& c, std::uint64_t least) {
  OV_TRY(const std::uint32_t count, ov_net::codec::read_count(c, kMaxListEntries));
  // Widened to 64 bits so that the product cannot wrap. Five stacks of at least 3 bytes need 15,
  // so with 14 bytes left the count is refused.
  if (std::uint64_t{count} * least > c.remaining) return std::unexpected(DecodeError::Truncated);
  return count;
}

// An item kind: a varint of at most kLastItemKind.
Decoded<ov_rules::items::ItemKind> get_kind(Cursor& c) {
  OV_TRY(const std::uint64_t kind, ov_net::codec::read_varint_u64(c));
  // Tested while still 64 bits wide; after the narrowing cast a huge number could look like a
  // valid kind.
  if (kind > kLastItemKind) return std::unexpected(DecodeError::BadTag);
  return static_cast<ov_rules::items::ItemKind>(kind);
}

// An optional kind: 0 for none (kNoItem in memory), or 1 and the kind.
void put_opt_kind(Bytes& out, ov_rules::items::ItemKind kind) {
  ov_net::codec::write_tag(out, kind != ov_rules::items::kNoItem);
  if (kind != ov_rules::items::kNoItem) ov_net::codec::write_varint_u32(out, kind);
}

Decoded<ov_rules::items::ItemKind> get_opt_kind(Cursor& c) {
  OV_TRY(const bool present, ov_net::codec::read_tag(c));
  // No kind follows a 0 tag, so the cursor already stands at the next field.
  if (!present) return ov_rules::items::kNoItem;
  return get_kind(c);
}

// A stack without its place tag: the kind, the count and the theft marks. A stack bound to an owner is a
// stolen one, its owner's low and high halves the two marks.
void put_stack(Bytes& out, const ov_rules::items::ItemStack& stack) {
  ov_net::codec::write_varint_u32(out, stack.kind);
  ov_net::codec::write_varint_u32(out, stack.count);
  // `Bound` is the one state told apart on the wire; a stack in any other state is read back as
  // `Loose`, without its owner.
  const bool stolen = stack.state == ov_rules::items::StackState::Bound;
  ov_net::codec::write_tag(out, stolen);
  if (stolen) {
    // The 64-bit owner goes as two varints, low half first: owner 0x100000002 is written as 2 and
    // then 1.
    ov_net::codec::write_varint_u32(out, static_cast<std::uint32_t>(stack.owner));
    ov_net::codec::write_varint_u32(out, static_cast<std::uint32_t>(stack.owner >> 32));
  }
}

Decoded<ov_rules::items::ItemStack> get_stack(Cursor& c) {
  ov_rules::items::ItemStack stack;
  OV_TRY(stack.kind, get_kind(c));
  OV_TRY(stack.count, ov_net::codec::read_varint_u32(c));
  OV_TRY(const bool stolen, ov_net::codec::read_tag(c));
  stack.state = ov_rules::items::StackState::Loose;
  if (stolen) {
    OV_TRY(const std::uint32_t low, ov_net::codec::read_varint_u32(c));
    OV_TRY(const std::uint32_t high, ov_net::codec::read_varint_u32(c));
    stack.state = ov_rules::items::StackState::Bound;
    // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
    stack.owner = std::uint64_t{low} | (std::uint64_t{high} << 32);
  }
  return stack;
}

// The smallest stack on the wire: a kind, a count and a mark tag.
constexpr std::uint64_t kLeastStack = 3;

}  // namespace

// Always 65 bytes: eight doubles and one byte. `on_ground` must hold 0 or 1, as the decoder
// refuses any other value.
void encode_body(Bytes& out, const components::Body& body) {
  for (const double v : {body.x, body.y, body.z, body.vx, body.vy, body.vz, body.heading, body.radius}) put_f64(out, v);
  out.push_back(body.on_ground);
}

Decoded<components::Body> decode_body(Cursor& c) {
  components::Body body;
  // The pointers stand in the order of the encoder's list; two of them swapped would still decode
  // without an error, but into the wrong fields.
  for (double* v : {&body.x, &body.y, &body.z, &body.vx, &body.vy, &body.vz, &body.heading, &body.radius}) {
    OV_TRY(*v, get_f64(c));
  }
  OV_TRY(body.on_ground, get_flag(c));
  return body;
}

void encode_footing(Bytes& out, const systems::collision::Footing& footing) {
  put_f64(out, footing.water_depth);
  ov_net::codec::write_bool(out, footing.swimming);
  ov_net::codec::write_bool(out, footing.in_mud);
  // Written as a raw byte and read with `read_u8`, so it can hold more than 0 and 1, unlike the
  // flags around it.
  out.push_back(footing.in_cave);
  ov_net::codec::write_bool(out, footing.slipping);
  ov_net::codec::write_tag(out, footing.fall.has_value());
  if (footing.fall) {
    put_f64(out, footing.fall->peak);
    put_f64(out, footing.fall->x);
    put_f64(out, footing.fall->z);
  }
}

Decoded<systems::collision::Footing> decode_footing(Cursor& c) {
  systems::collision::Footing footing;
  OV_TRY(footing.water_depth, get_f64(c));
  OV_TRY(footing.swimming, ov_net::codec::read_bool(c));
  OV_TRY(footing.in_mud, ov_net::codec::read_bool(c));
  OV_TRY(footing.in_cave, ov_net::codec::read_u8(c));
  OV_TRY(footing.slipping, ov_net::codec::read_bool(c));
  OV_TRY(const bool has_fall, ov_net::codec::read_tag(c));
  // The record is filled in a local and assigned whole; without the tag `fall` stays empty, which
  // is different from a fall with zeros in it.
  if (has_fall) {
    systems::collision::FallRecord fall;
    OV_TRY(fall.peak, get_f64(c));
    OV_TRY(fall.x, get_f64(c));
    OV_TRY(fall.z, get_f64(c));
    footing.fall = fall;
  }
  return footing;
}

void encode_climber(Bytes& out, const systems::climb::Climber& climber) {
  ov_net::codec::write_tag(out, climber.climb.has_value());
  if (climber.climb) {
    // A copy, because `fields` takes its move by non-const reference so that the reader can use it
    // too, while `climber` is const here.
    systems::climb::ClimbMove move = *climber.climb;
    // The variant's index is the kind byte, and the decoder's cases 0 to 3 must follow the order
    // of the alternatives. Reordering them in the type changes the wire form.
    out.push_back(static_cast<std::uint8_t>(move.kind.index()));
    FieldWriter writer{out};
    // The result is not looked at, as `FieldWriter` cannot fail.
    std::visit([&](auto& kind) { fields(writer, kind); }, move.kind);
    put_f64(out, move.time);
    put_f64(out, move.travelled);
    ov_net::codec::write_bool(out, move.crouch_held);
  }
  put_f64(out, climber.wait);
  ov_net::codec::write_bool(out, climber.active);
}

Decoded<systems::climb::Climber> decode_climber(Cursor& c) {
  systems::climb::Climber climber;
  OV_TRY(const bool has_move, ov_net::codec::read_tag(c));
  if (has_move) {
    OV_TRY(const std::uint8_t kind, ov_net::codec::read_u8(c));
    systems::climb::ClimbMove move;
    // Puts an empty move of the right kind into the variant first, so that `std::visit` below
    // picks the matching field list to read into.
    switch (kind) {
      case 0: move.kind = systems::climb::Vault{}; break;
      case 1: move.kind = systems::climb::Mantle{}; break;
      case 2: move.kind = systems::climb::Ladder{}; break;
      case 3: move.kind = systems::climb::WallClimb{}; break;
      default: return std::unexpected(DecodeError::BadTag);
    }
    FieldReader reader{c};
    // `fields` says only that a read failed; which error it was comes from the reader.
    if (!std::visit([&](auto& k) { return fields(reader, k); }, move.kind)) return std::unexpected(reader.error);
    OV_TRY(move.time, get_f64(c));
    OV_TRY(move.travelled, get_f64(c));
    OV_TRY(move.crouch_held, ov_net::codec::read_bool(c));
    climber.climb = std::move(move);
  }
  // `wait` and `active` follow in either case, so a climber without a move still carries them.
  OV_TRY(climber.wait, get_f64(c));
  OV_TRY(climber.active, ov_net::codec::read_bool(c));
  return climber;
}

// Writes the list at its full length. It must hold no more than `kMaxWounds` entries, the most
// that the decoder accepts.
void encode_wounds(Bytes& out, const belongings::Wounds& wounds) {
  ov_net::codec::write_varint_u32(out, static_cast<std::uint32_t>(wounds.list.size()));
  for (const belongings::Wound& wound : wounds.list) {
    put_f64(out, wound.amount);
    ov_net::codec::write_varint_u32(out, wound.level);
  }
}

Decoded<belongings::Wounds> decode_wounds(Cursor& c) {
  // Wounds have a limit of their own, so the count is read with `read_count` and not with
  // `get_count`, which applies `kMaxListEntries`.
  OV_TRY(const std::uint32_t count, ov_net::codec::read_count(c, kMaxWounds));
  // Each wound takes at least nine bytes: a count the message cannot hold is refused before reserving.
  if (std::uint64_t{count} * 9 > c.remaining) return std::unexpected(DecodeError::Truncated);
  belongings::Wounds wounds;
  wounds.list.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    belongings::Wound wound;
    OV_TRY(wound.amount, get_f64(c));
    OV_TRY(wound.level, ov_net::codec::read_varint_u32(c));
    wounds.list.push_back(wound);
  }
  return wounds;
}

// `state` must not exceed `kLastCombatState`, `aux_flag` must be 0 or 1, and the ids in `marks`
// must not be 0; the decoder refuses a message that breaks one of these.
void encode_combat(Bytes& out, const fighting::Combat& combat) {
  out.push_back(combat.state);
  put_f64(out, combat.state_time);
  put_f64(out, combat.state_duration);
  out.push_back(combat.combo);
  ov_net::codec::write_bool(out, combat.queued);
  put_f64(out, combat.charge);
  ov_net::codec::write_varint_u32(out, static_cast<std::uint32_t>(combat.marks.size()));
  for (const std::uint32_t id : combat.marks) ov_net::codec::write_varint_u32(out, id);
  out.push_back(combat.aux_flag);
  ov_net::codec::write_bool(out, combat.blocking);
  put_f64(out, combat.aux_time);
  // A `marked` of 0 means none. It is sent as a 0 tag with no id after it.
  ov_net::codec::write_tag(out, combat.marked != 0);
  if (combat.marked != 0) ov_net::codec::write_varint_u32(out, combat.marked);
  put_f64(out, combat.dodge_wait);
  put_f64(out, combat.dodge_x);
  put_f64(out, combat.dodge_z);
  out.push_back(combat.weapon);
  out.push_back(combat.next_weapon);
  // Five flags, one after the other and not packed into bits; the decoder's list of pointers has
  // the same order.
  for (const bool flag : {combat.sheathed, combat.next_sheathed, combat.drawing, combat.crouching, combat.sprinting}) {
    ov_net::codec::write_bool(out, flag);
  }
  ov_net::codec::write_varint_u32(out, combat.aux_count);
}

Decoded<fighting::Combat> decode_combat(Cursor& c) {
  fighting::Combat combat;
  // The encoder writes one byte, and a value below 128 is the same byte as a varint, so the two
  // agree. The range is checked before the cast to eight bits.
  OV_TRY(const std::uint64_t state, ov_net::codec::read_varint_u64(c));
  if (state > kLastCombatState) return std::unexpected(DecodeError::BadTag);
  combat.state = static_cast<std::uint8_t>(state);
  OV_TRY(combat.state_time, get_f64(c));
  OV_TRY(combat.state_duration, get_f64(c));
  OV_TRY(combat.combo, ov_net::codec::read_u8(c));
  OV_TRY(combat.queued, ov_net::codec::read_bool(c));
  OV_TRY(combat.charge, get_f64(c));
  // An id takes at least one byte, hence the 1: a count greater than the bytes left is refused
  // before the reserve.
  OV_TRY(const std::uint32_t struck, get_count(c, 1));
  combat.marks.reserve(struck);
  for (std::uint32_t i = 0; i < struck; ++i) {
    OV_TRY(const std::uint32_t id, ov_net::codec::read_nonzero_u32(c));
    combat.marks.push_back(id);
  }
  OV_TRY(combat.aux_flag, get_flag(c));
  OV_TRY(combat.blocking, ov_net::codec::read_bool(c));
  OV_TRY(combat.aux_time, get_f64(c));
  OV_TRY(const bool marked, ov_net::codec::read_tag(c));
  // Without the tag `combat.marked` keeps its default from the new `Combat`.
  if (marked) {
    OV_TRY(combat.marked, ov_net::codec::read_nonzero_u32(c));
  }
  OV_TRY(combat.dodge_wait, get_f64(c));
  OV_TRY(combat.dodge_x, get_f64(c));
  OV_TRY(combat.dodge_z, get_f64(c));
  OV_TRY(combat.weapon, ov_net::codec::read_u8(c));
  OV_TRY(combat.next_weapon, ov_net::codec::read_u8(c));
  for (bool* flag : {&combat.sheathed, &combat.next_sheathed, &combat.drawing, &combat.crouching, &combat.sprinting}) {
    OV_TRY(*flag, ov_net::codec::read_bool(c));
  }
  OV_TRY(combat.aux_count, ov_net::codec::read_varint_u32(c));
  return combat;
}

// Writes the fixed-size parts, `worn` and `experience`, without a count and the lists with one.
// The decoder fills as many fixed places as a new `Gear` has, so both ends need the same number of
// them.
void encode_gear(Bytes& out, const fighting::Gear& gear) {
  for (const ov_rules::items::ItemKind kind : gear.worn) put_opt_kind(out, kind);
  ov_net::codec::write_varint_u32(out, static_cast<std::uint32_t>(gear.bag.size()));
  for (const ov_rules::items::ItemStack& place : gear.bag) {
    // Each place gets a tag, so that gaps keep their position: a bag of empty, stack, empty is
    // written as a count of 3, a 0, a 1 with the stack, and a 0.
    ov_net::codec::write_tag(out, !place.is_empty());
    if (!place.is_empty()) put_stack(out, place);
  }
  ov_net::codec::write_varint_u32(out, gear.gold);
  // The tag tells no quick item apart from a quick item of 0.
  ov_net::codec::write_tag(out, gear.quick_item.has_value());
  if (gear.quick_item) out.push_back(*gear.quick_item);
  ov_net::codec::write_varint_u32(out, gear.visit);
  ov_net::codec::write_varint_u32(out, static_cast<std::uint32_t>(gear.bought.size()));
  // One raw byte an entry, so the whole list goes out in one insert after its count.
  out.insert(out.end(), gear.bought.begin(), gear.bought.end());
  ov_net::codec::write_varint_u32(out, static_cast<std::uint32_t>(gear.book_places.size()));
  for (const ov_rules::items::ItemKind kind : gear.book_places) put_opt_kind(out, kind);
  ov_net::codec::write_varint_u32(out, gear.strongbox_gold);
  ov_net::codec::write_varint_u32(out, static_cast<std::uint32_t>(gear.strongbox.size()));
  // These stacks have no place tag, unlike those of the bag: the strongbox is a plain list, and
  // each entry is read as a stack.
  for (const ov_rules::items::ItemStack& stack : gear.strongbox) put_stack(out, stack);
  for (const double total : gear.experience) put_f64(out, total);
}

Decoded<fighting::Gear> decode_gear(Cursor& c) {
  fighting::Gear gear;
  for (ov_rules::items::ItemKind& kind : gear.worn) {
    OV_TRY(kind, get_opt_kind(c));
  }
  // An empty place takes one byte, its tag, so that is the least an entry can need.
  OV_TRY(const std::uint32_t places, get_count(c, 1));
  // Drops the places that a new `Gear` may start with, so that the bag ends up with exactly the
  // number in the message.
  gear.bag.clear();
  gear.bag.reserve(places);
  for (std::uint32_t i = 0; i < places; ++i) {
    OV_TRY(const bool full, ov_net::codec::read_tag(c));
    if (!full) {
      // Pushed to hold the position, so that the stacks after the gap keep their place numbers.
      gear.bag.push_back(ov_rules::items::ItemStack::empty());
      continue;
    }
    OV_TRY(const ov_rules::items::ItemStack stack, get_stack(c));
    gear.bag.push_back(stack);
  }
  OV_TRY(gear.gold, ov_net::codec::read_varint_u32(c));
  OV_TRY(const bool quick, ov_net::codec::read_tag(c));
  if (quick) {
    OV_TRY(gear.quick_item, ov_net::codec::read_u8(c));
  }
  OV_TRY(gear.visit, ov_net::codec::read_varint_u32(c));
  OV_TRY(const std::uint32_t bought, get_count(c, 1));
  // `take` covers the whole list in one step, and the bytes are then copied into `gear`, which
  // keeps no pointer into the message.
  OV_TRY(const std::uint8_t* bytes, c.take(bought));
  gear.bought.assign(bytes, bytes + bought);
  // An absent kind is a single tag byte, so one byte an entry is the least here too.
  OV_TRY(const std::uint32_t pages, get_count(c, 1));
  gear.book_places.reserve(pages);
  for (std::uint32_t i = 0; i < pages; ++i) {
    OV_TRY(const ov_rules::items::ItemKind kind, get_opt_kind(c));
    gear.book_places.push_back(kind);
  }
  OV_TRY(gear.strongbox_gold, ov_net::codec::read_varint_u32(c));
  // A stack without its owner marks needs three bytes, so a count of 10 is refused when fewer than
  // 30 bytes are left.
  OV_TRY(const std::uint32_t stacks, get_count(c, kLeastStack));
  gear.strongbox.reserve(stacks);
  for (std::uint32_t i = 0; i < stacks; ++i) {
    OV_TRY(const ov_rules::items::ItemStack stack, get_stack(c));
    gear.strongbox.push_back(stack);
  }
  for (double& total : gear.experience) {
    OV_TRY(total, get_f64(c));
  }
  return gear;
}

void encode_mortal(Bytes& out, const belongings::Mortal& mortal) {
  ov_net::codec::write_tag(out, mortal.death.has_value());
  if (mortal.death) {
    const belongings::DeathRecord& death = *mortal.death;
    put_f64(out, death.x);
    put_f64(out, death.z);
    // The decoder passes the same `kMaxWakeName`, so the two limits must stay equal for a name to
    // be accepted at the other end.
    ov_net::codec::write_string(out, death.name, kMaxWakeName);
    ov_net::codec::write_bool(out, death.known);
    // The record's `flag` is not written; the decoder derives it from whether `extra` is there.
    ov_net::codec::write_tag(out, death.extra.has_value());
    if (death.extra) {
      put_f64(out, death.extra->first);
      put_f64(out, death.extra->second);
    }
    put_f64(out, death.down_time);
    ov_net::codec::write_varint_u32(out, death.sack_amount);
    ov_net::codec::write_varint_u32(out, death.sack_stacks);
  }
  // A mark naming nobody is no mark.
  const bool marked = mortal.mark.has_value() && mortal.mark->id != 0;
  ov_net::codec::write_tag(out, marked);
  if (marked) {
    ov_net::codec::write_varint_u32(out, mortal.mark->id);
    out.push_back(mortal.mark->kind);
    put_f64(out, mortal.mark->value);
  }
  put_f64(out, mortal.revive);
}

Decoded<belongings::Mortal> decode_mortal(Cursor& c) {
  belongings::Mortal mortal;
  OV_TRY(const bool fallen, ov_net::codec::read_tag(c));
  if (fallen) {
    // Filled in a local and moved into `mortal` only at the end, once all its fields have been
    // read.
    belongings::DeathRecord death;
    OV_TRY(death.x, get_f64(c));
    OV_TRY(death.z, get_f64(c));
    OV_TRY(death.name, ov_net::codec::read_string(c, kMaxWakeName));
    OV_TRY(death.known, ov_net::codec::read_bool(c));
    OV_TRY(const bool extra, ov_net::codec::read_tag(c));
    if (extra) {
      OV_TRY(const double a, get_f64(c));
      OV_TRY(const double b, get_f64(c));
      death.extra = std::pair{a, b};
    }
    // The death system sets `flag` exactly when the wake place gives the point to turn from.
    death.flag = death.extra ? 1 : 0;
    OV_TRY(death.down_time, get_f64(c));
    OV_TRY(death.sack_amount, ov_net::codec::read_varint_u32(c));
    OV_TRY(death.sack_stacks, ov_net::codec::read_varint_u32(c));
    mortal.death = std::move(death);
  }
  OV_TRY(const bool marked, ov_net::codec::read_tag(c));
  if (marked) {
    belongings::MortalMark mark;
    OV_TRY(mark.id, ov_net::codec::read_nonzero_u32(c));
    OV_TRY(mark.kind, ov_net::codec::read_u8(c));
    OV_TRY(mark.value, get_f64(c));
    mortal.mark = mark;
  }
  OV_TRY(mortal.revive, get_f64(c));
  return mortal;
}

void encode_aboard(Bytes& out, const boating::Aboard& aboard) {
  // The boat follows only for someone aboard, while the seat is sent either way. A boat id left
  // over from before is therefore dropped and reads back as the default.
  ov_net::codec::write_tag(out, aboard.aboard != 0);
  if (aboard.aboard != 0) ov_net::codec::write_varint_u32(out, aboard.boat);
  out.push_back(aboard.seat);
}

Decoded<boating::Aboard> decode_aboard(Cursor& c) {
  boating::Aboard aboard;
  // The tag itself becomes the field, so any nonzero `aboard` comes back as 1.
  OV_TRY(aboard.aboard, get_flag(c));
  if (aboard.aboard != 0) {
    // Read as a plain varint, so a boat of 0 is accepted, unlike the optional ids further down.
    OV_TRY(aboard.boat, ov_net::codec::read_varint_u32(c));
  }
  OV_TRY(aboard.seat, ov_net::codec::read_u8(c));
  return aboard;
}

void encode_reins(Bytes& out, const riding::Reins& reins) {
  put_f64(out, reins.y);
  // A mode past `kReinsSlack` is written as `kReinsSlack`, the highest tag that the decoder
  // accepts.
  out.push_back(static_cast<std::uint8_t>(reins.mode > riding::kReinsSlack ? riding::kReinsSlack : reins.mode));
  // `x` is sent for the modes below `kReinsSlack` only. The test on the uncapped mode agrees with
  // the tag just written, since a capped mode is not below it either.
  if (reins.mode < riding::kReinsSlack) put_f64(out, reins.x);
  for (const bool flag : {reins.canter, reins.gallop, reins.hold_walk, reins.jump, reins.sidestep}) {
    ov_net::codec::write_bool(out, flag);
  }
}

Decoded<riding::Reins> decode_reins(Cursor& c) {
  riding::Reins reins;
  OV_TRY(reins.y, get_f64(c));
  OV_TRY(const std::uint8_t tag, ov_net::codec::read_u8(c));
  if (tag > riding::kReinsSlack) return std::unexpected(DecodeError::BadTag);
  reins.mode = tag;
  // For slack reins no `x` is in the message, and the field keeps its default.
  if (tag < riding::kReinsSlack) {
    OV_TRY(reins.x, get_f64(c));
  }
  for (bool* flag : {&reins.canter, &reins.gallop, &reins.hold_walk, &reins.jump, &reins.sidestep}) {
    // `get_flag` refuses bytes other than 0 and 1 before the value is turned into a bool.
    OV_TRY(const std::uint8_t value, get_flag(c));
    *flag = value != 0;
  }
  return reins;
}

void encode_health(Bytes& out, const components::Health& health) {
  put_f64(out, health.current);
  put_f64(out, health.maximum);
}

Decoded<components::Health> decode_health(Cursor& c) {
  components::Health health;
  OV_TRY(health.current, get_f64(c));
  OV_TRY(health.maximum, get_f64(c));
  return health;
}

void encode_player(Bytes& out, const components::Player& player) { put_f64(out, player.pitch); }

Decoded<components::Player> decode_player(Cursor& c) {
  components::Player player;
  OV_TRY(player.pitch, get_f64(c));
  return player;
}

void encode_vitals(Bytes& out, const fighting::Vitals& vitals) {
  put_f64(out, vitals.mana);
  put_f64(out, vitals.mana_wait);
  // Uses the signed form of the varint, so a negative `last_hurt` survives the trip.
  ov_net::codec::write_varint_i64(out, vitals.last_hurt);
}

Decoded<fighting::Vitals> decode_vitals(Cursor& c) {
  fighting::Vitals vitals;
  OV_TRY(vitals.mana, get_f64(c));
  OV_TRY(vitals.mana_wait, get_f64(c));
  OV_TRY(vitals.last_hurt, ov_net::codec::read_varint_i64(c));
  return vitals;
}

// Room and floor go only with the tag. Outdoors their old values are not sent, so two outdoor
// states that differ only in those two give the same bytes.
void encode_indoors(Bytes& out, const systems::doors::Indoors& indoors) {
  ov_net::codec::write_tag(out, indoors.inside != 0);
  if (indoors.inside != 0) {
    ov_net::codec::write_varint_u32(out, indoors.room);
    ov_net::codec::write_varint_u32(out, indoors.floor);
  }
}

Decoded<systems::doors::Indoors> decode_indoors(Cursor& c) {
  systems::doors::Indoors indoors;
  OV_TRY(const bool inside, ov_net::codec::read_tag(c));
  if (inside) {
    // Stores 1 whatever nonzero value the sender held.
    indoors.inside = 1;
    OV_TRY(indoors.room, ov_net::codec::read_varint_u32(c));
    OV_TRY(indoors.floor, ov_net::codec::read_varint_u32(c));
  }
  return indoors;
}

namespace {

// An optional id: 0 for none (0 in memory), or 1 and the id as a varint, which must not be 0.
void put_opt_id(Bytes& out, std::uint32_t id) {
  ov_net::codec::write_tag(out, id != 0);
  if (id != 0) ov_net::codec::write_varint_u32(out, id);
}

Decoded<std::uint32_t> get_opt_id(Cursor& c) {
  OV_TRY(const bool present, ov_net::codec::read_tag(c));
  if (!present) return 0u;
  // A 1 tag followed by an id of 0 is an error, so "none" can be written in one way only, as a 0
  // tag.
  return ov_net::codec::read_nonzero_u32(c);
}

// An enumeration written as one byte and read as a u64 varint, so that a longer form of a small value reads
// too; a value past `last` is `BadTag`.
Decoded<std::uint8_t> get_wide_enum(Cursor& c, std::uint8_t last) {
  OV_TRY(const std::uint64_t value, ov_net::codec::read_varint_u64(c));
  // Compared at full width: 257 cast to eight bits first would pass as 1.
  if (value > last) return std::unexpected(DecodeError::BadTag);
  return static_cast<std::uint8_t>(value);
}

// The last kind of social act.
constexpr std::uint8_t kLastActKind = 7;

}  // namespace

void encode_rider(Bytes& out, const riding::Rider& rider) {
  // The horse is optional, but `passenger` is written even when there is none, so the decoder
  // reads it in both cases.
  put_opt_id(out, rider.horse);
  ov_net::codec::write_bool(out, rider.passenger);
}

Decoded<riding::Rider> decode_rider(Cursor& c) {
  riding::Rider rider;
  OV_TRY(rider.horse, get_opt_id(c));
  OV_TRY(rider.passenger, ov_net::codec::read_bool(c));
  return rider;
}

// Writes three optional parts, each after its own tag, then two fields that do not depend on them.
// An act must be at most `kLastActKind`, or the decoder refuses it.
void encode_social(Bytes& out, const belongings::Social& social) {
  const bool acting = social.act != belongings::kNoAct;
  ov_net::codec::write_tag(out, acting);
  // With `kNoAct` none of the act's fields are sent; start, sequence, health and horse come back
  // at their defaults.
  if (acting) {
    out.push_back(social.act);
    ov_net::codec::write_varint_u64(out, social.act_started);
    out.push_back(social.act_seq);
    put_f64(out, social.act_health);
    put_opt_id(out, social.act_horse);
  }
  ov_net::codec::write_tag(out, social.rising.has_value());
  if (social.rising) {
    ov_net::codec::write_varint_u64(out, social.rising->until);
    put_f64(out, social.rising->health);
  }
  ov_net::codec::write_tag(out, social.limit.has_value());
  if (social.limit) {
    put_f64(out, social.limit->tokens);
    ov_net::codec::write_varint_u64(out, social.limit->last);
  }
  // Kept outside the act's block, so the count and `tend_ready` survive while no act is going on.
  out.push_back(social.act_count);
  ov_net::codec::write_varint_u64(out, social.tend_ready);
}

Decoded<belongings::Social> decode_social(Cursor& c) {
  belongings::Social social;
  OV_TRY(const bool acting, ov_net::codec::read_tag(c));
  if (acting) {
    // Without an act this is skipped and `social.act` stays as a new `Social` has it.
    OV_TRY(social.act, get_wide_enum(c, kLastActKind));
    OV_TRY(social.act_started, ov_net::codec::read_varint_u64(c));
    OV_TRY(social.act_seq, ov_net::codec::read_u8(c));
    OV_TRY(social.act_health, get_f64(c));
    OV_TRY(social.act_horse, get_opt_id(c));
  }
  OV_TRY(const bool rising, ov_net::codec::read_tag(c));
  if (rising) {
    belongings::Rising r;
    OV_TRY(r.until, ov_net::codec::read_varint_u64(c));
    OV_TRY(r.health, get_f64(c));
    social.rising = r;
  }
  OV_TRY(const bool limited, ov_net::codec::read_tag(c));
  if (limited) {
    belongings::ActLimit limit;
    OV_TRY(limit.tokens, get_f64(c));
    OV_TRY(limit.last, ov_net::codec::read_varint_u64(c));
    social.limit = limit;
  }
  OV_TRY(social.act_count, ov_net::codec::read_u8(c));
  OV_TRY(social.tend_ready, ov_net::codec::read_varint_u64(c));
  return social;
}

// `mode` must be at most `kLastHorseMode`, and `struck` must hold at most `kMaxStruck` entries,
// none with an id of 0, for the decoder to accept the result.
void encode_horse(Bytes& out, const riding::Horse& horse) {
  out.push_back(horse.mode);
  put_f64(out, horse.mode_time);
  for (const std::int8_t gait : {horse.shown_gait, horse.gait, horse.asked_gait}) {
    // Gaits are signed and travel as their byte: -1 goes out as 255, and the cast in the decoder
    // makes it -1 again.
    out.push_back(static_cast<std::uint8_t>(gait));
  }
  for (const double v : {horse.gait_timer, horse.turn_rate, horse.speed, horse.sidestep_timer, horse.sidestep_side,
                         horse.anchor_x, horse.anchor_z, horse.target_x, horse.target_z}) {
    put_f64(out, v);
  }
  // Each of the three may be missing on its own, so each has its own tag; a horse with an owner
  // and no riders writes 0, 0, then 1 and the id.
  for (const std::uint32_t id : {horse.rider, horse.passenger, horse.owner}) put_opt_id(out, id);
  ov_net::codec::write_varint_u32(out, static_cast<std::uint32_t>(horse.struck.size()));
  for (const riding::Struck& struck : horse.struck) {
    ov_net::codec::write_varint_u32(out, struck.id);
    ov_net::codec::write_varint_u64(out, struck.tick);
  }
  ov_net::codec::write_tag(out, horse.stall.has_value());
  if (horse.stall) {
    ov_net::codec::write_varint_u32(out, horse.stall->place);
    ov_net::codec::write_varint_u32(out, horse.stall->building);
    put_f64(out, horse.stall->x);
    put_f64(out, horse.stall->z);
    ov_net::codec::write_bool(out, horse.stall->taken);
    ov_net::codec::write_bool(out, horse.stall->reserved);
  }
}

Decoded<riding::Horse> decode_horse(Cursor& c) {
  riding::Horse horse;
  OV_TRY(horse.mode, get_wide_enum(c, kLastHorseMode));
  OV_TRY(horse.mode_time, get_f64(c));
  for (std::int8_t* gait : {&horse.shown_gait, &horse.gait, &horse.asked_gait}) {
    OV_TRY(const std::uint8_t byte, ov_net::codec::read_u8(c));
    *gait = static_cast<std::int8_t>(byte);
  }
  // Nine doubles in the encoder's order. All have the same form on the wire, so a mix-up here
  // would not show as a decoding error.
  for (double* v : {&horse.gait_timer, &horse.turn_rate, &horse.speed, &horse.sidestep_timer, &horse.sidestep_side,
                    &horse.anchor_x, &horse.anchor_z, &horse.target_x, &horse.target_z}) {
    OV_TRY(*v, get_f64(c));
  }
  for (std::uint32_t* id : {&horse.rider, &horse.passenger, &horse.owner}) {
    OV_TRY(*id, get_opt_id(c));
  }
  // Each victim takes at least two bytes: an id and a tick.
  OV_TRY(const std::uint32_t count, ov_net::codec::read_count(c, kMaxStruck));
  // Four victims need at least 8 bytes; with 7 left the count is refused before the reserve.
  if (std::uint64_t{count} * 2 > c.remaining) return std::unexpected(DecodeError::Truncated);
  horse.struck.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    riding::Struck struck;
    OV_TRY(struck.id, ov_net::codec::read_nonzero_u32(c));
    OV_TRY(struck.tick, ov_net::codec::read_varint_u64(c));
    horse.struck.push_back(struck);
  }
  OV_TRY(const bool stalled, ov_net::codec::read_tag(c));
  // The stall is read into a local and stored at the end; without the tag `horse.stall` stays
  // empty.
  if (stalled) {
    riding::HorseStall stall;
    OV_TRY(stall.place, ov_net::codec::read_varint_u32(c));
    OV_TRY(stall.building, ov_net::codec::read_varint_u32(c));
    OV_TRY(stall.x, get_f64(c));
    OV_TRY(stall.z, get_f64(c));
    OV_TRY(stall.taken, ov_net::codec::read_bool(c));
    OV_TRY(stall.reserved, ov_net::codec::read_bool(c));
    horse.stall = stall;
  }
  return horse;
}

}  // namespace ov_sim::component_wire
