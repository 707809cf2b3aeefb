/*
 * Checks where gathering persons are sent, when they look again and how the chaser's role passes
 * on. Each case builds its own fixture, a shared plan entry and a person, calls one function and
 * reads the person's path, heading and timer or the returned value. The person being arranged is a
 * local copy outside `people.persons`, so only persons pushed there can count as present.
 */
#include "ov_sim/systems/people/gatherings.hpp"

#include "ov_sim/testing/people_tick.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace ov_sim::systems::people {
namespace {

using testing::PeopleTickFixture;

constexpr double kGatherTwoPi = 6.283185307179586;
// Grown persons of the town with no part in each other's day: any of them can stand in a test gathering.
constexpr std::uint32_t kMembers[] = {16, 17, 18, 19};

// A gathering entry of `formation` at (0, 0) for the first `n` of `kMembers`, in group 0.
Entries gathering(std::uint8_t formation, std::size_t n) {
  // No focus is set, so the entry's spot also serves as the centre.
  PlanEntry e;
  e.spot = formation;
  e.group = 0;
  e.members = std::make_shared<const std::vector<std::uint32_t>>(kMembers, kMembers + n);
  e.activity = ov_rules::people::schedule::ActivityCode::Stay;
  return std::make_shared<const std::vector<PlanEntry>>(std::vector<PlanEntry>{e});
}

Person at_gathering(const PeopleTickFixture& f, std::uint32_t who, double x, double z, const Entries& entries) {
  Person p = f.person(who, x, z);
  // Members are matched through their current entry, so a person needs the plan list and the index
  // into it to count as part of the gathering.
  p.plan_entries = entries;
  p.plan_entry = 0;
  return p;
}

double gap(path::Point a, path::Point b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(Gatherings, ARingOfTwoStands3Point2MetresOutAndOfThree3Point6) {
  struct Case {
    const char* name;
    std::size_t n;
    std::size_t k;
    double radius;
  };
  const Case cases[] = {{"two, the first", 2, 0, 3.2}, {"two, the second", 2, 1, 3.2}, {"three, the third", 3, 2, 3.6}};
  for (const Case& c : cases) {
    PeopleTickFixture f;
    const Entries entries = gathering(kFormationRing, c.n);
    Person p = at_gathering(f, kMembers[c.k], 0.0, 0.0, entries);
    arrange_gathering(f.tick, f.people, p, entries->front());
    // The same angle as in the ring formation: an even share of the circle plus 0.6.
    const double angle = static_cast<double>(c.k) / static_cast<double>(c.n) * kGatherTwoPi + 0.6;
    // The fixture person starts at the centre, over 2 m from any slot, so a walk is bound to start
    // unless something blocks it.
    const path::Point slot{c.radius * std::cos(angle), c.radius * std::sin(angle)};
    ASSERT_TRUE(p.path) << c.name;
    EXPECT_NEAR(gap(p.path->path.points.back(), slot), 0.6, 1e-9) << c.name;  // the jitter step
    EXPECT_NEAR(p.heading, std::atan2(slot.x, slot.z), 1e-9) << c.name;       // faces the centre
    EXPECT_GE(p.next_act_at, f.tick.now + 60) << c.name;
    EXPECT_LE(p.next_act_at, f.tick.now + 150) << c.name;
  }
}

TEST(Gatherings, RowsStandInPairs2Point6MetresApartAndTurnEvery180Ticks) {
  struct Case {
    const char* name;
    std::size_t k;
    std::int64_t tick;
    double middle_x;
    double side;
    double turn;
  };
  // The turn is the tick divided by 180, times 0.5: 10 gives 5.0 and 11 gives 5.5. Group 0 adds
  // nothing to it.
  const Case cases[] = {
      {"first pair, even", 0, 1800, -1.3, -1.0, 5.0},
      {"first pair, odd", 1, 1800, -1.3, 1.0, 5.0},
      {"second pair, even", 2, 1800, 1.3, -1.0, 5.0},
      {"180 ticks on", 3, 1980, 1.3, 1.0, 5.5},
  };
  for (const Case& c : cases) {
    PeopleTickFixture f;
    f.tick.now = c.tick;
    const Entries entries = gathering(kFormationRows, 4);
    // Starting at z = 3 keeps the person more than 0.2 m from each slot, below which no walk would
    // start.
    Person p = at_gathering(f, kMembers[c.k], 0.0, 3.0, entries);
    arrange_gathering(f.tick, f.people, p, entries->front());
    const path::Point slot{c.middle_x + c.side * 0.65 * std::cos(c.turn), c.side * 0.65 * std::sin(c.turn)};
    ASSERT_TRUE(p.path) << c.name;
    EXPECT_NEAR(gap(p.path->path.points.back(), slot), 0.0, 1e-9) << c.name;
  }
}

TEST(Gatherings, AChaserCatchesAMemberHalfAMetreAwayAfter61TicksNot60) {
  struct Case {
    const char* name;
    std::int64_t chased;
    bool caught;
  };
  const Case cases[] = {{"60 ticks", 60, false}, {"61 ticks", 61, true}};
  for (const Case& c : cases) {
    PeopleTickFixture f;
    const Entries entries = gathering(kFormationChase, 2);
    Person runner = at_gathering(f, kMembers[1], 0.5, 0.0, entries);
    // An empty walk, there only so that the test can see whether the catch drops it.
    runner.path = Walk{};
    f.people.persons.push_back(runner);
    Person chaser = at_gathering(f, kMembers[0], 0.0, 0.0, entries);
    // Presets the role with a start time `chased` ticks back; without this entry the call would
    // start the count at zero.
    f.people.gathering_leaders[0] = {kMembers[0], static_cast<std::uint64_t>(f.tick.now - c.chased)};
    arrange_gathering(f.tick, f.people, chaser, entries->front());
    // The runner is the one person in the list, so it is at the front.
    const Person& member = f.people.persons.front();
    EXPECT_EQ(f.people.gathering_leaders[0].chaser, c.caught ? kMembers[1] : kMembers[0]) << c.name;
    EXPECT_EQ(member.path.has_value(), !c.caught) << c.name;
    if (c.caught) {
      EXPECT_EQ(member.next_act_at, f.tick.now + 30) << c.name;
      EXPECT_EQ(chaser.next_act_at, f.tick.now + 30) << c.name;
    }
  }
}

TEST(Gatherings, ALoneChaserWandersRoundTheCentreEvery90Ticks) {
  PeopleTickFixture f;
  // The entry names three members, but none of them is in `people.persons`, so this person counts
  // as alone.
  const Entries entries = gathering(kFormationChase, 3);
  Person p = at_gathering(f, kMembers[0], 0.0, 0.0, entries);
  arrange_gathering(f.tick, f.people, p, entries->front());
  ASSERT_TRUE(p.path);
  EXPECT_NEAR(gap(p.path->path.points.back(), {0.0, 0.0}), 2.5, 1e-9);
  EXPECT_EQ(p.next_act_at, f.tick.now + 90);
}

TEST(Gatherings, ATargetIsCutShortBeforeASolidOrRefused) {
  struct Case {
    const char* name;
    double post_x;  // a post whose body circle (0.1 + 0.21 m) the walk along x enters 0.31 m before it
    double target_x;
    bool reached;
    double reach;
  };
  // Contact lies 0.31 m before the post's centre: at 0.2 m for the first two, where 0.35 m of
  // clearance leaves nothing, and at 2.2 m for the third, where it leaves 1.85 m.
  const Case cases[] = {
      {"0.4 m away, half the way blocked", 0.51, 0.4, false, 0.0},
      {"4 m away, blocked from 0.2 m", 0.51, 4.0, false, 0.0},
      {"4 m away, blocked from 2.2 m: stops 0.35 m short", 2.51, 4.0, true, 1.85},
      {"clear", 9.0, 4.0, true, 4.0},
  };
  for (const Case& c : cases) {
    PeopleTickFixture f;
    f.world.solids.push_back(testing::post_at(c.post_x, 0.0, 0.1));
    const Person p = f.person(kMembers[0], 0.0, 0.0);
    const auto got = clear_target(f.tick, p, {c.target_x, 0.0});
    ASSERT_EQ(got.has_value(), c.reached) << c.name;
    if (!c.reached) continue;
    EXPECT_NEAR(got->x, c.reach, 1e-9) << c.name;
  }
}

TEST(Gatherings, FreeRunIsTheClearFractionAndZeroFromInsideASolid) {
  PeopleTickFixture f;
  f.world.solids.push_back(testing::post_at(5.0, 0.0, 0.79));  // body circle 1.0 m
  // The circle reaches from x = 4 to 6, so the walk of 10 m is clear for its first 4 m.
  EXPECT_DOUBLE_EQ(free_run(f.tick, {0.0, 0.0}, {10.0, 0.0}, 0.0), 0.4);
  EXPECT_DOUBLE_EQ(free_run(f.tick, {0.0, 3.0}, {10.0, 3.0}, 0.0), 1.0);
  // The start at 4.5 is already within the circle.
  EXPECT_DOUBLE_EQ(free_run(f.tick, {4.5, 0.0}, {10.0, 0.0}, 0.0), 0.0);
  // A walk of no length asks about the point itself: 0.5 m from the centre is inside, 3 m on the
  // next line is outside.
  EXPECT_DOUBLE_EQ(free_run(f.tick, {5.0, 0.5}, {5.0, 0.5}, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(free_run(f.tick, {8.0, 0.0}, {8.0, 0.0}, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(free_run(f.tick, {0.0, 0.0}, {10.0, 0.0}, 20.0), 1.0);  // a person far above it
}

}  // namespace
}  // namespace ov_sim::systems::people
