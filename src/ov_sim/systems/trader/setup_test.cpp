/*
 * Checks where the trader stands, when it is set up, and how its open flag and timer behave. The
 * stand spot is tested as a plain function on hand-made headers. The system tests mostly go
 * through `Setting`, which joins an arena world, a ground whose loaded state the test can switch,
 * and a schedule holding `set_up_trader` alone. Each `tick` of it runs the schedule, counts the
 * restocks and moves the clock on, since nothing else in the schedule does.
 */
#include "ov_sim/systems/trader/setup.hpp"

#include "ov_base/math.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/systems/trader/restock.hpp"
#include "ov_sim/testing/arena_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace ov_sim::systems::trader {
namespace {

using testing::ArenaWorld;

TEST(TraderStandSpot, StandsAwayFromTheSecondPointAtLeast3Point5M) {
  struct Case {
    const char* name;
    double radius;
    std::optional<ov_realm::Point> centre;
    std::int32_t middle;
    ov_realm::Point second;
    double x, z;
  };
  // The third case stands 8.5 m towards -z from (5, 5), at z = 5 - 8.5 = -3.5. The fourth has its
  // centre at (100, 100) and the second point towards -z, so the trader stands at z = 100 + 8.5.
  const Case cases[] = {
      {"0.85 of a 24 m radius, away from +z", 24.0, ov_realm::Point{0, 0}, 0, {0, 10}, 0.0, -20.4},
      {"a small frame: 3.5 m", 2.0, ov_realm::Point{0, 0}, 0, {10, 0}, -3.5, 0.0},
      {"the second point on the centre: towards -z", 10.0, ov_realm::Point{5, 5}, 0, {5, 5}, 5.0, -3.5},
      {"no centre point: the middle coordinate", 10.0, std::nullopt, 100, {100, 90}, 100.0, 108.5},
      {"a slanting way", 10.0, ov_realm::Point{0, 0}, 0, {-3, -4}, 5.1, 6.8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ov_realm::RealmHeader frame;
    frame.extra_value = c.radius;
    // Far larger than the radii, so that taking it for the radius would move every expected spot.
    frame.half_extent = 1000.0;  // the realm's square, not the frame
    frame.centre_point = c.centre;
    frame.centre = c.middle;
    frame.extra_point = c.second;
    const StandSpot spot = trader_stand_spot(frame);
    EXPECT_NEAR(spot.x, c.x, 1e-12);
    EXPECT_NEAR(spot.z, c.z, 1e-12);
    EXPECT_NEAR(spot.start_angle, std::atan2(spot.x - spot.centre_x, spot.z - spot.centre_z), 1e-15);
  }
}

// The empty plain, loaded or not as the test says.
class Loading : public EmptyWorld {
 public:
  // The flag is shared because the ground is handed over to the world; the test can still switch
  // it through its own pointer.
  explicit Loading(std::shared_ptr<bool> loaded) : loaded_(std::move(loaded)) {}
  // Ignores the area asked for, so these tests do not check how far round the centre the system
  // looks.
  bool area_loaded(double, double, double, double) const override { return *loaded_; }

 private:
  std::shared_ptr<bool> loaded_;
};

struct Setting {
  ArenaWorld w;
  std::shared_ptr<bool> loaded = std::make_shared<bool>(true);
  ov_ecs::Schedule setup;

  // The comma expression puts the ground into the world before the schedule is made. It uses `w`
  // and `loaded`, so both must stay declared before `setup`.
  explicit Setting(WorldOptions options = ArenaWorld::waves_options())
      : w(options), setup((ground::insert_ground(w.world(), Loading(loaded)), w.schedule<&set_up_trader>())) {}

  const std::optional<TraderRecord>& trader() { return w.world().resource<Trader>().trader; }
  // Runs one tick and returns its restocks. They are counted before the events are cleared, and
  // the clock moves last, so the system sees the old tick number.
  std::size_t tick() {
    setup.run(w.world());
    const std::size_t restocks = w.sent<TraderRestocked>().size();
    w.clear_events();
    ++w.world().resource_mut<SimClock>().ticks;
    return restocks;
  }
};

TEST(SetUpTrader, WaitsForTheGroundThenStandsWithAStock) {
  Setting s;
  *s.loaded = false;
  // These runs move the clock from 0 to 5, so the set-up happens at tick 5 and the next timed
  // restock is due at 5 + 9000.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(s.tick(), 0u);
  EXPECT_FALSE(s.trader());
  *s.loaded = true;
  EXPECT_EQ(s.tick(), 1u);
  ASSERT_TRUE(s.trader());
  EXPECT_EQ(s.trader()->stock, 1u);
  EXPECT_EQ(s.trader()->wares.size(), 4u);
  EXPECT_EQ(s.trader()->progress, 0u);
  EXPECT_NEAR(s.trader()->x, 0.0, 1e-12);
  EXPECT_NEAR(s.trader()->z, -20.4, 1e-12);
  EXPECT_NEAR(s.trader()->heading, ov_base::kPi, 1e-12) << "facing away from the centre: atan2(0, -20.4)";
  EXPECT_EQ(s.trader()->next_restock, 5u + 9000u);
}

TEST(SetUpTrader, WithoutARealmNoTraderStands) {
  ArenaWorld w(ArenaWorld::waves_options(), 1, nullptr);
  ov_ecs::Schedule setup = w.schedule<&set_up_trader>();
  // The run has to leave at the realm check, before the realm's header is read.
  setup.run(w.world());
  EXPECT_FALSE(w.world().resource<Trader>().trader);
}

TEST(SetUpTrader, TheExplorationTraderRestocksEvery9000Ticks) {
  WorldOptions options = ArenaWorld::waves_options();
  options.type = GameType::Exploration;
  Setting s(options);
  std::vector<std::uint64_t> restocked;
  // The set-up stock at tick 0 sets the timer to 9000, and the restock there sets it to 18000. The
  // one after that, at 27000, lies beyond the loop.
  for (std::uint64_t tick = 0; tick < 20000; ++tick) {
    if (s.tick() > 0) restocked.push_back(tick);
  }
  EXPECT_EQ(restocked, (std::vector<std::uint64_t>{0, 9000, 18000}));
  EXPECT_TRUE(s.trader()->open);
}

TEST(SetUpTrader, TheWavesTraderClosesForEachWaveAndKeepsItsStock) {
  Setting s;
  s.tick();
  ASSERT_TRUE(s.trader());
  EXPECT_TRUE(s.trader()->open);
  // The flag is set by hand because no wave system runs in this schedule.
  s.w.world().resource_mut<WaveState>().in_wave = true;
  s.tick();
  EXPECT_FALSE(s.trader()->open);
  s.w.world().resource_mut<WaveState>().in_wave = false;
  std::size_t restocks = 0;
  // 10,000 ticks pass the 9000 that the set-up wrote into `next_restock`, so a timer still in use
  // would show up here.
  for (int k = 0; k < 10000; ++k) restocks += s.tick();
  EXPECT_TRUE(s.trader()->open);
  EXPECT_EQ(restocks, 0u) << "no timed restock in a waves game";
  EXPECT_EQ(s.trader()->stock, 1u);
}

}  // namespace
}  // namespace ov_sim::systems::trader
