/*
 * Checks the ways between places and the stays made from a trip on small realms laid out by hand.
 * Two places are joined by a chain of way nodes whose coordinates are round numbers, so that
 * lengths, hours and points can be worked out on paper. The way tests ask for a way directly and
 * compare its points, pace and activity. The journey tests add one person, put a trip or a night
 * away into a `TravelDay` and read the entries of the plan in order. A fixture has to be built
 * before its view is used, and whatever the realm should hold must be in the builder by then.
 */
#include "ov_rules/people/journey.hpp"

#include "ov_rules/sample/people_realm.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ov_rules::people::travel {
namespace {

using ov_rules::sample::PeopleRealmBuilder;
using schedule::PlanLocation;

// Sets the point alone; building, heading, height and the rest keep the defaults of
// `PlanLocation`.
PlanLocation at_point(double x, double z) {
  PlanLocation l;
  l.point = {x, z};
  return l;
}

// A realm of two places, "A" at (0, 0) and a town "B" at `b`, joined by a chain of way nodes (every edge
// flagged when `flagged`); the places have no walk graph, so the walks inside them are straight.
struct TwoPlaces {
  PeopleRealmBuilder builder;
  std::shared_ptr<const realm::PeopleRealm> view;

  // Lays the chain as an adjacency list that holds each edge in both directions. Three nodes give
  // offsets 0, 1, 3, 4 and neighbours 1, 0, 2, 1.
  void build(const std::vector<ov_realm::Point>& chain, bool flagged, ov_realm::Point b = {2000, 0},
             std::vector<ov_realm::Spot> town_spots = {}) {
    builder.add_place({.name = builder.text("A"), .kind = builder.text("village"), .centre = {0, 0}});
    builder.add_place({.name = builder.text("B"), .kind = builder.text("town"), .centre = b});
    // Replaces the spots of B only, so a test may fill those of A before it calls `build`.
    builder.layout(1).spots_7 = std::move(town_spots);
    ov_realm::WayGraph& g = builder.realm().way_graph;
    g.nodes = chain;
    // The leading 0 lets node i find its neighbours from `offsets[i]` up to `offsets[i + 1]`; the
    // loop adds one closing offset for each node.
    g.offsets = {0};
    for (std::uint32_t i = 0; i < chain.size(); ++i) {
      if (i > 0) {
        g.neighbours.push_back(i - 1);
        // One flag for each neighbour entry, pushed together with it, so the two arrays stay
        // parallel and both directions of an edge carry the same flag.
        g.flags.push_back(flagged ? 1 : 0);
      }
      if (i + 1 < chain.size()) {
        g.neighbours.push_back(i + 1);
        g.flags.push_back(flagged ? 1 : 0);
      }
      g.offsets.push_back(static_cast<std::uint32_t>(g.neighbours.size()));
      builder.realm().way_nodes.push_back({.first = i});
    }
    // Comes last because the view is made from what the builder holds at this moment.
    view = realm::PeopleRealm::create(builder.build());
  }
  std::vector<double> points(const std::shared_ptr<const TravelWay>& way) const {
    return way ? way->points : std::vector<double>{};
  }
};

// Start and end lie exactly on the two nodes, so the gap between the nodes alone decides how many
// points are left. At 0.19 m the way shrinks to a single point of length 0, yet it is still a way
// and not nothing.
TEST(WayBetween, LeavesOutPointsCloserThanTwentyCentimetres) {
  for (const auto& [gap, kept] : {std::pair{0.19, false}, std::pair{0.21, true}}) {
    TwoPlaces t;
    t.build({{10, 0}, {10 + gap, 0}}, true);
    const auto way = way_between(*t.view, 0, at_point(10, 0), 1, at_point(10 + gap, 0), 0, true);
    ASSERT_TRUE(way);
    if (kept) {
      EXPECT_EQ(way->points, (std::vector<double>{10, 0, 10 + gap, 0}));
      EXPECT_NEAR(way->length, gap, 1e-12);
    } else {
      EXPECT_EQ(way->points, (std::vector<double>{10, 0}));
      EXPECT_EQ(way->length, 0.0);
    }
    // `points` holds x and z in turn, while `lengths` has one value for each point, hence the
    // half.
    EXPECT_EQ(way->lengths.size(), way->points.size() / 2);
    EXPECT_EQ(way->activity, 33);
    EXPECT_EQ(way->pace, 1.25);
    EXPECT_EQ(way->to, 1);
    EXPECT_EQ(way->from, 0u);
  }
}

// The spike's two points, (20, 5) and (20, 1.9), must both go. What is left lies on one line and
// is thinned to its ends, so the length is 40 and has no trace of the detour.
TEST(WayBetween, DropsASpikeAndThinsAStraightLine) {
  TwoPlaces spike;
  // Out 5 m at x = 30 and back to within 1.9 m of the turn.
  spike.build({{0, 0}, {10, 0}, {20, 0}, {20, 5}, {20, 1.9}, {30, 0}, {40, 0}}, true);
  const auto way = way_between(*spike.view, 0, at_point(0, 0), 1, at_point(40, 0), 0, true);
  ASSERT_TRUE(way);
  EXPECT_EQ(way->points, (std::vector<double>{0, 0, 40, 0}));
  EXPECT_EQ(way->length, 40.0);

  TwoPlaces straight;
  std::vector<ov_realm::Point> chain;
  // 21 nodes at 50 m steps, from 0 to 1000 inclusive.
  for (int i = 0; i <= 20; ++i) chain.push_back({i * 50.0, 0.0});
  straight.build(chain, true);
  const auto line = way_between(*straight.view, 0, at_point(0, 0), 1, at_point(1000, 0), 0, true);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->points, (std::vector<double>{0, 0, 1000, 0}));
  // The lengths run on from the start: 0 at the first point, the whole 1000 at the last.
  EXPECT_EQ(line->lengths, (std::vector<double>{0, 1000}));
}

TEST(WayBetween, MarketRunsFallBackOnUnflaggedWaysShiftedSideways) {
  TwoPlaces t;
  t.build({{0, 0}, {500, 0}, {500, 500}, {1000, 500}}, false);
  // No edge is flagged, so a search kept to flagged edges finds no route; the next call succeeds
  // only through its second try over any way.
  EXPECT_FALSE(way_between(*t.view, 0, at_point(0, 0), 1, at_point(1000, 500), 0, true));
  const auto way = way_between_any(*t.view, 0, at_point(0, 0), 1, at_point(1000, 500), 0);
  ASSERT_TRUE(way);
  EXPECT_EQ(way->activity, 34);
  EXPECT_EQ(way->pace, 1.25);
  // Eight numbers are four points: the corners are real turns and survive the thinning.
  ASSERT_EQ(way->points.size(), 8u);
  // The ends stay put; the corners move 0.7 m to the left of the way.
  EXPECT_EQ(way->points[0], 0.0);
  EXPECT_EQ(way->points[1], 0.0);
  EXPECT_EQ(way->points[6], 1000.0);
  EXPECT_EQ(way->points[7], 500.0);
  EXPECT_NE(way->points[2], 500.0);

  // The same chain with flagged edges is found at the first try. Its points stay exactly on the
  // nodes and the activity is 33 instead of 34.
  TwoPlaces flagged;
  flagged.build({{0, 0}, {500, 0}, {500, 500}, {1000, 500}}, true);
  const auto straight = way_between_any(*flagged.view, 0, at_point(0, 0), 1, at_point(1000, 500), 0);
  ASSERT_TRUE(straight);
  EXPECT_EQ(straight->activity, 33);
  EXPECT_EQ(straight->points, (std::vector<double>{0, 0, 500, 0, 500, 500, 1000, 500}));
}

TEST(WayBetween, PaceAndActivityByKindAndOpenCountryEnds) {
  TwoPlaces t;
  t.build({{0, 0}, {500, 0}, {1000, 0}}, false);
  struct Case {
    std::uint8_t kind;
    std::uint8_t activity;
    double pace;
  };
  // None of these kinds needs a flagged way, so the unflagged chain serves them all. Kind 0 is
  // left to the tests above, as its activity depends on which try succeeds.
  const Case cases[] = {{2, 34, 1.2}, {3, 35, 1.15}, {4, 0, 1.35}, {5, 0, 2.6},    {6, 32, 1.35},
                        {7, 36, 1.3}, {8, 14, 1.3},  {9, 14, 1.3}, {10, 35, 0.95}, {11, 35, 0.95}};
  for (const Case& c : cases) {
    const auto way = way_between_any(*t.view, 0, at_point(0, 0), 1, at_point(1000, 0), c.kind);
    ASSERT_TRUE(way) << int(c.kind);
    EXPECT_EQ(way->activity, c.activity) << int(c.kind);
    EXPECT_EQ(way->pace, c.pace) << int(c.kind);
    EXPECT_EQ(way->kind, c.kind);
  }
  // A negative `to` ends the way at the given point itself, here a few metres beyond the last node
  // at (1000, 0), and the way keeps -1 as its destination.
  const auto open = way_between(*t.view, 0, at_point(0, 0), -1, at_point(1003, 7), 6, false);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->to, -1);
  EXPECT_EQ(open->points[open->points.size() - 2], 1003.0);
  EXPECT_EQ(open->points.back(), 7.0);
  // No way node within 600 m of an end: no way.
  EXPECT_FALSE(way_between(*t.view, 0, at_point(0, 0), 1, at_point(1700, 0), 6, false));
  EXPECT_EQ(walking_hours(TravelWay{.length = 2000, .kind = 5}), 0.5);
  EXPECT_EQ(walking_hours(TravelWay{.length = 2000, .kind = 0}), 1.0);
}

// ---- Journeys ----

ov_realm::Spot town_spot(double x, double z) { return {.position = {x, z}}; }

// A person of place A (index 0) with a trip of `kind` to B.
struct Journey : TwoPlaces {
  // Index of the person in the realm; it keys the trips and picks the record handed to
  // `day_journey`.
  std::uint32_t person = 0;
  // Household and person are added before `build`, because that call makes the view and they would
  // otherwise not be in it.
  void build_with_person(const std::vector<ov_realm::Point>& chain, ov_realm::Point b,
                         std::vector<ov_realm::Spot> spots) {
    const std::uint32_t h = builder.add_household(0);
    person = builder.add_person(h, {.id = 77});
    build(chain, true, b, std::move(spots));
  }
  // Fills in the person both in the trip and as its key, so callers leave that field out.
  TravelDay day_with(Trip trip) {
    TravelDay d;
    d.day = 3;
    trip.person = person;
    d.trips.emplace(person, trip);
    return d;
  }
  // Home and slot are the same point, (0, 0), where the chain of nodes also begins.
  std::optional<JourneyPlan> plan(const TravelDay& d, double rising = 5.5) {
    const PlanLocation home = at_point(0, 0);
    return day_journey(*view, d, view->realm().persons[person], person, home, home, rising);
  }
};

// Nodes every 500 m, the end included when `x` is a multiple of 500: 2000 gives five nodes.
std::vector<ov_realm::Point> chain_to(double x) {
  std::vector<ov_realm::Point> out;
  for (double p = 0; p <= x; p += 500) out.push_back({p, 0});
  return out;
}

// The town spot sets the length of the way, and 13001 lies one metre past the last node. The walk
// takes 13000 / 2000 = 6.5 hours and ends at 12.5, before the back hour of 13.0, so the length
// alone decides.
TEST(DayJourney, AMarketWayOutOfAtMost13000MetresIsPlanned) {
  for (const auto& [end, planned] : {std::pair{13000.0, true}, std::pair{13001.0, false}}) {
    Journey j;
    j.build_with_person(chain_to(13000), {13000, 0}, {town_spot(end, 0)});
    const auto plan = j.plan(j.day_with({.leave = 6.0, .back = 13.0, .from = 0, .to = 1, .errand = 0, .kind = 0}));
    EXPECT_EQ(plan.has_value(), planned) << end;
  }
}

// The way is 2000 m and takes one hour, so arrival is the leaving hour plus one. Kind 0 may arrive
// at 15.0 but not at 15.01; the overnight trip of kind 2 is still planned at 15.01 and refused at
// 17.01.
TEST(DayJourney, LatestArrivalByKind) {
  struct Case {
    std::uint8_t kind;
    std::uint8_t errand;
    double leave;
    bool overnight;
    bool planned;
  };
  const Case cases[] = {
      {0, 0, 14.0, false, true},  {0, 0, 14.01, false, false}, {2, 0, 14.01, true, true},
      {2, 0, 16.01, true, false}, {9, 0, 14.01, false, false},
  };
  for (const Case& c : cases) {
    Journey j;
    j.build_with_person(chain_to(2000), {2000, 0}, {town_spot(2000, 0)});
    const auto plan = j.plan(j.day_with({.leave = c.leave,
                                         .back = 16.0,
                                         .from = 0,
                                         .to = 1,
                                         .overnight = c.overnight,
                                         .errand = c.errand,
                                         .kind = c.kind}));
    EXPECT_EQ(plan.has_value(), c.planned) << int(c.kind) << " " << c.leave;
  }
}

TEST(DayJourney, AMarketDayGoesAndComesBack) {
  Journey j;
  j.build_with_person(chain_to(2000), {2000, 0}, {town_spot(2000, 0)});
  const auto plan = j.plan(j.day_with({.leave = 7.0, .back = 13.0, .from = 0, .to = 1, .errand = 0, .kind = 0}));
  ASSERT_TRUE(plan);
  // Morning, getting ready, way out, stay, way home and a short stay after the return.
  ASSERT_EQ(plan->entries.size(), 6u);
  const auto& e = plan->entries;
  EXPECT_EQ(e[0].start, 5.5);  // morning at home from the rising hour
  // Getting ready takes the last quarter of an hour before leaving: 7.0 − 0.25 = 6.75.
  EXPECT_EQ(e[0].end, 6.75);
  EXPECT_EQ(e[1].start, 6.75);  // ready to leave
  EXPECT_EQ(e[1].end, 7.0);
  EXPECT_EQ(static_cast<int>(e[1].activity), 33);
  EXPECT_TRUE(e[2].link);  // the way out
  // `journey` holds the index of the destination, place B.
  EXPECT_EQ(e[2].journey, 1u);
  EXPECT_EQ(e[2].end, 8.0);
  EXPECT_EQ(e[3].start, 8.0);  // at the town spot until the trip's back hour
  EXPECT_EQ(e[3].end, 13.0);
  EXPECT_EQ(static_cast<int>(e[3].activity), 33);
  EXPECT_EQ(e[3].flag, 1);
  EXPECT_TRUE(e[4].link);  // the way home
  EXPECT_EQ(e[4].end, 14.0);
  // The stay after the return lasts 0.3 hours, and the plan ends with it rather than at the end of
  // the day.
  EXPECT_EQ(e[5].end, 14.3);
  EXPECT_EQ(plan->start, 4.0);
  EXPECT_EQ(plan->end, 14.3);
}

// B has no spots here; the trip brings its own. Leaving at 11.0 with an hour's walk gives 12.0,
// and the stay until 16.0 is cut in three by a break from 12.5 to 13.2, which makes eight entries
// instead of the six of a market day.
TEST(DayJourney, HerdingSplitsTheDayAtPastureAroundMidday) {
  Journey j;
  j.build_with_person(chain_to(2000), {2000, 0}, {});
  const auto plan = j.plan(j.day_with(
      {.spot = std::pair{2000.0, 0.0}, .leave = 11.0, .back = 16.0, .from = 0, .to = 1, .errand = 7, .kind = 10}));
  ASSERT_TRUE(plan);
  const auto& e = plan->entries;
  ASSERT_EQ(e.size(), 8u);
  EXPECT_EQ(e[2].end, 12.0);
  EXPECT_EQ(std::tuple(e[3].start, e[3].end, static_cast<int>(e[3].activity), e[3].mode),
            std::tuple(12.0, 12.5, 35, 3));
  EXPECT_EQ(std::tuple(e[4].start, e[4].end, static_cast<int>(e[4].activity)), std::tuple(12.5, 13.2, 37));
  EXPECT_EQ(std::tuple(e[5].start, e[5].end, static_cast<int>(e[5].activity), e[5].mode),
            std::tuple(13.2, 16.0, 35, 3));
  EXPECT_EQ(e[3].place.kind, 21);
}

// The trip itself is present, so the missing plan comes from its night away having no destination
// place.
TEST(DayJourney, OvernightIntoOpenCountryIsNone) {
  Journey j;
  j.build_with_person(chain_to(2000), {2000, 0}, {});
  EXPECT_FALSE(j.plan(j.day_with(
      {.leave = 7.0, .back = 28.0, .from = 0, .to = kOpenCountry, .overnight = true, .errand = 5, .kind = 6})));
}

TEST(DayJourney, WakingAwayAfterAMarketWalksHomeNotBeforeSeven) {
  Journey j;
  j.build_with_person(chain_to(2000), {2000, 0}, {town_spot(2000, 0)});
  TravelDay d;
  d.day = 4;
  // Today has no trip; the stays come from yesterday's trip alone.
  d.prev_overnight.emplace(j.person, Trip{.leave = 7.0,
                                          .back = 28.0,
                                          .person = j.person,
                                          .from = 0,
                                          .to = 1,
                                          .overnight = true,
                                          .errand = 0,
                                          .kind = 0});
  d.prev_ends_away.insert(j.person);
  const auto plan = j.plan(d, 5.0);
  ASSERT_TRUE(plan);
  const auto& e = plan->entries;
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].journey, 1u);
  // With rising at 5.0 the first term is 4.7, so the lower bound of 5.2 applies.
  EXPECT_EQ(e[0].end, 5.2);  // max(rising − 0.3, 5.2)
  EXPECT_GE(e[1].end, 6.8);  // the jitter around 7.1 ± 0.3
  EXPECT_GE(e[1].end, 5.2 + 0.35);
  EXPECT_TRUE(e[2].link);
  EXPECT_EQ(e[2].start, e[1].end);
  EXPECT_EQ(e[3].mode, 3);
  // The last stay runs 0.4 hours from the arrival at home.
  EXPECT_DOUBLE_EQ(plan->end, e[2].end + 0.4);
  // Without the night away the person has no trip and no journey.
  d.prev_ends_away.clear();
  // `prev_overnight` still holds the trip, so being in `prev_ends_away` is what counts as having
  // slept away.
  EXPECT_FALSE(j.plan(d, 5.0));
}

TEST(DayJourney, ACircuitTravellerWakingAwayGoesOnFromWhereHeSlept) {
  Journey j;
  // Must be set before the build below; that call fills only the spots of B.
  j.builder.layout(0).spots_7 = {town_spot(0, 10)};
  j.build_with_person(chain_to(2000), {2000, 0}, {town_spot(2000, 0)});
  // Today's leg runs from B back to A, while yesterday's, below, ran from A to B. The person
  // therefore wakes at B, the starting place of today's trip.
  TravelDay d = j.day_with({.leave = 7.4, .back = 28.0, .from = 1, .to = 0, .overnight = true, .errand = 6, .kind = 2});
  d.prev_overnight.emplace(j.person, Trip{.leave = 7.4,
                                          .back = 28.0,
                                          .person = j.person,
                                          .from = 0,
                                          .to = 1,
                                          .overnight = true,
                                          .errand = 6,
                                          .kind = 2});
  d.prev_ends_away.insert(j.person);
  const auto plan = j.plan(d, 6.0);
  ASSERT_TRUE(plan);
  const auto& e = plan->entries;
  ASSERT_GE(e.size(), 5u);
  // The night and morning at the place he slept (no venue: its first home spot, else his own home).
  EXPECT_EQ(e[0].journey, 1u);
  // Here the rising hour decides: 6.0 − 0.3 = 5.7, which is above 5.2.
  EXPECT_DOUBLE_EQ(e[0].end, 5.7);
  EXPECT_EQ(e[1].journey, 1u);
  EXPECT_EQ(static_cast<int>(e[1].activity), 0);  // the trip of yesterday was a circuit leg
  // Ready to leave from there, then the leg on to the next place.
  EXPECT_EQ(e[2].journey, 1u);
  EXPECT_DOUBLE_EQ(e[2].end, 7.4);
  EXPECT_TRUE(e[3].link);
  EXPECT_EQ(e[3].link->from, 1u);
  EXPECT_FALSE(e[3].journey);  // the leg ends at home
  // The trip is an overnight one, so the stays run on to 28.0 although the leg ends in the
  // person's own place.
  EXPECT_EQ(plan->end, 28.0);
  EXPECT_EQ(e.back().end, 28.0);
}

}  // namespace
}  // namespace ov_rules::people::travel
