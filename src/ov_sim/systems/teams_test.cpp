/*
 * Checks cart teams at two levels: a single `Team` as `new_team` lays it and `follow` moves it,
 * then passes of `update_teams` over a short list of persons. Poses are compared with what the
 * follow rule keeps: fixed distances from lead to beast and from hitch to cart, a speed from the
 * last step, and a straight layout after a jump. Tick numbers matter, because a team ignores a
 * second move in the tick that last updated it.
 */
#include "ov_sim/systems/teams.hpp"

#include "ov_base/math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace ov_sim::systems::people::team {
namespace {

using ov_base::kPi;

double distance(Xz a, Xz b) { return std::hypot(a.x - b.x, a.z - b.z); }
// The distance kept between lead and beast; the checks hold it to 1e-12, so these two numbers must
// change together with the team's own.
double beast_length(const Team& team) { return team.ox != 0 ? 1.4 : 1.25; }

Person cart_walker(std::uint32_t realm_index, double x, double z, double heading = 0.0) {
  Person p;
  p.realm_index = realm_index;
  p.act = kCartAct;
  p.x = x;
  p.z = z;
  p.heading = heading;
  return p;
}

TEST(TeamKind, TwoKeysInFiveDriveAnOx) {
  int oxen = 0;
  // Two in five of 5000 keys is 2000, and the margin lets a share from 38 to 42 percent pass.
  for (std::uint32_t key = 0; key < 5000; ++key) oxen += ox_team(key) ? 1 : 0;
  EXPECT_NEAR(oxen, 2000, 100);
  EXPECT_EQ(Team::new_team(7, 0, 0, 0, 1).ox, ox_team(7) ? 1 : 0);
}

TEST(TeamLayout, ANewTeamStandsStraightBehindItsWalkerAndHasNotMoved) {
  const Team team = Team::new_team(3, 10.0, 20.0, kPi / 2, 5);  // facing −x
  const double j = beast_length(team);
  EXPECT_NEAR(team.pose.walk_dir.x, -1.0, 1e-12);
  EXPECT_NEAR(team.pose.walk_dir.z, 0.0, 1e-12);
  // Lead 0.25 ahead and 0.62 to the side (−fz, fx) = (0, −1).
  EXPECT_NEAR(team.pose.lead.x, 9.75, 1e-12);
  EXPECT_NEAR(team.pose.lead.z, 19.38, 1e-12);
  EXPECT_NEAR(distance(team.pose.lead, team.pose.beast), j, 1e-12);
  EXPECT_NEAR(distance(team.pose.hitch, team.pose.cart), 2.95, 1e-12);
  EXPECT_EQ(team.last_pose, team.pose);
  EXPECT_EQ(team.speed, 0.0);
  EXPECT_EQ(team.updated_tick, 5u);
  EXPECT_EQ(team.seen, 1);
}

// Each step moves the walker from where the previous one left it.
struct FollowCase {
  const char* name;
  std::vector<Xz> steps;
  double speed;      // after the last step
  bool same_dir;     // `walk_dir` still the one before the last step
  bool laid_straight;
};

TEST(TeamFollow, BeastAndCartKeepTheirLengthsAndJumpsLayTheTeamAnew) {
  const FollowCase cases[] = {
      {"a step of 1 m", {{1.0, 0.0}}, 30.0, false, false},
      {"a step under 1 mm keeps the direction", {{0.0005, 0.0}}, 0.0005 * 30.0, true, false},
      {"a turn and a walk", {{0.0, 1.0}, {1.0, 0.0}, {1.0, 1.0}}, std::sqrt(2.0) * 30.0, false, false},
      {"a step of exactly 4 m is followed", {{4.0, 0.0}}, 120.0, false, false},
      {"a step beyond 4 m is a jump", {{4.001, 0.0}}, 0.0, true, true},
  };
  // The heading stays 0 from start to end, so a changed `walk_dir` can come only from the steps.
  for (const FollowCase& c : cases) {
    Team team = Team::new_team(1, 0.0, 0.0, 0.0, 0);
    Xz at{0.0, 0.0};
    std::uint64_t tick = 0;
    Xz dir_before{};
    for (const Xz& step : c.steps) {
      // Taken again before each step, so after the loop it holds the direction from before the
      // last one.
      dir_before = team.pose.walk_dir;
      at = {at.x + step.x, at.z + step.z};
      team.follow(at.x, at.z, 0.0, ++tick);
    }
    const TeamPose& p = team.pose;
    // The last step's length times 30: the turn case ends with (1, 1), hence √2 · 30, whatever
    // came before.
    EXPECT_NEAR(team.speed, c.speed, 1e-9) << c.name;
    EXPECT_EQ(p.walker, at) << c.name;
    EXPECT_EQ(p.walk_dir == dir_before, c.same_dir) << c.name;
    EXPECT_NEAR(distance(p.lead, p.beast), beast_length(team), 1e-12) << c.name;
    EXPECT_NEAR(distance(p.hitch, p.cart), 2.95, 1e-12) << c.name;
    // A jump must give exactly the pose of a fresh team at that place, while a followed beast
    // trails from where it stood.
    EXPECT_EQ(p == Team::new_team(1, at.x, at.z, 0.0, 0).pose, c.laid_straight) << c.name;
    EXPECT_EQ(team.updated_tick, tick) << c.name;
  }
}

TEST(TeamFollow, ABeastStandingOnItsNewLeadPointFallsBackToTheWalkDirection) {
  Team team = Team::new_team(1, 0.0, 0.0, 0.0, 0);
  team.pose.beast = {team.pose.lead.x, team.pose.lead.z};  // where the lead will be after a null step
  // Tick 1, since the team was made at tick 0 and a move in that same tick would be ignored. With
  // the beast on the lead, the line between them has no direction to follow.
  team.follow(0.0, 0.0, 0.0, 1);
  const TeamPose& p = team.pose;
  EXPECT_NEAR(p.beast.x, p.lead.x - beast_length(team) * p.walk_dir.x, 1e-12);
  EXPECT_NEAR(p.beast.z, p.lead.z - beast_length(team) * p.walk_dir.z, 1e-12);
  EXPECT_EQ(p.beast_dir, p.walk_dir);
}

TEST(TeamFollow, ASecondCallInTheSameTickChangesNothing) {
  Team team = Team::new_team(1, 0.0, 0.0, 0.0, 0);
  team.follow(0.0, -1.0, 0.0, 1);
  const Team once = team;
  // From (0, −1) to (3, 3) is 5 m, beyond the 4 m limit, so a call that took effect would lay the
  // team anew with speed 0 and fail the checks below.
  team.follow(3.0, 3.0, 1.0, 1);
  EXPECT_EQ(team.pose, once.pose);
  EXPECT_EQ(team.last_pose, once.last_pose);
  EXPECT_EQ(team.speed, once.speed);
}

TEST(TeamsPass, TeamsComeAndGoWithTheCartWalkAndStaySorted) {
  People people;
  people.persons = {cart_walker(2, 0, 0), cart_walker(5, 10, 0), cart_walker(9, 20, 0)};
  Teams teams;
  update_teams(teams, people, 1);
  ASSERT_EQ(teams.list.size(), 3u);

  // Each failing condition drops the team on the same tick; the others keep their order.
  struct Leave {
    const char* name;
    void (*change)(Person&);
  };
  const Leave leaves[] = {
      {"another act", [](Person& p) { p.act = 19; }},
      {"at its spot", [](Person& p) { p.at_spot = 1; }},
      {"held", [](Person& p) { p.held = 4; }},
      {"on a floor", [](Person& p) { p.ground_y = 1.5; }},
      {"gone", [](Person& p) { p.gone = 1; }},
  };
  std::uint64_t tick = 1;
  for (const Leave& leave : leaves) {
    // Changes are made to copies, so the cases don't add up and `teams` stays as tick 1 left it.
    People changed = people;
    leave.change(changed.persons[1]);
    Teams after = teams;
    update_teams(after, changed, ++tick);
    ASSERT_EQ(after.list.size(), 2u) << leave.name;
    EXPECT_EQ(after.list[0].key, 2u) << leave.name;
    EXPECT_EQ(after.list[1].key, 9u) << leave.name;
  }

  // A person that qualifies again gets a fresh team, inserted in key order.
  people.persons.erase(people.persons.begin() + 1);
  // This pass drops team 5, so the next one has to build it from nothing between keys 2 and 9.
  update_teams(teams, people, 10);
  people.persons.insert(people.persons.begin() + 1, cart_walker(5, 50, 0));
  update_teams(teams, people, 11);
  ASSERT_EQ(teams.list.size(), 3u);
  EXPECT_EQ(teams.list[1].key, 5u);
  EXPECT_EQ(teams.list[1].pose.walker, (Xz{50, 0}));
  EXPECT_EQ(teams.list[1].speed, 0.0);
  ASSERT_NE(teams.find(9), nullptr);
  EXPECT_EQ(teams.find(9)->updated_tick, 11u);
  EXPECT_EQ(teams.find(4), nullptr);
}

}  // namespace
}  // namespace ov_sim::systems::people::team
