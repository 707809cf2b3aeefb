/*
 * Checks how persons carry out their day plans: walking and joining legs, changing pace, opening
 * doors, being created and removed around players, and choosing spots, headings and ways round a
 * player. The fixture builds one small realm and a `PeopleTick` that points at its own members; a
 * test alters the days, doors, sightings or hour and then calls into the people system with that
 * tick. Walks are timed in ticks, 30 to the second, plans in game hours. Cases in a table share
 * one fixture, so state such as open doors or claims has to be cleared between them.
 */
#include "ov_sim/systems/people/day.hpp"

#include "ov_rules/sample/people_realm.hpp"
#include "ov_sim/testing/solid_plain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace ov_sim::systems::people {
namespace {

// A realm of one place at (0, 0) whose first 100 persons live in one household, plus a guard; the
// persons' day plans are put into `Days` by hand, so each test says exactly where everyone is.
class DayTest : public ::testing::Test {
 protected:
  // The tick holds raw pointers to the other members and to the view inside the plan context. The
  // realm therefore has to be handed to `plans_` before `realm()` is used and before the tick is
  // filled in.
  DayTest() {
    ov_rules::sample::PeopleRealmBuilder b;
    ov_realm::RealmPlace place;
    place.radius = 50.0;
    const std::uint32_t p = b.add_place(place);
    ov_realm::RealmBuilding house;
    house.origin = {10.0, 0.0};
    ov_realm::Household household;
    household.value_a = b.add_building(p, house);
    const std::uint32_t h = b.add_household(p, household);
    for (std::uint32_t i = 0; i < 100; ++i) {
      // Age classes: person 1 is old (3), person 2 grown (2), the rest children (0).
      const std::uint8_t age = i == 1 ? 3 : i == 2 ? 2 : 0;
      b.add_person(h, ov_realm::RealmPerson{.id = 1000u + i, .age = age});
    }
    // The guard is the 101st dweller of the place, after the hundred above.
    guard_ = b.add_person(h, ov_realm::RealmPerson{.id = 7, .role = b.text("guard")});
    ov_sim::plans::reset_plans_for_realm(plans_, b.build());
    jobs_.reset(std::make_shared<const route::InteriorViews>(plans_.plan_context()->view));
    people_.place_cells = std::make_shared<const PlaceCells>(build_place_cells(realm()));
    tick_.world = &world_;
    tick_.open_doors = &doors_;
    tick_.plans = &plans_;
    tick_.days = &days_;
    tick_.path_jobs = &jobs_;
    tick_.view = plans_.plan_context()->view.get();
    tick_.solids = &solids_;
    tick_.hour = 10.0;
    tick_.now = 1000;
    // Nobody has a day unless a test gives one.
    for (std::uint32_t i = 0; i < realm().persons.size(); ++i) days_.plans[{i, 0, 0}] = DayPlan{};
  }

  const ov_realm::Realm& realm() const { return plans_.plan_context()->view->realm(); }

  // Gives person `index` a one-entry day at (x, z) from 4 to 28, or the entries given.
  void plan(std::uint32_t index, std::vector<PlanEntry> entries) {
    // Only the entries' own points widen the box; the points of a linked leg are not looked at.
    DayPlan made;
    for (const PlanEntry& e : entries) {
      made.min_x = std::min(made.min_x, e.place.point.x);
      made.max_x = std::max(made.max_x, e.place.point.x);
      made.min_z = std::min(made.min_z, e.place.point.z);
      made.max_z = std::max(made.max_z, e.place.point.z);
    }
    // The count is taken before the next line moves the entries away.
    made.count = entries.size();
    made.entries = std::make_shared<const std::vector<PlanEntry>>(std::move(entries));
    days_.plans[{index, 0, 0}] = made;
  }
  static PlanEntry stay_at(double x, double z, double start = 4.0, double end = 28.0) {
    PlanEntry e;
    e.place.point = {x, z};
    e.place.kind = 0;  // a spot taken exactly
    e.start = start;
    e.end = end;
    e.activity = ov_rules::people::schedule::ActivityCode::Idle;
    return e;
  }
  void sight(double x, double z) {
    PlayerSighting s;
    s.x = x;
    s.z = z;
    s.forward_z = -1.0;
    s.body = 1;
    sightings_ = {s};
    // The tick is handed the list again after it changes; a test that alters `sightings_` by hand
    // has to do the same.
    tick_.sightings = sightings_;
  }

  ov_sim::plans::Plans plans_;
  plans::Days days_;
  route::PathJobs jobs_;
  ov_sim::testing::SolidPlain world_;
  ground::OpenDoors doors_;
  std::vector<ground::Solid> solids_;
  std::vector<PlayerSighting> sightings_;
  People people_;
  PeopleTick tick_;
  std::uint32_t guard_ = 0;
};

// A straight leg along x from 0 to `length` with a point every `step` metres.
LegHandle straight_leg(double length, double step) {
  auto leg = std::make_shared<Leg>();
  // The 1e-9 lets the end point in despite rounding in the repeated additions. A length of 1000
  // with step 10 gives 101 points, stored as flat x, z pairs, with each point's distance from the
  // start in `lengths`.
  for (double at = 0.0; at <= length + 1e-9; at += step) {
    leg->points.push_back(at);
    leg->points.push_back(0.0);
    leg->lengths.push_back(at);
  }
  leg->length = length;
  leg->pace = 1.35;
  leg->activity = 32;
  return leg;
}

TEST_F(DayTest, ALegIsWalkedInStretchesOfAtMost260MetresAnd48Points) {
  struct Case {
    const char* name;
    double step;
    double from;
    double to;
  };
  // With a point every 10 m, 260 m takes 27 points, so the distance ends the stretch. With one
  // every 2 m the 48th point lies at 47 × 2 = 94 m, and the count ends it. The last stretch is the
  // 220 m that remain.
  const Case cases[] = {
      {"first stretch", 10.0, 0.0, 260.0},
      {"second", 10.0, 260.0, 520.0},
      {"third", 10.0, 520.0, 780.0},
      {"last", 10.0, 780.0, 1000.0},
      {"48 points end it first", 2.0, 0.0, 94.0},
  };
  for (const Case& c : cases) {
    Person person;
    person.leg = straight_leg(1000.0, c.step);
    walk_leg_from(tick_, people_.persons, person, c.from);
    ASSERT_TRUE(person.path) << c.name;
    EXPECT_DOUBLE_EQ(person.leg_from, c.from) << c.name;
    EXPECT_DOUBLE_EQ(person.leg_to, c.to) << c.name;
    EXPECT_LE(person.path->path.points.size(), 48u) << c.name;
    EXPECT_DOUBLE_EQ(person.path->path.points.front().x, c.from) << c.name;
    EXPECT_DOUBLE_EQ(person.path->path.points.back().x, c.to) << c.name;
    // No point twice: a leg point at the start or end is not doubled.
    for (std::size_t i = 1; i < person.path->path.points.size(); ++i) {
      EXPECT_GT(person.path->path.points[i].x - person.path->path.points[i - 1].x, 0.05) << c.name;
    }
    EXPECT_EQ(person.walking_to_entry, 1) << c.name;
    EXPECT_EQ(person.act, 32) << c.name;
  }
}

TEST_F(DayTest, WalkingALegNeedsALeg) {
  Person person;
  // Without a leg the call ends the process with a message that contains this text, so a caller
  // must set `leg` first.
  EXPECT_DEATH(walk_leg_from(tick_, people_.persons, person, 0.0), "on a leg");
}

TEST_F(DayTest, JoiningALegWalksToItsNearestPointFirstWhenFar) {
  struct Case {
    const char* name;
    double off;
    std::uint8_t joining;
  };
  // The leg point nearest to x = 102 is the one at 100. The near case takes up the leg from there
  // at once, so its first stretch ends at 100 + 260 = 360. The far case gets a path that ends at
  // 100 and remembers that distance in `join_at`.
  const Case cases[] = {{"2 m away starts at once", 2.0, 0}, {"5 m away walks there first", 5.0, 1}};
  for (const Case& c : cases) {
    Person person;
    person.x = 102.0;
    person.z = c.off;
    join_leg(tick_, people_.persons, person, straight_leg(1000.0, 10.0));
    ASSERT_TRUE(person.path) << c.name;
    EXPECT_EQ(person.joining_leg, c.joining) << c.name;
    EXPECT_EQ(person.path->path.points.back().x, c.joining ? 100.0 : 360.0) << c.name;
    if (c.joining != 0) {
      EXPECT_DOUBLE_EQ(person.join_at, 100.0) << c.name;
    }
  }
}

TEST_F(DayTest, JoiningALegWithoutPointsLetsItGo) {
  Person person;
  // The person starts with a path, so the test also shows that an old path is dropped along with
  // the empty leg.
  person.path = Walk{};
  join_leg(tick_, people_.persons, person, std::make_shared<const Leg>());
  EXPECT_FALSE(person.leg);
  EXPECT_FALSE(person.path);
  EXPECT_EQ(person.revision, 2u);
}

TEST_F(DayTest, PaceFollowsSightAndLateness) {
  // The entry starts at 9.5, so the hour of a case sets the lateness: 9.6 is 0.1 h late and calls
  // for no hurry, 10.0 is 0.5 h late and 11.0 is 1.5 h late.
  auto entries = std::make_shared<const std::vector<PlanEntry>>(std::vector<PlanEntry>{stay_at(500.0, 0.0, 9.5)});
  struct Case {
    const char* name;
    std::uint32_t person;
    double distance;          // from the player, behind it (the player faces -z, the person at +z)
    std::uint8_t in_view;     // seen at the last check
    std::int64_t unseen_for;  // ticks since last seen
    double hour;
    double speed;
  };
  // Plan pace with 60-second game hours: 2000 / 60 m/s.
  const double plan = 2000.0 / 60.0;
  const Case cases[] = {
      {"seen at 44 m keeps its pace", 0, 44.0, 0, 0, 9.6, 1.35},
      {"47 m while in view is still seen", 0, 47.0, 1, 0, 9.6, 1.35},
      {"47 m not in view, unseen 599 ticks", 0, 47.0, 0, 599, 9.6, 1.35},
      {"unseen 600 ticks takes the plan pace", 0, 100.0, 0, 600, 9.6, plan},
      {"late and unseen: half as fast again", 0, 100.0, 0, 600, 10.0, plan * 1.5},
      {"0.5 h late hurries at 1.7", 0, 10.0, 1, 0, 10.0, 1.7},
      {"1.5 h late, a child runs at 3.12", 0, 10.0, 1, 0, 11.0, 3.12},
      {"1.5 h late, the old at 2.6", 1, 10.0, 1, 0, 11.0, 2.6},
      {"1.5 h late, the grown at 3.2", 2, 10.0, 1, 0, 11.0, 3.2},
  };
  for (const Case& c : cases) {
    sight(0.0, 0.0);
    // Game hours of 60 seconds make the plan pace easy to tell from walking: 33.3 m/s, and 50 m/s
    // when late.
    tick_.rain.hour_seconds = 60.0;
    tick_.hour = c.hour;
    Person person;
    person.realm_index = c.person;
    person.x = 0.0;
    person.z = c.distance;
    person.plan_entries = entries;
    person.plan_entry = 0;
    person.in_view = c.in_view;
    // Counted back from now: 600 ticks means last seen 20 seconds ago, which is long enough for
    // the plan pace, while at 599 the person still keeps its own.
    person.in_view_at = tick_.now - c.unseen_for;
    person.path =
        Walk{path::Path{{{0.0, 0.0}, {500.0, 0.0}}, {}, {}, std::nullopt}, static_cast<double>(tick_.now), 1.35};
    choose_pace(tick_, person, tick_.now);
    EXPECT_NEAR(person.path->speed, c.speed, 1e-9) << c.name;
  }
}

TEST_F(DayTest, APaceChangeKeepsTheDistanceWalked) {
  sight(0.0, 0.0);
  tick_.hour = 10.0;
  Person person;
  person.plan_entries = std::make_shared<const std::vector<PlanEntry>>(std::vector<PlanEntry>{stay_at(0, 0, 9.5)});
  person.plan_entry = 0;
  // Started 30 ticks ago, which is one second, so 1.35 m lie behind the person.
  person.path =
      Walk{path::Path{{{0.0, 0.0}, {500.0, 0.0}}, {}, {}, std::nullopt}, static_cast<double>(tick_.now - 30), 1.35};
  choose_pace(tick_, person, tick_.now);
  EXPECT_DOUBLE_EQ(person.path->speed, 1.7);
  // The start tick moves so that the new speed gives the same distance: 1.35 m at 1.7 m/s take
  // 0.794 s, or 23.8 ticks. With the old start the person would jump ahead to 1.7 m.
  EXPECT_NEAR(static_cast<double>(tick_.now) - person.path->start_tick, 30.0 * 1.35 / 1.7, 1e-9);  // 23.8 ticks
  EXPECT_EQ(person.revision, 2u);
  choose_pace(tick_, person, tick_.now);  // no change: no bump
  EXPECT_EQ(person.revision, 2u);
}

TEST_F(DayTest, DoorsOpenBeforeTheWalkerAndCloseBehindItUnlessTheDoorwayIsTaken) {
  struct Case {
    const char* name;
    bool player_in_doorway;
    double progress;
    bool open;
  };
  const Case cases[] = {
      {"1.2 m before: shut", false, 3.8, false},         {"1.05 m before: open", false, 3.95, true},
      {"1.45 m after: shut", false, 6.45, false},        {"someone in the doorway: open", true, 6.45, true},
      {"9.55 m after: shut anyway", true, 14.55, false},
  };
  for (const Case& c : cases) {
    // Open doors outlast a case, and one left open by the case before would hide a door that
    // failed to open.
    doors_.ids.clear();
    sightings_.clear();
    // The doorway is 5 m along a path on the x axis, so this player stands 1 m beside it.
    if (c.player_in_doorway) sight(5.0, 1.0);
    tick_.sightings = sightings_;
    Person person;
    person.place = 0;
    Walk walk;
    walk.path.points = {{0.0, 0.0}, {20.0, 0.0}};
    // The 5.0 is the distance along the path; 2 and 3 are the numbers that, with the place, make
    // up the door's key.
    walk.path.door_stops = {{5.0, 2, 3, 0, 0}};
    walk.speed = 1.0;
    // Walk to the progress in two ticks: the door opens on the first, the second decides its closing.
    walk.start_tick = static_cast<double>(tick_.now) - 30.0 * std::min(c.progress, 4.0);
    person.path = walk;
    step_person(tick_, people_, person);
    person.path->start_tick = static_cast<double>(tick_.now) - 30.0 * c.progress;
    step_person(tick_, people_, person);
    EXPECT_EQ(doors_.ids.contains(door_key(0, 2, 3)), c.open) << c.name;
  }
}

TEST_F(DayTest, SetUpCreatesWithinTheReachAndKeepsToTheKeepRadius) {
  struct Case {
    const char* name;
    std::uint32_t person;
    double player_x;
    bool created;
    double away_x;
    bool kept;
  };
  // 101 dwellers: reach 280 m; keep radius 320 m at home.
  const Case cases[] = {
      {"279 m: created", 3, 279.0, true, 319.0, true},
      {"281 m: not created", 3, 281.0, false, 0.0, false},
      {"kept until 320 m", 4, 100.0, true, 321.0, false},
      {"a guard: 280 m too", guard_, 279.0, true, 319.0, true},
  };
  for (const Case& c : cases) {
    // Assigning a fresh `People` drops the place cells, so they are built again. Plans from
    // earlier cases stay in `days_`, so other persons may appear as well; the checks look up the
    // case's own person only.
    people_ = People{};
    people_.place_cells = std::make_shared<const PlaceCells>(build_place_cells(realm()));
    plan(c.person, {stay_at(0.0, 0.0)});
    sight(c.player_x, 0.0);
    set_up(tick_, people_, std::nullopt);
    EXPECT_EQ(people_.find(c.person).has_value(), c.created) << c.name;
    if (!c.created) continue;
    sight(c.away_x, 0.0);
    set_up(tick_, people_, std::nullopt);
    EXPECT_EQ(people_.find(c.person).has_value(), c.kept) << c.name;
  }
}

TEST_F(DayTest, SetUpCreatesAtMost64PerPassNearestFirst) {
  // Person i stands 0.5 × i metres from the player, so the order of indices is the order of
  // distance: the first pass has to take 0 to 63 and leave 64 to 69.
  for (std::uint32_t i = 0; i < 70; ++i) plan(i, {stay_at(0.5 * i, 0.0)});
  sight(0.0, 0.0);
  // Cleared first, so that `now + 1` afterwards must come from `set_up`, which asks for another
  // full pass on the next tick when the limit cuts it short.
  people_.full_setup_at = kNoFullSetup;
  set_up(tick_, people_, std::nullopt);
  EXPECT_EQ(people_.persons.size(), 64u);
  EXPECT_EQ(people_.full_setup_at, tick_.now + 1);
  EXPECT_TRUE(people_.find(63));
  EXPECT_FALSE(people_.find(64));
  // The second pass adds the six left over and does not create the first 64 again.
  set_up(tick_, people_, std::nullopt);
  EXPECT_EQ(people_.persons.size(), 70u);
}

TEST_F(DayTest, RemovedPersonsAreNeverCreatedAgain) {
  plan(5, {stay_at(0.0, 0.0)});
  // `removed` holds realm indices. The player stands right on the person's spot, so distance is
  // not what keeps it away.
  people_.removed.insert(5);
  sight(0.0, 0.0);
  set_up(tick_, people_, std::nullopt);
  EXPECT_FALSE(people_.find(5));
}

TEST_F(DayTest, APersonRemovedBehindItsLegComesBackAtItsParkedProgress) {
  const LegHandle leg = straight_leg(1000.0, 10.0);
  PlanEntry walk = stay_at(1000.0, 0.0, 7.75, 20.0);  // 1000 m take 0.5 h: 400 m planned at 7.95
  walk.link = leg;
  // The stay ends at 7.75, just when the walk begins, so the day has no gap between them.
  plan(6, {stay_at(0.0, 0.0, 4.0, 7.75), walk});
  sight(300.0, 0.0);  // near the place (its 50 m and 280 m), 100 m from the walker
  tick_.hour = 7.95;
  set_up(tick_, people_, std::nullopt);
  ASSERT_TRUE(people_.find(6));
  // This refers into the `persons` vector, so it must not be used after the next `set_up`, which
  // removes the person.
  Person& p = people_.persons[*people_.find(6)];
  EXPECT_NEAR(p.x, 400.0, 1e-9);
  // It is 200 m along when every player leaves.
  walk_leg_from(tick_, people_.persons, p, 200.0);
  tick_.now += 0;
  // At 5000 m the player is out of range of both the place and the walker, so the person goes and
  // its progress is parked.
  sight(5000.0, 0.0);
  set_up(tick_, people_, std::nullopt);
  ASSERT_FALSE(people_.find(6));
  ASSERT_TRUE(people_.parked_legs.contains(6));
  EXPECT_DOUBLE_EQ(people_.parked_legs.at(6).progress, 200.0);
  // Back at 8.0: 200 + 1000 / 0.5 × 0.05 × 1.5 = 350 m.
  tick_.hour = 8.0;
  sight(300.0, 0.0);
  set_up(tick_, people_, std::nullopt);
  ASSERT_TRUE(people_.find(6));
  // The plan alone would have it at 500 m by 8.0. It left the players' sight behind that, so it
  // makes up ground at 1.5 times the plan's 2000 m an hour and is still 150 m short.
  EXPECT_NEAR(people_.persons[*people_.find(6)].x, 350.0, 1e-9);
}

}  // namespace
}  // namespace ov_sim::systems::people

namespace ov_sim::systems::people {
namespace {

// Persons standing (and so claiming their spots) on a grid of `step` metres over the square of half side
// `half` round (x, z); their realm indices start at 500.
std::vector<Person> crowd_round(double x, double z, double half, double step) {
  std::vector<Person> crowd;
  std::uint32_t index = 500;
  // A half side of 0 gives a single person on the point. With 4.2 and a step of 0.5 the offsets
  // run from −4.2 to 3.8, 17 each way, which makes 289 persons.
  for (double dx = -half; dx <= half + 1e-9; dx += step) {
    for (double dz = -half; dz <= half + 1e-9; dz += step) {
      Person p;
      p.realm_index = index++;
      p.x = x + dx;
      p.z = z + dz;
      crowd.push_back(p);
    }
  }
  return crowd;
}

TEST_F(DayTest, AFreeSpotIsThePointItselfTheFirstFreeRingPointOrThePointWhenAllAreTaken) {
  struct Case {
    const char* name;
    double half;  // of the crowded square round the point; 0 for one person on it
    double distance;
  };
  // In the last case the 0.5 m grid puts somebody within 0.36 m of any point it covers. No ring
  // point is free, and the search falls back to the point itself although it is taken.
  const Case cases[] = {
      {"nobody there: the point", -1.0, 0.0},
      {"someone on it: the first ring, 0.72 m out", 0.0, 0.72},
      {"every ring point taken: the point", 4.2, 0.0},
  };
  for (const Case& c : cases) {
    std::vector<Person> crowd = c.half < 0.0 ? std::vector<Person>{} : crowd_round(30.0, 30.0, c.half, 0.5);
    // Claims of the case before would keep spots taken, so they go before the new crowd makes its
    // own.
    tick_.claims.clear();
    for (const Person& p : crowd) claim_destination(tick_.claims, p);
    const path::Point spot = free_spot_near(tick_, crowd, 0, 0, 30.0, 30.0, false, 0.0);
    EXPECT_NEAR(std::hypot(spot.x - 30.0, spot.z - 30.0), c.distance, 1e-9) << c.name;
  }
}

TEST_F(DayTest, AFreeSpotPassesThroughADoorThatStandsOpen) {
  // A door 1 m round standing on the point covers the first ring: while it is shut the spot is on the second.
  world_.add({.x = 30.0, .z = 30.0, .radius = 1.0, .top = 2.0});
  // The link is the id looked up among the open doors.
  world_.solids.back().link = 5;
  // One person on the point keeps it taken in both cases, so the door alone decides between the
  // rings: 0.72 m lies inside its 1 m radius, 1.44 m outside.
  const std::vector<Person> crowd = crowd_round(30.0, 30.0, 0.0, 0.5);
  for (const Person& p : crowd) claim_destination(tick_.claims, p);
  struct Case {
    bool open;
    double distance;
  };
  for (const Case& c : {Case{true, 0.72}, Case{false, 1.44}}) {
    doors_.ids.clear();
    if (c.open) doors_.ids.insert(5);
    const path::Point spot = free_spot_near(tick_, crowd, 0, 0, 30.0, 30.0, false, 0.0);
    EXPECT_NEAR(std::hypot(spot.x - 30.0, spot.z - 30.0), c.distance, 1e-9) << (c.open ? "open" : "shut");
  }
}

TEST_F(DayTest, SpreadSpotsScatterBySeedAndKind) {
  ov_rules::people::schedule::PlanLocation spot;
  spot.point = {10.0, 10.0};
  struct Case {
    const char* name;
    std::uint8_t kind;
    double most;  // the largest spread
  };
  const Case cases[] = {{"a bench: exactly", 3, 0.0}, {"a yard: 0.7 m", 1, 0.7}, {"a market: 1.6 m", 7, 1.6}};
  for (const Case& c : cases) {
    spot.kind = c.kind;
    double widest = 0.0;
    for (std::uint32_t k = 0; k < 2000; ++k) {
      const std::uint32_t seed = k * 2654435761u;  // seeds spread over all 32 bits
      const path::Point p = spread_spot(seed, spot);
      widest = std::max(widest, std::hypot(p.x - 10.0, p.z - 10.0));
      // The same seed and spot must give the same point, or a person's place would shift whenever
      // it is worked out again.
      EXPECT_EQ(p, spread_spot(seed, spot)) << c.name;
    }
    EXPECT_LE(widest, c.most) << c.name;
    // The widest must also come within 5 % of the limit, so a spread that is too small fails too.
    // For the bench both bounds are 0, and every point has to be exact.
    EXPECT_GE(widest, c.most * 0.95) << c.name;
  }
  spot.height = 3.0;  // indoor spots are taken exactly
  spot.kind = 7;
  // Kind 7 alone would scatter by up to 1.6 m; having a height is what turns that off.
  EXPECT_EQ(spread_spot(12345, spot), spot.point);
}

TEST_F(DayTest, AtGatheringSpotsAPersonTurnsToTheNearestStandingPersonElseToThePlace) {
  constexpr double kPi = 3.141592653589793;
  // Heading 0 faces −z and π/2 faces −x, towards the place. The rest is a scatter from the
  // person's index 5: 185 % 100 = 85, and (0.85 − 0.5) × 2 = 0.7 rad.
  const double to_centre = kPi / 2.0 + ((5 * 37) % 100 / 100.0 - 0.5) * 2.0;  // from (5, 0) to (0, 0)
  struct Case {
    const char* name;
    std::uint8_t kind;
    double other_x;  // the other person stands at (other_x, 0)
    bool other_walks;
    double heading;
  };
  const Case cases[] = {
      {"a market spot faces a neighbour 2 m east", 7, 7.0, false, -kPi / 2.0},
      {"a neighbour on its way is passed over", 7, 7.0, true, to_centre},
      {"one 4.5 m away is too far", 8, 9.5, false, to_centre},
      {"a yard spot without a neighbour keeps its heading", 1, 7.0, true, 0.25},
      {"a plain spot keeps its heading", 0, 7.0, false, 0.25},
  };
  for (const Case& c : cases) {
    PlanEntry e = stay_at(5.0, 0.0);
    e.place.kind = c.kind;
    e.place.height = 0.0;  // taken exactly, not spread
    e.place.heading = 0.25;
    Person other;
    other.realm_index = 6;
    other.x = c.other_x;
    if (c.other_walks) other.path = Walk{{{{c.other_x, 0.0}, {c.other_x, 9.0}}, {}, {}, std::nullopt}, 0.0, 1.0};
    People people;
    people.persons = {other};
    tick_.cells_after.clear();
    // Neighbours are looked up through cells of 2 m that hold indices into `people.persons`, so
    // the other person has to be entered here as well as in the list.
    tick_.cells_after[cell_of(other.x, other.z, 2.0)].push_back(0);
    Person person;
    person.realm_index = 5;
    person.place = 0;
    person.plan_entries = std::make_shared<const std::vector<PlanEntry>>(std::vector<PlanEntry>{e});
    person.plan_entry = 0;
    take_up_entry(tick_, people, person, true);
    EXPECT_NEAR(person.heading, c.heading, 1e-12) << c.name;
  }
}

TEST_F(DayTest, AParkedPathBlockedByAPlayerWaitsInTensThenGoesRoundHim) {
  Person person;
  person.realm_index = 3;
  person.plan_entries = people_.default_plan_entries;
  person.next_plan_check = 1'000'000;  // no plan check in this test
  person.heading = 0.0;                // facing −z
  // The walk was parked 2.0 m along, which on this path is (0, 0), where the person stands.
  person.paused_path = ParkedWalk{Walk{path::Path{{{0.0, 2.0}, {0.0, -20.0}}, {}, {}, std::nullopt}, 0.0, 1.0},
                                  2.0, 1000, 0, 0};
  person.resume_at = 1000;
  sight(0.3, -1.0);  // 1 m ahead, 0.3 m to the walker's −x side (its +side is (cos h, −sin h) = +x)
  // Each try from 1000 to 1170 finds the player in the way and sets the next one 10 ticks later.
  // At 1180, 6 seconds after the first, the person stops waiting.
  for (std::int64_t t = 1000; t < 1180; t += 10) {
    tick_.now = t;
    step_person(tick_, people_, person);
    ASSERT_FALSE(person.path.has_value()) << t;
    EXPECT_EQ(person.resume_at, t + 10);
  }
  tick_.now = 1180;
  step_person(tick_, people_, person);
  ASSERT_TRUE(person.path.has_value());
  const std::vector<path::Point>& points = person.path->path.points;
  // The new path runs from where the person stands, past the player, to the old end; the point at
  // (0, 2) already lies behind and is left out.
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0], (path::Point{0.0, 0.0}));
  // 0.6 m past the player along the way and 0.9 m to the side away from him.
  EXPECT_NEAR(points[1].x, 0.3 - 0.9, 1e-12);
  EXPECT_NEAR(points[1].z, -1.6, 1e-12);
  EXPECT_EQ(points[2], (path::Point{0.0, -20.0}));
  // The sidestep is marked for 45 ticks, or 1.5 seconds.
  EXPECT_EQ(person.sidestep_until, 1180 + 45);
}

TEST_F(DayTest, AParkedPathIsTakenUpWhereThePersonStandsOnceTheWayIsClear) {
  Person person;
  person.realm_index = 3;
  person.plan_entries = people_.default_plan_entries;
  person.next_plan_check = 1'000'000;
  person.x = 0.5;  // pushed aside while it waited
  person.act = 0;
  // At 2.0 m along, the parked walk is at (0, 0), half a metre from the person. This test sights
  // no player, so the way is clear.
  person.paused_path = ParkedWalk{Walk{path::Path{{{0.0, 2.0}, {0.0, -2.0}, {4.0, -2.0}}, {}, {}, std::nullopt}, 0.0,
                                       1.0},
                                  2.0, 990, 0, 7};
  person.resume_at = 1000;
  tick_.now = 1000;
  step_person(tick_, people_, person);
  ASSERT_TRUE(person.path.has_value());
  // The person first walks back to the parked spot and then on through the points still ahead, so
  // it does not jump half a metre sideways.
  const std::vector<path::Point> want = {{0.5, 0.0}, {0.0, 0.0}, {0.0, -2.0}, {4.0, -2.0}};
  EXPECT_EQ(person.path->path.points, want);
  // The last value of the parked walk is the activity given back on resuming.
  EXPECT_EQ(person.act, 7);
  EXPECT_EQ(person.sidestep_until, 0);
}

}  // namespace
}  // namespace ov_sim::systems::people
