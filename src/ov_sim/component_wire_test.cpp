/*
 * Pins the byte layout of the simulation's components. Good values go through `expect_round_trip`,
 * which compares the encoded size with a sum worked out by hand and reads the bytes back through a
 * `Cursor`. Bad input starts from a good encoding that `changed` or `cut` spoils at a known
 * offset, and a table pairs it with the `DecodeError` wanted. Sizes and offsets are absolute, so
 * adding, removing or moving a field in an encoder means reworking both the sums and the tables
 * for that component.
 */
#include "ov_sim/component_wire.hpp"

#include "ov_rules/items.hpp"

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

// The size is checked apart from equality because an encoder and a decoder changed together would
// still agree with each other while the wire form had changed. Failures from different values
// report the same lines here, so `name` is what tells them apart.
template <class T, class Encode, class Decode>
void expect_round_trip(const T& value, Encode encode, Decode decode, std::size_t size, const char* name) {
  Bytes bytes;
  encode(bytes, value);
  EXPECT_EQ(bytes.size(), size) << name;
  Cursor c(bytes);
  auto back = decode(c);
  // ASSERT leaves only this function, so the calling test goes on to its next value. It also keeps
  // the next line from reading a result that holds no value.
  ASSERT_TRUE(back.has_value()) << name;
  EXPECT_EQ(*back, value) << name;
  // Bytes left over would mean the decoder read less than the encoder wrote, and anything
  // following in a longer message would be read from the wrong place.
  EXPECT_TRUE(c.empty()) << name;
}

TEST(ComponentWire, RoundTripsAtTheirSizes) {
  // Eight doubles and the on_ground byte: 8 * 8 + 1 = 65.
  expect_round_trip(components::Body{.x = 1, .y = -2, .z = 3.5, .vx = 4, .heading = 0.25, .radius = 0.4, .on_ground = 1},
                    encode_body, decode_body, 65, "body");
  // Eight bytes of depth, then five single bytes, from the swimming byte at 8 to the fall's
  // presence tag at 12.
  expect_round_trip(Footing{}, encode_footing, decode_footing, 13, "an empty footing");
  // The fall adds three 8-byte values: 13 + 24 = 37. The cave byte is 7 because it must come back
  // unchanged, unlike the swimming byte, where 2 is refused.
  expect_round_trip(Footing{.water_depth = 0.5, .in_mud = true, .in_cave = 7, .fall = FallRecord{3, 4, 5}},
                    encode_footing, decode_footing, 37, "a footing with a fall and any cave byte");
  // A 0 tag for no climb, 8 bytes of wait and the active byte.
  expect_round_trip(Climber{.wait = 0.5, .active = true}, encode_climber, decode_climber, 10, "a climber at rest");
  // The sum follows the wire order: climb tag, kind tag, the mantle's 13 doubles and its
  // open-ground byte, 17 for time, travelled and crouch_held, then 9 for wait and active. That
  // makes 133 bytes.
  expect_round_trip(Climber{.climb = ClimbMove{.kind = systems::climb::Mantle{.top = 1.5, .open_ground_check = 1},
                                               .time = 0.1, .travelled = 0.0, .crouch_held = true}},
                    encode_climber, decode_climber, 1 + 1 + 13 * 8 + 1 + 17 + 9, "a mantle");
  // The kind tag decides how long the move is: 7 eight-byte values here against a mantle's 13, so
  // 85 bytes in all.
  expect_round_trip(Climber{.climb = ClimbMove{.kind = systems::climb::WallClimb{.terrain_wall = 1, .boost = -0.6}}},
                    encode_climber, decode_climber, 1 + 1 + 7 * 8 + 1 + 17 + 9, "a wall climb");
  // One byte counts the wounds. A wound is a double and a varint, which holds 7 bits per byte: 3
  // fits in one byte and 300 needs two, hence 9 and 10.
  expect_round_trip(belongings::Wounds{{{2.5, 3}, {1.0, 300}}}, encode_wounds, decode_wounds, 1 + 9 + 10,
                    "two wounds");
}

// Bytes of a value with one byte changed, or cut short.
Bytes changed(Bytes bytes, std::size_t at, std::uint8_t value) {
  // `bytes` is a copy, so one good encoding can serve many cases. at() throws for an offset past
  // the end instead of writing outside the buffer.
  bytes.at(at) = value;
  return bytes;
}
Bytes cut(Bytes bytes, std::size_t keep) {
  // resize would add zero bytes if `keep` were above the size, so `keep` has to be smaller for the
  // value to be cut short.
  bytes.resize(keep);
  return bytes;
}

// Encodes into a fresh buffer, so the offsets used by the cases count from the value's first byte.
template <class Encode>
Bytes encoded(Encode encode, const auto& value) {
  Bytes bytes;
  encode(bytes, value);
  return bytes;
}

// A flag or presence byte above 1 gives BadValue, an unknown kind BadTag, missing bytes Truncated
// and a count over the limit TooLong.
TEST(ComponentWire, RefusesBadBytes) {
  const Bytes body = encoded(encode_body, components::Body{});
  const Bytes footing = encoded(encode_footing, Footing{});
  // A default move is a vault: climb tag at 0, kind at 1, doubles from 2 to 105 and the
  // open-ground byte at 2 + 13 * 8 = 106. Cutting at 40 therefore lands among the doubles.
  const Bytes climber = encoded(encode_climber, Climber{.climb = ClimbMove{}});
  const Bytes rest = encoded(encode_climber, Climber{});
  // Holds the count and nothing else, yet TooLong is wanted: the limit has to be checked before
  // the bytes left.
  Bytes many_wounds;
  ov_net::codec::write_varint_u32(many_wounds, 1025);
  Bytes counted_past_the_bytes;
  ov_net::codec::write_varint_u32(counted_past_the_bytes, 1000);
  // 1000 is within the limit, but a wound takes at least 9 bytes, so 100 bytes hold no more than
  // 11 of them.
  counted_past_the_bytes.resize(counted_past_the_bytes.size() + 100, 0);
  struct Case {
    const char* name;
    Bytes bytes;
    DecodeError (*decode)(const Bytes&);
    DecodeError want;
  };
  // These lambdas capture nothing, which lets them convert to the plain function pointer in
  // `Case`.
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
      {"a climb kind of 4", changed(climber, 1, 4), climber_error, DecodeError::BadTag},
      {"a vault's open-ground byte of 2", changed(climber, 2 + 13 * 8, 2), climber_error, DecodeError::BadValue},
      {"an active byte of 2", changed(rest, 9, 2), climber_error, DecodeError::BadValue},
      {"a climb cut inside its move", cut(climber, 40), climber_error, DecodeError::Truncated},
      {"1025 wounds", many_wounds, wounds_error, DecodeError::TooLong},
      {"a wound count past the bytes left", counted_past_the_bytes, wounds_error, DecodeError::Truncated},
  };
  for (const Case& c : cases) EXPECT_EQ(c.decode(c.bytes), c.want) << c.name;
}

namespace items = ov_rules::items;

// A new knight's gear: sword, shield, bow, focus, padded mail and primer worn, twelve empty places, three pages.
fighting::Gear new_knight_gear() {
  fighting::Gear gear;
  gear.worn = {6, 7, 8, 9, 10, items::kNoItem, items::kNoItem, 56, items::kNoItem, items::kNoItem};
  gear.book_places = {50, 51, 53};
  return gear;
}

// The 0 fills the field where a stolen stack keeps its two marks. On the wire a loose stack is
// kind, count and a mark tag: 3 bytes while the count is below 128.
items::ItemStack loose(items::ItemKind kind, std::uint32_t count) {
  return items::ItemStack{items::StackState::Loose, 0, count, kind};
}
// Packs two 32-bit marks into one value with `first` in the low half: marks 1 and 2 give
// 0x0000000200000001. `second` is widened before the shift because shifting a 32-bit value by 32
// is undefined.
items::ItemStack stolen(items::ItemKind kind, std::uint32_t count, std::uint32_t first, std::uint32_t second) {
  return items::ItemStack{items::StackState::Bound, std::uint64_t{first} | (std::uint64_t{second} << 32), count, kind};
}

TEST(ComponentWire, RoundTripsFightingStateGearAndMortalState) {
  expect_round_trip(fighting::Combat{}, encode_combat, decode_combat, 71, "a new fighter, whose marked 0 is one byte");
  // The ids 5 and 200 take 1 + 2 bytes, and the marked 300 takes 2 after its tag, where a marked 0
  // is the tag alone. State 13 must pass; 14 is refused further down.
  expect_round_trip(fighting::Combat{.state = 13, .weapon = 4, .marks = {5, 200}, .sprinting = true, .marked = 300,
                                     .next_weapon = 2, .aux_count = 128},
                    encode_combat, decode_combat, 71 + 3 + 2 + 1, "a fallen fighter with struck ids and a mark");
  // Worn 16 (six tagged kinds, four bare tags), pack 13 (a count and twelve empty tags), gold,
  // quick place, visit and purchase count 4, pages 7 (a count and three tagged kinds), stash gold
  // and stash count 2, experience 32: 74 together.
  expect_round_trip(new_knight_gear(), encode_gear, decode_gear, 74, "a new knight's gear");
  fighting::Gear carried = new_knight_gear();
  carried.bag[2] = loose(20, 3);
  carried.bag[4] = stolen(20, 2, 7, 0xFFFFFFFF);  // beside a plain stack of its kind, the empty place between
  carried.gold = 1234;
  carried.quick_item = 2;
  carried.visit = 9;
  // Three entries and their count take 4 bytes, so even 255 is a single plain byte; as a varint it
  // would need two.
  carried.bought = {0, 3, 255};
  // An empty page is a bare tag, so a gap in the book keeps its place: 1 for the count, 2 and 1
  // for the pages.
  carried.book_places = {50, items::kNoItem};
  // Two varint bytes reach only 16383, so 70000 takes three.
  carried.strongbox_gold = 70000;
  carried.strongbox = {loose(65, 1), stolen(1, 40, 1, 2)};
  carried.experience = {1.5, 0.0, 250.25, 1e9};
  // Worn 16; pack 1 + 10 empty + 4 loose + 10 stolen; gold 2, quick 2, visit 1, bought 4, pages 4; stash gold 3;
  // stash 1 + 3 + 5; experience 32.
  expect_round_trip(carried, encode_gear, decode_gear, 16 + 25 + 2 + 2 + 1 + 4 + 4 + 3 + 9 + 32,
                    "gear with stolen goods, purchases and a stash");
  // Two 0 tags, for no death and no mark, and the 8-byte revive.
  expect_round_trip(belongings::Mortal{}, encode_mortal, decode_mortal, 10, "a knight who is up");
  // The name takes 11 bytes, one for its length and ten for its letters, and the sack amount of
  // 300 takes two. The mark is a tag, id, kind and 8-byte value, with revive closing the message.
  expect_round_trip(
      belongings::Mortal{.death = belongings::DeathRecord{.extra = std::pair{1.0, -2.0}, .name = "the shrine", .x = 3,
                                                         .z = 4, .down_time = 0.5, .sack_amount = 300,
                                                         .sack_stacks = 2, .flag = 1, .known = true},
                         .mark = belongings::MortalMark{.id = 77, .kind = 5, .value = 1.25},
                         .revive = 0.5},
      encode_mortal, decode_mortal, 1 + 16 + 11 + 1 + 17 + 8 + 2 + 1 + 1 + 1 + 1 + 8 + 8, "a fallen knight reviving another");
}

TEST(ComponentWire, KeepsTheBytesOfEveryPlaceAndMark) {
  EXPECT_EQ(encoded(encode_mortal, belongings::Mortal{}), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Twenty places, each a stolen stack whose marks take five bytes, come back as the same bytes.
  fighting::Gear full = new_knight_gear();
  // Marks from 2^28 up need five varint bytes, the longest a 32-bit value gets. A place is then
  // tag, kind, count, mark tag and 10 bytes of marks, 14 in all.
  full.bag.assign(20, stolen(30, 1, 0xF0000000, 0xFFFFFFFF));
  const Bytes bytes = encoded(encode_gear, full);
  Cursor c(bytes);
  const auto back = decode_gear(c);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(encoded(encode_gear, *back), bytes);
  // A stash stack has no place tag: its first byte is the kind.
  fighting::Gear stash;
  stash.worn.fill(items::kNoItem);
  stash.bag.clear();
  stash.strongbox = {loose(42, 1)};
  // Ten bare worn tags come first, then eight one-byte fields at 10 to 17: pack count, gold, quick
  // place, visit, purchase count, page count, stash gold and stash count.
  EXPECT_EQ(encoded(encode_gear, stash).at(18), 42);
}

TEST(ComponentWire, TakesAQuickPlaceAsItComesAndTheRulesTakeOnePastThePackAsNone) {
  fighting::Gear gear = new_knight_gear();
  // The pack has twelve places, so 40 points past it. The decoder does not compare the two, and
  // the value must come back as sent.
  gear.quick_item = 40;
  const Bytes bytes = encoded(encode_gear, gear);
  Cursor c(bytes);
  auto back = decode_gear(c);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->quick_item, std::optional<std::uint8_t>(40));
  const items::ItemKind potion = *items::find_item_kind("healthPotion");
  ASSERT_EQ(items::inventory_add(*back, potion, 1), 1u);
  // The pack was empty, so the potion lands in place 0. The 40 counts as no quick place, which
  // leaves the add free to point it at the potion.
  EXPECT_EQ(back->quick_item, std::optional<std::uint8_t>(0)) << "the place that took the potion";
}

TEST(ComponentWire, RefusesBadFightingGearAndMortalBytes) {
  const Bytes combat = encoded(encode_combat, fighting::Combat{});
  // One struck id puts a byte to spoil at 28, right after the count at 27.
  const Bytes struck = encoded(encode_combat, fighting::Combat{.marks = {9}});
  // With nothing worn and no pack places, each field before the experience is one byte, which
  // keeps the offsets below simple.
  fighting::Gear bare;
  bare.worn.fill(items::kNoItem);
  bare.bag.clear();
  const Bytes gear = encoded(encode_gear, bare);  // 10 worn, pack 10, gold 11 .. stash count 17, then 32
  fighting::Gear one = bare;
  one.bag = {stolen(3, 1, 1, 1)};
  const Bytes stack = encoded(encode_gear, one);  // place tag 11, kind 12, count 13, mark tag 14
  // Bare gear has no worn kind to spoil; here the first worn place has its tag at 0 and its kind
  // at 1.
  const Bytes knight = encoded(encode_gear, new_knight_gear());
  const Bytes up = encoded(encode_mortal, belongings::Mortal{});
  // Writes a count followed by `then` bytes of 1. With 2000 of them, 1025 one-byte entries would
  // fit, so a refusal comes from the limit and not from a shortage.
  const auto list_of = [](std::uint32_t count, std::size_t then) {
    Bytes b;
    ov_net::codec::write_varint_u32(b, count);
    b.resize(b.size() + then, 1);
    return b;
  };
  // A death tag and 16 zero bytes put the name's length at 17. The 300 letters cover the 257
  // announced, so only the length is at fault.
  Bytes long_name{1};
  long_name.resize(17, 0);
  ov_net::codec::write_varint_u32(long_name, 257);
  long_name.resize(long_name.size() + 300, 'a');
  Bytes bad_name{1};
  bad_name.resize(17, 0);
  // A name of length 1 whose single byte is 0xFF, which valid UTF-8 never contains.
  bad_name.insert(bad_name.end(), {1, 0xFF, 0});
  // No death, then a mark with id 0 and kind 0. The zeros up to 20 bytes fill its value and
  // revive, so the id alone is refused.
  Bytes mark_of_nobody{0, 1, 0, 0};
  mark_of_nobody.resize(20, 0);
  struct Case {
    const char* name;
    Bytes bytes;
    DecodeError (*decode)(const Bytes&);
    DecodeError want;
  };
  auto combat_error = [](const Bytes& b) { Cursor c(b); return decode_combat(c).error(); };
  auto gear_error = [](const Bytes& b) { Cursor c(b); return decode_gear(c).error(); };
  auto mortal_error = [](const Bytes& b) { Cursor c(b); return decode_mortal(c).error(); };
  // Counts are weighed against the bytes after them: 100 struck ids with 43 left, 40 pack places
  // with 39 left, and 11 stash stacks of at least 3 bytes, 33 in all, with 32 left.
  const Case cases[] = {
      {"a combat state of 14", changed(combat, 0, 14), combat_error, DecodeError::BadTag},
      {"a queued byte of 2", changed(combat, 18, 2), combat_error, DecodeError::BadValue},
      {"1025 struck ids", list_of(1025, 2000), [](const Bytes& b) {
         // Keeps the 27 bytes before the struck count and puts the long list in place of the rest.
         Bytes all = cut(encoded(encode_combat, fighting::Combat{}), 27);
         all.insert(all.end(), b.begin(), b.end());
         Cursor c(all);
         return decode_combat(c).error();
       }, DecodeError::TooLong},
      {"more struck ids than bytes left", changed(combat, 27, 100), combat_error, DecodeError::Truncated},
      {"a struck id of 0", changed(struck, 28, 0), combat_error, DecodeError::BadValue},
      {"a marked tag of 2", changed(combat, 38, 2), combat_error, DecodeError::BadValue},
      {"a marked tag of 1 with the id 0", changed(changed(combat, 38, 1), 39, 0), combat_error, DecodeError::BadValue},
      {"a sprinting byte of 2", changed(combat, 69, 2), combat_error, DecodeError::BadValue},
      {"a worn tag of 2", changed(gear, 0, 2), gear_error, DecodeError::BadValue},
      {"a worn kind of 66", changed(knight, 1, 66), gear_error, DecodeError::BadTag},
      {"1025 pack places", [&] {
         // Keeps the ten worn tags and lets the list replace the pack and what follows. This
         // lambda is called on the spot, so it may capture locals.
         Bytes b = cut(gear, 10);
         const Bytes rest = list_of(1025, 2000);
         b.insert(b.end(), rest.begin(), rest.end());
         return b;
       }(), gear_error, DecodeError::TooLong},
      {"more pack places than bytes left", changed(gear, 10, 40), gear_error, DecodeError::Truncated},
      {"a place tag of 2", changed(stack, 11, 2), gear_error, DecodeError::BadValue},
      {"a stack kind of 66", changed(stack, 12, 66), gear_error, DecodeError::BadTag},
      {"a mark tag of 2", changed(stack, 14, 2), gear_error, DecodeError::BadValue},
      {"more stash stacks than a third of the bytes left", changed(gear, 17, 11), gear_error, DecodeError::Truncated},
      {"gear ending inside its experience", cut(gear, 49), gear_error, DecodeError::Truncated},
      {"a death tag of 2", changed(up, 0, 2), mortal_error, DecodeError::BadValue},
      {"a mark naming nobody", mark_of_nobody, mortal_error, DecodeError::BadValue},
      {"a wake place name of 257 bytes", long_name, mortal_error, DecodeError::TooLong},
      {"a wake place name that is not UTF-8", bad_name, mortal_error, DecodeError::BadUtf8},
      {"a revive cut short", cut(up, 9), mortal_error, DecodeError::Truncated},
  };
  for (const Case& c : cases) EXPECT_EQ(c.decode(c.bytes), c.want) << c.name;
}

TEST(ComponentWire, AboardAndReinsTakeTheirSizesAndRefuseBadBytes) {
  Bytes aboard;
  encode_aboard(aboard, boating::Aboard{.boat = 200, .aboard = 1, .seat = 0});
  // A presence tag, the boat and the seat. 200 as a varint is 72 with the continuation bit, 0xC8,
  // then 1: 72 + 1 * 128.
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
  // The stick and heading modes each carry 8 bytes more than loose reins.
  const Size sizes[] = {{"loose", riding::Reins{}, 14},
                        {"stick", riding::Reins{.mode = riding::kReinsStick, .x = -0.25, .y = 0.5}, 22},
                        {"heading",
                         riding::Reins{.mode = riding::kReinsHeading, .x = 1.5, .y = 1.0, .canter = true, .hold_walk = true, .sidestep = true},
                         22}};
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
  // In loose reins the control tag sits at 8 and a flag at 9; an unknown tag is BadTag, while a
  // flag above 1 is BadValue.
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
