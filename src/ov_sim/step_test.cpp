/*
 * Drives `step` and `step_paused` on small simulations and checks what a caller may rely on: the
 * clock count, the lifetime and order of returned events, the moment a restart is carried out, and
 * the contents of the input list. Tests that must account for every event swap in the schedule of
 * `use_noting_tick`; the others run the schedules `new_simulation` installed. Events come from
 * that noting schedule or are sent straight into the world between steps. The `SetInputs` tests
 * need no simulation at all.
 */
#include "ov_sim/step.hpp"

#include "ov_sim/clock.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/schedule.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ov_sim {
namespace {

// A test event that holds a share of `token`, so that a test can see when the step releases its record.
struct Noted {
  static constexpr std::uint8_t kKind = 7;
  std::uint64_t tick = 0;
  std::shared_ptr<int> token{};
};

// The seed is fixed, so simulations differ between cases in their game type alone.
Simulation simulation_of(GameType type) {
  WorldOptions options;
  options.type = type;
  return new_simulation(OptionsRecord{.seed = 0x57E9, .options = options});
}

// Replaces the tick schedule with the clock and one system that sends `Noted` with the tick count before the
// clock moves; in a waves game it also asks for a restart on every tick listed in `restart_on`.
void use_noting_tick(Simulation& sim, std::vector<std::uint64_t> restart_on = {}) {
  ov_ecs::Schedule schedule = new_sim_schedule("tick");
  // The note runs in the Director set and the clock in the Clock set after it, so the first tick
  // notes 0 and returns 1. A noted tick is therefore one less than the `tick` of the same step's
  // output.
  schedule.add_systems(ov_ecs::system("note", [](ov_ecs::ResMut<events::Events> events, ov_ecs::Res<SimClock> clock) {
                         events::send(*events, Noted{.tick = clock->ticks});
                       }).in_set(SimSet::Director));
  // The list is captured by value because the schedule outlives this call. `run` is optional: an
  // exploration world has no `run::Run`, and there the system does nothing.
  schedule.add_systems(ov_ecs::system("ask restart", [restart_on](ov_ecs::Option<ov_ecs::ResMut<run::Run>> run,
                                                                  ov_ecs::Res<SimClock> clock) {
                         if (!run) return;
                         for (const std::uint64_t tick : restart_on) {
                           if (tick == clock->ticks) run->restart = true;
                         }
                       }).in_set(SimSet::Director));
  schedule.add_systems(ov_ecs::system("clock", clock_system).in_set(SimSet::Clock));
  build_sim_schedule(schedule, sim.world);
  sim.tick_schedule = std::move(schedule);
}

resources::PlayerInput input_of(std::uint32_t player, double move_x) {
  return resources::PlayerInput{.player = player, .move_x = move_x};
}

using StepCall = StepOutput (*)(Simulation&, const resources::PlayerInput&);

struct StepCase {
  std::string name;
  StepCall call;
  std::vector<std::uint64_t> ticks;  // the tick count each of three calls returns
};

TEST(Step, TheTickStepMovesTheClockAndThePausedStepNever) {
  // Storing `&ov_sim::step` as a `StepCall` picks the overload for one record; the span overload
  // does not fit that type.
  const StepCase cases[] = {
      {"step", &ov_sim::step, {1, 2, 3}},
      {"step_paused", &ov_sim::step_paused, {0, 0, 0}},
  };
  for (const StepCase& c : cases) {
    Simulation sim = simulation_of(GameType::Exploration);
    std::vector<std::uint64_t> ticks;
    // Player and movement change on every call (4, 5, 6 and 0, 0.25, 0.5), so a record left over
    // from an earlier step would show as a second entry or an unequal one.
    for (std::uint32_t i = 0; i < 3; ++i) {
      const resources::PlayerInput input = input_of(4 + i, 0.25 * i);
      ticks.push_back(c.call(sim, input).tick);
      // The tick's input is the one record given, whatever came before.
      const auto& records = sim.world.resource<resources::Inputs>().list;
      // Ends the test on a wrong size, because the next check reads `records[0]`.
      ASSERT_EQ(records.size(), 1u) << c.name;
      EXPECT_EQ(records[0], input) << c.name;
    }
    EXPECT_EQ(ticks, c.ticks) << c.name;
    // The world's clock and `last_tick` must both agree with the last returned count: 3 after
    // three ticks, 0 after three paused steps.
    EXPECT_EQ(sim.world.resource<SimClock>().ticks, c.ticks.back()) << c.name;
    EXPECT_EQ(sim.last_tick, c.ticks.back()) << c.name;
  }
}

TEST(Step, ReturnsEachEventOnceAndReleasesItWithTheNextStep) {
  for (const StepCall call : {StepCall{&ov_sim::step}, StepCall{&ov_sim::step_paused}}) {
    Simulation sim = simulation_of(GameType::Exploration);
    // The use count tells how many records still hold the token: 1 is this test's own share, 2
    // means one event record is alive.
    const auto token = std::make_shared<int>(1);
    // Sent between ticks, as a spawn does: delivered with the next step's events.
    events::send(sim.world.resource_mut<events::Events>(), Noted{.tick = 99, .token = token});
    ASSERT_EQ(token.use_count(), 2);

    const StepOutput first = call(sim, input_of(1, 0.0));
    // A size of 1 also shows that the simulation's own schedules add no event here.
    ASSERT_EQ(first.events.size(), 1u);
    ASSERT_NE(first.events[0].get<Noted>(), nullptr);
    EXPECT_EQ(first.events[0].get<Noted>()->tick, 99u);
    EXPECT_EQ(token.use_count(), 2) << "the records stay until the next step";
    // With the log empty and the count still 2, exactly one record is left, and it is the one in
    // the simulation's output.
    EXPECT_TRUE(sim.world.resource<events::Events>().log.empty());

    const StepOutput second = call(sim, input_of(1, 0.0));
    EXPECT_TRUE(second.events.empty());
    EXPECT_EQ(token.use_count(), 1) << "the next step releases the records";
  }
}

TEST(Step, ReturnsOnlyTheLatestTicksEventsInSendingOrder) {
  Simulation sim = simulation_of(GameType::Exploration);
  use_noting_tick(sim);
  events::send(sim.world.resource_mut<events::Events>(), Noted{.tick = 99});
  ov_sim::step(sim, input_of(1, 0.0));
  ov_sim::step(sim, input_of(1, 0.0));  // the first output is never read: its events are lost
  events::send(sim.world.resource_mut<events::Events>(), Noted{.tick = 77});
  const StepOutput out = ov_sim::step(sim, input_of(1, 0.0));

  std::vector<std::uint64_t> noted;
  // Dereferencing without a check relies on the noting schedule, which sends no other kind of
  // event.
  for (const events::Event& event : out.events) noted.push_back(event.get<Noted>()->tick);
  // The first step took 99 and 0 and the second took 1, so none of these may appear. 77 was sent
  // before the third tick ran and so precedes that tick's note of 2.
  EXPECT_EQ(noted, (std::vector<std::uint64_t>{77, 2}));
  EXPECT_EQ(out.tick, 3u);
}

TEST(Step, CarriesOutARestartAskedForInTheTickAfterIt) {
  struct Case {
    std::string name;
    GameType type;
    bool asked_before;                  // the run asks for a restart before the step
    std::vector<std::uint64_t> ask_on;  // clock ticks on which a system of the tick asks
  };
  // The systems of a fresh simulation's first step see clock 0, so an `ask_on` of {0} asks within
  // the very tick under test.
  const Case cases[] = {
      {"asked between ticks", GameType::Waves, true, {}},
      {"asked by the tick", GameType::Waves, false, {0}},
      {"never asked", GameType::Waves, false, {}},
      {"no run in an exploration game", GameType::Exploration, false, {0}},
  };
  for (const Case& c : cases) {
    Simulation sim = simulation_of(c.type);
    use_noting_tick(sim, c.ask_on);
    if (c.asked_before) sim.world.resource_mut<run::Run>().restart = true;

    const StepOutput out = ov_sim::step(sim, input_of(1, 0.0));
    // The tick ran in full and its events come back; the restart adds none and leaves the clock alone.
    EXPECT_EQ(out.tick, 1u) << c.name;
    EXPECT_EQ(out.events.size(), 1u) << c.name;
    const run::Run* run = sim.world.get_resource<run::Run>();
    // The run must exist exactly in the waves games, which also shows that a restart leaves the
    // resource in place.
    EXPECT_EQ(run != nullptr, c.type == GameType::Waves) << c.name;
    if (run != nullptr) {
      EXPECT_FALSE(run->restart) << c.name << ": the next step finds no restart asked";
    }
  }
}

TEST(Step, PausedStepLeavesARestartRequestForTheNextTick) {
  Simulation sim = simulation_of(GameType::Waves);
  sim.world.resource_mut<run::Run>().restart = true;
  // Several paused steps, so that a request dropped or carried out by one of them is noticed; the
  // single normal step afterwards clears it.
  for (int i = 0; i < 5; ++i) step_paused(sim, input_of(1, 0.0));
  EXPECT_TRUE(sim.world.resource<run::Run>().restart);
  ov_sim::step(sim, input_of(1, 0.0));
  EXPECT_FALSE(sim.world.resource<run::Run>().restart);
}

TEST(SetInputs, LeavesOnlyTheRecordGiven) {
  resources::Inputs inputs;
  set_inputs(inputs, input_of(9, 0.0));
  EXPECT_GE(inputs.list.capacity(), 1u);
  inputs.list = {input_of(2, 0.1), input_of(5, 0.2), input_of(9, 0.3)};
  // The list now has room for at least three records, so storage made anew for the single record
  // could be told apart by its capacity.
  const std::size_t capacity = inputs.list.capacity();
  set_inputs(inputs, input_of(7, -1.0));
  ASSERT_EQ(inputs.list.size(), 1u);
  EXPECT_EQ(inputs.list[0], input_of(7, -1.0));
  EXPECT_EQ(inputs.list.capacity(), capacity);
}

TEST(SetInputs, PutsAHostsRecordsInPlayerOrderKeepingEachPlayersLatest) {
  resources::PlayerInput late = input_of(5, 0.9);
  late.seen_tick = 41;
  // Player 5 appears twice, first with 0.2 and then as `late`. Ordering 9, 5, 2, 5, 7 and keeping
  // the later 5 gives 2, 5, 7, 9, and `seen_tick` 41 must survive with it.
  const std::vector<resources::PlayerInput> given = {input_of(9, 0.1), input_of(5, 0.2), input_of(2, 0.3), late,
                                                     input_of(7, 0.4)};
  resources::Inputs inputs;
  set_inputs(inputs, given);
  const std::vector<resources::PlayerInput> expected = {input_of(2, 0.3), late, input_of(7, 0.4), input_of(9, 0.1)};
  EXPECT_EQ(inputs.list, expected);
  // An empty span is valid input and empties the list instead of leaving the former records.
  set_inputs(inputs, std::span<const resources::PlayerInput>{});
  EXPECT_TRUE(inputs.list.empty());
}

TEST(Step, CarriesEachPlayersSeenTickIntoTheTicksInputs) {
  Simulation sim = simulation_of(GameType::Exploration);
  use_noting_tick(sim);
  resources::PlayerInput local = input_of(1, 0.0);
  local.seen_tick = 6;
  resources::PlayerInput remote = input_of(3, 0.0);
  remote.seen_tick = 4;
  // Player 3 stands before player 1, so the expected list shows that the step orders the records
  // and does not just copy them.
  const resources::PlayerInput records[] = {remote, local};
  ov_sim::step(sim, records);
  const std::vector<resources::PlayerInput> expected = {local, remote};
  EXPECT_EQ(sim.world.resource<resources::Inputs>().list, expected);
  local.seen_tick.reset();
  // The call with one record must also drop player 3's record of the step before, and carry an
  // unset `seen_tick` through as unset.
  ov_sim::step(sim, local);
  EXPECT_EQ(sim.world.resource<resources::Inputs>().list, std::vector<resources::PlayerInput>{local});
}

TEST(StepDeathTest, StopsWithoutTheInputListNamingTheStep) {
  Simulation sim = simulation_of(GameType::Exploration);
  sim.world.remove_resource<resources::Inputs>();
  // `EXPECT_DEATH` runs the step in a child process, so the stop does not end the test program.
  // The pattern asks for the resource's name followed by step.cpp, so the message has to point at
  // the step itself.
  EXPECT_DEATH(ov_sim::step(sim, input_of(1, 0.0)), "Resource does not exist: .*Inputs.*step\\.cpp");
}

}  // namespace
}  // namespace ov_sim
