/*
 * Checks the row operations against the bytes they write and accept. A RowWorld holds a sender and
 * a receiver entity: a value is put on the sender, encoded through its row, decoded into the
 * receiver, then compared both as a value and as bytes. Other tests hand the decoder byte strings
 * built by hand, to pin the field order, the error code of a refused payload and the longer number
 * forms it takes. The rest watch what an operation does to the entity itself: its change ticks, a
 * missing component, and a value held before a refusal.
 */
#include "ov_sim/net/replica/components.hpp"

#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/systems/doors.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ov_sim::net::replica {
namespace {

using ov_net::codec::DecodeError;

// The enumerator's value is the array index, so a row added or moved in the enumeration must move
// in the table too. The index is not range-checked.
const ReplicatedCodec& row_codec(ReplicatedRow row) { return REPLICATED_COMPONENTS[static_cast<std::size_t>(row)]; }

// A world with two entities: `from` holds the values written, `to` receives them.
struct RowWorld {
  // The world must stay declared above the two entities: members are initialised in declaration
  // order, and both spawns below use it.
  ov_ecs::World world;
  ov_ecs::Entity from = world.spawn(components::Id{1});
  ov_ecs::Entity to = world.spawn(components::Id{2});

  // The entity's payload: by `encode`, or, for the rows that have none, as `matches` leaves it in its scratch.
  Bytes encode(const ReplicatedCodec& c, ov_ecs::Entity e) {
    Bytes out;
    // Horse and Reins have no writer, so the bytes come from a comparison against an empty span.
    // Its result is ignored; what counts is the encoding it leaves in `out`. For an entity without
    // the component `out` stays empty, and no expectation fails here.
    if (c.encode == nullptr) {
      ov_ecs::EntityMut handle(world, e);
      c.matches(handle, {}, out);
      return out;
    }
    // The location is looked up on each call and not kept, so that the reference describes the
    // entity as it stands after earlier inserts and decodes.
    const ov_ecs::EntityRef ref(world, e, world.location(e));
    EXPECT_TRUE(c.encode(ref, out));
    return out;
  }
  Decoded<void> decode(const ReplicatedCodec& c, ov_ecs::Entity e, const Bytes& bytes) {
    ov_ecs::EntityMut handle(world, e);
    // The cursor is dropped on return, so callers learn whether the payload was accepted but not
    // how many bytes were read. Bytes left over have to be detected through `matches`.
    Cursor in(bytes);
    return c.decode(handle, in);
  }
  bool matches(const ReplicatedCodec& c, ov_ecs::Entity e, const Bytes& bytes) {
    ov_ecs::EntityMut handle(world, e);
    Bytes scratch{9, 9, 9};  // stale content the operation must discard
    return c.matches(handle, bytes, scratch);
  }
};

// Writes `value` through its row, reads the bytes into an entity without the component and checks that the
// value arrives bit for bit, that the bytes match it and that the payload has its length.
template <class T>
void expect_row_round_trip(const ReplicatedCodec& c, const T& value, std::size_t size, const std::string& name) {
  RowWorld w;
  w.world.insert(w.from, value);
  const Bytes bytes = w.encode(c, w.from);
  EXPECT_EQ(bytes.size(), size) << name;
  // This must run before the decode, while the receiver still lacks the component. It shows that
  // absence counts as a difference, which is what makes the snapshot application go on to insert
  // it.
  EXPECT_FALSE(w.matches(c, w.to, bytes)) << name << ": the receiver lacks the component";
  ASSERT_TRUE(w.decode(c, w.to, bytes).has_value()) << name;
  // Guards the dereference on the next line. A failed ASSERT leaves this helper only, so the
  // calling test still goes on to its next row.
  ASSERT_NE(w.world.get<T>(w.to), nullptr) << name;
  EXPECT_EQ(*w.world.get<T>(w.to), value) << name;
  EXPECT_TRUE(w.matches(c, w.to, bytes)) << name;
  // Comparing the bytes as well catches what the value comparison can't: 0.0 and -0.0 compare
  // equal as doubles but encode differently.
  EXPECT_EQ(w.encode(c, w.to), bytes) << name;
}

// Fills eight worn places, two of them explicitly empty, twelve empty bag places and three book
// places. The length of 74 expected for this gear depends on these numbers, so changing one here
// changes that figure.
fighting::Gear new_player_gear() {
  fighting::Gear gear;
  const std::vector<ov_rules::items::ItemKind> worn{1, 2, 3, 4, 5, ov_rules::items::kNoItem, ov_rules::items::kNoItem,
                                                    40};
  for (std::size_t k = 0; k < worn.size(); ++k) gear.worn[k] = worn[k];
  gear.bag.assign(12, ov_rules::items::ItemStack::empty());
  gear.book_places = {50, 51, 52};
  return gear;
}

// The lengths are written out as literals on purpose. A writer and a reader changed together would
// still pass a pure round trip, while a field added, dropped or widened shows up as a different
// size.
TEST(ReplicatedComponents, EveryRowCarriesItsComponentAtItsLength) {
  using systems::climb::Climber;
  using systems::climb::ClimbMove;
  // 65 bytes are eight 8-byte numbers and the one-byte ground flag.
  expect_row_round_trip(
      row_codec(ReplicatedRow::Body),
      components::Body{.x = 1, .y = -2, .z = 3.5, .vx = 4, .heading = 0.25, .radius = 0.4, .on_ground = 1}, 65, "body");
  expect_row_round_trip(row_codec(ReplicatedRow::Health), components::Health{.current = 40, .maximum = 100}, 16,
                        "health");
  expect_row_round_trip(row_codec(ReplicatedRow::Player), components::Player{.pitch = -1.45}, 8, "player");
  // 8 bytes of depth, four single bytes, the fall's presence tag and its three 8-byte numbers make
  // 8 + 4 + 1 + 24 = 37. The cave byte is 7 to show that it travels as a plain byte and, unlike
  // the swimming byte, is not limited to 0 and 1.
  expect_row_round_trip(
      row_codec(ReplicatedRow::Footing),
      systems::collision::Footing{.water_depth = 0.5, .in_cave = 7, .fall = systems::collision::FallRecord{3, 4, 5}},
      37, "footing with a fall and cave byte 7");
  expect_row_round_trip(row_codec(ReplicatedRow::Combat), fighting::Combat{}, 71, "a new player's combat");
  // Two 8-byte numbers take 16 bytes, and the default `last_hurt` needs the other 5 as a varint.
  expect_row_round_trip(row_codec(ReplicatedRow::Vitals), fighting::Vitals{.mana = 100}, 21, "a new player's vitals");
  expect_row_round_trip(row_codec(ReplicatedRow::Climber), Climber{}, 10, "a climber at rest");
  // A climber's length depends on the kind of climb it holds, so each kind gets a case of its own
  // beside the 10 bytes of a climber without one.
  expect_row_round_trip(row_codec(ReplicatedRow::Climber),
                        Climber{.climb = ClimbMove{.kind = systems::climb::Vault{.far = -1, .open_ground_check = 1}}},
                        133, "a vault");
  expect_row_round_trip(row_codec(ReplicatedRow::Climber),
                        Climber{.climb = ClimbMove{.kind = systems::climb::Ladder{.progress = 0.5}}}, 108, "a ladder");
  expect_row_round_trip(row_codec(ReplicatedRow::Climber),
                        Climber{.climb = ClimbMove{.kind = systems::climb::WallClimb{.terrain_wall = 1}}}, 85,
                        "a face climb");
  expect_row_round_trip(row_codec(ReplicatedRow::Wounds), belongings::Wounds{}, 1, "no wounds");
  expect_row_round_trip(row_codec(ReplicatedRow::Social), belongings::Social{}, 5, "an idle knight's social");
  // The sum below follows the wire order. The act's presence tag and kind take one byte each, 300
  // takes two because a varint byte carries seven bits, then come the sequence, the health, and
  // the horse as tag and id. The rising and the limit each start with a tag; the count and
  // `tend_ready` close the record, 40 bytes in all.
  expect_row_round_trip(row_codec(ReplicatedRow::Social),
                        belongings::Social{.act = 4,
                                           .act_started = 300,
                                           .act_seq = 2,
                                           .act_health = 80,
                                           .act_horse = 55,
                                           .rising = belongings::Rising{330, 80},
                                           .limit = belongings::ActLimit{2.5, 300},
                                           .act_count = 2,
                                           .tend_ready = 1000},
                        1 + 1 + 2 + 1 + 8 + 2 + 1 + 2 + 8 + 1 + 8 + 2 + 1 + 2, "a seated knight getting up");
  expect_row_round_trip(row_codec(ReplicatedRow::Rider), riding::Rider{}, 2, "on foot");
  // The largest u32 needs five varint bytes, since 32 bits at seven per byte do not fit in four.
  // With the presence tag and the passenger byte that makes 7.
  expect_row_round_trip(row_codec(ReplicatedRow::Rider), riding::Rider{.horse = 0xFFFFFFFF, .passenger = true}, 7,
                        "behind the rider of the horse with the largest id");
  expect_row_round_trip(row_codec(ReplicatedRow::Gear), new_player_gear(), 74, "a new player's gear");
  expect_row_round_trip(row_codec(ReplicatedRow::Indoors), systems::doors::Indoors{}, 1, "outdoors");
  expect_row_round_trip(row_codec(ReplicatedRow::Indoors), systems::doors::Indoors{.inside = 1, .room = 5, .floor = 2},
                        3, "inside");
  expect_row_round_trip(row_codec(ReplicatedRow::Mortal), belongings::Mortal{}, 10, "a knight who is up");
  expect_row_round_trip(row_codec(ReplicatedRow::Aboard), boating::Aboard{}, 2, "not aboard");
  // Boat 0 is a real boat here, so presence has to come from the tag and not from the number. The
  // three bytes are tag, boat and seat; without a boat only tag and seat remain.
  expect_row_round_trip(row_codec(ReplicatedRow::Aboard), boating::Aboard{.boat = 0, .aboard = 1, .seat = 7}, 3,
                        "boat 0 in seat 7");
  expect_row_round_trip(kHorseCodec, riding::Horse::at(3, 4), 89, "a new horse");
  riding::Horse ridden = riding::Horse::at(3, 4);
  ridden.mode = riding::kModeBolt;
  ridden.shown_gait = -1;
  ridden.rider = 7;
  ridden.passenger = 8;
  ridden.owner = 7;
  ridden.struck = {{9, 1000}, {12, 5}};
  ridden.stall = riding::HorseStall{.place = 300, .building = 1, .x = 5, .z = 6, .taken = true};
  // Each part adds to the 89 bytes of a new horse, whose empty tags and zero count are already
  // included. Three ids add one byte each. The struck pairs add (1 + 2) + (1 + 1) = 5, as 1000
  // needs two bytes. The stall adds 2 + 1 for place and building, 16 for its point, and 2 single
  // bytes, 21 in all.
  expect_row_round_trip(kHorseCodec, ridden, 89 + 3 + 5 + 21, "a bolting stall horse that struck two");
  expect_row_round_trip(kReinsCodec, riding::Reins{}, 14, "slack reins");
  // Steering by a heading carries eight bytes more than slack reins, so 14 becomes 22.
  expect_row_round_trip(kReinsCodec, riding::Reins{.mode = riding::kReinsHeading, .x = 1.5, .y = 1, .gallop = true}, 22,
                        "reins facing a heading");
}

TEST(ReplicatedComponents, TheHorseRecordWalksBodyHealthFootingHorseAndReins) {
  // Comparing function pointers proves that the horse's record uses the very same readers as the
  // player's, in its own bit order. Footing, for example, is row 3 for the player but bit 2 for
  // the horse.
  EXPECT_EQ(kHorseRows[0].decode, row_codec(ReplicatedRow::Body).decode);
  EXPECT_EQ(kHorseRows[1].decode, row_codec(ReplicatedRow::Health).decode);
  EXPECT_EQ(kHorseRows[2].decode, row_codec(ReplicatedRow::Footing).decode);
  EXPECT_EQ(kHorseRows[3].decode, kHorseCodec.decode);
  EXPECT_EQ(kHorseRows[4].decode, kReinsCodec.decode);
  EXPECT_EQ(kHorseCodec.encode, nullptr);
  EXPECT_EQ(kReinsCodec.encode, nullptr);
  for (const ReplicatedCodec& row : REPLICATED_COMPONENTS) {
    EXPECT_NE(row.encode, nullptr);
    EXPECT_NE(row.decode, nullptr);
    EXPECT_NE(row.remove, nullptr);
    EXPECT_NE(row.matches, nullptr);
  }
}

TEST(ReplicatedComponents, UnchangedBytesLeaveTheComponentsTicksAndNewBytesMarkItChanged) {
  RowWorld w;
  const ReplicatedCodec& body = row_codec(ReplicatedRow::Body);
  w.world.insert(w.to, components::Body{.x = 1, .radius = 0.4});
  const ov_ecs::ComponentTicks before = *w.world.component_ticks<components::Body>(w.to);
  // Moves the world's tick on from the insert. Without this step a wrongly made mark would carry
  // the same tick as the insert, and the comparisons below could not tell the two apart.
  w.world.increment_change_tick();
  const Bytes same = w.encode(body, w.to);
  EXPECT_TRUE(w.matches(body, w.to, same));
  EXPECT_EQ(*w.world.component_ticks<components::Body>(w.to), before) << "matches marks nothing";

  w.world.insert(w.from, components::Body{.x = 2, .radius = 0.4});
  ASSERT_TRUE(w.decode(body, w.to, w.encode(body, w.from)).has_value());
  const ov_ecs::ComponentTicks after = *w.world.component_ticks<components::Body>(w.to);
  // An insertion would have set a new `added` tick. Code that reacts to newly added components
  // would then see one whenever a value merely changed.
  EXPECT_EQ(after.added, before.added) << "overwritten in place, not inserted again";
  EXPECT_EQ(after.changed, w.world.change_tick());
  EXPECT_EQ(w.world.get<components::Body>(w.to)->x, 2.0);
}

// `matches` compares encodings, not values: 0.0 == -0.0 holds for doubles, but the sign bit makes
// the bytes differ.
TEST(ReplicatedComponents, ASignedZeroDoesNotMatchAndAnExtraByteNeverMatchesButDecodes) {
  RowWorld w;
  const ReplicatedCodec& player = row_codec(ReplicatedRow::Player);
  w.world.insert(w.from, components::Player{.pitch = 0.0});
  w.world.insert(w.to, components::Player{.pitch = -0.0});
  Bytes bytes = w.encode(player, w.from);
  EXPECT_FALSE(w.matches(player, w.to, bytes));
  // After this decode the receiver holds +0.0, the value in the bytes, so the surplus byte is the
  // one remaining reason for a mismatch. Taking it off again proves that.
  bytes.push_back(0xEE);
  ASSERT_TRUE(w.decode(player, w.to, bytes).has_value());
  EXPECT_FALSE(w.matches(player, w.to, bytes));
  bytes.pop_back();
  EXPECT_TRUE(w.matches(player, w.to, bytes));
}

TEST(ReplicatedComponents, RemoveTakesTheComponentAwayAndLeavesAnEntityWithoutIt) {
  RowWorld w;
  const ReplicatedCodec& rider = row_codec(ReplicatedRow::Rider);
  ov_ecs::EntityMut handle(w.world, w.to);
  rider.remove(handle);  // nothing to remove
  EXPECT_FALSE(w.world.has<riding::Rider>(w.to));
  // The component is added through the world while `handle` already exists, and the next removal
  // goes through that same handle, so it must find a component that was absent when the handle was
  // made.
  w.world.insert(w.to, riding::Rider{.horse = 5});
  rider.remove(handle);
  EXPECT_FALSE(w.world.has<riding::Rider>(w.to));
  Bytes scratch;
  // Two zero bytes are the encoding of a default Rider: no horse, not a passenger. A missing
  // component must not be taken for a default one, and the scratch must come back empty.
  EXPECT_FALSE(rider.matches(handle, Bytes{0, 0}, scratch));
  EXPECT_TRUE(scratch.empty());
}

// One refused payload: the row, the bytes, the error, and the component the receiver held before, which
// must stay as it was.
struct Refusal {
  std::string name;
  // Not owned. It points into the row table or at one of the two horse codecs, which live as long
  // as the program.
  const ReplicatedCodec* row;
  Bytes bytes;
  DecodeError error;
};

// Writes a count with no entries behind it. For 1025 the bytes are 0x81 0x08. A reader that
// checked the limit only after reading entries would report Truncated, so expecting TooLong proves
// that the count is refused first.
Bytes count_bytes(std::uint32_t count) {
  Bytes out;
  ov_net::codec::write_varint_u32(out, count);
  return out;
}

// Joins the parts in the order given. Mind the brackets in the parts: Bytes(2, 0) is two zero
// bytes, while Bytes{2, 0} is a 2 followed by a 0.
Bytes row_bytes(std::vector<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Eight zero bytes are the f64 0.0. A different `b` fills all eight bytes, not just one.
Bytes zero_f64(std::uint8_t b = 0) { return Bytes(8, b); }

// The reader goes front to back and reports the first fault it meets, so a bad value early in a
// payload wins over missing bytes after it. Unknown kinds and states give BadTag; a flag or
// presence byte above 1, or an id of 0, gives BadValue; counts past the limit give TooLong.
TEST(ReplicatedComponents, RefusesBadPayloadsWithTheirCodesAndKeepsTheHeldValue) {
  RowWorld w;
  const auto& rows = REPLICATED_COMPONENTS;
  const auto row = [&](ReplicatedRow r) { return &rows[static_cast<std::size_t>(r)]; };
  // A new horse's payload with `state` replaced.
  const Bytes horse_tail = row_bytes({zero_f64(), Bytes{0, 0, 0}, Bytes(9 * 8, 0), Bytes{0, 0, 0}, Bytes{0}, Bytes{0}});
  Bytes struck_1024 = count_bytes(1024);
  // Each entry is two bytes, id 1 and a zero. The same id 1024 times is fine: the list is taken as
  // it comes, without removing duplicates, which the size check at the end relies on.
  for (int i = 0; i < 1024; ++i) struck_1024.insert(struck_1024.end(), {1, 0});
  const std::vector<Refusal> cases{
      {"a 64-byte body", row(ReplicatedRow::Body), zero_f64(), DecodeError::Truncated},
      {"a body whose on_ground byte is 2", row(ReplicatedRow::Body), row_bytes({Bytes(64, 0), Bytes{2}}),
       DecodeError::BadValue},
      {"a 15-byte health", row(ReplicatedRow::Health), Bytes(15, 0), DecodeError::Truncated},
      {"an empty player", row(ReplicatedRow::Player), Bytes{}, DecodeError::Truncated},
      {"a footing whose swimming byte is 2, cut after it", row(ReplicatedRow::Footing),
       row_bytes({zero_f64(), Bytes{2}}), DecodeError::BadValue},
      {"a footing with a fall tag of 1 and no fall", row(ReplicatedRow::Footing),
       row_bytes({zero_f64(), Bytes{0, 0, 0, 0, 1}}), DecodeError::Truncated},
      {"a footing with a fall tag of 2", row(ReplicatedRow::Footing), row_bytes({zero_f64(), Bytes{0, 0, 0, 0, 2}}),
       DecodeError::BadValue},
      {"a combat state of 14, however short the rest", row(ReplicatedRow::Combat), Bytes{14}, DecodeError::BadTag},
      {"a combat announcing 1025 struck ids", row(ReplicatedRow::Combat),
       row_bytes({Bytes{0}, zero_f64(), zero_f64(), Bytes{0, 0}, zero_f64(), count_bytes(1025)}), DecodeError::TooLong},
      {"a combat whose extra id is 1 then 0", row(ReplicatedRow::Combat),
       row_bytes({Bytes{0}, zero_f64(), zero_f64(), Bytes{0, 0}, zero_f64(), Bytes{0, 0, 0}, zero_f64(), Bytes{1, 0}}),
       DecodeError::BadValue},
      {"a combat whose strike-done byte is 2", row(ReplicatedRow::Combat),
       row_bytes({Bytes{0}, zero_f64(), zero_f64(), Bytes{0, 0}, zero_f64(), Bytes{0, 2}}), DecodeError::BadValue},
      {"a 16-byte vitals", row(ReplicatedRow::Vitals), Bytes(16, 0), DecodeError::Truncated},
      {"a vitals with an 11-byte varint", row(ReplicatedRow::Vitals),
       row_bytes({Bytes(16, 0), Bytes(10, 0xFF), Bytes{1}}), DecodeError::BadVarint},
      {"a climb tag of 2", row(ReplicatedRow::Climber), Bytes{2}, DecodeError::BadValue},
      {"a climb motion of 4", row(ReplicatedRow::Climber), Bytes{1, 4}, DecodeError::BadTag},
      {"a vault whose terrain byte is 2", row(ReplicatedRow::Climber),
       row_bytes({Bytes{1, 0}, Bytes(13 * 8, 0), Bytes{2}}), DecodeError::BadValue},
      {"1025 wounds", row(ReplicatedRow::Wounds), count_bytes(1025), DecodeError::TooLong},
      {"3 wounds with two present", row(ReplicatedRow::Wounds),
       row_bytes({Bytes{3}, zero_f64(), Bytes{1}, zero_f64(), Bytes{2}}), DecodeError::Truncated},
      {"a social kind of 8", row(ReplicatedRow::Social), Bytes{1, 8}, DecodeError::BadTag},
      {"a social horse tag of 1 then 0", row(ReplicatedRow::Social),
       row_bytes({Bytes{1, 3, 0, 0}, zero_f64(), Bytes{1, 0}}), DecodeError::BadValue},
      {"a rising tag of 2", row(ReplicatedRow::Social), Bytes{0, 2}, DecodeError::BadValue},
      {"a rider tag of 2", row(ReplicatedRow::Rider), Bytes{2, 0}, DecodeError::BadValue},
      {"a rider horse of 0", row(ReplicatedRow::Rider), Bytes{1, 0, 0}, DecodeError::BadValue},
      {"a rider passenger byte of 2", row(ReplicatedRow::Rider), Bytes{0, 2}, DecodeError::BadValue},
      {"a worn kind of 66", row(ReplicatedRow::Gear), Bytes{1, 66}, DecodeError::BadTag},
      {"a pack of 1025 places", row(ReplicatedRow::Gear), row_bytes({Bytes(10, 0), count_bytes(1025)}),
       DecodeError::TooLong},
      {"a stack whose mark tag is 2", row(ReplicatedRow::Gear), row_bytes({Bytes(10, 0), Bytes{1, 1, 20, 3, 2}}),
       DecodeError::BadValue},
      {"an indoors tag of 2", row(ReplicatedRow::Indoors), Bytes{2}, DecodeError::BadValue},
      {"an empty indoors", row(ReplicatedRow::Indoors), Bytes{}, DecodeError::Truncated},
      {"a wake place of 257 bytes", row(ReplicatedRow::Mortal), row_bytes({Bytes{1}, Bytes(16, 0), Bytes{0x81, 0x02}}),
       DecodeError::TooLong},
      {"a wake place that is not UTF-8", row(ReplicatedRow::Mortal),
       row_bytes({Bytes{1}, Bytes(16, 0), Bytes{1, 0xFF}}), DecodeError::BadUtf8},
      {"a revived patient of 0", row(ReplicatedRow::Mortal), Bytes{0, 1, 0}, DecodeError::BadValue},
      {"a boat tag of 2", row(ReplicatedRow::Aboard), Bytes{2, 0}, DecodeError::BadValue},
      {"a horse state of 5", &kHorseCodec, row_bytes({Bytes{5}, horse_tail}), DecodeError::BadTag},
      {"a horse rider tag of 1 then 0", &kHorseCodec,
       row_bytes({Bytes{0}, zero_f64(), Bytes{0, 0, 0}, Bytes(72, 0), Bytes{1, 0}}), DecodeError::BadValue},
      {"1025 struck people", &kHorseCodec,
       row_bytes({Bytes{0}, zero_f64(), Bytes{0, 0, 0}, Bytes(72, 0), Bytes{0, 0, 0}, count_bytes(1025)}),
       DecodeError::TooLong},
      {"a struck id of 0", &kHorseCodec,
       row_bytes({Bytes{0}, zero_f64(), Bytes{0, 0, 0}, Bytes(72, 0), Bytes{0, 0, 0}, Bytes{1, 0, 0}}),
       DecodeError::BadValue},
      {"a horse cut inside its stall", &kHorseCodec,
       row_bytes(
           {Bytes{0}, zero_f64(), Bytes{0, 0, 0}, Bytes(72, 0), Bytes{0, 0, 0}, Bytes{0}, Bytes{1, 1, 1}, zero_f64()}),
       DecodeError::Truncated},
      {"a stall taken byte of 2", &kHorseCodec,
       row_bytes({Bytes{0}, zero_f64(), Bytes{0, 0, 0}, Bytes(72, 0), Bytes{0, 0, 0}, Bytes{0}, Bytes{1, 1, 1},
                  zero_f64(), zero_f64(), Bytes{2, 0}}),
       DecodeError::BadValue},
      {"a steer tag of 3", &kReinsCodec, row_bytes({zero_f64(), Bytes{3}}), DecodeError::BadTag},
      {"a reins flag of 2", &kReinsCodec, row_bytes({zero_f64(), Bytes{2, 2}}), DecodeError::BadValue},
  };
  for (const Refusal& c : cases) {
    // A new world for each case keeps the receiver without the component, so no case can lean on
    // what an earlier one left behind.
    RowWorld fresh;
    const auto result = fresh.decode(*c.row, fresh.to, c.bytes);
    // Must stay an ASSERT: reading the error of a successful result on the next line would not be
    // valid.
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
    // The receiver gained nothing: a later encode of a component it lacked reports it absent.
    Bytes scratch;
    ov_ecs::EntityMut handle(fresh.world, fresh.to);
    EXPECT_FALSE(c.row->matches(handle, c.bytes, scratch)) << c.name;
  }
  // A held value survives a refused payload.
  w.world.insert(w.to, riding::Horse::at(1, 2));
  // State 5 is one past the last valid state and sits in the first byte, while the rest of the
  // payload is well formed. The horse inserted above must keep its position and all its other
  // fields.
  ASSERT_FALSE(w.decode(kHorseCodec, w.to, row_bytes({Bytes{5}, horse_tail})).has_value());
  EXPECT_EQ(*w.world.get<riding::Horse>(w.to), riding::Horse::at(1, 2));
  // 1024 struck people are accepted.
  const Bytes accepted =
      row_bytes({Bytes{0}, zero_f64(), Bytes{0, 0, 0}, Bytes(72, 0), Bytes{0, 0, 0}, struck_1024, Bytes{0}});
  ASSERT_TRUE(w.decode(kHorseCodec, w.to, accepted).has_value());
  // 1024 entries pass and 1025 are refused above, which fixes the limit exactly.
  EXPECT_EQ(w.world.get<riding::Horse>(w.to)->struck.size(), 1024u);
}

TEST(ReplicatedComponents, TakesLongerVarintFormsOfSmallEnumerationsButWritesThemShort) {
  RowWorld w;
  // A horse state of 4 as the two bytes 0x84 0x00.
  const Bytes horse =
      row_bytes({Bytes{0x84, 0x00}, zero_f64(), Bytes{0, 0, 0}, Bytes(72, 0), Bytes{0, 0, 0}, Bytes{0}, Bytes{0}});
  // 0x84 carries the value 4 and a continuation bit, and the 0x00 after it adds nothing, so the
  // state reads as 4.
  ASSERT_TRUE(w.decode(kHorseCodec, w.to, horse).has_value());
  EXPECT_EQ(w.world.get<riding::Horse>(w.to)->mode, riding::kModeBolt);
  // The value is equal but the bytes are not, so a record sent in the longer form is decoded again
  // each time and marks the component changed, even when nothing in it differs.
  EXPECT_FALSE(w.matches(kHorseCodec, w.to, horse)) << "the writer uses one byte";
  // A social kind of 3 as 0x83 0x00.
  const Bytes social = row_bytes({Bytes{1, 0x83, 0x00, 7, 1}, zero_f64(), Bytes{0, 0, 0, 0, 0}});
  // The bytes are presence tag 1, kind 3 in two bytes, start 7, sequence 1 and eight bytes of
  // health. The five zeros are no horse, no rising, no limit, a count of 0 and a `tend_ready` of
  // 0.
  ASSERT_TRUE(w.decode(row_codec(ReplicatedRow::Social), w.to, social).has_value());
  EXPECT_EQ(w.world.get<belongings::Social>(w.to)->act, 3);
  EXPECT_FALSE(w.matches(row_codec(ReplicatedRow::Social), w.to, social));
  // A combat state of 13 as 0x8D 0x00.
  fighting::Combat dead{.state = 13};
  w.world.insert(w.from, dead);
  Bytes combat = w.encode(row_codec(ReplicatedRow::Combat), w.from);
  // The state is the first byte of the payload, written short as 0x0D. Setting its top bit and
  // inserting 0x00 behind it gives the two-byte form of 13 and shifts the rest along unchanged.
  combat[0] = 0x8D;
  combat.insert(combat.begin() + 1, 0x00);
  ASSERT_TRUE(w.decode(row_codec(ReplicatedRow::Combat), w.to, combat).has_value());
  EXPECT_EQ(w.world.get<fighting::Combat>(w.to)->state, 13);
}

TEST(ReplicatedComponents, ReadsTheSmallPayloadsAsTheirBytesSay) {
  RowWorld w;
  ASSERT_TRUE(w.decode(row_codec(ReplicatedRow::Vitals), w.to, row_bytes({Bytes(16, 0), Bytes{0x01}})).has_value());
  // `last_hurt` is signed and travels in zigzag form, where 0, 1, 2 stand for 0, -1, 1. Read as a
  // plain number, the byte 0x01 would give 1.
  EXPECT_EQ(w.world.get<fighting::Vitals>(w.to)->last_hurt, -1);
  ASSERT_TRUE(w.decode(row_codec(ReplicatedRow::Vitals), w.to, row_bytes({Bytes(16, 0), Bytes{0x02}})).has_value());
  EXPECT_EQ(w.world.get<fighting::Vitals>(w.to)->last_hurt, 1);

  ASSERT_TRUE(w.decode(row_codec(ReplicatedRow::Indoors), w.to, Bytes{1, 5, 2}).has_value());
  EXPECT_EQ(*w.world.get<systems::doors::Indoors>(w.to), (systems::doors::Indoors{.inside = 1, .room = 5, .floor = 2}));
  // The receiver still holds room 5 from the step before, so this shows that a zero tag overwrites
  // the old state. Leaving a building is a new value; taking the component away is left to a clear
  // presence bit.
  ASSERT_TRUE(w.decode(row_codec(ReplicatedRow::Indoors), w.to, Bytes{0}).has_value());
  EXPECT_EQ(w.world.get<systems::doors::Indoors>(w.to)->inside, 0u) << "outdoors, and still holding the component";

  // Tag 1 with boat 0 means aboard the boat numbered 0. A rider's horse differs: there an id of 0
  // behind a set tag is refused.
  ASSERT_TRUE(w.decode(row_codec(ReplicatedRow::Aboard), w.to, Bytes{1, 0, 0}).has_value());
  EXPECT_EQ(*w.world.get<boating::Aboard>(w.to), (boating::Aboard{.boat = 0, .aboard = 1, .seat = 0}));

  // A climber with tag 0 has no climb, whatever it held.
  w.world.insert(w.to, systems::climb::Climber{.climb = systems::climb::ClimbMove{}});
  ASSERT_TRUE(
      w.decode(row_codec(ReplicatedRow::Climber), w.to, row_bytes({Bytes{0}, zero_f64(), Bytes{0}})).has_value());
  EXPECT_FALSE(w.world.get<systems::climb::Climber>(w.to)->climb.has_value());

  // A fallen knight's wake record: `known` travels as the shrine flag; `flag` follows the turn-from point.
  belongings::Mortal fallen{
      .death = belongings::DeathRecord{
          .extra = std::pair{1.0, 2.0}, .name = "Ashford", .x = 3, .z = 4, .flag = 1, .known = true}};
  w.world.insert(w.from, fallen);
  const Bytes mortal = w.encode(row_codec(ReplicatedRow::Mortal), w.from);
  // Offset 25: the death tag, 16 bytes for the point, the name's length byte and the seven letters
  // of Ashford come before it.
  EXPECT_EQ(mortal[1 + 16 + 1 + 7], 1) << "the shrine flag follows the name";
  EXPECT_EQ(mortal.size(), 1u + 16 + 8 + 1 + 17 + 8 + 1 + 1 + 1 + 8);
  ASSERT_TRUE(w.decode(row_codec(ReplicatedRow::Mortal), w.to, mortal).has_value());
  EXPECT_EQ(*w.world.get<belongings::Mortal>(w.to), fallen);
}

}  // namespace
}  // namespace ov_sim::net::replica
