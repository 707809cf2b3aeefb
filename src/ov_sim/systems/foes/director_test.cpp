/*
 * Checks the course of a run at two levels. The first tests call `direct_run` with hand-made ticks
 * and look at the run record after it: when time counts, how an end is seen, waited for and
 * declared, and what the summary keeps. The later ones run the director system alone in an arena
 * world and feed it events by hand, to check that it turns them into the right tick and sends its
 * own event once.
 */
#include "ov_sim/systems/foes/director.hpp"

#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/systems/acts/coop.hpp"
#include "ov_sim/systems/foes/waves.hpp"
#include "ov_sim/testing/arena_world.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::foes::director {
namespace {

using run::Outcome;
using testing::ArenaWorld;

// Compared exactly with a run's time after one counted tick, so it must be the same double as the
// simulation's own tick length.
constexpr double kTick = 1.0 / 30.0;

// A tick of a run under way: its wave has reached the first one, so time counts, and it brings
// neither kills nor an end.
RunTick plain_tick() { return RunTick{.wave = 1, .first_wave = 1, .end_delay = 5.0}; }

// Runs `tick` through the run until something is sent or `limit` ticks pass; answers the ticks run after the
// first (the one that saw the end) and what was sent.
struct Countdown {
  int ticks = 0;
  std::optional<RunEnded> sent{};
};
// The end flags are cleared so that the ticks stand for quiet play after the end. A countdown that
// outlasts `limit` leaves `ticks` at 0, which fails the callers' checks for 151.
Countdown count_down(run::Run& run, RunTick quiet, int limit = 400) {
  Countdown out;
  quiet.final_cleared = false;
  quiet.fallen = false;
  for (int k = 1; k <= limit; ++k) {
    out.sent = direct_run(run, quiet);
    if (out.sent || run.restart || !run.ending) {
      out.ticks = k;
      return out;
    }
  }
  return out;
}

TEST(RunDirector, TimeRunsFromTheRunsFirstWave) {
  struct Case {
    const char* name;
    std::uint32_t first_wave, wave;
    bool counts;
  };
  // Time counts once the wave passes the number before the first: with start wave 5 that is 4, so
  // wave 4 does not count and wave 5 does. Start wave 0 must behave like 1, since taking one from
  // an unsigned 0 would wrap to a huge number and the time would stand still.
  const Case cases[] = {
      {"start wave 5, wave 4 still waiting", 5, 4, false},
      {"start wave 5, wave 5 begun", 5, 5, true},
      {"start wave 1, before the first wave", 1, 0, false},
      {"start wave 1, wave 1", 1, 1, true},
      {"start wave 0, before the first wave", 0, 0, false},
      {"start wave 0, wave 1", 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run::Run r;
    RunTick tick = plain_tick();
    tick.first_wave = c.first_wave;
    tick.wave = c.wave;
    direct_run(r, tick);
    EXPECT_EQ(r.time, c.counts ? kTick : 0.0);
  }
}

TEST(RunDirector, AVictoryIsDeclaredOnce151TicksAfterTheLastWaveWasCleared) {
  run::Run r;
  RunTick tick = plain_tick();
  tick.kills = 2;
  direct_run(r, tick);
  tick.wave = 3;
  tick.kills = 1;
  tick.final_cleared = true;
  EXPECT_EQ(direct_run(r, tick), std::nullopt);
  ASSERT_EQ(r.ending, Outcome::Victory);
  EXPECT_EQ(r.ending_in, 5.0);
  const Countdown c = count_down(r, tick);
  // 5 seconds are 150 ticks of 1/30, but repeated subtraction leaves a tiny rest above zero after
  // the 150th, so one more tick is needed.
  EXPECT_EQ(c.ticks, 151);
  EXPECT_EQ(c.sent, RunEnded{.victory = true});
  EXPECT_EQ(r.outcome, Outcome::Victory);
  EXPECT_FALSE(r.ending);
  EXPECT_FALSE(r.restart);
  // Nothing more for the life of the world, whatever comes.
  const run::Run ended = r;
  tick.fallen = true;
  // 300 ticks is longer than a full countdown, so a second end would have shown itself; comparing
  // the whole record also catches any change in time or kills.
  for (int k = 0; k < 300; ++k) EXPECT_EQ(direct_run(r, tick), std::nullopt);
  EXPECT_EQ(r, ended);
}

TEST(RunDirector, TheSummaryKeepsTheTickTheEndWasSeen) {
  run::Run r;
  RunTick tick = plain_tick();
  tick.wave = 4;
  tick.kills = 3;
  for (int k = 0; k < 30; ++k) direct_run(r, tick);
  tick.fallen = true;
  direct_run(r, tick);
  ASSERT_TRUE(r.last_result);
  EXPECT_EQ(r.last_result->outcome, Outcome::Defeat);
  EXPECT_EQ(r.last_result->wave, 4u);
  // 30 ticks and the tick of the defeat bring 3 kills each: 31 times 3 is 93. The tick that sees
  // the end is counted before the summary is taken.
  EXPECT_EQ(r.last_result->kills, 93u);
  EXPECT_EQ(r.last_result->time, r.time);
  // While the end waits, neither the time nor the kills move, and the wave may go on.
  const double time = r.time;
  tick.wave = 5;
  tick.kills = 7;
  tick.fallen = false;
  // 20 ticks stay well inside the countdown. Were their kills counted, the total would rise by
  // 140.
  for (int k = 0; k < 20; ++k) direct_run(r, tick);
  EXPECT_EQ(r.time, time);
  EXPECT_EQ(r.kills, 93u);
  EXPECT_EQ(r.last_result->wave, 4u);
}

TEST(RunDirector, ADefeatEndsTheRunOrAsksForARestartByTheOption) {
  struct Case {
    const char* name;
    bool final_cleared, fallen, ends_on_defeat;
    std::optional<Outcome> outcome;
    bool restart;
  };
  // Only a defeat looks at the option; a victory ends the run although `ends_on_defeat` is false.
  // The wait is the same in all three cases.
  const Case cases[] = {
      {"a defeat that restarts", false, true, false, std::nullopt, true},
      {"a defeat that ends the run", false, true, true, Outcome::Defeat, false},
      {"cleared and fallen in one tick: victory", true, true, false, Outcome::Victory, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run::Run r;
    RunTick tick = plain_tick();
    tick.final_cleared = c.final_cleared;
    tick.fallen = c.fallen;
    tick.ends_on_defeat = c.ends_on_defeat;
    direct_run(r, tick);
    const Countdown down = count_down(r, tick);
    EXPECT_EQ(down.ticks, 151);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.restart, c.restart);
    EXPECT_EQ(down.sent.has_value(), c.outcome.has_value()) << "a restart sends nothing";
    if (down.sent) {
      EXPECT_EQ(down.sent->victory, c.outcome == Outcome::Victory);
    }
  }
}

// The director alone in the arena, fed events by hand as the earlier sets of a tick would send them.
struct Director {
  // Declared before the schedule, which is built from it; members are initialised in the order of
  // their declaration.
  ArenaWorld w;
  ov_ecs::Schedule director;

  explicit Director(WorldOptions options = ArenaWorld::waves_options())
      : w(options), director(w.schedule<&run_director_system>()) {}

  run::Run& run() { return w.world().resource_mut<run::Run>(); }
  // Clears the events after the system has run, so that each one sent is seen by a single tick.
  void tick() {
    director.run(w.world());
    w.clear_events();
  }
  template <class E>
  void send(const E& e) {
    events::send(w.world().resource_mut<events::Events>(), e);
  }
};

TEST(RunDirectorSystem, CountsKillsWithAKillerOnly) {
  Director d;
  // The waves system does not run here, so the wave number is set by hand.
  d.w.world().resource_mut<WaveState>().wave = 1;
  d.send(combat::FoeSlain{.attacker = 4, .foe = 10});
  d.send(combat::FoeSlain{.attacker = 0, .foe = 11});
  d.send(combat::FoeSlain{.attacker = 5, .foe = 12});
  d.tick();
  EXPECT_EQ(d.run().kills, 2u);
}

TEST(RunDirectorSystem, ARestartingDefeatIsAskedFor151TicksAfterEveryoneFell) {
  Director d;
  d.w.world().resource_mut<WaveState>().wave = 2;
  d.send(acts::PartyDefeated{.wave = 2});
  d.tick();
  int ticks = 0;
  // The bound of 400 makes a missing restart fail the check below instead of looping for ever.
  while (!d.run().restart && ticks < 400) {
    d.tick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 151);
  EXPECT_FALSE(d.run().outcome);
}

TEST(RunDirectorSystem, AVictorySendsOneRunEnded) {
  Director d;
  d.w.world().resource_mut<WaveState>().wave = 3;
  d.send(waves::FinalWaveCleared{.wave = 3});
  d.send(acts::PartyDefeated{.wave = 3});
  std::vector<RunEnded> ended;
  int declared_at = -1;
  for (int k = 0; k < 400; ++k) {
    // Runs the schedule directly, since `tick` would clear the director's own event before it
    // could be read. The events sent above are seen at k 0, so the countdown ends at k 151.
    d.director.run(d.w.world());
    for (const RunEnded& e : d.w.sent<RunEnded>()) {
      ended.push_back(e);
      declared_at = k;
    }
    d.w.clear_events();
  }
  EXPECT_EQ(ended, (std::vector{RunEnded{.victory = true}}));
  EXPECT_EQ(declared_at, 151) << "the 151st tick after the tick of the last wave";
  EXPECT_EQ(d.run().outcome, Outcome::Victory);
}

TEST(RunDirectorSystem, AnExplorationGameHasNoRun) {
  WorldOptions options = ArenaWorld::waves_options();
  options.type = GameType::Exploration;
  Director d(options);
  d.send(acts::PartyDefeated{});
  // More ticks than a countdown takes, so a run wrongly started by the defeat would have had time
  // to show.
  for (int k = 0; k < 200; ++k) d.tick();
  EXPECT_EQ(d.w.world().get_resource<run::Run>(), nullptr);
}

}  // namespace
}  // namespace ov_sim::systems::foes::director
