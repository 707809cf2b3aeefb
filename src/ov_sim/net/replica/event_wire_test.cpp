/*
 * Checks the reader of the events section at three depths: single entries through `read_event`,
 * section bodies through `decode_events_section` on a fresh replica, and snapshots through
 * `apply_snapshot` on a simulation. `Wire` builds the input bytes; `read_one` and `read_section`
 * run the reader over them and hand back what the checks compare: the event or error, the bytes
 * left, the kinds kept. The round trip sets recorded bytes against drawn values for each kind,
 * while the tables pin limits and refusals with one short input per rule. Where a local player
 * matters it has id 7, so an id of 7 in a section's bytes can decide whether an event is kept.
 */
#include "ov_sim/net/replica/event_wire.hpp"

#include "ov_net/codec/write.hpp"
#include "ov_rules/progress.hpp"
#include "ov_sim/net/replica/event_fields.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica/sections.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/testing/recorded_snapshots.hpp"
#include "ov_sim/testing/sample_events.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace ov_sim::net::replica {
namespace event_wire_cases {

namespace codec = ov_net::codec;
using codec::Bytes;
using codec::DecodeError;
namespace sy = ov_sim::systems;

// A byte string built piece by piece.
struct Wire {
  Bytes bytes;
  // Each builder returns the object itself, so an entry is written as one chain in wire order. The
  // same 64-bit writer serves kinds, ids, counts and u32 values, which also lets a row write a
  // number that the field's reader must refuse.
  Wire& u(std::uint64_t v) {
    codec::write_varint_u64(bytes, v);
    return *this;
  }
  // Writes the byte unchecked, so that a row can put a 2 where a bool or presence byte may only be
  // 0 or 1.
  Wire& b(std::uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Wire& f(float v) {
    codec::write_f32(bytes, v);
    return *this;
  }
  // Writes no length, which lets a row promise more than it holds: `u(3).raw("ab")` is a text one
  // byte short.
  Wire& raw(std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  // The length is the size in bytes, not in characters, as the wire counts it.
  Wire& text(std::string_view t) { return u(t.size()).raw(t); }
};

// `left` is written after a fault too, but the cursor means nothing then, so callers compare it
// only once the read has succeeded.
codec::Decoded<events::Event> read_one(const Bytes& bytes, std::uint64_t* left = nullptr) {
  codec::Cursor c(bytes);
  auto result = read_event(c);
  if (left != nullptr) *left = c.remaining;
  return result;
}

// What a section leaves: the error, or the kinds kept.
struct SectionResult {
  std::optional<DecodeError> error;
  // After an error this holds the kinds appended before the fault, since the reader does not take
  // them back itself.
  std::vector<std::uint8_t> kinds;
  // Shows how much room the reader made, which the number of kinds alone would not reveal.
  std::size_t capacity = 0;
};

SectionResult read_section(const Bytes& bytes, std::uint32_t tick, std::uint32_t last_tick, std::uint32_t own_id = 7) {
  Replica replica = Replica::fresh(own_id);
  // Must be set before the read: groups at or below this tick are dropped while decoding.
  replica.last_tick = last_tick;
  codec::Cursor c(bytes);
  SectionResult result;
  if (auto r = decode_events_section(c, tick, replica); !r) result.error = r.error();
  for (const events::Event& e : replica.events) result.kinds.push_back(e.kind());
  result.capacity = replica.events.capacity();
  return result;
}

// Every kind, written by the host from drawn values (kept in ov_sim/testing/recorded_snapshots.inc) and read
// back, gives, where the type can be compared, the same value; the cursor stops right behind the entry. The
// host's check of the kept bytes writes what this reads of each again, byte for byte.
TEST(EventWire, EveryKindRoundTrips) {
  namespace recorded = ov_sim::testing::recorded;
  for (std::uint32_t kind = 0; kind < events::kEventKindCount; ++kind) {
    for (std::uint32_t seed = 1; seed <= recorded::kEventSeeds; ++seed) {
      // The expected value is drawn from the same kind and seed that name the recorded bytes
      // below. If the two stop matching, the comparison fails although the reader is unchanged.
      const events::Event sent =
          ov_sim::testing::sample_event(static_cast<std::uint8_t>(kind), recorded::event_seed(kind, seed));
      Bytes bytes = ov_sim::testing::recorded_snapshot(recorded::event_name(kind, seed));
      // With a byte behind the entry, a reader that takes one too many leaves 0 and one that stops
      // early leaves more than 1; without it, reading past the end could only show up as an error.
      bytes.push_back(0xEE);  // the next entry's first byte
      std::uint64_t left = 0;
      const auto got = read_one(bytes, &left);
      ASSERT_TRUE(got.has_value()) << "kind " << kind << " seed " << seed << " error "
                                   << static_cast<int>(got.error());
      EXPECT_EQ(left, 1u) << "kind " << kind;
      EXPECT_EQ(got->kind(), kind);
      // Turns the run-time kind into its type `E`, so that one body checks every event type. A
      // failed ASSERT leaves only this lambda, not the test, so the loops go on to the next seed.
      event_fields::with_event_type<void>(static_cast<std::uint8_t>(kind), [&]<class E>() {
        ASSERT_NE(got->get<E>(), nullptr) << "kind " << kind;
        // Types without an equality operator are checked only for their kind, their type and the
        // number of bytes read.
        if constexpr (std::equality_comparable<E>) {
          EXPECT_TRUE(*got->get<E>() == *sent.get<E>()) << "kind " << kind;
        }
      });
      // Every shorter prefix is refused as cut short, and frees what it built (the sanitizer watches).
      for (std::size_t n = 0; seed <= 4 && n + 1 < bytes.size(); ++n) {
        // The bound `n + 1 < bytes.size()` leaves out both the extra 0xEE and the whole entry. A
        // five-byte entry makes six bytes here, so `n` runs from 0 to 4; kind 57, a single byte,
        // is tried only as empty input. Only the first four seeds are cut, because the work grows
        // with the square of the entry's length.
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        const auto short_read = read_one(cut);
        ASSERT_FALSE(short_read.has_value()) << "kind " << kind << " prefix " << n;
        EXPECT_TRUE(short_read.error() == DecodeError::Truncated) << "kind " << kind << " prefix " << n;
      }
    }
  }
}

// The order of the fields on the wire, pinned by hand for a few kinds of each shape.
TEST(EventWire, FieldsLandInTheirFields) {
  {
    const auto e = read_one(Wire{}.u(23).u(9).f(1.0F).f(2.0F).f(3.0F).f(0.5F).f(-1.0F).f(0.25F).b(1).u(4).b(1).b(1).bytes);
    ASSERT_TRUE(e.has_value());
    // The byte 1 before the 4 announces an attacker; the two bytes after it are `worthy` and the
    // camp flag. The floats are all exact in binary, so they still compare equal after widening to
    // double.
    const auto* slain = e->get<sy::combat::FoeSlain>();
    ASSERT_NE(slain, nullptr);
    EXPECT_EQ(slain->foe, 9u);
    EXPECT_EQ(slain->x, 1.0);
    EXPECT_EQ(slain->z, 3.0);
    EXPECT_EQ(slain->heading, 0.5);
    EXPECT_EQ(slain->dir_x, -1.0);
    EXPECT_EQ(slain->dir_z, 0.25);
    EXPECT_EQ(slain->attacker, 4u);
    EXPECT_TRUE(slain->worthy);
    EXPECT_EQ(slain->camp_flag, 1);
  }
  {
    // The camp's flag travels as a bool: 2 is refused.
    const auto e = read_one(Wire{}.u(23).u(9).f(1).f(2).f(3).f(0).f(0).f(0).b(0).b(0).b(2).bytes);
    // The attacker's presence byte is 0 here, so no id follows it and the 2 falls on the last
    // field. The fields before it are all valid, which leaves the flag as the sole cause of the
    // error.
    ASSERT_FALSE(e.has_value());
    EXPECT_EQ(e.error(), DecodeError::BadValue);
  }
  {
    // A door: key, building (key, place, building, owner), player, point, person.
    const auto e = read_one(Wire{}.u(93).u(77).u(4097).u(2).u(1).b(1).u(12).b(1).u(5).f(1).f(2).f(3).b(1).u(40).bytes);
    ASSERT_TRUE(e.has_value());
    const auto* door = e->get<events::DoorOpened>();
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->door.door_id, 77u);
    EXPECT_EQ(door->door.place_code, 4097u);
    EXPECT_EQ(door->door.place, 2u);
    EXPECT_EQ(door->door.building, 1u);
    // The owner's presence byte is kept in the record next to the id: 1 and then 12 on the wire
    // fill both fields.
    EXPECT_EQ(door->door.has_owner, 1u);
    EXPECT_EQ(door->door.owner, 12u);
    EXPECT_EQ(door->door.player, 5u);
    EXPECT_EQ(door->door.y, 2.0);
    EXPECT_EQ(door->door.by, 1u);
    EXPECT_EQ(door->door.person, 40u);
  }
  {
    // A scroll reading: no reason is a start.
    const auto e = read_one(Wire{}.u(50).b(0).u(3).u(4).bytes);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->get<sy::acts::ScrollReading>()->change, sy::acts::ReadingChange::Started);
    // With a presence byte of 1 a reason byte comes before the two numbers, so this entry is one
    // byte longer than the start above. Reason 1 reads as `OutOfReach`, and the last number, 4,
    // lands in `fallen`.
    const auto stopped = read_one(Wire{}.u(50).b(1).b(1).u(3).u(4).bytes);
    ASSERT_TRUE(stopped.has_value());
    EXPECT_EQ(stopped->get<sy::acts::ScrollReading>()->change, sy::acts::ReadingChange::OutOfReach);
    EXPECT_EQ(stopped->get<sy::acts::ScrollReading>()->fallen, 4u);
  }
  {
    // A sack: what happened, the sack, its owner (none), the taker, gold, stacks, point, flag.
    const auto e = read_one(Wire{}.u(49).b(3).u(31).b(0).b(1).u(8).u(50).u(2).f(1).f(0).f(-1).b(1).bytes);
    ASSERT_TRUE(e.has_value());
    const auto* sack = e->get<belongings::SackChanged>();
    EXPECT_EQ(sack->change, belongings::SackChange::SetDown);
    EXPECT_EQ(sack->sack, 31u);
    // An absent owner reads as 0. That cannot be mistaken for a real one, because an id of 0 is
    // refused on the wire.
    EXPECT_EQ(sack->knight, 0u);
    // The taker's id lands in `word` and the closing flag in `byte`.
    EXPECT_EQ(sack->word, 8u);
    EXPECT_EQ(sack->coins, 50u);
    EXPECT_EQ(sack->items, 2u);
    EXPECT_EQ(sack->byte, 1);
  }
}

// One row per rule of the field encodings: the entry and what reading it gives.
struct EntryCase {
  const char* name;
  Bytes bytes;
  std::optional<DecodeError> error;  // none: read whole
};

std::vector<EntryCase> entry_cases() {
  const std::string text4096(4096, 'a');
  // Both lists share the same fields up to the count. The one of 257 holds no elements at all, so
  // `TooLong` can only be the answer if the limit is checked before the bytes left.
  Wire ids256 = Wire{}.u(81).u(1).f(0).f(0).b(0).u(256);
  Wire ids257 = Wire{}.u(81).u(1).f(0).f(0).b(0).u(257);
  // Counts from 1, because an id of 0 would fail the list.
  for (int i = 0; i < 256; ++i) ids256.u(static_cast<std::uint64_t>(i + 1));
  Wire bytes256 = Wire{}.u(101).u(1).u(2).text("hi").b(0).u(256);
  // Runs through every byte value from 0 to 255, so the list of 256 also shows that its elements
  // have no forbidden value.
  for (int i = 0; i < 256; ++i) bytes256.b(static_cast<std::uint8_t>(i));
  // These are the fields behind the list; without them the entry would be cut short.
  bytes256.b(5).b(0).b(0);
  Wire amounts256 = Wire{}.u(100).u(1).u(3).b(0).b(0).b(0).b(0).b(0).u(256);
  // The remainder keeps the item between 0 and 65, the range the reader accepts; each item is
  // followed by its amount, 9.
  for (int i = 0; i < 256; ++i) amounts256.u(static_cast<std::uint64_t>(i % 66)).u(9);
  amounts256.b(0).b(1);
  // A row that must fail may stop at the offending field, since the first fault ends the read; a
  // row that must pass has to carry every field of its kind. Limits come in pairs where possible,
  // such as item 65 accepted and 66 refused, so a bound moved by one breaks a row. A value outside
  // an enumeration or choice gives `BadTag`, while a wrong bool or an id of 0 gives `BadValue`.
  return {
      {"kind 57 alone", Wire{}.u(57).bytes, std::nullopt},
      {"kind 78 alone", Wire{}.u(78).bytes, std::nullopt},
      {"kind 105", Wire{}.u(105).bytes, DecodeError::BadTag},
      {"kind varint of 11 bytes", Wire{}.raw("\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x01").bytes,
       DecodeError::BadVarint},
      {"id 0", Wire{}.u(2).u(0).bytes, DecodeError::BadValue},
      {"u32 0", Wire{}.u(25).u(0).bytes, std::nullopt},
      {"bool 2", Wire{}.u(13).u(1).f(0).f(0).f(0).b(2).bytes, DecodeError::BadValue},
      {"choice(2) byte 2", Wire{}.u(51).u(1).b(2).bytes, DecodeError::BadTag},
      {"u8 255", Wire{}.u(1).u(1).b(255).b(0).bytes, std::nullopt},
      {"enum(6) 6", Wire{}.u(6).u(1).u(6).bytes, DecodeError::BadTag},
      {"item 66", Wire{}.u(68).u(1).u(66).bytes, DecodeError::BadTag},
      {"item 65", Wire{}.u(68).u(1).u(65).bytes, std::nullopt},
      {"presence 2", Wire{}.u(1).u(1).b(0).b(2).bytes, DecodeError::BadValue},
      {"kind 50 presence 2", Wire{}.u(50).b(2).u(1).u(2).bytes, DecodeError::BadTag},
      {"kind 50 choice 3", Wire{}.u(50).b(1).b(3).u(1).u(2).bytes, DecodeError::BadTag},
      {"kind 52 presence 2", Wire{}.u(52).u(1).u(0).b(2).bytes, DecodeError::BadValue},
      {"kind 104 choice 6", Wire{}.u(104).b(6).u(1).u(4097).bytes, DecodeError::BadTag},
      {"text of 4096", Wire{}.u(47).u(1).f(0).f(0).text(text4096).bytes, std::nullopt},
      {"text of 4097 with no bytes", Wire{}.u(47).u(1).f(0).f(0).u(4097).bytes, DecodeError::TooLong},
      {"text cut short", Wire{}.u(47).u(1).f(0).f(0).u(3).raw("ab").bytes, DecodeError::Truncated},
      {"text C3 28", Wire{}.u(47).u(1).f(0).f(0).text("\xC3\x28").bytes, DecodeError::BadUtf8},
      {"title empty", Wire{}.u(10).u(1).text("").u(0).bytes, std::nullopt},
      {"title Wanderer", Wire{}.u(10).u(1).text("Wanderer").u(0).bytes, std::nullopt},
      {"title Recruit", Wire{}.u(10).u(1).text("Recruit").u(3).bytes, std::nullopt},
      {"title recruit", Wire{}.u(10).u(1).text("recruit").u(3).bytes, DecodeError::BadValue},
      {"title Recruit and a space", Wire{}.u(10).u(1).text("Recruit ").u(3).bytes, DecodeError::BadValue},
      {"ids of 256", ids256.bytes, std::nullopt},
      {"ids of 257", ids257.bytes, DecodeError::TooLong},
      {"ids with 0", Wire{}.u(81).u(1).f(0).f(0).b(0).u(3).u(1).u(0).u(2).bytes, DecodeError::BadValue},
      {"bytes of 256", bytes256.bytes, std::nullopt},
      {"bytes of 257", Wire{}.u(101).u(1).u(2).text("").b(0).u(257).bytes, DecodeError::TooLong},
      {"item amounts of 256", amounts256.bytes, std::nullopt},
      {"item amounts of 257", Wire{}.u(100).u(1).u(3).b(0).b(0).b(0).b(0).b(0).u(257).bytes, DecodeError::TooLong},
      {"state7 0 3", Wire{}.u(15).u(1).u(2).u(0).b(0).u(3).b(0).f(0).f(0).f(0).f(0).f(0).f(0).bytes, std::nullopt},
      {"state7 3", Wire{}.u(15).u(1).u(2).u(0).b(3).b(0).f(0).f(0).f(0).f(0).f(0).f(0).bytes, std::nullopt},
      {"state7 0 4", Wire{}.u(15).u(1).u(2).u(0).b(0).u(4).b(0).bytes, DecodeError::BadTag},
      {"state7 4", Wire{}.u(15).u(1).u(2).u(0).b(4).b(0).bytes, DecodeError::BadTag},
      {"pick7 3 5 u32", Wire{}.u(69).u(1).b(3).u(5).u(300).bytes, std::nullopt},
      {"pick7 3 6", Wire{}.u(69).u(1).b(3).u(6).u(300).bytes, DecodeError::BadTag},
      {"pick7 7", Wire{}.u(69).u(1).b(7).bytes, DecodeError::BadTag},
      {"f32 cut short", Wire{}.u(28).u(1).raw("\x00\x00\xc0").bytes, DecodeError::Truncated},
  };
}

TEST(EventWire, EntryRulesTable) {
  for (const EntryCase& row : entry_cases()) {
    // Starts at a value other than 0, so the check for an entry read to its end cannot pass by
    // default.
    std::uint64_t left = 99;
    const auto got = read_one(row.bytes, &left);
    if (row.error) {
      ASSERT_FALSE(got.has_value()) << row.name;
      EXPECT_EQ(got.error(), *row.error) << row.name;
    } else {
      ASSERT_TRUE(got.has_value()) << row.name << " error " << static_cast<int>(got.error());
      EXPECT_EQ(left, 0u) << row.name;
    }
  }
}

TEST(EventWire, ValuesComeOutAsTheWireHoldsThem) {
  // A title refers to the table's own text; the empty title is accepted.
  const auto recruit = read_one(Wire{}.u(10).u(1).text("Recruit").u(3).bytes);
  ASSERT_TRUE(recruit.has_value());
  // Compares addresses, not letters: the title has to be the table's own text. The wire bytes were
  // a temporary and are already gone, so a view into them would dangle.
  EXPECT_EQ(recruit->get<sy::combat::TitleChanged>()->title.data(), ov_rules::progress::title_text(1, 0).data());
  EXPECT_EQ(recruit->get<sy::combat::TitleChanged>()->level, 3u);
  // The empty title is a match holding an empty view, which is different from no match; a caller
  // has to test the optional, not the text.
  EXPECT_EQ(find_title(""), std::optional<std::string_view>(""));
  EXPECT_EQ(find_title("Legend of the Realm"), std::optional<std::string_view>("Legend of the Realm"));
  EXPECT_EQ(find_title("Legend of the realm"), std::nullopt);

  // state7: 0 then 3 is 3, 3 alone is 6.
  const auto three = read_one(Wire{}.u(15).u(1).u(2).u(0).b(0).u(3).b(0).f(0).f(0).f(0).f(0).f(0).f(0).bytes);
  // A first byte of 0 is followed by a second number, here taken as it is; a first byte of 3
  // stands alone and gives 6. An entry therefore has one byte more or less depending on that first
  // byte.
  EXPECT_EQ(three->get<sy::combat::ProjectileHit>()->code, 3);
  const auto six = read_one(Wire{}.u(15).u(1).u(2).u(0).b(3).b(0).f(0).f(0).f(0).f(0).f(0).f(0).bytes);
  EXPECT_EQ(six->get<sy::combat::ProjectileHit>()->code, 6);

  // pick7 3 carries the spell and the number.
  const auto refused = read_one(Wire{}.u(69).u(1).b(3).u(5).u(300).bytes);
  EXPECT_EQ(refused->get<sy::items::ItemRefused>()->reason, sy::items::RefusedFor::LevelTooLow);
  EXPECT_EQ(refused->get<sy::items::ItemRefused>()->spell, 5);
  EXPECT_EQ(refused->get<sy::items::ItemRefused>()->number, 300u);

  // Floats: 1.5 exactly, NaN and infinity as they come.
  const auto landed = read_one(Wire{}.u(28).u(1).f(1.5F).bytes);
  EXPECT_EQ(landed->get<sy::collision::Landed>()->speed, 1.5);
  const auto nan = read_one(Wire{}.u(28).u(1).f(std::numeric_limits<float>::quiet_NaN()).bytes);
  // NaN is not equal to itself, so only `isnan` can check it. The reader lets such values through,
  // so a number in a read event need not be finite.
  EXPECT_TRUE(std::isnan(nan->get<sy::collision::Landed>()->speed));
  const auto inf = read_one(Wire{}.u(28).u(1).f(-std::numeric_limits<float>::infinity()).bytes);
  EXPECT_EQ(inf->get<sy::collision::Landed>()->speed, -std::numeric_limits<double>::infinity());

  // A spoken line is kept and referred to; the same text twice is one copy.
  const auto call = read_one(Wire{}.u(82).u(4).b(3).b(1).text("Halt, thief!").b(0).bytes);
  const auto again = read_one(Wire{}.u(82).u(4).b(3).b(1).text("Halt, thief!").b(1).u(6).bytes);
  ASSERT_TRUE(call.has_value() && again.has_value());
  EXPECT_EQ(call->get<events::PersonCall>()->text, std::optional<std::string_view>("Halt, thief!"));
  // Equal addresses show that the second read found the copy kept by the first. The two inputs
  // were separate temporaries, so neither view can point into its wire bytes.
  EXPECT_EQ(call->get<events::PersonCall>()->text->data(), again->get<events::PersonCall>()->text->data());
  EXPECT_EQ(again->get<events::PersonCall>()->body, 6u);
}

// The section's groups, ages and counts, and which events it keeps.
TEST(EventWire, SectionTable) {
  struct Row {
    const char* name;
    Bytes bytes;
    std::uint32_t tick;
    std::uint32_t last_tick;
    std::optional<DecodeError> error;
    // Kinds in wire order; compared only when `error` is none.
    std::vector<std::uint8_t> kept;
  };
  // Kind 57 has no fields, so each event costs one byte and the full count of 65536 stays small.
  Wire many = Wire{}.u(1).u(65536);
  for (int i = 0; i < 65536; ++i) many.u(57);
  many.u(0);
  // Carries all 65537 events and the closing 0, so nothing but the limit on the count can refuse
  // it.
  Wire too_many = Wire{}.u(1).u(65537);
  for (int i = 0; i < 65537; ++i) too_many.u(57);
  too_many.u(0);
  // At snapshot tick 10, age 1 is tick 10, age 3 is tick 8 and age 11 is tick 0; age 12 would lie
  // before tick 0 and fails. A group is kept only if its tick is greater than `last_tick`, so age
  // 3 is dropped when that is 8, and age 11 is dropped even when it is 0.
  const std::vector<Row> rows = {
      {"the single byte 0", Wire{}.u(0).bytes, 10, 0, std::nullopt, {}},
      {"age 1 is the snapshot's tick", Wire{}.u(1).u(1).u(0).u(3).u(0).bytes, 10, 9, std::nullopt, {0}},
      {"age t + 1 is tick 0", Wire{}.u(11).u(1).u(0).u(3).u(0).bytes, 10, 0, std::nullopt, {}},
      {"age t + 2 fails", Wire{}.u(12).u(1).u(0).u(3).u(0).bytes, 10, 0, DecodeError::BadValue, {}},
      {"a count of 0", Wire{}.u(1).u(0).u(0).bytes, 10, 0, std::nullopt, {}},
      {"a count of 65537", too_many.bytes, 10, 0, DecodeError::TooLong, {}},
      {"the group of last_tick is read and dropped", Wire{}.u(3).u(2).u(57).u(78).u(1).u(1).u(78).u(0).bytes, 10, 8,
       std::nullopt, {78}},
      {"a fault in a dropped group fails", Wire{}.u(3).u(1).u(2).u(0).u(0).bytes, 10, 8, DecodeError::BadValue, {}},
      {"kind 2 of the own id is dropped, of another kept",
       Wire{}.u(1).u(2).u(2).u(7).u(2).u(8).u(0).bytes, 10, 0, std::nullopt, {2}},
      {"kind 5 of the own id is kept",
       Wire{}.u(1).u(1).u(5).u(7).u(9).f(1).f(0).f(0).f(0).b(0).b(0).u(0).bytes, 10, 0, std::nullopt, {5}},
      {"kind 0 of the own id is kept", Wire{}.u(1).u(1).u(0).u(7).u(0).bytes, 10, 0, std::nullopt, {0}},
      {"groups in any order", Wire{}.u(1).u(1).u(57).u(2).u(1).u(78).u(0).bytes, 10, 0, std::nullopt, {57, 78}},
      {"no closing 0", Wire{}.u(1).u(1).u(57).bytes, 10, 0, DecodeError::Truncated, {}},
  };
  for (const Row& row : rows) {
    const SectionResult got = read_section(row.bytes, row.tick, row.last_tick);
    EXPECT_EQ(got.error, row.error) << row.name;
    if (!row.error) {
      EXPECT_EQ(got.kinds, row.kept) << row.name;
    }
  }
  // Run outside the table, where only the number of events is compared and no list of 65536 kinds
  // has to be spelled out.
  const SectionResult full = read_section(many.bytes, 10, 0);
  EXPECT_EQ(full.error, std::nullopt);
  EXPECT_EQ(full.kinds.size(), 65536u);
}

// A count is checked against the bytes left before room is made for it: 65536 promised events in a few
// bytes reserve nothing, and a list of 256 promised ids with none there reserves nothing either.
TEST(EventWire, CountsAreCheckedAgainstTheBytesLeftBeforeReserving) {
  const SectionResult got = read_section(Wire{}.u(1).u(65536).u(57).u(57).bytes, 10, 0);
  EXPECT_EQ(got.error, DecodeError::Truncated);
  // Not compared with 0, because the two events that do read may make the vector grow, by a step
  // the standard library chooses.
  EXPECT_LT(got.capacity, 65536u);
  const auto ids = read_one(Wire{}.u(81).u(1).f(0).f(0).b(0).u(256).u(1).bytes);
  ASSERT_FALSE(ids.has_value());
  // 256 is within the list's limit, so the fault is the missing bytes and not `TooLong`.
  EXPECT_EQ(ids.error(), DecodeError::Truncated);
}

// Through `apply_snapshot`: the kept events land in the world's log after the snapshot is written, a second
// section 21 is refused, and a faulty event fails the whole snapshot, which leaves the log and the last tick
// as they were.
TEST(EventWire, TheApplyHandsTheEventsToTheWorldsLog) {
  // The 7 makes the local player the one whose kind 2 event is dropped below.
  Simulation sim = build_schedule(OptionsRecord{.seed = 3, .options = {}}, 7);
  ground::insert_ground(sim.world, PlainWorld{});
  const auto snapshot = [](const Bytes& body, bool twice) {
    Wire w;
    // The view is given its size explicitly, because the body contains zero bytes, such as its
    // closing 0, at which a view made from the pointer alone would end.
    w.b(kSectionEvents).raw(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    if (twice) w.b(kSectionEvents).raw(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    return w.b(kSectionEnd).bytes;
  };
  const Bytes good = Wire{}.u(1).u(2).u(25).u(4).u(2).u(7).u(0).bytes;  // wave 4 cleared; own charge dropped
  ASSERT_EQ(apply_snapshot(sim, 5, 0, 0, snapshot(good, false)), kApplied);
  // A reference into the world's resource, not a copy, so the size check at the end sees anything
  // the later snapshots add.
  const std::vector<events::Event>& log = sim.world.resource<events::Events>().log;
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].get<sy::foes::waves::WaveCleared>()->wave, 4u);

  // Tick 6 is newer than the last applied tick, 5, so the first section's wave event would be
  // kept. The log stays at one entry only because nothing is handed over until the whole snapshot
  // has been read. A refusal is reported as the decode error's number.
  EXPECT_EQ(apply_snapshot(sim, 6, 5, 0, snapshot(good, true)), static_cast<std::uint8_t>(DecodeError::BadTag));
  // The valid wave event comes first and the id of 0 second, so the fault strikes after an event
  // has already been read.
  const Bytes bad = Wire{}.u(1).u(2).u(25).u(4).u(2).u(0).u(0).bytes;
  EXPECT_EQ(apply_snapshot(sim, 6, 5, 0, snapshot(bad, false)), static_cast<std::uint8_t>(DecodeError::BadValue));
  EXPECT_EQ(log.size(), 1u);
  // The last tick must stay at 5 after a refusal; had it moved to 6, the events of that tick would
  // be dropped as old when sent again.
  EXPECT_EQ(sim.world.resource<Replica>().last_tick, 5u);
}

}  // namespace event_wire_cases
}  // namespace ov_sim::net::replica
