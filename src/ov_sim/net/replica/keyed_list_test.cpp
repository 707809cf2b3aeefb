/*
 * Feeds hand-written bytes, plus one recorded section, to the keyed-list reader and compares the
 * merged list, the error and the bytes left over. A section is two runs in a row: steps to removed
 * ids closed by 0, then changed records (step, mask, a zigzag difference per mask bit) closed by
 * 0. Both runs start from -1, so a step of 1 is id 0 and 0 is free to end a run. Most cases go
 * through `read`, which pairs the bytes with a baseline, a section's shape and a tick delta;
 * `step_list_id`, `read_id_range` and `find_by_id` are tested directly.
 */
#include "ov_sim/net/replica/keyed_list.hpp"

#include "ov_net/codec/write.hpp"
#include "ov_sim/net/replica/world_lists.hpp"
#include "ov_sim/testing/recorded_snapshots.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace ov_sim::net::replica {
namespace keyed_list_cases {

using ov_net::codec::Bytes;
using ov_net::codec::Cursor;
using ov_net::codec::DecodeError;

// Callers give the ids in ascending order, the order the merge yields, because the results are
// compared whole against lists built here. The width is set even when there are no records, so
// `list_of(1, {})` is an empty list that still has one field per record.
KeyedList list_of(std::uint32_t width, std::initializer_list<std::pair<std::uint32_t, std::vector<std::int64_t>>> records) {
  KeyedList list;
  list.width = width;
  for (const auto& [id, fields] : records) list.push(id, fields);
  return list;
}

// What one call of the reader left behind: `error` is unset on success, and `left` counts the
// bytes it did not consume, so a test can tell that it stopped exactly at the closing 0.
struct Read {
  std::optional<DecodeError> error;
  KeyedList list;
  std::uint64_t left = 0;
};

Read read(const Bytes& bytes, const KeyedList& base, ListShape shape, std::uint32_t delta) {
  Cursor c(bytes);
  // The reader needs this list to work in; the tests judge removals by the merged list instead.
  std::vector<std::uint32_t> removed;
  Read r;
  const auto result = read_keyed_list(c, base, shape, delta, removed, r.list);
  if (!result) r.error = result.error();
  r.left = c.remaining;
  return r;
}

// The shapes of real sections, so the expected numbers below depend on their widths and per-tick
// rates: 6 fields for loot, 10 for wild, 1 for picked.
const ListShape kLoot = world_list_shape(list_index(kSectionLoot));
const ListShape kWild = world_list_shape(list_index(kSectionWild));
const ListShape kPicked = world_list_shape(list_index(kSectionPicked));

TEST(KeyedList, TwoZeroBytesCarryTheBaselineAdvancedByItsRates) {
  // Only the last loot field has a rate, 1 per tick. Over 7 ticks 6 becomes 13 and -1 becomes 6,
  // while the other fields stay, though neither record is mentioned in the bytes.
  const KeyedList loot = list_of(6, {{2, {1, 2, 3, 4, 5, 6}}, {9, {0, 0, 0, 0, 0, -1}}});
  const Read r = read({0, 0}, loot, kLoot, 7);
  ASSERT_FALSE(r.error);
  EXPECT_EQ(r.list, list_of(6, {{2, {1, 2, 3, 4, 5, 13}}, {9, {0, 0, 0, 0, 0, 6}}}));

  KeyedList wild;
  wild.width = 10;
  wild.push(4, std::array<std::int64_t, 10>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  const Read w = read({0, 0}, wild, kWild, 3);
  ASSERT_FALSE(w.error);
  // Field 6 moves by 100 a tick: 1 + 3 * 100 = 301. Its neighbour, field 5, has no rate and stays
  // 1.
  EXPECT_EQ(w.list.record(0)[6], 301);
  EXPECT_EQ(w.list.record(0)[5], 1);
  // Without rates a list comes back as it was.
  const KeyedList picked = list_of(1, {{3, {5}}});
  EXPECT_EQ(read({0, 0}, picked, kPicked, 100).list, picked);
}

TEST(KeyedList, ChangesMergeWithTheBaselineInIdOrder) {
  // The gaps between the ids leave room for a change to fall before, between or after baseline
  // records.
  const KeyedList base = list_of(1, {{1, {10}}, {3, {30}}, {5, {50}}, {7, {70}}, {9, {90}}});
  struct Case {
    const char* what;
    Bytes bytes;
    KeyedList want;
  };
  // Worked from the first rows: 4 4 0 removes -1 + 4 = 3 and 3 + 4 = 7. In 0 3 1 6 0 nothing is
  // removed, step 3 reaches id 2, mask 1 announces field 0, and zigzag 6 is +3 on a zero record.
  // In 6 0 6 1 2 0 id 5 is removed and sent again, yet its difference of +1 still counts from the
  // baseline's 50, giving 51.
  const Case cases[] = {
      {"removed 3 and 7 as 4 4 0", {4, 4, 0, 0}, list_of(1, {{1, {10}}, {5, {50}}, {9, {90}}})},
      {"a new id starts from zeros", {0, 3, 1, 6, 0}, list_of(1, {{1, {10}}, {2, {3}}, {3, {30}}, {5, {50}}, {7, {70}}, {9, {90}}})},
      {"mask 0 re-sends unchanged", {0, 6, 0, 0}, base},
      {"removed and re-sent is there once, from the baseline", {6, 0, 6, 1, 2, 0},
       list_of(1, {{1, {10}}, {3, {30}}, {5, {51}}, {7, {70}}, {9, {90}}})},
      {"the changed ids restart at -1", {4, 0, 2, 1, 1, 0}, list_of(1, {{1, {9}}, {5, {50}}, {7, {70}}, {9, {90}}})},
      {"a removed id the baseline lacks is ignored", {5, 0, 0}, base},
      {"a change past the last baseline id", {0, 12, 1, 2, 0}, list_of(1, {{1, {10}}, {3, {30}}, {5, {50}}, {7, {70}}, {9, {90}}, {11, {1}}})},
  };
  for (const Case& c : cases) {
    const Read r = read(c.bytes, base, kPicked, 0);
    ASSERT_FALSE(r.error) << c.what;
    EXPECT_EQ(r.list, c.want) << c.what;
    // Leftover bytes would mean the reader closed a run too early, which an equal list alone would
    // not show.
    EXPECT_EQ(r.left, 0u) << c.what;
  }
}

TEST(KeyedList, BadStepsAndMasksAreRefused) {
  struct Case {
    const char* what;
    Bytes bytes;
    ListShape shape;
    std::optional<DecodeError> error;
  };
  // Bit 6 is the first one outside a record of six fields, so 0x40 names a field that does not
  // exist. 0x3F sets bits 0 to 5 and is the largest mask allowed.
  Bytes mask_40{0, 1};
  ov_net::codec::write_varint_u64(mask_40, 0x40);
  Bytes mask_3f{0, 1};
  ov_net::codec::write_varint_u64(mask_3f, 0x3F);
  // One difference of +1 (zigzag 2) for each of the six mask bits; the 0 after them closes the
  // changed run.
  for (int i = 0; i < 6; ++i) mask_3f.push_back(2);
  mask_3f.push_back(0);
  Bytes past_u32;  // −1 + 2^32 is the last id; one more is too far
  ov_net::codec::write_varint_u64(past_u32, 0x1'0000'0000ULL);
  ov_net::codec::write_varint_u64(past_u32, 1);
  Bytes top_id;
  ov_net::codec::write_varint_u64(top_id, 0x1'0000'0000ULL);
  top_id.push_back(0);
  top_id.push_back(0);
  // 2^63 has only the top bit set, so read as i64 it is negative and would walk the ids backwards.
  Bytes negative;
  ov_net::codec::write_varint_u64(negative, 0x8000'0000'0000'0000ULL);
  // After id 18 the largest step that is not negative as i64 would pass the i64 range, were it added first.
  constexpr std::uint64_t kLargestStep = 0x7FFF'FFFF'FFFF'FFFFULL;
  // Step 19 from -1 lands on id 18, which leaves too little room in an i64 for the step that
  // follows.
  Bytes removed_past_i64{19};
  ov_net::codec::write_varint_u64(removed_past_i64, kLargestStep);
  // The same overflow in the second run: the first 0 ends the removals, 19 reaches id 18, and the
  // next 0 is that record's empty mask.
  Bytes record_past_i64{0, 19, 0};
  ov_net::codec::write_varint_u64(record_past_i64, kLargestStep);
  Bytes record_to_top{0, 19, 0};  // 18, then the step that ends on the last id exactly
  ov_net::codec::write_varint_u64(record_to_top, 0xFFFF'FFFFULL - 18);
  record_to_top.push_back(0);
  record_to_top.push_back(0);
  const ListShape doors = world_list_shape(list_index(kSectionOpenDoors));
  const Case cases[] = {
      {"mask 0x40 in a list of 6", mask_40, kLoot, DecodeError::BadValue},
      {"mask 0x3F in a list of 6", mask_3f, kLoot, std::nullopt},
      {"an id past the u32 range", past_u32, kLoot, DecodeError::BadValue},
      {"the id 0xFFFFFFFF", top_id, kLoot, std::nullopt},
      {"a step negative as i64", negative, kLoot, DecodeError::BadValue},
      {"a removed-id step of 2^63 - 1 after id 18", removed_past_i64, kLoot, DecodeError::BadValue},
      {"a record-id step of 2^63 - 1 after id 18", record_past_i64, doors, DecodeError::BadValue},
      {"a record-id step from 18 to 0xFFFFFFFF", record_to_top, doors, std::nullopt},
      {"a mask in a list of ids only", {0, 1, 1, 0}, doors, DecodeError::BadValue},
      {"mask 0 in a list of ids only", {0, 1, 0, 0}, doors, std::nullopt},
      {"cut inside the changes", {0, 1, 1}, kLoot, DecodeError::Truncated},
      {"an eleven-byte varint", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, kLoot, DecodeError::BadVarint},
  };
  for (const Case& c : cases) {
    KeyedList empty;
    // The base has no records but must agree with the shape on the width, which differs from case
    // to case.
    empty.width = c.shape.width;
    const Read r = read(c.bytes, empty, c.shape, 0);
    EXPECT_EQ(r.error, c.error) << c.what;
  }
}

// The room is 0xFFFFFFFF minus the running id, and comparing the step with it first keeps the sum
// inside i64. From 18 a step of 2^64 - 1 must also fail: as i64 it is -1 and would lead back to
// 17.
TEST(KeyedList, AStepIsCheckedAgainstTheRoomLeftBeforeItIsAdded) {
  constexpr std::int64_t kLast = 0xFFFF'FFFF;
  struct Case {
    std::int64_t running;
    std::uint64_t step;
    std::optional<std::uint32_t> id;
  };
  const Case cases[] = {
      {-1, 1, 0},
      {-1, 0x1'0000'0000ULL, 0xFFFF'FFFFU},
      {-1, 0x1'0000'0001ULL, std::nullopt},
      {18, 0x7FFF'FFFF'FFFF'FFFFULL, std::nullopt},
      {18, 0xFFFF'FFFF'FFFF'FFFFULL, std::nullopt},
      {kLast - 1, 1, 0xFFFF'FFFFU},
      {kLast, 1, std::nullopt},
      {kLast, 0x7FFF'FFFF'FFFF'FFFFULL, std::nullopt},
  };
  for (const Case& c : cases) {
    // A copy, because `step_list_id` moves the running id through its reference and the case's own
    // value is still needed to check that a refusal left it alone.
    std::int64_t running = c.running;
    const auto id = step_list_id(running, c.step);
    ASSERT_EQ(id.has_value(), c.id.has_value()) << c.running << " + " << c.step;
    if (c.id) {
      EXPECT_EQ(*id, *c.id) << c.running << " + " << c.step;
      EXPECT_EQ(running, std::int64_t{*c.id});
    } else {
      EXPECT_EQ(id.error(), DecodeError::BadValue) << c.running << " + " << c.step;
      EXPECT_EQ(running, c.running) << "a refused step moves the run";
    }
  }
}

// The limit holds for the merged list, not for the number of changes sent: a small section can
// push a full baseline over it, and a removal makes room for a new id.
TEST(KeyedList, AListMayNotGrowPast65536RecordsAcrossSnapshots) {
  KeyedList full;
  full.width = 1;
  for (std::uint32_t id = 0; id < kMaxListRecords; ++id) full.push(id, std::array<std::int64_t, 1>{1});
  // Section bytes: the removed ids' steps, 0, then per changed record its step and mask 0, then 0.
  const auto section = [](std::vector<std::uint64_t> removed_steps, std::vector<std::uint64_t> changed_steps) {
    Bytes out;
    for (const std::uint64_t step : removed_steps) ov_net::codec::write_varint_u64(out, step);
    out.push_back(0);
    for (const std::uint64_t step : changed_steps) {
      ov_net::codec::write_varint_u64(out, step);
      out.push_back(0);
    }
    out.push_back(0);
    return out;
  };
  const KeyedList empty = list_of(1, {});
  // The full baseline holds ids 0 to 65535. Step 70001 reaches the new id 70000, one record too
  // many; step 6 reaches id 5, which is already there; removing id 0 with step 1 first brings the
  // count back to 65536. A run of 65537 steps of 1 names ids 0 to 65536.
  const struct {
    const char* name;
    const KeyedList& base;
    Bytes bytes;
    std::optional<DecodeError> error;
  } cases[] = {
      {"a full baseline and one new id", full, section({}, {70001}), DecodeError::TooLong},
      {"a full baseline re-sending one of its ids", full, section({}, {6}), std::nullopt},
      {"a full baseline trading one id for another", full, section({1}, {70001}), std::nullopt},
      {"65537 new ids at once", empty, section({}, std::vector<std::uint64_t>(kMaxListRecords + 1, 1)),
       DecodeError::TooLong},
      {"65536 new ids at once", empty, section({}, std::vector<std::uint64_t>(kMaxListRecords, 1)), std::nullopt},
  };
  for (const auto& c : cases) {
    const Read r = read(c.bytes, c.base, kPicked, 0);
    EXPECT_EQ(r.error, c.error) << c.name;
    if (!c.error) {
      EXPECT_EQ(r.list.size(), kMaxListRecords) << c.name;
    }
  }
}

// An id range is a total, a known count and then total - known ids. The difference is the sender's
// claim, so it must be held against the 2^20 limit and the bytes present before memory is set
// aside for it. Known above total has to be refused too, since the unsigned difference would wrap.
TEST(KeyedList, IdRangesAreCheckedBeforeAnythingIsReserved) {
  struct Case {
    const char* what;
    std::uint32_t total;
    std::uint32_t known;
    std::size_t ids;  // ids actually following
    std::optional<DecodeError> error;
  };
  const Case cases[] = {
      {"total = known", 5, 5, 0, std::nullopt},
      {"three new ids", 5, 2, 3, std::nullopt},
      {"known above total", 2, 3, 0, DecodeError::BadValue},
      {"2^20 ids promised, none sent", (1U << 20) + 1, 1, 0, DecodeError::Truncated},
      {"2^20 + 1 ids", (1U << 20) + 2, 1, 0, DecodeError::BadValue},
      {"a hundred thousand ids promised in three bytes", 100000, 0, 3, DecodeError::Truncated},
  };
  for (const Case& c : cases) {
    Bytes bytes;
    ov_net::codec::write_varint_u32(bytes, c.total);
    ov_net::codec::write_varint_u32(bytes, c.known);
    for (std::size_t i = 0; i < c.ids; ++i) bytes.push_back(static_cast<std::uint8_t>(i + 1));
    Cursor cursor(bytes);
    // Starts with an old entry, so the size check on success also shows that earlier content is
    // replaced: with total = known the list must end up empty.
    std::vector<std::uint32_t> ids{99};
    const auto total = read_id_range(cursor, ids);
    if (c.error) {
      EXPECT_EQ(total.error(), *c.error) << c.what;
      // A reserve made from the promised count would leave room for 100000 ids or more here, even
      // though the read failed.
      EXPECT_LT(ids.capacity(), 1000u) << c.what;
      continue;
    }
    ASSERT_TRUE(total) << c.what;
    EXPECT_EQ(*total, c.total) << c.what;
    EXPECT_EQ(ids.size(), c.ids) << c.what;
  }
}

TEST(KeyedList, FindByIdHandlesEmptyAndSingleArrays) {
  struct Item {
    std::uint32_t id;
    int value;
  };
  const std::vector<Item> none;
  EXPECT_EQ(find_by_id(std::span<const Item>(none), 0, &Item::id), nullptr);
  const std::vector<Item> one{{1, 10}};
  EXPECT_EQ(find_by_id(std::span<const Item>(one), 0, &Item::id), nullptr);
  EXPECT_EQ(find_by_id(std::span<const Item>(one), 1, &Item::id)->value, 10);
  // Ascending ids with gaps: 5 falls between two entries and 101 past the last, the two ways a
  // search can end beside a wrong item.
  const std::vector<Item> many{{2, 1}, {4, 2}, {9, 3}, {100, 4}};
  for (const Item& item : many) EXPECT_EQ(find_by_id(std::span<const Item>(many), item.id, &Item::id)->value, item.value);
  EXPECT_EQ(find_by_id(std::span<const Item>(many), 5, &Item::id), nullptr);
  EXPECT_EQ(find_by_id(std::span<const Item>(many), 101, &Item::id), nullptr);
}

TEST(KeyedList, TheHostsWriterRoundTripsThroughTheReader) {
  namespace recorded = ov_sim::testing::recorded;
  const KeyedList base = recorded::loot_base();
  const KeyedList now = recorded::loot_now();
  // Pins the recorded target list to literal values, so the comparison after the read does not
  // rest on the recording alone.
  EXPECT_EQ(now, list_of(6, {{0, {9, 0, 0, 0, 0, 0}}, {4, {0, 0, 0, 0, 0, 3}}, {8, {5, 5, 5, -7, 5, 9}},
                             {70000, {1, 2, 3, 4, 5, 6}}}));
  const Bytes bytes = ov_sim::testing::recorded_snapshot(recorded::kLootChanges);
  const Read r = read(bytes, base, kLoot, recorded::kLootDelta);
  ASSERT_FALSE(r.error);
  EXPECT_EQ(r.list, now);
  EXPECT_EQ(r.left, 0u);
}

}  // namespace keyed_list_cases
}  // namespace ov_sim::net::replica
