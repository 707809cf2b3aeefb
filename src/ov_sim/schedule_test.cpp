/*
 * Checks the schedule tables row by row and then the behaviour of schedules made by
 * `new_sim_schedule`. The behaviour tests use small systems of their own, which append their names
 * to a shared `Trace` resource, or the real clock system beside a reader of its data. Each builds
 * the schedule against a world before running it, and one expects that build to stop the program.
 */
#include "ov_sim/schedule.hpp"

#include "ov_sim/clock.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace ov_sim {
namespace {

// The first and last names together with two from the middle show up a name dropped from the list,
// since every later name would then move by one.
TEST(SimSet, CodesAndNamesFollowTheRunningOrder) {
  EXPECT_EQ(sizeof(SimSet), 1u);
  EXPECT_EQ(sim_set_name(SimSet::LawBegin), "LawBegin");
  EXPECT_EQ(sim_set_name(SimSet::PlayerItems), "PlayerItems");
  EXPECT_EQ(sim_set_name(SimSet::RemoveDead), "RemoveDead");
  EXPECT_EQ(sim_set_name(SimSet::Clock), "Clock");
  EXPECT_EQ(static_cast<int>(SimSet::Clock), 19);
}

// Comparing counts set by set also catches a row moved from one set to another, which would leave
// the total at 80.
TEST(TickSystemRows, PlaceEightySystemsInTheTwentySets) {
  // Systems per set, LawBegin to Clock.
  constexpr std::array<std::size_t, kSimSetCount> kPerSet = {1, 1, 3, 9, 6, 2, 7,  2, 8, 2,
                                                             3, 3, 6, 1, 2, 5, 11, 1, 5, 2};
  std::array<std::size_t, kSimSetCount> counted{};
  for (const SystemRow& row : tick_system_rows()) ++counted[static_cast<std::size_t>(row.set)];
  EXPECT_EQ(counted, kPerSet);
  EXPECT_EQ(tick_system_rows().size(), 80u);
}

TEST(PausedSystemRows, AreTheItemAndTradeSystemsOfTheTickThenTheRestRecorder) {
  const auto paused = paused_system_rows();
  // The test stops here on a wrong size, because the lines below index up to 6.
  ASSERT_EQ(paused.size(), 7u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(paused[i].set, SimSet::PlayerItems);
    // The first pick, i = 0, is position 3 and the last, i = 5, is position 8.
    EXPECT_EQ(paused[i].position, i + 3);
  }
  EXPECT_EQ(paused[6].set, SimSet::WorldState);
  // The recorder is recognised by its description, so rewording that row in the table means
  // changing this text too.
  EXPECT_EQ(paused[6].what, "rest recorder: rested events into the save carry");
  for (const SystemRow& row : paused) EXPECT_NE(row.set, SimSet::Clock);
}

// Systems that record the order in which they ran.
struct Trace {
  std::vector<std::string> ran;
};

TEST(NewSimSchedule, RunsTheSetsInCodeOrderWhateverOrderSystemsAreAdded) {
  ov_ecs::World world;
  world.insert_resource(Trace{});
  ov_ecs::Schedule schedule = new_sim_schedule();
  // The sets are added with codes 19, 8, 0, 16 and 2, and the run has to come out as 0, 2, 8, 16,
  // 19. The sets between them stay empty, so this also shows that order carries across empty sets.
  for (const SimSet set : {SimSet::Clock, SimSet::Foes, SimSet::LawBegin, SimSet::WorldState, SimSet::Status}) {
    const std::string name(sim_set_name(set));
    schedule.add_systems(
        ov_ecs::system(name, [name](ov_ecs::ResMut<Trace> trace) { trace->ran.push_back(name); }).in_set(set));
  }
  build_sim_schedule(schedule, world);
  schedule.run(world);
  EXPECT_EQ(world.resource<Trace>().ran,
            (std::vector<std::string>{"LawBegin", "Status", "Foes", "WorldState", "Clock"}));
}

// The system named "second" is chained ahead of "first", so only the order of the chain can give
// the expected trace.
TEST(NewSimSchedule, ChainsTheSystemsWithinASet) {
  ov_ecs::World world;
  world.insert_resource(Trace{});
  ov_ecs::Schedule schedule = new_sim_schedule();
  auto traced = [](std::string name) {
    return ov_ecs::system(name, [name](ov_ecs::ResMut<Trace> trace) { trace->ran.push_back(name); });
  };
  // Both write the trace: unordered, they would not build.
  schedule.add_systems(ov_ecs::chain(traced("second"), traced("first")).in_set(SimSet::Move));
  build_sim_schedule(schedule, world);
  schedule.run(world);
  EXPECT_EQ(world.resource<Trace>().ran, (std::vector<std::string>{"second", "first"}));
}

TEST(NewSimScheduleDeathTest, AnUnorderedConflictStopsWithTheSchedulesName) {
  // The world and the schedule are made inside the lambda because `EXPECT_DEATH` runs the
  // statement in a child process, where the fatal stop doesn't end the test program.
  auto build_with_conflict = [](std::string name) {
    ov_ecs::World world;
    world.insert_resource(SimClock{});
    world.insert_resource(WorldOptions{});
    ov_ecs::Schedule schedule = new_sim_schedule(std::move(name));
    schedule.add_systems(ov_ecs::system<&clock_system>().in_set(SimSet::Clock));
    // Outside every set, reading what the clock system writes: no order between them.
    schedule.add_systems(ov_ecs::system("clock reader", [](ov_ecs::Res<SimClock>) {}));
    build_sim_schedule(schedule, world);
  };
  EXPECT_DEATH(build_with_conflict("tick"), "the tick schedule doesn't build: .*clock");
  EXPECT_DEATH(build_with_conflict("paused"), "the paused schedule doesn't build: ");
}

// The same two systems as in the death test, but the reader now sits in `Director`, which the set
// chain puts before `Clock`. That order alone lets the schedule build.
TEST(NewSimSchedule, AcceptsTheSameSystemsOnceOrdered) {
  ov_ecs::World world;
  world.insert_resource(SimClock{});
  world.insert_resource(WorldOptions{});
  ov_ecs::Schedule schedule = new_sim_schedule();
  schedule.add_systems(ov_ecs::system<&clock_system>().in_set(SimSet::Clock));
  schedule.add_systems(ov_ecs::system("clock reader", [](ov_ecs::Res<SimClock>) {}).in_set(SimSet::Director));
  build_sim_schedule(schedule, world);
  schedule.run(world);
  EXPECT_EQ(world.resource<SimClock>().ticks, 1u);
}

}  // namespace
}  // namespace ov_sim
