#include "ov_sim/systems/climb/over.hpp"

#include "ov_base/math.hpp"
#include "ov_sim/testing/solid_plain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace ov_sim::systems::climb::over {
namespace {

using testing::SolidPlain;
using testing::SolidSpec;

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Planner {
  SolidPlain world;
  ground::OpenDoors doors;
  Tuning tuning;
  std::vector<ground::Solid> solids;

  VaultContext context() { return VaultContext{world, doors, tuning, solids}; }

  // A body at (x, 0, z) of radius `radius` wanting to go along +x.
  std::optional<VaultPath> plan(double x = 0.0, double z = 0.0, double radius = 0.05, double dx = 1.0,
                                double dz = 0.0) {
    components::Body body{.x = x, .z = z, .vx = 2.0, .vz = 1.0, .heading = 1.0, .radius = radius, .on_ground = 1};
    std::optional<VaultPath> path;
    const bool planned = plan_vault(context(), body, path, dx, dz);
    EXPECT_EQ(planned, path.has_value());
    if (planned) {
      EXPECT_EQ(body.vx, 0.0);
      EXPECT_EQ(body.vz, 0.0);
      EXPECT_DOUBLE_EQ(body.heading, ov_base::atan2(-dx, -dz));
    } else {
      EXPECT_EQ(body.vx, 2.0);
      EXPECT_EQ(body.heading, 1.0);
    }
    return path;
  }
};

// A solid on the body's line, its near side (widened by the body's 0.05 m) `face` ahead and `depth` deep.
SolidSpec wall(double face, double depth, double top, std::uint8_t climb = 0) {
  const double radius = depth / 2.0 - 0.05;
  return SolidSpec{.x = face + depth / 2.0, .z = 0.0, .radius = radius, .top = top, .climb = climb};
}

TEST(PlanVault, HopsLowShallowSolidsAndVaultsHigherOrDeeperOnesWithinTheLimits) {
  const struct {
    const char* name;
    SolidSpec solid;
    std::optional<double> duration;  // none: no vault
    std::size_t keys = 0;
    std::uint8_t hands = 0;
  } cases[] = {
      {"a 1.0 m wall 0.3 m deep: a hop", wall(0.5, 0.3, 1.0), 0.3 * 0.12 + 0.5, 3, 0},
      {"1.6 m high: a vault over the top", wall(0.5, 0.3, 1.6), 0.3 * 0.15 + 0.6 * 0.28 + 0.9, 5, 1},
      {"1.6 m high with no top", wall(0.5, 0.3, kInf), std::nullopt},
      {"1.6 m high and rough", wall(0.5, 0.3, 1.6, 1), std::nullopt},
      {"1.2 m high and rough: still low enough", wall(0.5, 0.3, 1.2, 1), 0.3 * 0.12 + 0.5, 3, 0},
      {"1.6 m high, a top nobody stands on", wall(0.5, 0.3, 1.6, 2), std::nullopt},
      {"2.3 m high", wall(0.5, 0.3, 2.3), std::nullopt},
      {"1.8 m deep: too deep to hop, vaulted", wall(0.5, 1.8, 1.0), 1.8 * 0.15 + 0.9, 5, 1},
      {"2.3 m deep", wall(0.5, 2.3, 1.0), std::nullopt},
      {"a face 0.75 m ahead", wall(0.75, 0.3, 1.0), std::nullopt},
      {"a face 0.7 m ahead", wall(0.7, 0.3, 1.0), 0.3 * 0.12 + 0.5, 3, 0},
      {"a top 0.34 m above the feet", wall(0.5, 0.3, 0.34), std::nullopt},
      {"a top 0.36 m above the feet", wall(0.5, 0.3, 0.36), 0.3 * 0.12 + 0.5, 3, 0},
  };
  for (const auto& c : cases) {
    Planner p;
    p.world.add(c.solid);
    const std::optional<VaultPath> path = p.plan();
    ASSERT_EQ(path.has_value(), c.duration.has_value()) << c.name;
    if (!path) continue;
    EXPECT_NEAR(path->duration, *c.duration, 1e-9) << c.name;
    EXPECT_EQ(path->keys.size(), c.keys) << c.name;
    EXPECT_EQ(path->hands, c.hands) << c.name;
    EXPECT_EQ(path->keys.front(), (VaultKey{0.0, 0.0, 0.0, 0.0})) << c.name;
    EXPECT_EQ(path->keys.back().t, 1.0) << c.name;
    // The path lands beyond the solid's far side, on the ground.
    EXPECT_GT(path->keys.back().x, c.solid.x + c.solid.radius) << c.name;
    EXPECT_EQ(path->keys.back().y, 0.0) << c.name;
  }
}

TEST(PlanVault, NeverVaultsWithoutAMoveNorNearTheEdgeOfTheWorld) {
  Planner still;
  still.world.add(wall(0.5, 0.3, 1.0));
  EXPECT_FALSE(still.plan(0.0, 0.0, 0.05, 0.0, 0.0));

  // A world 100 m wide keeps vaults 12.5 m from its edges.
  for (const auto& [x, vaults] : {std::pair{12.4, false}, std::pair{12.5, true}, std::pair{87.5, true}}) {
    Planner p;
    p.world.rect = ground::Rect{0.0, 0.0, 100.0, 100.0};
    SolidSpec solid = wall(0.5, 0.3, 1.0);
    solid.x += x;
    solid.z = 50.0;
    p.world.add(solid);
    EXPECT_EQ(p.plan(x, 50.0).has_value(), vaults) << x;
  }
}

TEST(PlanVault, ClimbsATerrainLedgeWithRoomOnTopAndNotAWall) {
  // A ledge 1.2 m high from x = 0.6, flat on top.
  Planner ledge;
  ledge.world.terrain = [](double x, double) { return x >= 0.6 ? 1.2 : 0.0; };
  ledge.world.steep = [](double x, double) { return std::fabs(x - 0.6) < 0.3 ? 12.0 : 0.0; };
  const std::optional<VaultPath> climb = ledge.plan(0.0, 0.0, 0.36);
  ASSERT_TRUE(climb.has_value());
  EXPECT_NEAR(climb->duration, 1.2 * 0.28 + 0.5, 1e-9);
  EXPECT_EQ(climb->hands, 1);
  ASSERT_EQ(climb->keys.size(), 4u);
  EXPECT_NEAR(climb->keys.back().x, 1.1, 1e-9);  // 0.45 m past the edge
  EXPECT_EQ(climb->keys.back().y, 1.2);

  // Ground that keeps rising past the face is a wall: found, with no top and no landing, and never climbed.
  Planner wall_ahead;
  wall_ahead.world.terrain = [](double x, double) { return x >= 0.6 ? 1.2 + (x - 0.6) * 3.0 : 0.0; };
  wall_ahead.world.steep = [](double x, double) { return x >= 0.5 ? 10.0 : 0.0; };
  const ClimbTarget found = sample_ledge(wall_ahead.context(), 0.0, 0.0, 0.0, 0.36, 1.0, 0.0, 1.1, 0.45, 2.4);
  EXPECT_EQ(found.kind, 0u);
  EXPECT_FALSE(std::isfinite(found.top));
  EXPECT_FALSE(wall_ahead.plan(0.0, 0.0, 0.36));

  // A ledge with a low roof over its top has no landing.
  Planner low_roof;
  low_roof.world.terrain = ledge.world.terrain;
  low_roof.world.steep = ledge.world.steep;
  struct Roofed : SolidPlain {
    double roof_above(double, double, double y) const override { return y + 1.5; }
  };
  Roofed roofed;
  roofed.terrain = ledge.world.terrain;
  roofed.steep = ledge.world.steep;
  std::vector<ground::Solid> scratch;
  const ClimbTarget under_roof =
      sample_ledge(VaultContext{roofed, low_roof.doors, low_roof.tuning, scratch}, 0.0, 0.0, 0.0, 0.36, 1.0, 0.0, 1.1,
                   0.45, 2.4);
  EXPECT_EQ(under_roof.kind, 0u);
}

TEST(StepVault, PlaysThePathOverItsDurationAndLandsOnTheLastKey) {
  Planner p;
  p.world.add(wall(0.5, 0.3, 1.0));
  std::optional<VaultPath> path = p.plan();
  ASSERT_TRUE(path);
  components::Body body{.radius = 0.05, .on_ground = 0};
  double highest = 0.0;
  int ticks = 0;
  bool done = false;
  while (!done && ticks < 100) {
    done = step_vault(*path, body);
    ++ticks;
    highest = std::max(highest, body.y);
    EXPECT_EQ(body.heading, path->heading);
    EXPECT_EQ(body.vx, 0.0);
  }
  // 0.536 s is 16.08 ticks: the path ends on the 17th.
  EXPECT_EQ(ticks, 17);
  EXPECT_EQ(body.on_ground, 1);
  EXPECT_DOUBLE_EQ(body.x, path->keys.back().x);
  EXPECT_DOUBLE_EQ(body.y, path->keys.back().y);
  // The body passes over the solid at the middle key's height, top − 0.35.
  EXPECT_NEAR(highest, 1.0 - 0.35, 0.02);
}

}  // namespace
}  // namespace ov_sim::systems::climb::over
