/*
 * Sends inn nights as events and checks which inn the save carry holds for each player afterwards.
 * The first test runs the recorder alone in a schedule of its own, while the second goes through
 * the simulation's paused step and so also proves that the recorder is part of it.
 */
#include "ov_sim/systems/life/inns.hpp"

#include "ov_sim/testing/arena_world.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

namespace ov_sim::systems::life {
namespace {

using testing::ArenaWorld;

struct Nights {
  ArenaWorld w;
  // Built from `w`, so it has to be declared after it.
  ov_ecs::Schedule recorder = w.schedule<&inn_stays_system>();

  const std::map<std::uint32_t, save::RestPlace>& rests() { return w.world().resource<save::SaveCarry>().rests; }
  void sleep(std::uint32_t player, std::uint32_t place, std::uint32_t spot) {
    events::send(w.world().resource_mut<events::Events>(),
                 InnNight{.sleepers = {player}, .player = player, .count = 1, .inn_place = place, .inn_spot = spot});
  }
  void tick() {
    recorder.run(w.world());
    // Without this the next tick would read the same nights again, and a quiet tick would not be
    // quiet.
    w.clear_events();
  }
};

TEST(InnStays, EachPlayerKeepsTheInnOfHisLatestNight) {
  struct Night {
    std::uint32_t player, place, spot;
  };
  struct Case {
    const char* name;
    std::vector<std::vector<Night>> ticks;
    std::map<std::uint32_t, save::RestPlace> rests;
  };
  // Each inner list is one tick, and an empty one is a tick without a night. In the first case
  // player 7 holds (3, 1) until the fourth tick replaces it with (9, 0).
  const Case cases[] = {
      {"inn A, days later inn B", {{{7, 3, 1}}, {}, {}, {{7, 9, 0}}}, {{7, {9, 0}}}},
      {"two players in one tick", {{{7, 3, 1}, {8, 4, 2}}}, {{7, {3, 1}}, {8, {4, 2}}}},
      {"one player twice in one tick: the later", {{{7, 3, 1}, {7, 5, 6}}}, {{7, {5, 6}}}},
      {"quiet ticks change nothing", {{{7, 3, 1}}, {}, {}}, {{7, {3, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Nights n;
    for (const std::vector<Night>& tick : c.ticks) {
      for (const Night& night : tick) n.sleep(night.player, night.place, night.spot);
      n.tick();
    }
    EXPECT_EQ(n.rests(), c.rests);
  }
}

TEST(InnStays, ANightBoughtWhileThePausedStepRunsIsRecorded) {
  ArenaWorld w;
  events::send(w.world().resource_mut<events::Events>(),
               InnNight{.sleepers = {1}, .player = 1, .count = 1, .inn_place = 12, .inn_spot = 4});
  step_paused(w.sim(), resources::PlayerInput{});
  EXPECT_EQ(w.world().resource<save::SaveCarry>().rests.at(1), (save::RestPlace{12, 4}));
}

}  // namespace
}  // namespace ov_sim::systems::life
