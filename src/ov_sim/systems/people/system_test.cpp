#include "ov_sim/systems/people/system.hpp"

#include "ov_rules/testing/people_town.hpp"
#include "ov_sim/testing/town_sim.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_sim::systems::people {
namespace {

using ov_sim::testing::TownSim;

const People& people_of(TownSim& town) { return town.sim().world.resource<People>(); }

double farthest_from(const People& people, double x, double z) {
  double far = 0.0;
  for (const Person& p : people.persons) far = std::max(far, std::hypot(p.x - x, p.z - z));
  return far;
}

TEST(PeopleSystem, PersonsAppearRoundAPlayerAndGoWhenAllPlayersLeave) {
  TownSim town(10.0);
  town.step();
  EXPECT_TRUE(people_of(town).persons.empty()) << "nobody without players";
  const std::uint32_t player = town.add_player(0.0, 0.0);
  for (int i = 0; i < 20; ++i) town.step();
  const People& people = people_of(town);
  ASSERT_FALSE(people.persons.empty());
  EXPECT_LE(farthest_from(people, 0.0, 0.0), 320.0);
  for (std::size_t i = 1; i < people.persons.size(); ++i) {
    EXPECT_LT(people.persons[i - 1].realm_index, people.persons[i].realm_index);
  }
  // Far away, every person goes on the full pass that follows the move.
  town.move_player(player, 9000.0, 9000.0);
  for (int i = 0; i < 20; ++i) town.step();
  EXPECT_TRUE(people_of(town).persons.empty());
  // And back: they come again.
  town.move_player(player, 0.0, 0.0);
  for (int i = 0; i < 20; ++i) town.step();
  EXPECT_FALSE(people_of(town).persons.empty());
}

TEST(PeopleSystem, WalkersMoveAlongTheirPaths) {
  TownSim town(7.9);
  town.add_player(0.0, 0.0);
  for (int i = 0; i < 20; ++i) town.step();
  double moved = 0.0;
  for (int hour_step = 0; hour_step < 20; ++hour_step) {
    const People before = people_of(town);
    for (int i = 0; i < 30; ++i) town.step();
    for (const Person& p : people_of(town).persons) {
      const auto slot = before.find(p.realm_index);
      if (slot) moved = std::max(moved, std::hypot(p.x - before.persons[*slot].x, p.z - before.persons[*slot].z));
    }
  }
  EXPECT_GT(moved, 0.5) << "someone walked within 20 seconds";
}

TEST(ClockJump, ComparesTheHourAcrossDays) {
  struct Case {
    const char* name;
    std::uint8_t started;
    double last_hour;
    std::int32_t last_day;
    double hour;
    std::uint32_t day;
    bool jumped;
  };
  const Case cases[] = {
      {"first tick is never a jump", 0, 10.0, 0, 20.0, 0, false},
      {"23.9 to 24.05 on one day", 1, 23.9, 0, 24.05, 0, false},
      {"27.9 to 4.05 with the day +1", 1, 27.9, 0, 4.05, 1, false},
      {"10.0 to 10.3", 1, 10.0, 0, 10.3, 0, true},
      {"10.0 to 10.25 is not more than a quarter", 1, 10.0, 0, 10.25, 0, false},
  };
  for (const Case& c : cases) {
    People people;
    people.started = c.started;
    people.last_hour = c.last_hour;
    people.day = c.last_day;
    plans::Days days;
    EXPECT_EQ(follow_clock(people, days, DayClock{c.hour, c.day, true}), c.jumped) << c.name;
    EXPECT_EQ(people.day, static_cast<std::int32_t>(c.day)) << c.name;
  }
}

TEST(PeopleSystem, AClockJumpRemovesCalmPersonsAndSetUpBringsThemBack) {
  TownSim town(10.0);
  town.add_player(0.0, 0.0);
  for (int i = 0; i < 20; ++i) town.step();
  ASSERT_FALSE(people_of(town).persons.empty());
  auto& people = town.sim().world.resource_mut<People>();
  people.parked_legs[12345] = ParkedLeg{};
  town.set_hour(15.0);
  town.step();
  // The jump removed everyone calm; the same tick's set-up may bring some back at their new places.
  EXPECT_FALSE(people_of(town).parked_legs.contains(12345));
  for (int i = 0; i < 20; ++i) town.step();
  EXPECT_FALSE(people_of(town).persons.empty());
}

}  // namespace
}  // namespace ov_sim::systems::people
