/*
 * Checks the people records through their free functions, on small hand-built crowds, realms and
 * day plans. The claim tests first enter each person's destination into a cell map and then query
 * it together with the same persons, since the query reads both. The cell-list tests watch the
 * map's contents and also the running allocation count, because reusing emptied lists is part of
 * what they pin down. The remaining tests build a realm, a sorted crowd or a plan per case and
 * compare one result, mostly just either side of a limit.
 */
#include "ov_sim/records/people.hpp"

#include "ov_base/testing/counting_new.hpp"
#include "ov_rules/sample/people_realm.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace ov_sim::systems::people {
namespace {

// The person gets no path and no spot, so its claim falls where it stands. Leaving out y leaves
// ground_y empty, which the claim tests use for somebody outdoors.
Person standing_at(std::uint32_t index, double x, double z, std::optional<double> y = std::nullopt) {
  Person p;
  p.realm_index = index;
  p.x = x;
  p.z = z;
  p.ground_y = y;
  return p;
}

TEST(DestinationClaims, FindClaimsWithinTheirRadiusAndMatchingHeight) {
  struct Case {
    const char* name;
    double offset;
    std::optional<double> claimer_height;
    bool by_height;
    double height;
    bool taken;
  };
  // The offsets 0.61 and 0.63 bracket the claim radius. The heights bracket the 1.2 m tolerance
  // around a claim at 3.0: a query at 4.1 is 1.1 away and hits, one at 4.3 is 1.3 away and misses.
  const Case cases[] = {
      {"0.61 m away is taken", 0.61, std::nullopt, false, 0.0, true},
      {"0.63 m away is free", 0.63, std::nullopt, false, 0.0, false},
      {"an outdoor query ignores a claim with a height", 0.2, 3.0, false, 0.0, false},
      {"a height query ignores a claim without one", 0.2, std::nullopt, true, 3.0, false},
      {"a height query finds one within 1.2 m", 0.2, 3.0, true, 4.1, true},
      {"a height query misses one a floor away", 0.2, 3.0, true, 4.3, false},
  };
  for (const Case& c : cases) {
    // Person 1 claims the origin, more than 11 m from the queried point (10, 5), so only person
    // 2's claim can decide the result.
    std::vector<Person> persons = {standing_at(1, 0.0, 0.0), standing_at(2, 10.0 + c.offset, 5.0, c.claimer_height)};
    CellLists claims;
    for (const Person& p : persons) claim_destination(claims, p);
    EXPECT_EQ(destination_taken(claims, persons, 1, 10.0, 5.0, c.by_height, c.height), c.taken) << c.name;
    // The asking person never blocks itself.
    EXPECT_FALSE(destination_taken(claims, persons, 2, 10.0, 5.0, c.by_height, c.height)) << c.name;
  }
}

TEST(DestinationClaims, AWalkerClaimsItsPathEndAndPersonsAtTheirSpotClaimNothing) {
  Person walker = standing_at(3, 0.0, 0.0);
  // The path runs from (0, 0) to (20, 0). The query at 20.3 is 0.3 m from its end and must hit,
  // while the start, where the walker still stands, must stay free.
  walker.path = Walk{{{{0.0, 0.0}, {20.0, 0.0}}, {}, {}, std::nullopt}, 0.0, kWalkSpeed};
  Person seated = standing_at(4, 40.0, 0.0);
  seated.at_spot = 1;
  std::vector<Person> persons = {walker, seated};
  CellLists claims;
  for (const Person& p : persons) claim_destination(claims, p);
  EXPECT_TRUE(destination_taken(claims, persons, 9, 20.3, 0.0, false, 0.0));
  EXPECT_FALSE(destination_taken(claims, persons, 9, 0.0, 0.0, false, 0.0));
  EXPECT_FALSE(destination_taken(claims, persons, 9, 40.0, 0.0, false, 0.0));
  // Claiming twice lists the person once.
  EXPECT_EQ(claim_destination(claims, walker).size(), 1u);
}

TEST(CellLists, ResetKeepsCellsUntilTheMapOutgrowsTheCrowd) {
  CellLists cells;
  for (std::int32_t i = 0; i < 64; ++i) cells[{i, 0}].push_back(1);
  reset_cell_lists(cells, 10);  // 64 = 4 × 16: kept, lists emptied
  EXPECT_EQ(cells.size(), 64u);
  EXPECT_TRUE((cells[Cell{0, 0}].empty()));
  // Indexing alone creates the cell, so this is the 65th, one more than the limit.
  cells[Cell{64, 0}];
  reset_cell_lists(cells, 10);  // 65 cells: dropped
  EXPECT_TRUE(cells.empty());
}

TEST(CellLists, ACrowdWalkingIntoNewCellsListsEachPersonAndSoonAllocatesNothing) {
  // 40 persons in four rows walk 0.3 m a tick east, the rows at different paces, so that every few ticks
  // they enter cells the map never saw; each tick the map is reset by the rule and refilled, as the people
  // tick does. Lists left over from earlier cells must come back empty, and the map must list exactly
  // what a new one lists.
  CellLists cells;
  // Division and remainder lay the persons out in ten columns 0.7 m apart and four rows 1.5 m
  // apart. The rows move 0.3, 0.4, 0.5 and 0.6 m a tick, so persons who shared a cell drift into
  // different ones.
  const auto position = [](std::uint32_t i, int tick) {
    const double pace = 0.3 + 0.1 * static_cast<double>(i % 4);
    return std::pair{0.7 * static_cast<double>(i / 4) + pace * tick, 1.5 * static_cast<double>(i % 4)};
  };
  std::size_t steady_allocations = 0;  // made by the resets and fills after a warm-up of 200 ticks
  for (int tick = 0; tick < 600; ++tick) {
    // The counter is a running total, so the difference covers just the reset and the fill. It
    // must be taken before the comparison below, whose new map allocates too.
    const std::size_t before = ov_base::testing::allocations();
    reset_cell_lists(cells, 40);
    for (std::uint32_t i = 0; i < 40; ++i) {
      const auto [x, z] = position(i, tick);
      cells[cell_of(x, z, 2.0)].push_back(i);
    }
    if (tick >= 200) steady_allocations += ov_base::testing::allocations() - before;
    // Compares on ticks 0, 97 and so on up to 582, which keeps the full scan of the cells rare.
    if (tick % 97 != 0) continue;
    CellLists fresh;
    for (std::uint32_t i = 0; i < 40; ++i) {
      const auto [x, z] = position(i, tick);
      fresh[cell_of(x, z, 2.0)].push_back(i);
    }
    // On the last compared tick the furthest person stands at 6.3 + 0.6 × 582 = 355.5 m, column
    // 177 with 2 m cells, so the scan reaches past the whole crowd.
    for (std::int32_t cx = -2; cx < 200; ++cx) {
      for (std::int32_t cz = -1; cz < 5; ++cz) {
        const CellLists::List* got = cells.find({cx, cz});
        const CellLists::List* want = fresh.find({cx, cz});
        // A missing cell counts as an empty list, because the reused map may keep emptied cells
        // that the new one never had.
        EXPECT_EQ(got == nullptr ? CellLists::List{} : *got, want == nullptr ? CellLists::List{} : *want)
            << "tick " << tick << ", cell " << cx << ", " << cz;
      }
    }
  }
  EXPECT_EQ(steady_allocations, 0u);
}

TEST(CellLists, AClearedMapReusesItsListsForTheNextCells) {
  CellLists cells;
  for (std::int32_t i = 0; i < 100; ++i) cells[{i, 0}].push_back(static_cast<std::uint32_t>(i));
  cells.clear();
  EXPECT_TRUE(cells.empty());
  EXPECT_EQ(cells.find({5, 0}), nullptr);
  // Counting starts after the clear, so the 100 new keys and their first entries must be served
  // entirely from storage the first round left behind.
  const std::size_t before = ov_base::testing::allocations();
  for (std::int32_t i = 0; i < 100; ++i) {
    CellLists::List& list = cells[{i, 7}];
    EXPECT_TRUE(list.empty()) << i;
    list.push_back(1);
  }
  EXPECT_EQ(ov_base::testing::allocations() - before, 0u);
  EXPECT_EQ(cells.size(), 100u);
  // A reused list must answer to its new key only: (3, 0) is gone although (3, 7) exists.
  EXPECT_EQ(cells.find({3, 0}), nullptr);
  ASSERT_NE(cells.find({3, 7}), nullptr);
  EXPECT_EQ(*cells.find({3, 7}), CellLists::List{1});
}

TEST(PlaceCells, ListAPlaceInEveryCellItsDiscTouches) {
  ov_rules::sample::PeopleRealmBuilder b;
  ov_realm::RealmPlace crossing;
  // The disc spans x from 230 to 270 and so lies across the border between columns 0 and 1. Its z
  // range, 80 to 120, stays inside row 0, which is why (1, -1) must be absent.
  crossing.centre = {250.0, 100.0};
  crossing.radius = 20.0;
  ov_realm::RealmPlace on_edge;
  // With radius 0 on a cell border, the place belongs to the cell that begins there, column 2, and
  // not to column 1 as well.
  on_edge.centre = {512.0, 100.0};
  on_edge.radius = 0.0;
  b.add_place(crossing);
  b.add_place(on_edge);
  const PlaceCells cells = build_place_cells(*b.build());
  EXPECT_EQ(cells.at({0, 0}), std::vector<std::uint32_t>{0});
  EXPECT_EQ(cells.at({1, 0}), std::vector<std::uint32_t>{0});
  EXPECT_EQ(cells.at({2, 0}), std::vector<std::uint32_t>{1});
  EXPECT_FALSE(cells.contains({1, -1}));
  EXPECT_EQ(cells.size(), 3u);
}

// Dwellers are counted outwards by the distance of their house, and the distance at which the
// 601st is met is held between 90 and 280 m. With 600 or fewer the reach is 280.
TEST(ReachOfPlace, IsWhereThe601stDwellerLives) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, std::uint32_t>> houses;  // distance from the centre, members
    double reach;
  };
  const Case cases[] = {
      {"no households", {}, 280.0},
      {"600 dwellers", {{50.0, 600}}, 280.0},
      {"601 at 50 m is raised to 90", {{50.0, 601}}, 90.0},
      {"the 601st at 150 m", {{20.0, 600}, {150.0, 5}}, 150.0},
      {"the 601st at 400 m is lowered to 280", {{20.0, 600}, {400.0, 1}}, 280.0},
  };
  for (const Case& c : cases) {
    ov_rules::sample::PeopleRealmBuilder b;
    ov_realm::RealmPlace place;
    place.centre = {1000.0, 1000.0};
    const std::uint32_t p = b.add_place(place);
    for (const auto& [distance, members] : c.houses) {
      ov_realm::RealmBuilding house;
      // The house is shifted along x alone, so its distance from the centre is exactly the case's
      // number.
      house.origin = {1000.0 + distance, 1000.0};
      ov_realm::Household household;
      household.value_a = b.add_building(p, house);
      const std::uint32_t h = b.add_household(p, household);
      for (std::uint32_t m = 0; m < members; ++m) b.add_person(h);
    }
    // A household whose house lies outside the place's buildings counts for nothing.
    ov_realm::Household homeless;
    // The realm has far fewer buildings than 99. If these 700 members counted, even the case
    // without households would have a 601st dweller.
    homeless.value_a = 99;
    const std::uint32_t h = b.add_household(p, homeless);
    for (int m = 0; m < 700; ++m) b.add_person(h);
    const auto realm = b.build();
    std::vector<double> reach;
    EXPECT_DOUBLE_EQ(reach_of_place(reach, *realm, p), c.reach) << c.name;
    // Three entries do not fit a realm of one place, so the stale 1.0 must not be returned and the
    // array must shrink to one entry.
    reach.assign(3, 1.0);  // another realm's array is refilled
    EXPECT_DOUBLE_EQ(reach_of_place(reach, *realm, p), c.reach) << c.name;
    EXPECT_EQ(reach.size(), 1u);
  }
}

// The persons must be in ascending order of realm_index. The result is a position in the vector,
// so index 5 gives 1; 6 falls into a gap and 10 lies past the end.
TEST(People, FindsPersonsByBinarySearchOnly) {
  People people;
  for (std::uint32_t i : {2u, 5u, 9u}) people.persons.push_back(standing_at(i, 0.0, 0.0));
  EXPECT_EQ(people.find(5), std::optional<std::size_t>{1});
  EXPECT_EQ(people.find(6), std::nullopt);
  EXPECT_EQ(people.find(10), std::nullopt);
}

// Plan hours run from 4 to 28, so midnight is hour 24. A stay covers its start but not its end:
// one from 4 to 24 no longer counts at midnight, one from 24 to 28 does.
TEST(NightSleeper, FollowsTheStayAtMidnight) {
  using ov_rules::people::schedule::ActivityCode;
  auto stay = [](double start, double end, ActivityCode act) {
    PlanEntry e;
    e.start = start;
    e.end = end;
    e.activity = act;
    return e;
  };
  struct Case {
    const char* name;
    std::vector<PlanEntry> plan;
    bool sleeps;
  };
  const Case cases[] = {
      {"in bed from the evening on", {stay(4.0, 7.0, ActivityCode::Sleep), stay(7.0, 18.0, ActivityCode::Hammer),
                                      stay(18.0, 28.0, ActivityCode::Sleep)}, true},
      {"at home without a bed", {stay(4.0, 8.0, ActivityCode::Idle), stay(8.0, 28.0, ActivityCode::Idle)}, true},
      {"the night watch on its round", {stay(4.0, 7.0, ActivityCode::Stay), stay(7.0, 19.0, ActivityCode::Idle),
                                        stay(19.0, 28.0, ActivityCode::Stay)}, false},
      {"a night-shift guard at his post", {stay(4.0, 14.0, ActivityCode::Sleep), stay(18.6, 28.0, ActivityCode::Guard)},
       false},
      {"a stay ending at midnight gives way to the next", {stay(4.0, 24.0, ActivityCode::Guard),
                                                           stay(24.0, 28.0, ActivityCode::Sleep)}, true},
      {"no stay covers midnight: the last stay", {stay(4.0, 20.0, ActivityCode::Idle),
                                                  stay(20.0, 23.0, ActivityCode::Drink)}, false},
      {"an empty plan", {}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(sleeps_by_night(c.plan), c.sleeps) << c.name;
}

}  // namespace
}  // namespace ov_sim::systems::people
