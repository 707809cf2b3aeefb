#include "ov_sim/net/replica/people_list.hpp"

#include "ov_net/codec/write.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica/sections.hpp"
#include "ov_sim/testing/route_points.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ov_sim::net::replica {
namespace people_list_cases {

namespace codec = ov_net::codec;

PersonRecord person(std::uint32_t id, std::uint32_t first, std::uint32_t count) {
  PersonRecord p;
  p.id = id;
  p.x = id * 100;
  p.first_point = first;
  p.point_count = count;
  return p;
}

// The baseline of the carry-forward cases: people 2, 5, 9, 12 owning runs of 2, 0, 3 and 1 points, as a state
// built by hand holds them (all points one run).
struct CarryCase : ::testing::Test {
  RouteRuns prev_points;
  PeopleList prev_people;
  std::vector<std::uint32_t> removed_ids;
  PeopleList people;
  RouteRuns points;
  PeopleWriter out{people, points, prev_people, prev_points};

  CarryCase() {
    prev_points.assign(ov_sim::testing::in_metres({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}));
    prev_people = {person(2, 0, 2), person(5, 2, 0), person(9, 2, 3), person(12, 5, 1)};
  }

  void carry(RemovedCursor& removed, PeopleCursor& prev, bool bounded, std::uint32_t bound) {
    carry_forward(removed, out, prev, bounded, bound);
    out.finish();
  }
  // Appends `p` with a route of `route` (centimetres).
  void push_route(PeopleWriter& writer, const PersonRecord& p, std::initializer_list<RoutePoint> route) {
    RoutePoints& buffer = writer.begin_route(static_cast<std::uint32_t>(route.size()));
    for (const RoutePoint& point : route) buffer.push_back(point);
    writer.push_with_route(p);
  }
};

TEST_F(CarryCase, CopiesEveryPersonBelowTheBoundWithPointsRebased) {
  // A person with a route written before shows the re-basing.
  push_route(out, person(1, 0, 0), {{99, 99, kNoHeight}});
  RemovedCursor removed{removed_ids};
  PeopleCursor prev{prev_people.pages()};
  carry(removed, prev, true, 12);
  ASSERT_EQ(people.size(), 4u);
  EXPECT_EQ(people[0].point_count, 1u);
  EXPECT_EQ(people[1].id, 2u);
  EXPECT_EQ(people[1].first_point, 1u);
  EXPECT_EQ(people[2].id, 5u);
  EXPECT_EQ(people[2].first_point, 3u);  // an empty run starts at the list's end
  EXPECT_EQ(people[2].point_count, 0u);
  EXPECT_EQ(people[3].first_point, 3u);
  EXPECT_EQ(people[3].point_count, 3u);
  EXPECT_EQ(points.get(), ov_sim::testing::in_metres({{99, 99}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
  // The bound's own record waits in the look-ahead, not copied, and knows where its points begin.
  ASSERT_NE(prev.peek(), nullptr);
  EXPECT_EQ(prev.peek()->id(), 12u);
  EXPECT_EQ(prev.position(), 5u);
}

TEST_F(CarryCase, DropsRemovedPeopleAndPassesOverRemovedIdsThatMatchNoOne) {
  removed_ids = {3, 5, 12};
  RemovedCursor removed{removed_ids};
  PeopleCursor prev{prev_people.pages()};
  carry(removed, prev, false, 0);
  ASSERT_EQ(people.size(), 2u);
  EXPECT_EQ(people[0].id, 2u);
  EXPECT_EQ(people[1].id, 9u);
  EXPECT_EQ(people[1].first_point, 2u);
  EXPECT_EQ(points.get(), ov_sim::testing::in_metres({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
  EXPECT_EQ(removed.peek(), nullptr);  // all three removed ids were consumed or passed
  EXPECT_EQ(prev.peek(), nullptr);
  // A call after the end returns at once.
  carry_forward(removed, out, prev, true, 100);
  EXPECT_EQ(people.size(), 2u);
}

TEST_F(CarryCase, CarriesARunBeyondThePointListWithoutPoints) {
  prev_people = {person(3, 0, 2), person(4, 2, 7)};
  RemovedCursor removed{removed_ids};
  PeopleCursor prev{prev_people.pages()};
  carry(removed, prev, false, 0);
  ASSERT_EQ(people.size(), 2u);
  EXPECT_EQ(people[0].point_count, 2u);
  EXPECT_EQ(people[1].point_count, 0u);
  EXPECT_EQ(points.size(), 2u);
}

TEST_F(CarryCase, WritesOverStaleListsAndMovesRunsPastANewRoute) {
  // The lists still hold an older, longer state: the writer starts them afresh.
  PeopleList stale_people;
  stale_people = std::vector<PersonRecord>(7, person(77, 0, 1));
  RouteRuns stale_points;
  stale_points.assign(ov_sim::testing::in_metres({{7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}}));
  PeopleWriter writer(stale_people, stale_points, prev_people, prev_points);
  RemovedCursor removed{removed_ids};
  PeopleCursor prev{prev_people.pages()};
  carry_forward(removed, writer, prev, true, 5);  // person 2 and its two points
  // Person 5 comes with a route of three points of its own.
  const PersonRecord moved = prev_people[1];
  prev.take();
  push_route(writer, moved, {{50, 50, 10}, {51, 50, 10}, {52, 50, 10}});
  // Person 9 keeps its baseline run, which now lands after the new route; person 12 follows it.
  const PersonSlot kept = *prev.peek();
  writer.push_with_baseline_run(kept.record(), prev.position(), kept);
  prev.take();
  carry_forward(removed, writer, prev, false, 0);
  writer.finish();
  ASSERT_EQ(stale_people.size(), 4u);
  EXPECT_EQ(stale_people[0].first_point, 0u);
  EXPECT_EQ(stale_people[1].first_point, 2u);
  EXPECT_EQ(stale_people[1].point_count, 3u);
  EXPECT_EQ(stale_people[2].id, 9u);
  EXPECT_EQ(stale_people[2].first_point, 5u);
  EXPECT_EQ(stale_people[3].id, 12u);
  EXPECT_EQ(stale_people[3].first_point, 8u);
  EXPECT_EQ(
      stale_points.get(),
      ov_sim::testing::in_metres({{1, 1}, {2, 2}, {50, 50, 10}, {51, 50, 10}, {52, 50, 10}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}));
  // The unchanged person 9 is the baseline's own record, not a copy.
  EXPECT_TRUE(same_record(stale_people.pages().page(0)[2], kept));
}

TEST_F(CarryCase, CarriedPeopleAndPointsAreTheBaselinesOwnAndTheBaselineStaysAsItWas) {
  const std::vector<PersonRecord> people_before(prev_people.begin(), prev_people.end());
  const RoutePoints points_before = prev_points.get();
  removed_ids = {5};
  RemovedCursor removed{removed_ids};
  PeopleCursor prev{prev_people.pages()};
  carry_forward(removed, out, prev, true, 9);  // person 2
  // Person 9 takes a new route of another length; person 12 keeps its point.
  push_route(out, prev.peek()->record(), {{90, 0, kNoHeight}});
  prev.take();
  carry(removed, prev, false, 0);
  ASSERT_EQ(people.size(), 3u);
  EXPECT_TRUE(same_record(people.pages().page(0)[0], prev_people.pages().page(0)[0]));
  EXPECT_TRUE(same_record(people.pages().page(0)[2], prev_people.pages().page(0)[3]));
  EXPECT_EQ(people[2].first_point, 3u);
  EXPECT_EQ(points.get(), ov_sim::testing::in_metres({{1, 1}, {2, 2}, {90, 0}, {6, 6}}));
  // The runs kept point into the baseline's buffer; the baseline reads as before.
  EXPECT_EQ(points.pages().page(0)[0].points, prev_points.pages().page(0)[0].points);
  EXPECT_EQ(prev_people, people_before);
  EXPECT_EQ(prev_points.get(), points_before);
}

TEST_F(CarryCase, ARunReaderGivesRunsThatLieWithinOneRunOfTheList) {
  // Two routes written by the writer (two runs), after the hand-built list of one run.
  push_route(out, person(1, 0, 0), {{10, 0}, {11, 0}});
  push_route(out, person(2, 0, 0), {{20, 0}, {21, 0}, {22, 0}});
  out.finish();
  struct Case {
    const char* what;
    const RouteRuns& runs;
    std::uint64_t first;
    std::uint64_t count;
    std::optional<std::vector<double>> xs;  // none: no run to give
  };
  const Case cases[] = {
      {"the start of a run", prev_points, 0, 2, std::vector<double>{0.01, 0.02}},
      {"no points", prev_points, 2, 0, std::vector<double>{}},
      {"the middle of a run", prev_points, 2, 3, std::vector<double>{0.03, 0.04, 0.05}},
      {"past the list's end", prev_points, 5, 2, std::nullopt},
      {"a whole run", points, 0, 2, std::vector<double>{0.10, 0.11}},
      {"across two runs", points, 1, 2, std::nullopt},
      {"the second run", points, 2, 3, std::vector<double>{0.20, 0.21, 0.22}},
  };
  for (const Case& c : cases) {
    RunReader reader(c.runs);
    const std::optional<RunSpans> run = reader.take(c.first, c.count);
    ASSERT_EQ(run.has_value(), c.xs.has_value()) << c.what;
    if (!run) continue;
    std::vector<double> xs;
    for (const auto& p : run->xz) xs.push_back(p.x);
    EXPECT_EQ(xs, *c.xs) << c.what;
    EXPECT_EQ(run->heights.size(), c.count) << c.what;
  }
}

TEST(PeopleListing, AListGivenOthersPeopleLetsGoOfItsOwnAndKeepsWhatItWasGiven) {
  // Each list starts with a store of its own; giving one the other's people drops its store (the last hold on
  // it) after its pages, and the people given stay readable after the giver is gone.
  const std::vector<PersonRecord> three{person(1, 0, 0), person(2, 0, 4), person(3, 4, 1)};
  PeopleList kept;
  {
    PeopleList giver;
    giver = three;
    kept = {person(9, 0, 0)};
    kept = giver;
    PeopleList moved;
    moved = {person(8, 0, 0)};
    moved = std::move(giver);
    EXPECT_EQ(moved, three);
    EXPECT_TRUE(giver.empty());
  }
  EXPECT_EQ(kept, three);
}

// Section 20 bodies: `count` new people with ids 0, 1, 2 ... each on a route of `points` points, and
// snapshots that change a few of them.
codec::Bytes crowd_body(std::uint32_t count, std::uint32_t points) {
  codec::Bytes body{0};
  for (std::uint32_t i = 0; i < count; ++i) {
    codec::write_varint_u64(body, 1);
    codec::write_varint_u64(body, 0b101);  // route and x
    codec::write_varint_i64(body, i);
    codec::write_varint_u32(body, points);
    for (std::uint32_t k = 1; k < points; ++k) {
      codec::write_varint_i64(body, 1);
      codec::write_varint_i64(body, 0);
    }
  }
  body.push_back(0);
  return body;
}
// Person `id` turns (field 4 += 1), and with `route` also sets off on a route of three points.
codec::Bytes change_body(std::uint32_t id, bool route) {
  codec::Bytes body{0};
  codec::write_varint_u64(body, std::uint64_t{id} + 1);
  codec::write_varint_u64(body, route ? 0b10001 : 0b10000);
  codec::write_varint_i64(body, 1);
  if (route) {
    codec::write_varint_u32(body, 3);
    for (int k = 0; k < 2; ++k) {
      codec::write_varint_i64(body, 0);
      codec::write_varint_i64(body, 5);
    }
  }
  body.push_back(0);
  return body;
}

struct SharingCase : ::testing::Test {
  SnapshotState base;
  SnapshotState state;
  std::vector<std::uint32_t> removed;

  void decode(const codec::Bytes& body, const SnapshotState& from, SnapshotState& into) {
    codec::Cursor c(body);
    ASSERT_TRUE(decode_people(c, 10, from, into, removed).has_value());
  }
  // How many of `a`'s pages are pages of `b` too.
  template <class Pages>
  static std::size_t pages_in_common(const Pages& a, const Pages& b) {
    std::size_t n = 0;
    for (std::size_t p = 0; p < a.page_count(); ++p) {
      for (std::size_t q = 0; q < b.page_count(); ++q) n += a.page_ptr(p) == b.page_ptr(q) ? 1 : 0;
    }
    return n;
  }
};

TEST_F(SharingCase, AChangedPersonCostsOnePageOfPeopleAndOneOfRunsAndTheRestIsShared) {
  decode(crowd_body(1024, 4), SnapshotState{}, base);
  ASSERT_EQ(base.people.size(), 1024u);
  ASSERT_EQ(base.people_points.size(), 4096u);
  for (const bool route : {false, true}) {
    SCOPED_TRACE(route ? "a new route" : "a turn");
    decode(change_body(500, route), base, state);
    const std::size_t people_pages = state.people.pages().page_count();
    const std::size_t run_pages = state.people_points.pages().page_count();
    EXPECT_EQ(pages_in_common(state.people.pages(), base.people.pages()), people_pages - 1);
    EXPECT_EQ(pages_in_common(state.people_points.pages(), base.people_points.pages()), run_pages - (route ? 1 : 0));
    // The state reads as the whole list, changed where it was changed.
    EXPECT_EQ(state.people[500].heading, 1);
    EXPECT_EQ(state.people[501].first_point, route ? 2003u : 2004u);
    EXPECT_EQ(base.people[500].heading, 0);
    EXPECT_EQ(base.people[501].first_point, 2004u);
  }
}

TEST_F(SharingCase, ChangesSpreadOverEveryPageStillShareEveryUnchangedPerson) {
  decode(crowd_body(1024, 2), SnapshotState{}, base);
  // One person in every page of 32 turns.
  codec::Bytes body{0};
  for (std::uint32_t id = 7; id < 1024; id += 32) {
    codec::write_varint_u64(body, id == 7 ? 8 : 32);
    codec::write_varint_u64(body, 0b10000);
    codec::write_varint_i64(body, 1);
  }
  body.push_back(0);
  decode(body, base, state);
  // Every page of people is the state's own, but of the records only the 32 turned persons' are: the other 992
  // are the baseline's, and so is every route.
  EXPECT_EQ(pages_in_common(state.people.pages(), base.people.pages()), 0u);
  EXPECT_EQ(pages_in_common(state.people_points.pages(), base.people_points.pages()),
            state.people_points.pages().page_count());
  for (std::uint32_t id = 0; id < 1024; ++id) {
    const auto [p, k] = state.people.pages().find(id);
    const auto [q, m] = base.people.pages().find(id);
    EXPECT_EQ(same_record(state.people.pages().page(p)[k], base.people.pages().page(q)[m]), id % 32 != 7) << id;
  }
  for (std::uint32_t id = 0; id < 1024; ++id) {
    EXPECT_EQ(state.people[id].heading, id % 32 == 7 ? 1 : 0) << id;
  }
}

TEST_F(SharingCase, PagesStayAtLeastHalfFullWhenPeopleLeave) {
  decode(crowd_body(1024, 1), SnapshotState{}, base);
  // Each snapshot takes out all but one of 31 people in a stretch of ids, the rest going on untouched: what is
  // left of the stretch joins the pages after it rather than standing as a page of one.
  const SnapshotState* from = &base;
  SnapshotState states[2];
  for (std::uint32_t round = 0; round < 24; ++round) {
    codec::Bytes body;
    const std::uint32_t low = 40 * round + 3;
    codec::write_varint_u64(body, low + 1);
    for (std::uint32_t id = low + 1; id < low + 31; ++id) codec::write_varint_u64(body, 1);
    body.push_back(0);
    body.push_back(0);
    SnapshotState& into = states[round % 2];
    decode(body, *from, into);
    ASSERT_EQ(into.people.size(), from->people.size() - 31);
    const PeoplePages& pages = into.people.pages();
    for (std::size_t p = 0; p + 1 < pages.page_count(); ++p) {
      EXPECT_GE(pages.page(p).items.size(), PeoplePages::kPageItems / 2) << "round " << round << " page " << p;
    }
    from = &into;
  }
}

}  // namespace people_list_cases
}  // namespace ov_sim::net::replica
