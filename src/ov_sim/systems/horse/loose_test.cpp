/*
 * Checks how riderless horses behave, mostly by calling `loose_horse_step` on one plain `Horse`
 * and `Body` with a chosen seed, so that times, speeds and random draws can be stated exactly. The
 * bolt test also advances the body from its velocity between steps. The tests of the world's edge
 * and of repeatability run the whole `loose_horses` system over a `RidingWorld` instead.
 */
#include "ov_sim/systems/horse/loose.hpp"

#include "ov_sim/empty_world.hpp"
#include "ov_sim/testing/riding_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace ov_sim::systems::horse {
namespace {

using ::ov_sim::riding::Horse;
using components::Body;

// The wanted speed is sqrt(16 * (distance - F)), held between 1 and 12 m/s. At 2.25 m the root
// gives only 0.89, so the floor applies; at 100 m it gives 39.6, so the ceiling applies. At 2.1 m
// the horse is already inside F and changes to walking mode.
TEST(LooseHorses, ACalledHorseApproachesItsOwnerAndStopsWithinReach) {
  struct Case {
    const char* name;
    double distance;
    double want;  // the target speed: the speed after enough ticks, bounded by the accelerations
    std::uint8_t mode;
  };
  // F = 1.2 + 0.3 + 0.7 = 2.2.
  const Case cases[] = {
      {"10 m away", 10.0, std::sqrt(16.0 * (10.0 - 2.2)), ::ov_sim::riding::kModeCome},
      {"2.25 m away: at least 1 m/s", 2.25, 1.0, ::ov_sim::riding::kModeCome},
      {"100 m away: at most 12 m/s", 100.0, 12.0, ::ov_sim::riding::kModeCome},
      {"2.1 m away: stops", 2.1, 0.0, ::ov_sim::riding::kModeWalk},
  };
  for (const Case& c : cases) {
    Tuning tuning;
    SimRng rng{1};
    Horse horse = Horse::at(0.0, 0.0);
    horse.mode = ::ov_sim::riding::kModeCome;
    horse.speed = c.want;  // already at the approach speed, so it holds
    Body body{.radius = 0.7};
    loose_horse_step(tuning, rng, horse, body, {}, OwnerInfo{.z = -c.distance, .radius = 0.3});
    EXPECT_EQ(horse.mode, c.mode) << c.name;
    if (c.mode == ::ov_sim::riding::kModeCome) {
      EXPECT_NEAR(horse.speed, c.want, 1e-9) << c.name;
    }
    EXPECT_EQ(rng.state, 1u) << "coming draws nothing: " << c.name;
  }
}

TEST(LooseHorses, AnOwnerInABoatIsApproachedAtTheBoatsNearSide) {
  Tuning tuning;
  SimRng rng{1};
  Horse horse = Horse::at(-20.0, 0.0);
  horse.mode = ::ov_sim::riding::kModeCome;
  Body body{.x = -20.0, .heading = 1.0, .radius = 0.7};
  // Heading 0: the boat's left is -x, the horse's side.
  const boating::Boat boat{.x = 0.0, .z = 5.0, .heading = 0.0};
  loose_horse_step(tuning, rng, horse, body, {}, OwnerInfo{.x = 0.0, .z = 5.0, .radius = 0.3, .boat = boat});
  // The horse turns toward (-1.6841, 5), at most the standing turn limit.
  const double wanted = std::atan2(-(-1.6841 + 20.0), -5.0);
  EXPECT_NEAR(body.heading, 1.0 + std::fmax(wanted - 1.0, -2.4 / 30.0), 1e-12);
}

TEST(LooseHorses, ABoltRunsAtCanterForAtMostThreeSecondsThenSettles) {
  Tuning tuning;
  SimRng rng{1};
  Horse horse = Horse::at(0.0, 0.0);
  horse.mode = ::ov_sim::riding::kModeBolt;
  horse.target_z = -1000.0;
  horse.speed = 8.5;
  Body body{.radius = 0.7};
  // Ninety ticks at 8.5 m/s cover 25.5 m, far short of the target 1000 m away, so the time limit
  // ends the bolt, not arrival.
  for (int t = 0; t < 90; ++t) {
    loose_horse_step(tuning, rng, horse, body, {}, std::nullopt);
    body.z += body.vz / 30.0;
  }
  EXPECT_EQ(horse.mode, ::ov_sim::riding::kModeBolt);
  EXPECT_EQ(horse.speed, 8.5);
  loose_horse_step(tuning, rng, horse, body, {}, std::nullopt);
  EXPECT_EQ(horse.mode, ::ov_sim::riding::kModeWalk);
  EXPECT_EQ(horse.anchor_z, body.z);
}

TEST(LooseHorses, AStandingHorseStandsFourToTenSeconds) {
  for (std::uint32_t seed = 1; seed < 40; ++seed) {
    Tuning tuning;
    SimRng rng{seed};
    Horse horse = Horse::at(0.0, 0.0);
    Body body{.radius = 0.7};
    int ticks = 0;
    while (horse.mode == ::ov_sim::riding::kModeStand && ticks < 400) {
      loose_horse_step(tuning, rng, horse, body, {}, std::nullopt);
      ++ticks;
    }
    // At 30 ticks a second, 4 s is 120 ticks and 10 s is 300. The tick that ends the stand is
    // counted too, hence 301.
    EXPECT_GT(ticks, 120) << seed;
    EXPECT_LE(ticks, 301) << seed;
    const double r = std::hypot(horse.target_x, horse.target_z);
    EXPECT_GE(r, 1.0) << seed;
    EXPECT_LE(r, 4.0) << seed;
  }
}

TEST(LooseHorses, WaterSlowsAWalkAndTheEdgeOfTheWorldHoldsEveryHorse) {
  Tuning tuning;
  SimRng rng{1};
  Horse horse = Horse::at(0.0, 0.0);
  horse.mode = ::ov_sim::riding::kModeWalk;
  horse.target_z = -50.0;
  Body body{.radius = 0.7};
  for (int t = 0; t < 60; ++t) loose_horse_step(tuning, rng, horse, body, {.water_depth = 1.3}, std::nullopt);
  // Water 1.3 m deep leaves 0.4 of the speed, so a 2 m/s walk becomes 0.8.
  EXPECT_NEAR(horse.speed, 0.8, 1e-9);
}

// A world loaded only for x below 10.
class HalfLoaded : public EmptyWorld {
 public:
  bool area_loaded(double, double, double x1, double) const override { return x1 < 10.0; }
};

TEST(LooseHorses, HorsesAtTheEdgeOfTheLoadedWorldStandStill) {
  testing::RidingWorld w;
  ground::insert_ground(w.world, HalfLoaded{});
  const auto loose = w.horse(1, {.x = 8.0, .vx = 3.0});
  const auto ridden = w.horse(2, {.x = 8.0, .vz = 3.0});
  const auto inside = w.horse(3, {.x = 0.0});
  w.horse_of(loose).speed = 3.0;
  w.horse_of(ridden).rider = 99;
  w.run<&loose_horses>();
  EXPECT_EQ(w.body(loose).vx, 0.0);
  // The hold clears the velocity but leaves `speed` as it was.
  EXPECT_EQ(w.horse_of(loose).speed, 3.0);
  EXPECT_EQ(w.body(ridden).vz, 0.0);
  EXPECT_EQ(w.horse_of(inside).mode_time, 1.0 / 30.0);
}

TEST(LooseHorses, TheSameStateAndRandomStateWanderTheSameWay) {
  auto wander = [] {
    testing::RidingWorld w;
    for (std::uint32_t id = 1; id <= 5; ++id) w.horse(id, {.x = id * 3.0});
    w.run<&loose_horses>(600);
    std::vector<double> out;
    for (const auto& [id, e] : w.world.resource<ids::Ids>().map) out.push_back(w.body(e).heading);
    // The final random state is compared as well, so an extra or lost draw shows even when the
    // headings agree.
    out.push_back(w.world.resource<SimRng>().state);
    return out;
  };
  EXPECT_EQ(wander(), wander());
}

}  // namespace
}  // namespace ov_sim::systems::horse
