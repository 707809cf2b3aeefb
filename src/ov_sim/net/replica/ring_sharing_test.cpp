// The replica's ring of 32 states holds each applied snapshot's whole people and route points, but a state
// shares with the others whatever it did not change (people_list.hpp). These cases feed snapshots through
// `apply_snapshot` and check that every slot still reads as its own tick's state after later snapshots change
// the people, that a faulty snapshot leaves every slot as it was, and that a hostile host's crowd (the most
// people and points the bounds allow, then 256 snapshots changing a route each, or touching people spread over
// the whole list) leaves the ring holding a few hundred megabytes at most rather than a copy per slot.
#include "ov_sim/net/replica/replica.hpp"

#include "ov_base/testing/counting_new.hpp"
#include "ov_net/codec/write.hpp"
#include "ov_sim/component_wire.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/net/replica/sections.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/testing/recorded_snapshots.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace ov_sim::net::replica {
namespace ring_sharing_cases {

namespace codec = ov_net::codec;
using codec::Bytes;

constexpr std::uint32_t kOwn = 7;
// The most bytes a snapshot can have: 32 parts, each a message of the latest lane over the WebSocket link
// (16,384 bytes with its lane byte and header).
constexpr std::size_t kSnapshotBound = 32 * 16'000;
constexpr std::size_t kMegabyte = 1'000'000;

// One changed person of a people section: the fields it adds to and, when `route` is set, the route it sets
// off on (`route` points, each `step` centimetres along x from the last).
struct Sent {
  std::uint32_t id = 0;
  std::int64_t x = 0;     // added to field 2
  std::int64_t turn = 0;  // added to field 4
  std::uint32_t route = 0;
  std::int64_t step = 1;
  bool new_route = false;
};

// A snapshot of the people section alone (`sent` ascending by id, `removed` ascending), then the end tag.
Bytes people_snapshot(const std::vector<Sent>& sent, const std::vector<std::uint32_t>& removed = {}) {
  Bytes out{kSectionPeople};
  std::int64_t last = -1;
  for (const std::uint32_t id : removed) {
    codec::write_varint_u64(out, static_cast<std::uint64_t>(id - last));
    last = id;
  }
  out.push_back(0);
  last = -1;
  for (const Sent& s : sent) {
    codec::write_varint_u64(out, static_cast<std::uint64_t>(s.id - last));
    last = s.id;
    const std::uint64_t mask = (s.new_route ? 1U : 0U) | (s.x != 0 ? 0b100U : 0U) | (s.turn != 0 ? 0b10000U : 0U);
    codec::write_varint_u64(out, mask);
    if (s.x != 0) codec::write_varint_i64(out, s.x);
    if (s.turn != 0) codec::write_varint_i64(out, s.turn);
    if (s.new_route) {
      codec::write_varint_u32(out, s.route);
      for (std::uint32_t k = 1; k < s.route; ++k) {
        codec::write_varint_i64(out, s.step);
        codec::write_varint_i64(out, 0);
      }
    }
  }
  out.push_back(0);
  out.push_back(kSectionEnd);
  return out;
}

// What a slot reads: its tick, its people with their first points, and its points laid end to end.
struct Seen {
  std::uint32_t tick = 0;
  std::vector<PersonRecord> people;
  RoutePoints points;
  friend bool operator==(const Seen&, const Seen&) = default;
};
Seen seen(const SnapshotState& state) {
  return {state.tick, std::vector<PersonRecord>(state.people.begin(), state.people.end()), state.people_points.get()};
}

struct RingCase : ::testing::Test {
  Simulation sim = build_schedule(OptionsRecord{.seed = 3, .options = {}}, kOwn);

  RingCase() { ground::insert_ground(sim.world, PlainWorld{}); }

  Replica& replica() { return sim.world.resource_mut<Replica>(); }
  std::uint8_t apply(std::uint32_t tick, std::uint32_t base, const Bytes& bytes) {
    return apply_snapshot(sim, tick, base, 0, bytes);
  }
  std::array<Seen, kRingSize> every_slot() {
    std::array<Seen, kRingSize> out;
    for (std::size_t k = 0; k < kRingSize; ++k) out[k] = seen(replica().ring[k]);
    return out;
  }
};

// Persons 10, 20, ... 80, each with a route of `id / 10` points, for tick 1.
std::vector<Sent> first_people() {
  std::vector<Sent> out;
  for (std::uint32_t id = 10; id <= 80; id += 10) {
    out.push_back({.id = id, .x = id, .route = id / 10, .new_route = true});
  }
  return out;
}

TEST_F(RingCase, ASlotKeepsReadingItsOwnTicksPeopleAfterLaterSnapshotsChangeThem) {
  ASSERT_EQ(apply(1, 0, people_snapshot(first_people())), kApplied);
  const Seen one = seen(replica().ring[1]);
  ASSERT_EQ(one.people.size(), 8u);
  ASSERT_EQ(one.points.size(), 36u);
  // Tick 2: 20 turns, 40 takes a longer route, 60 leaves, 65 comes, 80 takes a shorter route.
  ASSERT_EQ(apply(2, 1,
                  people_snapshot({{.id = 20, .turn = 3},
                                   {.id = 40, .route = 9, .step = 7, .new_route = true},
                                   {.id = 65, .x = 5, .route = 2, .new_route = true},
                                   {.id = 80, .route = 1, .new_route = true}},
                                  {60})),
            kApplied);
  const Seen two = seen(replica().ring[2]);
  ASSERT_EQ(two.people.size(), 8u);
  EXPECT_EQ(two.people[1].heading, 3);
  EXPECT_EQ(two.people[3].point_count, 9u);
  EXPECT_EQ(two.people[5].id, 65u);
  EXPECT_EQ(two.people[7].first_point, two.points.size() - 1);
  // Tick 3 against tick 1 again, and ticks 4 to 40 each against the one before: every later snapshot changes
  // people the earlier slots hold.
  ASSERT_EQ(
      apply(3, 1,
            people_snapshot({{.id = 10, .turn = 1, .route = 3, .step = 2, .new_route = true}, {.id = 30, .x = 1}})),
      kApplied);
  const Seen three = seen(replica().ring[3]);
  EXPECT_EQ(seen(replica().ring[1]), one);
  EXPECT_EQ(seen(replica().ring[2]), two);
  for (std::uint32_t tick = 4; tick <= 33; ++tick) {
    const std::uint32_t id = 10 * (1 + tick % 8);
    ASSERT_EQ(
        apply(tick, tick - 1, people_snapshot({{.id = id, .turn = 1, .route = tick % 5, .new_route = tick % 2 == 0}})),
        kApplied);
    if (tick < 33) {
      EXPECT_EQ(seen(replica().ring[1]), one) << tick;
    }
    EXPECT_EQ(seen(replica().ring[2]), two) << tick;
    EXPECT_EQ(seen(replica().ring[3]), three) << tick;
  }
  // The people a later tick left alone are the very records its baseline holds.
  const SnapshotState& last = replica().ring[33 % kRingSize];
  const SnapshotState& before = replica().ring[32 % kRingSize];
  std::size_t same = 0;
  for (std::size_t i = 0; i < last.people.size(); ++i) {
    const auto [p, k] = last.people.pages().find(i);
    const auto [q, m] = before.people.pages().find(i);
    same += same_record(last.people.pages().page(p)[k], before.people.pages().page(q)[m]) ? 1 : 0;
  }
  EXPECT_EQ(same, last.people.size() - 1);
}

TEST_F(RingCase, AFaultySnapshotLeavesEverySlotAsItWas) {
  ASSERT_EQ(apply(1, 0, people_snapshot(first_people())), kApplied);
  for (std::uint32_t tick = 2; tick <= 40; ++tick) {
    ASSERT_EQ(apply(tick, tick - 1,
                    people_snapshot({{.id = 10 * (1 + tick % 8), .turn = 1, .route = 4, .new_route = tick % 3 == 0}})),
              kApplied);
  }
  const std::array<Seen, kRingSize> before = every_slot();
  const std::size_t bytes_before = held_bytes(replica());
  // Faults late in the decode, after people were changed and routes written, and one in the pass, after the
  // decode succeeded.
  Bytes cut = people_snapshot(
      {{.id = 10, .turn = 1, .route = 6, .new_route = true}, {.id = 50, .route = 3, .new_route = true}});
  cut.resize(cut.size() - 4);
  Bytes too_long{kSectionPeople, 0};
  codec::write_varint_u64(too_long, 21);
  too_long.push_back(0b10001);
  codec::write_varint_i64(too_long, 4);
  codec::write_varint_u32(too_long, 2);
  too_long.insert(too_long.end(), {2, 0});
  codec::write_varint_u64(too_long, 20);  // person 40 with a route past the bound
  too_long.push_back(1);
  codec::write_varint_u32(too_long, kMaxRoutePoints + 1);
  Bytes bad_own = people_snapshot({{.id = 10, .turn = 1, .route = 6, .new_route = true}});
  bad_own.pop_back();
  bad_own.push_back(kSectionOwn);
  namespace recorded = ov_sim::testing::recorded;
  static_assert(kOwn == recorded::kOwn);
  const Bytes own_head = ov_sim::testing::recorded_snapshot(recorded::own_header_name({kOwn, 1, 1}));
  const Bytes short_part = ov_sim::testing::recorded_snapshot(recorded::kShortPart);  // a body's payload cut short
  bad_own.insert(bad_own.end(), own_head.begin(), own_head.end());
  bad_own.insert(bad_own.end(), short_part.begin(), short_part.end());
  bad_own.push_back(kSectionEnd);
  const struct {
    const char* what;
    const Bytes& bytes;
    std::uint8_t code;
  } cases[] = {
      {"cut in a route", cut, static_cast<std::uint8_t>(codec::DecodeError::Truncated)},
      {"a route too long", too_long, static_cast<std::uint8_t>(codec::DecodeError::TooLong)},
      {"a body the pass cannot read", bad_own, static_cast<std::uint8_t>(codec::DecodeError::Truncated)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(apply(41, 40, c.bytes), c.code);
    EXPECT_EQ(replica().last_tick, 40u);
    EXPECT_EQ(every_slot(), before);
    // The new state's people and points are let go with it (the scratch state keeps only lists of its own).
    EXPECT_TRUE(replica().scratch.people.empty());
    EXPECT_EQ(replica().scratch.people_points.size(), 0u);
    EXPECT_LE(held_bytes(replica()), bytes_before + 1024);
  }
  // The slot the faulty snapshots would have taken still serves as a baseline.
  ASSERT_EQ(apply(41, 9, people_snapshot({{.id = 70, .turn = 2}})), kApplied);
  EXPECT_EQ(replica().ring[41 % kRingSize].people[6].heading, before[9].people[6].heading + 2);
}

TEST_F(RingCase, ASteadyStreamAllocatesNothingOnceTheRingIsWarm) {
  // 2,048 persons on routes of 8 points, then snapshots each turning a tenth of them, spread over every page
  // (and alternating which), each against the one before.
  std::vector<Sent> crowd;
  for (std::uint32_t id = 0; id < 2048; ++id) crowd.push_back({.id = id, .x = 1 + id, .route = 8, .new_route = true});
  ASSERT_EQ(apply(1, 0, people_snapshot(crowd)), kApplied);
  std::array<Bytes, 2> turns;
  for (std::uint32_t k = 0; k < 2; ++k) {
    std::vector<Sent> sent;
    for (std::uint32_t id = k; id < 2048; id += 10) sent.push_back({.id = id, .turn = 1});
    turns[k] = people_snapshot(sent);
  }
  std::uint32_t tick = 1;
  for (; tick < 200; ++tick) ASSERT_EQ(apply(tick + 1, tick, turns[tick % 2]), kApplied);
  const std::size_t before = ov_base::testing::allocations();
  for (; tick < 264; ++tick) ASSERT_EQ(apply(tick + 1, tick, turns[tick % 2]), kApplied);
  EXPECT_EQ(ov_base::testing::allocations() - before, 0u);
}

// The largest crowd the bounds allow: 65,536 persons with 32 points each (2,097,152 points), sent within the
// bound of a snapshot over ticks 1 to 10, each snapshot against the one before.
std::uint32_t send_crowd(RingCase& ring) {
  constexpr std::uint32_t kPerSnapshot = 6554;
  std::uint32_t tick = 0;
  for (std::uint32_t from = 0; from < kMaxListRecords; from += kPerSnapshot) {
    std::vector<Sent> sent;
    for (std::uint32_t id = from; id < std::min<std::uint32_t>(from + kPerSnapshot, kMaxListRecords); ++id) {
      sent.push_back({.id = id, .x = 1 + id % 5000, .route = 32, .new_route = true});
    }
    const Bytes bytes = people_snapshot(sent);
    EXPECT_LE(bytes.size(), kSnapshotBound);
    ++tick;
    EXPECT_EQ(ring.apply(tick, tick - 1, bytes), kApplied);
  }
  const SnapshotState& full = ring.replica().ring[tick];
  EXPECT_EQ(full.people.size(), kMaxListRecords);
  EXPECT_EQ(full.people_points.size(), kMaxPeoplePoints);
  return tick;
}

// Feeds snapshots up to tick 256, each against the one before and made by `next` for its tick, checking the
// ring's bytes as it goes (a ring that copies would pass the bound within a few snapshots); gives the bytes
// at the end.
template <class Next>
std::size_t feed_to_256(RingCase& ring, std::uint32_t tick, std::size_t bound, Next next) {
  for (++tick; tick <= 256; ++tick) {
    const Bytes bytes = next(tick);
    EXPECT_LE(bytes.size(), kSnapshotBound);
    EXPECT_EQ(ring.apply(tick, tick - 1, bytes), kApplied) << tick;
    if (tick % 32 == 0) {
      const std::size_t held = held_bytes(ring.replica());
      if (held > bound) return held;
    }
  }
  return held_bytes(ring.replica());
}

TEST_F(RingCase, AHostileCrowdChangingOneRouteASnapshotLeavesTheRingUnder300Megabytes) {
  const std::uint32_t tick = send_crowd(*this);
  const std::size_t held = feed_to_256(*this, tick, 300 * kMegabyte, [](std::uint32_t t) {
    // A route of another length each time, so that the first points of everyone after it move.
    const std::uint32_t id = (t * 7919U) % kMaxListRecords;
    return people_snapshot({{.id = id, .route = 31 + t % 2, .step = 2 + t % 3, .new_route = true}});
  });
  std::printf("the ring after a crowd of 65,536 people and 2,097,152 points and 246 route changes: %zu MB\n",
              held / kMegabyte);
  EXPECT_LE(held, 300 * kMegabyte);
  // Every slot of the last 32 ticks reads as its tick: the newest holds the last route sent.
  const SnapshotState& newest = replica().ring[256 % kRingSize];
  EXPECT_EQ(newest.tick, 256u);
  EXPECT_EQ(newest.people[(256 * 7919U) % kMaxListRecords].point_count, 31u);
}

TEST_F(RingCase, AHostileCrowdTouchingPeopleSpreadOverTheListLeavesTheRingUnder300Megabytes) {
  const std::uint32_t tick = send_crowd(*this);
  const std::size_t held = feed_to_256(*this, tick, 300 * kMegabyte, [](std::uint32_t t) {
    // One person in every 32 turns, in every page of the list, a different one each time.
    std::vector<Sent> sent;
    for (std::uint32_t id = t % 32; id < kMaxListRecords; id += 32) sent.push_back({.id = id, .turn = 1});
    return people_snapshot(sent);
  });
  std::printf("the ring after the crowd and 246 snapshots turning one person in 32: %zu MB\n", held / kMegabyte);
  EXPECT_LE(held, 300 * kMegabyte);
  const SnapshotState& newest = replica().ring[256 % kRingSize];
  EXPECT_EQ(newest.people[0].heading, 8);   // turned at ticks 32, 64, ... 256
  EXPECT_EQ(newest.people[1].heading, 7);   // at 33, 65, ... 225
  EXPECT_EQ(newest.people[11].heading, 8);  // at 11, 43, ... 235
}

}  // namespace ring_sharing_cases
}  // namespace ov_sim::net::replica
