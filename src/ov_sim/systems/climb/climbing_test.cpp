#include "ov_sim/systems/climb/climbing.hpp"

#include "ov_sim/plain_world.hpp"
#include "ov_sim/testing/solid_plain.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace ov_sim::systems::climb::climbing_cases {
namespace {

using components::Body;

// A flat chunk (0, 0) with one post of radius `radius` at (x, z) standing from the ground up to `top`.
std::shared_ptr<const ov_world::chunk_data::ChunkData> post_chunk(double x, double z, double radius, double top) {
  ov_world::sample::ChunkFile f;
  f.coord = {0, 0};
  f.heights = std::vector<std::int32_t>(65 * 65, 0);
  ov_world::sample::PlainCollider post;
  post.x = static_cast<std::int32_t>(std::lround(x * 256));
  post.z = static_cast<std::int32_t>(std::lround(z * 256));
  post.r = static_cast<std::uint64_t>(std::lround(radius * 256));
  post.t = static_cast<std::uint64_t>(std::lround(top * 256)) + 1;
  std::vector<ov_world::sample::FileCollider> colliders{post};
  f.sections.push_back({8, ov_world::sample::colliders_section(colliders, false)});
  auto read = ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), f.coord);
  EXPECT_EQ(read.problem, std::nullopt);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

// One player before a world, stepped by `climb_step` alone (nothing else moves the body).
template <class World>
struct ClimbRigOn {
  World world;
  ground::OpenDoors open{};
  edges::ClimbEdges edges{};  // no grids: every flag is set, every probe runs
  Tuning tuning{};
  events::Events events{};
  std::vector<ground::Solid> solids{};
  std::vector<WallSegment> segments{};
  Body body{};
  components::Player player{};
  fighting::Combat combat{};
  Climber climber{};
  collision::Footing footing{};

  bool step(const resources::PlayerInput* input) {
    const ClimbContext context{world, open, edges, tuning, events, solids, segments};
    PlayerRefs refs{1, body, player, combat, climber, footing};
    return climb_step(context, refs, input);
  }

  // The climb events sent so far, as (tick, kind) with the tick counted by the caller.
  std::vector<ClimbEvent> climb_events() const {
    std::vector<ClimbEvent> out;
    for (const events::Event& e : events.log) {
      if (const ClimbEvent* c = e.get<ClimbEvent>()) out.push_back(*c);
    }
    return out;
  }
};

using ClimbRig = ClimbRigOn<PlainWorld>;

constexpr double kFacingPlusZ = std::numbers::pi;  // a heading that faces along +z
constexpr double kFacingPlusX = -std::numbers::pi / 2.0;  // a heading that faces along +x

TEST(ClimbStart, APostOfVaultHeightIsVaultedOnTheNinthTickWalkingAndAtOnceSprinting) {
  struct Case {
    const char* name;
    double top;
    bool sprinting;
    int start_tick;  // 0: never within 40 ticks
    double duration;
    double exit_speed;
  };
  const Case cases[] = {
      {"1 m walking waits 0.3 s", 1.0, false, 9, 1.0, 1.2},
      {"1 m sprinting starts at once", 1.0, true, 1, 0.5, 5.0},
      {"0.44 m is below the least height", 0.44, false, 0, 0, 0},
      {"1.31 m is above the greatest height", 1.31, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClimbRig rig;
    rig.world.insert_chunk(post_chunk(20.0, 20.0, 0.25, c.top));
    rig.body = Body{.x = 20.0, .z = 19.25, .heading = kFacingPlusZ, .radius = 0.4, .on_ground = 1};
    rig.combat.sprinting = c.sprinting;
    const resources::PlayerInput input{.player = 1, .move_y = 1.0, .yaw = kFacingPlusZ};
    int started = 0;
    for (int tick = 1; tick <= 40 && started == 0; ++tick) {
      rig.combat.sprinting = c.sprinting;  // the controls would write it every tick
      if (rig.step(&input)) started = tick;
    }
    EXPECT_EQ(started, c.start_tick);
    if (c.start_tick == 0) {
      EXPECT_EQ(rig.climber.wait, 0.0);
      continue;
    }
    ASSERT_TRUE(rig.climber.climb.has_value());
    const Vault& vault = std::get<Vault>(rig.climber.climb->kind);
    EXPECT_EQ(vault.duration, c.duration);
    EXPECT_EQ(vault.exit_speed, c.exit_speed);
    EXPECT_FALSE(rig.combat.sprinting) << "a start clears the sprint";
    const auto sent = rig.climb_events();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (ClimbEvent{.player = 1, .kind = 0}));
  }
}

TEST(ClimbStart, AJumpAtATerrainLedgeMantlesOntoItsTopButNotUpAWall) {
  // A ledge 1.2 m high from x = 0.6, flat on top; the player is in the air half a metre up, moving at it.
  ClimbRigOn<ov_sim::testing::SolidPlain> ledge;
  ledge.world.terrain = [](double x, double) { return x >= 0.6 ? 1.2 : 0.0; };
  ledge.world.steep = [](double x, double) { return std::fabs(x - 0.6) < 0.3 ? 12.0 : 0.0; };
  const Body jumping{.x = 0.2, .y = 0.5, .vx = 2.0, .heading = kFacingPlusX, .radius = 0.36};
  ledge.body = jumping;
  const resources::PlayerInput push{.player = 1, .move_y = 1.0, .yaw = kFacingPlusX};
  ASSERT_TRUE(ledge.step(&push));
  ASSERT_EQ(ledge.climb_events().size(), 1U);
  EXPECT_EQ(ledge.climb_events()[0].kind, 1);  // a mantle
  bool climbing = true;
  for (int tick = 0; tick < 90 && climbing; ++tick) climbing = ledge.step(&push);
  EXPECT_FALSE(climbing);
  EXPECT_NEAR(ledge.body.y, 1.2, 1e-9);
  EXPECT_GT(ledge.body.x, 0.6);

  // Ground that keeps rising past its face is a wall, with nothing to stand on.
  ClimbRigOn<ov_sim::testing::SolidPlain> wall;
  wall.world.terrain = [](double x, double) { return x >= 0.6 ? 1.2 + (x - 0.6) * 3.0 : 0.0; };
  wall.world.steep = [](double x, double) { return x >= 0.3 ? 12.0 : 0.0; };
  wall.body = jumping;
  EXPECT_FALSE(wall.step(&push));
  EXPECT_TRUE(wall.climb_events().empty());
}

TEST(ClimbStart, ReleasingTheStickDuringTheWaitStartsItOver) {
  ClimbRig rig;
  rig.world.insert_chunk(post_chunk(20.0, 20.0, 0.25, 1.0));
  rig.body = Body{.x = 20.0, .z = 19.25, .heading = kFacingPlusZ, .radius = 0.4, .on_ground = 1};
  const resources::PlayerInput push{.player = 1, .move_y = 1.0, .yaw = kFacingPlusZ};
  const resources::PlayerInput idle{.player = 1, .yaw = kFacingPlusZ};
  for (int tick = 1; tick <= 5; ++tick) EXPECT_FALSE(rig.step(&push));
  EXPECT_FALSE(rig.step(&idle));
  EXPECT_EQ(rig.climber.wait, 0.0);
  int started = 0;
  for (int tick = 1; tick <= 20 && started == 0; ++tick) {
    if (rig.step(&push)) started = tick;
  }
  EXPECT_EQ(started, 9);
}

TEST(ClimbStart, APlayerFarPastEveryChunkOrAtNoPlaceStartsNothing) {
  // Positions a snapshot may carry: floats are taken as they come.
  const double positions[] = {2.59466e245, -2.59466e245, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
  const resources::PlayerInput push{.player = 1, .move_y = 1.0, .yaw = kFacingPlusZ};
  for (const double x : positions) {
    for (const std::uint8_t on_ground : {std::uint8_t{1}, std::uint8_t{0}}) {
      SCOPED_TRACE(::testing::Message() << x << (on_ground != 0 ? " on the ground" : " in the air"));
      ClimbRig rig;
      rig.body = Body{.x = x, .z = 19.25, .vz = 3.0, .heading = kFacingPlusZ, .radius = 0.4, .on_ground = on_ground};
      EXPECT_FALSE(rig.step(&push));
      EXPECT_FALSE(rig.climber.climb.has_value());
      EXPECT_TRUE(rig.climb_events().empty());
    }
  }
}

TEST(WallClimb, ABoostComesEveryPointNineSecondsWhileJumpIsHeld) {
  ClimbRig rig;
  rig.world.insert_chunk(post_chunk(30.0, 30.0, 2.0, 40.0));
  rig.body = Body{.x = 30.0, .y = 0.35, .z = 30.0 - 2.42, .heading = kFacingPlusZ, .radius = 0.4};
  rig.climber.climb = ClimbMove{.kind = WallClimb{.normal_x = 0.0, .normal_z = 1.0, .wall_top = 40.0, .boost = -0.6}};
  const resources::PlayerInput jump{.player = 1, .yaw = kFacingPlusZ, .jump = true};
  std::vector<int> boosts;
  double y_before_first = 0.0;
  for (int tick = 1; tick <= 70; ++tick) {
    const std::size_t seen = rig.climb_events().size();
    const double y = rig.body.y;
    ASSERT_TRUE(rig.step(&jump));
    ASSERT_TRUE(rig.climber.climb.has_value()) << "tick " << tick;
    if (rig.climb_events().size() > seen) {
      EXPECT_EQ(rig.climb_events().back().kind, 6);
      if (boosts.empty()) y_before_first = y;
      boosts.push_back(tick);
    }
  }
  ASSERT_GE(boosts.size(), 3u);
  EXPECT_EQ(boosts[0], 5) << "the first needs more than 0.15 s on the wall";
  // The timer falls from 0.3 by 1/30 a tick to -0.6: 27 steps in exact numbers, but the sum of the 27
  // thirtieths stops a hair above -0.6, so the next tick's clamp is what lets the boost come again.
  for (std::size_t k = 1; k < boosts.size(); ++k) {
    EXPECT_GE(boosts[k] - boosts[k - 1], 27) << "never sooner than 0.9 s";
    EXPECT_LE(boosts[k] - boosts[k - 1], 28);
  }
  // Each boost rises at 1.1 m / 0.3 s for the ten ticks its timer stays above 0 (set, then counted down
  // after the rise): 1.22 m, and nothing more without the stick.
  EXPECT_NEAR(rig.body.y - y_before_first, 1.1 / 0.3 / 30.0 * 10.0 * static_cast<double>(boosts.size()), 1e-9);
}

TEST(WallClimb, PullingBackAndJumpingLeapsOff) {
  ClimbRig rig;
  rig.world.insert_chunk(post_chunk(30.0, 30.0, 2.0, 40.0));
  rig.body = Body{.x = 30.0, .y = 2.0, .z = 30.0 - 2.42, .heading = kFacingPlusZ, .radius = 0.4};
  rig.climber.climb =
      ClimbMove{.kind = WallClimb{.normal_x = 0.0, .normal_z = 1.0, .wall_top = 40.0, .boost = -0.6}, .time = 0.2};
  const resources::PlayerInput leap{.player = 1, .move_y = -1.0, .yaw = kFacingPlusZ, .jump = true};
  EXPECT_TRUE(rig.step(&leap));
  EXPECT_FALSE(rig.climber.climb.has_value());
  EXPECT_EQ(rig.body.vz, -3.5);
  EXPECT_EQ(rig.body.vy, 4.5);
  EXPECT_EQ(rig.climb_events().back().kind, 5);
}

TEST(ClimbStep, AKnockedDownPlayerLeavesTheClimbWithoutAnEvent) {
  ClimbRig rig;
  rig.climber.climb = ClimbMove{.kind = Vault{.duration = 1.0}};
  rig.combat.state = fighting::kCombatKnockedDown;
  EXPECT_FALSE(rig.step(nullptr));
  EXPECT_FALSE(rig.climber.climb.has_value());
  EXPECT_TRUE(rig.climb_events().empty());
}

}  // namespace
}  // namespace ov_sim::systems::climb::climbing_cases
