#include "ov_sim/systems/people/route.hpp"

#include "ov_rules/sample/people_realm.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_sim::systems::people::route {
namespace {

// One place with a straight street of nodes every 10 m from (0, 0) to (100, 0) and, when asked, a square
// obstacle at (50, 5) beside it.
PathJobs jobs_over_street(bool obstacle) {
  ov_rules::sample::PeopleRealmBuilder b;
  const std::uint32_t p = b.add_place();
  ov_realm::Path nodes;
  for (int i = 0; i <= 10; ++i) nodes.push_back({10.0 * i, 0.0});
  std::vector<ov_realm::Path> polygons;
  if (obstacle) polygons.push_back(ov_rules::sample::square(50.0, 6.0, 2.0));
  b.walk(p) = ov_rules::sample::walk_record(
      nodes, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}}, polygons);
  PathJobs jobs;
  jobs.reset(std::make_shared<const InteriorViews>(ov_rules::people::realm::PeopleRealm::create(b.build())));
  return jobs;
}

TEST(InteriorViews, StartEmptyWithTheirOwnShareOfThePeopleView) {
  // The application's indoor table: a realm without buildings gives a table without slots that still holds
  // its share of the people view; with buildings, no slot answers past them, nor for a building without
  // an interior.
  const std::uint32_t counts[] = {0, 3};
  for (const std::uint32_t buildings : counts) {
    ov_rules::sample::PeopleRealmBuilder b;
    const std::uint32_t place = b.add_place();
    for (std::uint32_t i = 0; i < buildings; ++i) b.add_building(place);
    const auto people = ov_rules::people::realm::PeopleRealm::create(b.build());
    const long shares = people.use_count();
    const InteriorViews table(people);
    EXPECT_EQ(table.people, people) << buildings;
    EXPECT_EQ(people.use_count(), shares + 1) << buildings;
    for (std::uint32_t i = 0; i <= buildings; ++i) EXPECT_EQ(table.view(i), nullptr) << buildings << ", " << i;
  }
}

TEST(OutdoorRoute, GoesStraightUnder30MetresAndAsksTheGraphBeyond) {
  struct Case {
    const char* name;
    double length;
    std::uint64_t misses;
  };
  const Case cases[] = {{"29 m with a clear line", 29.0, 0}, {"31 m with a clear line", 31.0, 1}};
  for (const Case& c : cases) {
    PathJobs jobs = jobs_over_street(false);
    const auto points = outdoor_route(0, 1.0, 0.5, 1.0 + c.length, 0.5, jobs);
    EXPECT_EQ(jobs.misses, c.misses) << c.name;
    EXPECT_EQ(points.front(), (path::Point{1.0, 0.5})) << c.name;
    EXPECT_EQ(points.back(), (path::Point{1.0 + c.length, 0.5})) << c.name;
  }
}

TEST(OutdoorRoute, StraightensAClearStreetByJumpsOfFour) {
  PathJobs jobs = jobs_over_street(false);
  const auto points = outdoor_route(0, 0.0, 1.0, 100.0, 1.0, jobs);
  // start, node 0 (1 m away), jumps of four raw points, then the end 1 m off node 10.
  ASSERT_GE(points.size(), 3u);
  EXPECT_LE(points.size(), 6u);
  EXPECT_EQ(points.front(), (path::Point{0.0, 1.0}));
  EXPECT_EQ(points.back(), (path::Point{100.0, 1.0}));
  // The second search of the same route is a cache hit.
  outdoor_route(0, 0.0, 1.0, 100.0, 1.0, jobs);
  EXPECT_EQ(jobs.misses, 1u);
  EXPECT_EQ(jobs.hits, 1u);
}

TEST(OutdoorRoute, WrittenIntoAListReusesItsStorageAndMatchesAFreshRoute) {
  struct Case {
    const char* name;
    bool obstacle;
    std::uint32_t place;
    double x0, z0, x1, z1;
  };
  const Case cases[] = {
      {"along the street", false, 0, 0.0, 1.0, 100.0, 1.0},
      {"past the obstacle", true, 0, 0.0, 1.0, 100.0, 1.0},
      {"short and straight", false, 0, 10.0, 1.0, 20.0, 1.0},
      {"a place the realm lacks", false, 5, 0.0, 0.0, 5.0, 5.0},
  };
  for (const Case& c : cases) {
    PathJobs fresh_jobs = jobs_over_street(c.obstacle);
    PathJobs reused_jobs = jobs_over_street(c.obstacle);
    const std::vector<path::Point> fresh = outdoor_route(c.place, c.x0, c.z0, c.x1, c.z1, fresh_jobs);
    std::vector<path::Point> reused(40, path::Point{-1.0, -1.0});  // left over from an earlier walk
    const path::Point* storage = reused.data();
    outdoor_route_into(reused, c.place, c.x0, c.z0, c.x1, c.z1, reused_jobs);
    EXPECT_EQ(reused, fresh) << c.name;
    EXPECT_EQ(reused.data(), storage) << c.name;
  }
}

TEST(SearchRoute, ReusedWorkingListsGiveTheAnswersOfFreshOnes) {
  // One set of working lists through searches of different lengths, a search without a route and searches
  // over a graph of another size: what one search leaves in them must not reach the next.
  const PathJobs street = jobs_over_street(false);
  ov_rules::sample::PeopleRealmBuilder b;
  const std::uint32_t p = b.add_place();
  b.walk(p) = ov_rules::sample::walk_record({{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {20.0, 10.0}}, {{0, 1}, {1, 2}},
                                            {});  // node 3 joins nothing
  const InteriorViews apart(ov_rules::people::realm::PeopleRealm::create(b.build()));
  struct Case {
    const InteriorViews* views;
    RouteKey key;
  };
  const Case cases[] = {
      {street.views.get(), {0, 0, 0, 10}}, {street.views.get(), {0, 0, 7, 2}}, {&apart, {0, 0, 0, 3}},
      {&apart, {0, 0, 2, 0}},              {street.views.get(), {0, 0, 4, 4}}, {street.views.get(), {0, 0, 9, 1}},
  };
  ov_rules::people::nav::SearchScratch scratch;
  std::vector<std::uint32_t> nodes;
  for (const Case& c : cases) {
    const RouteAnswer fresh = search_route(*c.views, c.key);
    const RouteAnswer reused = search_route(*c.views, c.key, scratch, nodes);
    const std::string name = std::to_string(c.key.from) + " to " + std::to_string(c.key.to);
    ASSERT_EQ(fresh == nullptr, reused == nullptr) << name;
    if (fresh) {
      EXPECT_EQ(*reused, *fresh) << name;
    }
  }
  EXPECT_EQ(search_route(apart, {0, 0, 0, 3}), nullptr);
  EXPECT_EQ(*search_route(*street.views, {0, 0, 7, 2}), (std::vector<std::uint32_t>{7, 6, 5, 4, 3, 2}));
}

TEST(PathJobs, AFullCacheIsEmptiedBeforeTheNextMiss) {
  PathJobs jobs = jobs_over_street(false);
  for (std::uint32_t i = 0; i < PathJobs::kCacheLimit; ++i) jobs.cache[{0, 7, i, i}] = nullptr;
  const RouteAnswer answer = jobs.route({0, 0, 3, 3});
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, std::vector<std::uint32_t>{3});
  EXPECT_EQ(jobs.cache.size(), 1u);
}

TEST(PathJobs, WithoutViewsAnswersNothingAndCachesNothing) {
  PathJobs jobs;
  EXPECT_EQ(jobs.route({0, 0, 1, 2}), nullptr);
  EXPECT_TRUE(jobs.cache.empty());
  EXPECT_EQ(jobs.misses, 0u);
}

TEST(PathJobs, PrefetchStopsAt64PendingJobs) {
  PathJobs jobs = jobs_over_street(false);
  for (std::uint64_t tag = 0; tag < PathJobs::kMaxPending; ++tag) jobs.pending[1000 + tag] = {0, 9, 0, 0};
  jobs.prefetch(0, 0.0, 1.0, 100.0, 1.0);
  EXPECT_EQ(jobs.next_tag, 0u);
  jobs.pending.clear();
  jobs.prefetch(0, 0.0, 1.0, 100.0, 1.0);
  EXPECT_EQ(jobs.next_tag, 1u);
  EXPECT_EQ(jobs.pending.size(), 1u);
}

}  // namespace
}  // namespace ov_sim::systems::people::route
