/*
 * Runs `coop_system` alone in a small world and checks reviving, bleeding out and the announcement
 * of defeat. Most tests set combat states, positions or times directly on the components, run the
 * schedule a known number of times, and then read the components and sent events back. Since no
 * other system runs, what changes between two runs comes from the test or from the system under
 * test. `Party` provides the common start of one downed player.
 */
#include "ov_sim/systems/acts/coop.hpp"

#include "ov_sim/testing/acts_world.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ov_sim::systems::acts {
namespace {

using testing::ActsWorld;

constexpr std::uint8_t kDowned = fighting::kCombatDown;

// A downed player at the origin with full health 100, and revivers placed by the test.
struct Party {
  // `w` has to stay declared before `schedule`: members are initialised in the order of
  // declaration, and the schedule is made from `w`.
  ActsWorld w;
  std::uint32_t downed = 0;
  ov_ecs::Schedule schedule;

  Party() : schedule(w.schedule<&coop_system>()) { downed = w.add_player(0.0, 0.0, fighting::Combat{.state = kDowned}); }
  // Runs ticks while `revivers` hold interact until the downed player is up; returns the ticks, or 0.
  int revive_with(const std::vector<std::uint32_t>& revivers, int limit = 200) {
    for (int tick = 1; tick <= limit; ++tick) {
      // Inputs are cleared on every tick, so only the players in `revivers` hold interact, and an
      // empty list means that nobody does.
      w.clear_inputs();
      for (const std::uint32_t id : revivers) w.input(id).interact = true;
      schedule.run(w.world);
      if (w.get<fighting::Combat>(downed)->state == 0) return tick;
    }
    // Ticks count from 1, so 0 can stand for a player who was not revived within the limit.
    return 0;
  }
};

TEST(Coop, OneReviverTakesSixtyTicksAndTwoTakeThirty) {
  {
    Party p;
    const std::uint32_t reviver = p.w.add_player(1.0, 0.0);
    EXPECT_EQ(p.revive_with({reviver}), 60);
    // Health comes back as a share of the full 100, not as the full amount.
    EXPECT_EQ(p.w.get<components::Health>(p.downed)->current, 40.0);
    EXPECT_EQ(p.w.sent<Revived>(), (std::vector{Revived{p.downed, reviver, 0}}));
  }
  {
    Party p;
    const std::uint32_t a = p.w.add_player(1.0, 0.0);
    const std::uint32_t b = p.w.add_player(-1.0, 0.0);
    // The two stand on opposite sides at the same distance, and their shares add up: 2/60 a tick
    // reaches 1 in 30 ticks.
    EXPECT_EQ(p.revive_with({a, b}), 30);
  }
}

TEST(Coop, LettingGoForOneTickLosesTheProgress) {
  Party p;
  const std::uint32_t reviver = p.w.add_player(1.0, 0.0);
  // 59 ticks bring 59/60 of the progress, one tick short, so losing it on the next tick is plain
  // to see.
  EXPECT_EQ(p.revive_with({reviver}, 59), 0);
  EXPECT_EQ(p.revive_with({}, 1), 0);
  EXPECT_EQ(p.w.get<belongings::Mortal>(p.downed)->revive, 0.0);
  // The full 60 ticks are needed again; had the progress been kept, a single tick would do.
  EXPECT_EQ(p.revive_with({reviver}), 60);
}

TEST(Coop, OnlyAStandingReviverOnFootWithinReachRevives) {
  struct Case {
    const char* name;
    double x, y;
    std::uint8_t state;
    std::uint32_t horse;
    bool revives;
  };
  // The cases come in pairs around each limit, which shows that both the height and the distance
  // limit include their end value.
  const Case cases[] = {
      {"exactly 1.5 m above", 1.0, 1.5, 0, 0, true},
      {"1.51 m above", 1.0, 1.51, 0, 0, false},
      {"at reach plus radius, 2.0 m", 2.0, 0.0, 0, 0, true},
      {"at 2.01 m", 2.01, 0.0, 0, 0, false},
      {"on horseback", 1.0, 0.0, 0, 7, false},
      {"downed himself", 1.0, 0.0, kDowned, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Party p;
    p.w.get<fighting::Combat>(p.downed)->state_time = -100.0;  // no bleeding out within the test
    const std::uint32_t reviver = p.w.add_player(c.x, 0.0, fighting::Combat{.state = c.state});
    // The height is set afterwards because `add_player` is given only the ground position.
    p.w.get<components::Body>(reviver)->y = c.y;
    p.w.get<riding::Rider>(reviver)->horse = c.horse;
    // The limit of 61 is one tick more than a single reviver needs, so a result of 0 means
    // refused, not too slow.
    EXPECT_EQ(p.revive_with({reviver}, 61) != 0, c.revives);
  }
}

TEST(Coop, ABleedOutIsToldBeforeTheDeathAndTakesThePlayerOffHisBoatAndHisSeat) {
  struct Case {
    const char* name;
    std::uint8_t seat;
    double stroke_after;  // the boat's stroke and steer after he died; both were 0.75 before
  };
  const Case cases[] = {
      {"the rower frees the oars and the steering", 0, 0.0},
      {"the passenger frees only his seat", 1, 0.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Party p;
    // The mate stands, which keeps the party undefeated, so the log holds just the two events of
    // the death. At 50 m and without input he does not revive either.
    const std::uint32_t mate = p.w.add_player(50.0, 0.0);
    boating::Boat boat{.x = 10.0, .y = 1.0, .z = 20.0, .heading = 0.0, .stroke = 0.75, .steer = 0.75};
    boat.seats[c.seat] = p.downed;
    // A boat has two seats here, so `1 - c.seat` is the other one.
    boat.seats[1 - c.seat] = mate;
    p.w.world.resource_mut<boating::Boats>().list = {boat};
    *p.w.get<boating::Aboard>(p.downed) = boating::Aboard{.boat = 0, .aboard = 1, .seat = c.seat};
    // Exactly `bleed_out` is enough to die: the system waits only while the time is below it.
    p.w.get<fighting::Combat>(p.downed)->state_time = p.w.world.resource<Tuning>().bleed_out;
    p.schedule.run(p.w.world);
    EXPECT_EQ(p.w.get<fighting::Combat>(p.downed)->state, fighting::kCombatFallen);
    const auto& log = p.w.world.resource<events::Events>().log;
    ASSERT_EQ(log.size(), 2u);
    // `BledOut` goes out first and `PlayerDied` second, so a reader of the log learns the cause
    // before the death.
    EXPECT_EQ(log[0].kind(), 0x36);
    EXPECT_EQ(log[1].kind(), 0x1f);
    const components::Body& body = *p.w.get<components::Body>(p.downed);
    // The three distances are added in the same order as in the system, so the doubles can be
    // compared exactly.
    EXPECT_EQ(body.x, 10.0 - (0.4 + 0.6841 + 0.2));
    EXPECT_EQ(body.y, 1.0);
    EXPECT_EQ(body.z, 20.0);
    EXPECT_EQ(*p.w.get<boating::Aboard>(p.downed), (boating::Aboard{.boat = 0, .aboard = 0, .seat = 0}));
    const boating::Boat& after = p.w.world.resource<boating::Boats>().list[0];
    EXPECT_EQ(after.seats[c.seat], 0u) << "his seat is free to board again";
    EXPECT_EQ(after.seats[1 - c.seat], mate);
    EXPECT_EQ(after.stroke, c.stroke_after);
    EXPECT_EQ(after.steer, c.stroke_after);
  }
}

TEST(Coop, ThePartysDefeatIsAnnouncedOnceByTheGameRules) {
  struct Case {
    const char* name;
    GameType type;
    ov_rules::options::Respawn respawn;
    int players;  // all downed
    bool waves;
    std::vector<PartyDefeated> want;
  };
  using ov_rules::options::Respawn;
  // With one player and no waves the party is too small to be defeated. With waves, no players at
  // all are enough. Without a `WaveState` the announced wave is 0.
  const Case cases[] = {
      {"solo exploration", GameType::Exploration, Respawn::Never, 1, false, {}},
      {"solo waves", GameType::Waves, Respawn::Yes, 1, true, {PartyDefeated{4}}},
      {"waves without players", GameType::Waves, Respawn::Yes, 0, true, {PartyDefeated{4}}},
      {"exploration with respawns", GameType::Exploration, Respawn::Yes, 3, false, {}},
      {"exploration without respawns", GameType::Exploration, Respawn::Never, 2, false, {PartyDefeated{0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActsWorld w;
    w.world.resource_mut<WorldOptions>().type = c.type;
    w.world.resource_mut<WorldOptions>().respawn = c.respawn;
    // The presence of `WaveState` is what the system takes for a wave run; the game type is looked
    // at separately, for the respawn rule.
    if (c.waves) w.world.insert_resource(WaveState{.wave = 4});
    for (int k = 0; k < c.players; ++k) w.add_player(3.0 * k, 0.0, fighting::Combat{.state = fighting::kCombatFallen});
    auto schedule = w.schedule<&coop_system>();
    schedule.run(w.world);
    // The second run finds `all_down` already set and must send nothing more.
    schedule.run(w.world);
    EXPECT_EQ(w.sent<PartyDefeated>(), c.want) << "once";
  }
}

// The first run announces a defeat, the second sees the knight standing and clears `all_down`, and
// the third may therefore announce again, which makes two events.
TEST(Coop, APartyBackOnItsFeetCanBeDefeatedAgain) {
  ActsWorld w;
  w.world.resource_mut<WorldOptions>().type = GameType::Waves;
  w.world.insert_resource(WaveState{.wave = 2});
  const std::uint32_t knight = w.add_player(0.0, 0.0, fighting::Combat{.state = fighting::kCombatFallen});
  auto schedule = w.schedule<&coop_system>();
  schedule.run(w.world);
  w.get<fighting::Combat>(knight)->state = 0;
  schedule.run(w.world);
  EXPECT_FALSE(w.world.resource<coop::Coop>().all_down);
  w.get<fighting::Combat>(knight)->state = fighting::kCombatFallen;
  schedule.run(w.world);
  EXPECT_EQ(w.sent<PartyDefeated>().size(), 2u);
}

}  // namespace
}  // namespace ov_sim::systems::acts
