/*
 * Checks the wave rules first as plain functions, then the whole system in a small arena. The rule
 * tests pass literal inputs and compare with numbers worked by hand, and they read the generator's
 * state to count draws. The system tests build an `Arena`, whose schedule runs the waves system
 * alone, so foes neither move nor fight and die only when a test sets their state. Most of those
 * tests run until `WaveStarted` is sent, then step on by a known number of runs and look at
 * `WaveState`, the skeletons and the events. Exact run counts matter, since spawning and pauses
 * are timed by ticks.
 */
#include "ov_sim/systems/foes/waves.hpp"

#include "ov_base/math.hpp"
#include "ov_rules/progress.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/testing/arena_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace ov_sim::systems::foes::waves {
namespace {

using testing::ArenaWorld;
using ov_realm::Point;

// Night in the middle of the dark half of the day, day in the middle of the light half.
constexpr double kNight = 0.7;
constexpr double kDay = 0.2;

// Wave 10 shows that growth stays a straight line from the wave 3 row on: gentle 7 + 7 × 2 = 21,
// normal 10 + 7 × 4 = 38, steep 13 + 7 × 6 = 55.
TEST(WaveSize, TheTableGrowsByTwoFourOrSixFromTheThirdWave) {
  struct Case {
    std::uint32_t wave;
    std::uint32_t gentle, normal, steep;
  };
  const Case cases[] = {
      {1, 3, 3, 4}, {2, 5, 6, 8}, {3, 7, 10, 13}, {4, 9, 14, 19}, {5, 11, 18, 25}, {10, 21, 38, 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wave);
    EXPECT_EQ(wave_base_size(c.wave, WaveGrowth::Gentle), c.gentle);
    EXPECT_EQ(wave_base_size(c.wave, WaveGrowth::Normal), c.normal);
    EXPECT_EQ(wave_base_size(c.wave, WaveGrowth::Steep), c.steep);
  }
}

// Both results must stop at the largest 32-bit count instead of wrapping round to a small wave.
// The second is 4,000,000,000 × (1 + 7 × 0.5) = 18,000,000,000 before it is held.
TEST(WaveSize, AWaveFarBeyondTheTableStaysWithinTheCount) {
  EXPECT_EQ(wave_base_size(4'294'967'295u, WaveGrowth::Steep), 4'294'967'295u);
  EXPECT_EQ(wave_size(4'000'000'000u, 8, 0.5, kNight), 4'294'967'295u);
}

// The 4.5 row tells rounding half up from rounding half to even, which would give 4. The row with
// no players guards the `players - 1` term: it must not go below zero or wrap.
TEST(WaveSize, PlayersAndNightScaleTheWaveRoundedHalfUp) {
  struct Case {
    const char* name;
    std::uint32_t base, players;
    double per_player, phase;
    std::uint32_t size;
  };
  const Case cases[] = {
      {"two players by night: 1.5 x 3 = 4.5 rounds up", 3, 2, 0.5, kNight, 5},
      {"two players by day: 1.5 x 0.8 x 3 = 3.6", 3, 2, 0.5, kDay, 4},
      {"one player by day: 0.8 x 3 = 2.4", 3, 1, 0.5, kDay, 2},
      {"no players counts as one", 3, 0, 0.5, kNight, 3},
      {"without scaling four players are one", 10, 4, 0.0, kNight, 10},
      {"four players by night", 10, 4, 0.5, kNight, 25},
      {"an empty wave", 0, 3, 0.5, kNight, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wave_size(c.base, c.players, c.per_player, c.phase), c.size);
  }
}

TEST(WaveFoeRole, GuardsComeFromTheThirdWaveForAboutOneFoeInFour) {
  for (std::uint32_t id = 1; id < 500; ++id) {
    ASSERT_EQ(wave_foe_role(1, id, 77), 0);
    ASSERT_EQ(wave_foe_role(2, id, 77), 0);
  }
  // `guards` counts the shield carriers of one seed; `differ` counts the ids whose role changes
  // when the seed goes from 77 to 78.
  int guards = 0;
  int differ = 0;
  for (std::uint32_t id = 1; id <= 4000; ++id) {
    const std::uint8_t role = wave_foe_role(3, id, 77);
    ASSERT_LE(role, 1);
    EXPECT_EQ(role, wave_foe_role(9, id, 77)) << "the role depends on the id and seed, not the wave";
    guards += role;
    differ += role != wave_foe_role(3, id, 78) ? 1 : 0;
  }
  // The ids and seeds are fixed, so the count is the same on each run and the margin of 100 cannot
  // fail by chance. A quarter of 4000 is 1000.
  EXPECT_NEAR(guards, 1000, 100);
  // Two unrelated deals at one in four would differ for about 2 × 0.25 × 0.75 × 4000 = 1500 ids,
  // so 400 is a loose lower bound.
  EXPECT_GT(differ, 400) << "another seed deals other roles";
}

// The four arena points, on the axes 20 m out.
const std::vector<Point> kPoints = {{20, 0}, {0, 20}, {-20, 0}, {0, -20}};

// The clearance of 25 m rules out each point, which forces the last fallback. In the first case
// the nearest players are 8, 8, 12 and 8 m away, so the third point wins; in the last case the
// distances are 5, 5, 5 and 6 m.
TEST(SpawnPoint, PointsWithinTheClearanceOfEveryPlayerFallBackToTheFarthest) {
  struct Case {
    const char* name;
    std::vector<Point> points;
    std::vector<Point> players;
    Point chosen;
  };
  const Case cases[] = {
      {"the point whose nearest player is farthest", kPoints, {{12, 0}, {0, 12}, {-8, 0}, {0, -12}}, {-20, 0}},
      {"equal distances: the first", kPoints, {{0, 0}}, {20, 0}},
      {"equal distances but for the last", {{5, 0}, {0, 5}, {-5, 0}, {0, -6}}, {{0, 0}}, {0, -6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimRng rng{99};
    std::vector<Point> far;
    const Point p = pick_spawn_point(c.points, c.players, {}, 25.0, rng, far);
    EXPECT_EQ(p.x, c.chosen.x);
    EXPECT_EQ(p.z, c.chosen.z);
    EXPECT_EQ(rng.state, 99u) << "the farthest point takes no draw";
  }
}

TEST(SpawnPoint, AFreePointIsClearOfPlayersAndStandingFoes) {
  // The player at (14, 0) is within 10 m of (20, 0) only; a foe stands 1.1 m from (0, 20).
  const std::vector<Point> players = {{14, 0}};
  // The second foe stands exactly 1.2 m from (-20, 0), which pins the spacing as inclusive: that
  // point must stay available, while 1.1 m from (0, 20) blocks the other.
  const std::vector<Point> foes = {{0, 21.1}, {-20, 1.2}};
  std::vector<Point> far;
  int seen_minus_x = 0;
  int seen_minus_z = 0;
  for (std::uint32_t s = 0; s < 200; ++s) {
    SimRng rng{s};
    const Point p = pick_spawn_point(kPoints, players, foes, 10.0, rng, far);
    // The state moves by a fixed step for each draw, so comparing it counts the draws. A second
    // draw here would shift later random results of a replay.
    ASSERT_EQ(rng.state, s + 0x6D2B79F5u) << "one draw";
    ASSERT_FALSE(p.x == 20 && p.z == 0) << "too near the player";
    ASSERT_FALSE(p.x == 0 && p.z == 20) << "too near a foe";
    seen_minus_x += p.x == -20 ? 1 : 0;  // 1.2 m from its foe: free
    seen_minus_z += p.z == -20 ? 1 : 0;
  }
  // Two points remain, so 200 seeds should give each about 100 times; above 50 shows that both can
  // be chosen.
  EXPECT_GT(seen_minus_x, 50);
  EXPECT_GT(seen_minus_z, 50);
}

// The foe spacing is given up before the player clearance: three points are clear of the player
// but have a foe standing on them, and one of these is still taken rather than (20, 0).
TEST(SpawnPoint, WithEveryFarPointCrowdedAFarPointIsTakenAllTheSame) {
  const std::vector<Point> players = {{14, 0}};
  const std::vector<Point> foes = {{0, 20}, {-20, 0}, {0, -20}};
  std::vector<Point> far;
  SimRng rng{5};
  for (int k = 0; k < 50; ++k) {
    const Point p = pick_spawn_point(kPoints, players, foes, 10.0, rng, far);
    EXPECT_FALSE(p.x == 20 && p.z == 0);
  }
  // The unsigned product wraps in the same way as the state does, so the comparison holds after 50
  // draws.
  EXPECT_EQ(rng.state, 5u + 50u * 0x6D2B79F5u) << "one draw each";
}

TEST(SpawnPoint, WithoutPlayersEveryPointIsFar) {
  std::vector<Point> far;
  SimRng rng{1};
  pick_spawn_point(kPoints, {}, {}, 10.0, rng, far);
  // The scratch list is read after the call: with no player to measure from, the four points must
  // all land in it.
  EXPECT_EQ(far.size(), 4u);
}

TEST(RewardChest, StandsOnTheGoldenAngleFacingTheCentre) {
  // The arena's radius is its play circle's; the realm's square is another size.
  ov_realm::RealmHeader arena;
  // The two sizes differ on purpose: 0.6 × 24 gives the 14.4 m used below, whereas `half_extent`
  // would put the chest 600 m out.
  arena.extra_value = 24.0;
  arena.half_extent = 1000.0;
  arena.centre_point = Point{100.0, -50.0};
  const ChestSpot first = reward_chest_spot(1, arena);
  EXPECT_DOUBLE_EQ(first.x, 100.0 + 14.4 * std::sin(2.39996));
  EXPECT_DOUBLE_EQ(first.z, -50.0 + 14.4 * std::cos(2.39996));
  // The chest lies at the angle itself, so adding half a turn makes it look back at the centre.
  // Angles are measured with sine on x and cosine on z.
  EXPECT_DOUBLE_EQ(first.heading, 2.39996 + ov_base::kPi);
  // Wave 3: 7.19988 rad is past a full turn and comes back below it.
  const ChestSpot third = reward_chest_spot(3, arena);
  EXPECT_NEAR(third.heading, 3 * 2.39996 - ov_base::kTwoPi + ov_base::kPi, 1e-12);

  ov_realm::RealmHeader small;
  // 0.6 × 2 is 1.2 m, so the lower limit of 3 m takes over.
  small.extra_value = 2.0;
  small.half_extent = 500.0;
  small.centre = 7;  // no centre point: (7, 7)
  const ChestSpot near = reward_chest_spot(2, small);
  EXPECT_NEAR(std::hypot(near.x - 7.0, near.z - 7.0), 3.0, 1e-12) << "at least 3 m out";
}

TEST(RewardChest, EveryFifthWaveGivesAGreatChest) {
  struct Case {
    std::uint32_t wave;
    std::uint8_t grade;
  };
  for (const Case c : {Case{1, 0}, Case{4, 0}, Case{5, 2}, Case{10, 2}, Case{14, 0}, Case{15, 2}}) {
    EXPECT_EQ(reward_chest_grade(c.wave), c.grade) << c.wave;
  }
}

// ---- The system in the arena --------------------------------------------------------------------------------

// The arena with a schedule holding the waves system alone.
struct Arena {
  // Must be declared before `waves`: members are initialised in this order, and the schedule is
  // made from the world.
  ArenaWorld w;
  ov_ecs::Schedule waves;

  explicit Arena(WorldOptions options = ArenaWorld::waves_options())
      : w(options), waves(w.schedule<&waves_system>()) {}

  // Usable only in a waves game, as an exploration game has no `WaveState`.
  WaveState& state() { return w.world().resource_mut<WaveState>(); }
  // Runs the system `ticks` times.
  void run(int ticks) {
    for (int k = 0; k < ticks; ++k) waves.run(w.world());
  }
  // Runs until a wave starts; answers the runs taken, or 0 within `limit`.
  int run_until_started(int limit) {
    for (int k = 1; k <= limit; ++k) {
      // Clearing before each run leaves just the starting tick's events for the caller to compare,
      // and keeps an earlier wave's start from ending the loop.
      w.clear_events();
      waves.run(w.world());
      if (!w.sent<WaveStarted>().empty()) return k;
    }
    return 0;
  }
};

TEST(WavesSystem, TheFirstWaveStartsAfterItsDelayWithItsSize) {
  Arena a;
  a.w.add_player(0.0, 0.0);
  // At 30 ticks a second, 4 s is 120 ticks; the rounded tick lengths do not quite add up to 4, so
  // one more run is needed.
  EXPECT_EQ(a.run_until_started(200), 121) << "4 s of ticks leave a sliver of time";
  EXPECT_EQ(a.w.sent<WaveStarted>(), (std::vector{WaveStarted{.wave = 1, .foes = 3}}));
  EXPECT_TRUE(a.state().in_wave);
  EXPECT_EQ(a.state().alive, 1u) << "the first foe rises in the tick the wave starts";
  EXPECT_EQ(a.state().to_spawn, 2u);
}

TEST(WavesSystem, AStartWaveOfFiveUsesTheFormulaOfLaterWaves) {
  WorldOptions options = ArenaWorld::waves_options();
  options.startWave = 5;
  Arena a(options);
  a.w.add_player(0.0, 0.0);
  a.run_until_started(200);
  // 18 is the normal growth's table value for wave 5, unscaled because there is one player and it
  // is night.
  EXPECT_EQ(a.w.sent<WaveStarted>(), (std::vector{WaveStarted{.wave = 5, .foes = 18}}));
}

TEST(WavesSystem, FoesRiseOneEveryTenTicksAtSpawnPointsAwayFromThePlayers) {
  Arena a;
  a.w.add_player(18.0, 0.0);  // within 10 m of (20, 0) only
  a.run_until_started(200);
  std::vector<std::size_t> counts;
  for (int k = 0; k < 25; ++k) {
    // Counted before the run, so `counts[k]` is the number of skeletons k runs after the start.
    counts.push_back(a.w.skeletons().size());
    a.run(1);
  }
  EXPECT_EQ(counts[0], 1u);
  EXPECT_EQ(counts[9], 1u);
  EXPECT_EQ(counts[10], 2u) << "the second foe rises in the tenth run after the first";
  EXPECT_EQ(a.w.skeletons().size(), 3u);
  for (const std::uint32_t id : a.w.skeletons()) {
    const components::Body& body = a.w.get<components::Body>(id);
    EXPECT_GT(std::hypot(body.x - 20.0, body.z), 10.0) << "not at the point by the player";
    // A foe may rise up to 0.4 m off its point on either axis, so the check allows that much round
    // each of the four points.
    const bool near_a_point = (std::abs(std::abs(body.x) - 20.0) <= 0.4 && std::abs(body.z) <= 0.4) ||
                              (std::abs(std::abs(body.z) - 20.0) <= 0.4 && std::abs(body.x) <= 0.4);
    EXPECT_TRUE(near_a_point) << body.x << ", " << body.z;
  }
}

TEST(WavesSystem, NoFoeRisesBeyondTheCapUntilOneFalls) {
  WorldOptions options = ArenaWorld::waves_options();
  options.maxAlive = 2;
  Arena a(options);
  a.w.add_player(0.0, 0.0);
  a.run_until_started(200);
  // The third foe would be due after 20 runs, so 60 leave no doubt that the cap is what holds it
  // back.
  a.run(60);
  EXPECT_EQ(a.w.skeletons().size(), 2u);
  EXPECT_EQ(a.state().spawn_in, 0.0) << "held at 0 while the cap is reached";
  // Only the state is changed and the entity stays, so `skeletons()` still lists the dead one: the
  // 3 below are one dead and two living.
  a.w.get<fighting::Foe>(a.w.skeletons()[0]).state = fighting::kFoeKilled;
  a.run(1);
  EXPECT_EQ(a.w.skeletons().size(), 3u) << "a dead body still in the map no longer counts";
  EXPECT_EQ(a.state().to_spawn, 0u);
}

TEST(WavesSystem, NothingMovesWhileNoPlayerIsUp) {
  Arena a;
  const std::uint32_t knight = a.w.add_player(0.0, 0.0);
  a.run(30);
  const double left = a.state().next_wave_in;
  a.w.get<fighting::Combat>(knight).state = fighting::kCombatDown;
  a.run(200);
  EXPECT_EQ(a.state().next_wave_in, left);
  EXPECT_FALSE(a.state().in_wave);
  a.w.get<fighting::Combat>(knight).state = 0;
  // The 30 runs before the fall count, the 200 while down do not: 121 - 30 = 91.
  EXPECT_EQ(a.run_until_started(200), 91);
}

TEST(WavesSystem, AClearedWaveGivesItsChestAndThePause) {
  Arena a;
  a.w.add_player(0.0, 0.0);
  a.run_until_started(200);
  // Foes two and three rise 10 and 20 runs after the first. The wave must be fully spawned before
  // its foes fall, or it would not count as cleared.
  a.run(30);
  ASSERT_EQ(a.w.skeletons().size(), 3u);
  a.w.fell_skeletons();
  a.w.clear_events();
  a.run(1);
  EXPECT_EQ(a.w.sent<WaveCleared>(), (std::vector{WaveCleared{.wave = 1}}));
  EXPECT_TRUE(a.w.sent<FinalWaveCleared>().empty()) << "no last wave";
  EXPECT_FALSE(a.state().in_wave);
  // The comparison is exact because the pause is set in the clearing tick and first counted down
  // in the next.
  EXPECT_EQ(a.state().next_wave_in, 5.0);
  const std::vector<belongings::Chest>& chests = a.w.world().resource<belongings::Chests>().list;
  ASSERT_EQ(chests.size(), 1u);
  EXPECT_EQ(chests[0].source, belongings::kChestFromWave);
  EXPECT_EQ(chests[0].tier, 0);
  EXPECT_NEAR(chests[0].x, 14.4 * std::sin(2.39996), 1e-9);
  EXPECT_NEAR(chests[0].z, 14.4 * std::cos(2.39996), 1e-9);
}

TEST(WavesSystem, TheLastWaveEndsTheWavesWithoutAPause) {
  WorldOptions options = ArenaWorld::waves_options();
  options.startWave = 2;
  options.endWave = 2;
  Arena a(options);
  a.w.add_player(0.0, 0.0);
  a.run_until_started(200);
  // Wave 2 has six foes: the first at the start and five more at ten runs each, so 50 runs are
  // needed.
  a.run(60);
  a.w.fell_skeletons();
  a.w.clear_events();
  a.run(1);
  EXPECT_EQ(a.w.sent<WaveCleared>(), (std::vector{WaveCleared{.wave = 2}}));
  EXPECT_EQ(a.w.sent<FinalWaveCleared>(), (std::vector{FinalWaveCleared{.wave = 2}}));
  // With no pause left over, the very next run starts wave 3.
  EXPECT_EQ(a.state().next_wave_in, 0.0);
  // The waves go on past the last one while the game runs: the director ends the run.
  a.w.clear_events();
  a.run(1);
  EXPECT_EQ(a.w.sent<WaveStarted>().size(), 1u);
  EXPECT_EQ(a.state().wave, 3u);
}

TEST(WavesSystem, AWaveRefillsTheManaOfPlayersWhoAreUp) {
  Arena a;
  const std::uint32_t up = a.w.add_player(0.0, 0.0);
  const std::uint32_t down = a.w.add_player(2.0, 0.0);
  a.w.get<fighting::Vitals>(up).mana = 1.0;
  a.w.get<fighting::Vitals>(down).mana = 1.0;
  a.w.get<fighting::Combat>(down).state = fighting::kCombatDown;
  a.run_until_started(200);
  const double full = ov_rules::progress::combat_stats(a.w.world().resource<LevelCurve>(),
                                                      a.w.get<fighting::Gear>(up).experience, 100.0, 100.0)
                          .max_mana;
  // Makes sure the refill can be seen: with a maximum of 1 the next check would pass without any
  // refill.
  EXPECT_GT(full, 1.0);
  EXPECT_EQ(a.w.get<fighting::Vitals>(up).mana, full);
  EXPECT_EQ(a.w.get<fighting::Vitals>(down).mana, 1.0);
  EXPECT_EQ(a.w.sent<WaveStarted>()[0].foes, 5u) << "the downed player counts for the size: 1.5 x 3";
}

TEST(WavesSystem, AnExplorationGameHasNoWaves) {
  WorldOptions options = ArenaWorld::waves_options();
  options.type = GameType::Exploration;
  Arena a(options);
  a.w.add_player(0.0, 0.0);
  // More than twice the 121 runs after which a waves game has started its first wave.
  a.run(300);
  EXPECT_TRUE(a.w.sent<WaveStarted>().empty());
  EXPECT_TRUE(a.w.skeletons().empty());
}

}  // namespace
}  // namespace ov_sim::systems::foes::waves
