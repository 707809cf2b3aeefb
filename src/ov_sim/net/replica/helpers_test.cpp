#include "ov_sim/net/replica/helpers.hpp"

#include "ov_sim/components.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/testing/snapshot_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::net::replica {
namespace helpers_cases {

using ov_net::codec::Cursor;
using ov_net::codec::DecodeError;

PersonRecord person(std::uint32_t id, std::uint32_t first, std::uint32_t count) {
  PersonRecord p;
  p.id = id;
  p.x = id * 100;
  p.first_point = first;
  p.point_count = count;
  return p;
}

SharedRoutePoints shared_points(RoutePoints points) {
  SharedRoutePoints out;
  out.assign(std::move(points));
  return out;
}

// The baseline of the carry-forward cases: people 2, 5, 9, 12 owning runs of 2, 0, 3 and 1 points.
struct CarryCase : ::testing::Test {
  SharedRoutePoints prev_points = shared_points(testing::in_metres({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}));
  std::vector<PersonRecord> prev_people{person(2, 0, 2), person(5, 2, 0), person(9, 2, 3), person(12, 5, 1)};
  std::vector<std::uint32_t> removed_ids;
  std::vector<PersonRecord> people;
  SharedRoutePoints points;
  PeopleWriter out{people, points, prev_points};

  void carry(RemovedCursor& removed, PeopleCursor& prev, bool bounded, std::uint32_t bound) {
    carry_forward(removed, out, prev, bounded, bound);
    out.finish();
  }
};

TEST_F(CarryCase, CopiesEveryPersonBelowTheBoundWithPointsRebased) {
  // A route written before shows the re-basing.
  out.begin_route();
  out.push_route_point({99, 99, kNoHeight});
  RemovedCursor removed{removed_ids};
  PeopleCursor prev{prev_people};
  carry(removed, prev, true, 12);
  ASSERT_EQ(people.size(), 3u);
  EXPECT_EQ(people[0].id, 2u);
  EXPECT_EQ(people[0].first_point, 1u);
  EXPECT_EQ(people[1].id, 5u);
  EXPECT_EQ(people[1].first_point, 3u);  // an empty run starts at the list's end
  EXPECT_EQ(people[1].point_count, 0u);
  EXPECT_EQ(people[2].first_point, 3u);
  EXPECT_EQ(people[2].point_count, 3u);
  EXPECT_EQ(points.get(), testing::in_metres({{99, 99}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
  // The bound's own record waits in the look-ahead, not copied.
  ASSERT_NE(prev.peek(), nullptr);
  EXPECT_EQ(prev.peek()->id, 12u);
}

TEST_F(CarryCase, DropsRemovedPeopleAndPassesOverRemovedIdsThatMatchNoOne) {
  removed_ids = {3, 5, 12};
  RemovedCursor removed{removed_ids};
  PeopleCursor prev{prev_people};
  carry(removed, prev, false, 0);
  ASSERT_EQ(people.size(), 2u);
  EXPECT_EQ(people[0].id, 2u);
  EXPECT_EQ(people[1].id, 9u);
  EXPECT_EQ(removed.peek(), nullptr);  // all three removed ids were consumed or passed
  EXPECT_EQ(prev.peek(), nullptr);
  // A call after the end returns at once.
  carry(removed, prev, true, 100);
  EXPECT_EQ(people.size(), 2u);
}

TEST_F(CarryCase, CarriesARunBeyondThePointListWithoutPoints) {
  prev_people = {person(4, 5, 7)};
  RemovedCursor removed{removed_ids};
  PeopleCursor prev{prev_people};
  carry(removed, prev, false, 0);
  ASSERT_EQ(people.size(), 1u);
  EXPECT_EQ(people[0].point_count, 0u);
  EXPECT_EQ(points.size(), 0u);
}

TEST_F(CarryCase, WritesOverStaleListsAndMovesRunsPastANewRoute) {
  // The lists still hold an older, longer state: what is written replaces it and the rest is trimmed.
  people.assign(7, person(77, 0, 0));
  points.assign(testing::in_metres({{7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}}));
  RemovedCursor removed{removed_ids};
  PeopleCursor prev{prev_people};
  carry(removed, prev, true, 5);  // person 2 and its two points
  // Person 5 comes with a route of three points of its own.
  PersonRecord moved = prev_people[1];
  prev.take();
  moved.first_point = out.begin_route();
  for (std::int64_t k = 0; k < 3; ++k) out.push_route_point({50 + k, 50, 10});
  moved.point_count = 3;
  out.push(moved);
  // Person 9 keeps its baseline run, which now lands after the new route; person 12 follows it.
  const PersonRecord& kept = prev_people[2];
  prev.take();
  out.push_with_baseline_run(kept, kept.first_point, kept.point_count);
  carry(removed, prev, false, 0);
  ASSERT_EQ(people.size(), 4u);
  EXPECT_EQ(people[0].first_point, 0u);
  EXPECT_EQ(people[1].first_point, 2u);
  EXPECT_EQ(people[2].id, 9u);
  EXPECT_EQ(people[2].first_point, 5u);
  EXPECT_EQ(people[3].id, 12u);
  EXPECT_EQ(people[3].first_point, 8u);
  EXPECT_EQ(points.get(), testing::in_metres({{1, 1}, {2, 2}, {50, 50, 10}, {51, 50, 10}, {52, 50, 10},
                                        {3, 3}, {4, 4}, {5, 5}, {6, 6}}));
}

TEST_F(CarryCase, RecordsCopiedAheadServeOnlyWhileTheyStayAtTheirIndex) {
  // Person 5 leaves: 2 stays at its index and is taken from the copy made ahead; 9 and 12 move down one.
  out.copy_baseline_people(prev_people);
  removed_ids = {5};
  RemovedCursor removed{removed_ids};
  PeopleCursor prev{prev_people};
  carry(removed, prev, false, 0);
  ASSERT_EQ(people.size(), 3u);
  EXPECT_EQ(people[0], prev_people[0]);
  EXPECT_EQ(people[1], prev_people[2]);
  EXPECT_EQ(people[2], prev_people[3]);
  EXPECT_EQ(&points.get(), &prev_points.get());  // every point kept its place
}

TEST_F(CarryCase, ARouteOfTheSameLengthIsWrittenOverTheCopyMadeAhead) {
  const RoutePoints before = prev_points.get();
  RemovedCursor removed{removed_ids};
  PeopleCursor prev{prev_people};
  carry(removed, prev, true, 9);  // persons 2 and 5: points 0 and 1 wait
  PersonRecord walker = *prev.peek();
  prev.take();
  walker.first_point = out.begin_route();
  for (std::int64_t k = 0; k < 3; ++k) out.push_route_point({90 + k, 0, kNoHeight});
  out.push(walker);
  carry(removed, prev, false, 0);  // person 12 keeps its point, at its index
  EXPECT_EQ(points.get(), testing::in_metres({{1, 1}, {2, 2}, {90, 0}, {91, 0}, {92, 0}, {6, 6}}));
  EXPECT_EQ(people[3].first_point, 5u);
  EXPECT_EQ(prev_points.get(), before);
}

TEST_F(CarryCase, KeepingEveryPointInPlaceSharesThemAndALaterWriteLeavesTheBaselineAlone) {
  const RoutePoints before = prev_points.get();
  RemovedCursor removed{removed_ids};
  PeopleCursor prev{prev_people};
  carry(removed, prev, false, 0);
  ASSERT_EQ(people.size(), 4u);
  EXPECT_EQ(&points.get(), &prev_points.get());
  // The state is used again, against the same baseline, and now a route comes first: its points are written
  // into a buffer of its own, not into the shared one.
  PeopleWriter again(people, points, prev_points);
  again.begin_route();
  again.push_route_point({99, 99, kNoHeight});
  RemovedCursor removed_again{removed_ids};
  PeopleCursor prev_again{prev_people};
  carry_forward(removed_again, again, prev_again, false, 0);
  again.finish();
  EXPECT_EQ(prev_points.get(), before);
  EXPECT_NE(&points.get(), &prev_points.get());
  EXPECT_EQ(points.size(), 7u);
  EXPECT_EQ(points.get().xz[0], (systems::people::path::Point{0.99, 0.99}));
  EXPECT_EQ(people[3].first_point, 6u);
}

TEST(ReplicaReaders, ZigzagI32TakesTheI32RangeOnly) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::int64_t value;  // when `error` is none
    std::optional<DecodeError> error;
  };
  const Case cases[] = {
      {{0x01}, -1, {}},
      {{0x02}, 1, {}},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, -2147483648LL, {}},  // 4294967295
      {{0xFE, 0xFF, 0xFF, 0xFF, 0x0F}, 2147483647LL, {}},   // 4294967294
      {{0x80, 0x80, 0x80, 0x80, 0x10}, 0, DecodeError::BadValue},  // 4294967296
      {{0x80}, 0, DecodeError::Truncated},
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 0, DecodeError::BadVarint},
  };
  for (const Case& c : cases) {
    Cursor cursor(c.bytes);
    const auto got = read_zigzag_i32(cursor);
    SCOPED_TRACE(c.value);
    if (c.error) {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), *c.error);
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.value);
    }
  }
}

TEST(ReplicaReaders, U16TakesNothingWhenShort) {
  const std::uint8_t bytes[] = {0x34, 0x12, 0x99};
  Cursor whole(std::span(bytes, 2));
  EXPECT_EQ(read_u16_le(whole), 0x1234);
  Cursor one(std::span(bytes, 1));
  EXPECT_EQ(read_u16_le(one).error(), DecodeError::Truncated);
  EXPECT_EQ(one.remaining, 1u);
}

TEST(ReplicaSpawn, AnIdAlreadyMappedPointsAtTheNewEntityAndTheOldOneStays) {
  ov_ecs::World world;
  world.insert_resource(ids::Ids{});
  const ov_ecs::Entity first = spawn_replicated(world, 40, components::kKindPlayer);
  const ov_ecs::Entity second = spawn_replicated(world, 40, components::kKindHorse);
  EXPECT_EQ(world.resource<ids::Ids>().map.at(40), second);
  ASSERT_TRUE(world.contains(first));
  EXPECT_EQ(world.get<components::Id>(first)->value, 40u);
  EXPECT_EQ(world.get<components::Kind>(second)->code, components::kKindHorse);
}

}  // namespace helpers_cases
}  // namespace ov_sim::net::replica
