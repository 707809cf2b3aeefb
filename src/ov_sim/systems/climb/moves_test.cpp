/*
 * Runs the three move steps tick by tick at 1/30 s and checks when they end and how they leave the
 * body. As the steps expect, each loop adds the tick to the move's `time` before the call. The
 * mantle and vault tests use an empty world, while the ladder tests stand against a 3 m ledge
 * built as a chunk file and read back. Because a finished step resets `climber.climb`, the loops
 * stop on the event or on the missing move before touching `time` again.
 */
#include "ov_sim/systems/climb/moves.hpp"

#include "ov_sim/empty_world.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace ov_sim::systems::climb::move_cases {
namespace {

using components::Body;

// Owns the door set, tuning and scratch list that `StepContext` only refers to, so it must outlive
// every context it hands out.
struct Stepper {
  const ground::WorldAccess& world;
  ground::OpenDoors open{};
  Tuning tuning{};
  std::vector<ground::Solid> scratch{};

  StepContext context(const resources::PlayerInput* input) {
    // The pitch is fixed at 0, so on the ladder only the heading decides which way the stick
    // climbs.
    return StepContext{world, open, tuning, input, 0.0, scratch};
  }
};

TEST(MantleStep, AOnePointFiveMetreLedgeTakesPointNinetyTwoSecondsAndEndsStanding) {
  EmptyWorld world;
  // 0.5 + 0.42 = 0.92 s for this height.
  const double duration = 0.5 + 1.5 * 0.28;
  Climber climber{.climb = ClimbMove{.kind = Mantle{.start_x = 0, .start_y = 0, .start_z = 0, .stand_x = 0,
                                                    .stand_y = 1.5, .stand_z = 1.0, .top = 1.5, .dir_x = 0,
                                                    .dir_z = 1, .duration = duration, .reach = 0.3}}};
  Body body{.radius = 0.4};
  int ended_on = 0;
  for (int tick = 1; tick <= 40 && ended_on == 0; ++tick) {
    climber.climb->time += 1.0 / 30.0;
    // Worked out before the step, since the move is gone after the last tick.
    const double s = climber.climb->time / duration;
    const auto event = mantle_step(climber, body);
    if (event) {
      EXPECT_EQ(*event, ClimbEventKind::StandsUp);
      ended_on = tick;
    } else if (s >= 0.22 && s < 0.74) {
      // Exact equality holds because the rising phase sets z to start plus reach, 0 + 1 * 0.3,
      // without easing.
      EXPECT_EQ(body.z, 0.3) << "in front of the ledge while rising, tick " << tick;
    }
  }
  EXPECT_EQ(ended_on, 28);  // 0.92 s is 27.6 ticks
  EXPECT_FALSE(climber.climb.has_value());
  EXPECT_EQ(body, (Body{.y = 1.5, .z = 1.0, .radius = 0.4, .on_ground = 1}));
}

TEST(VaultStep, ASecondLongVaultPeaksAndLandsMovingAtItsExitSpeed) {
  EmptyWorld world;
  Stepper stepper{world};
  // The distances become r = 0.6, e = 1.1 and o = 2.0, and the crossing height is max(1.0 - 0.45,
  // 0.15) = 0.55.
  Climber climber{.climb = ClimbMove{.kind = Vault{.landing_z = 2.0, .top = 1.0, .dir_z = 1.0, .duration = 1.0,
                                                   .near = 0.6, .far = 1.1, .exit_speed = 1.2}}};
  Body body{.radius = 0.4};
  double highest = 0.0;
  int ticks = 0;
  while (climber.climb && ticks < 40) {
    climber.climb->time += 1.0 / 30.0;
    vault_step(stepper.context(nullptr), climber, body);
    highest = std::fmax(highest, body.y);
    ++ticks;
  }
  EXPECT_EQ(ticks, 31);  // thirty additions of 1/30 stay a hair below 1 s
  // The peak lies at 0.51 of the duration, between two ticks. The tick at 0.5 reaches about
  // 0.6098, hence the tolerance.
  EXPECT_NEAR(highest, 0.55 + 0.06, 1e-3);  // the top less 0.45, then 0.06 more mid-crossing
  EXPECT_EQ(body.z, 2.0);
  EXPECT_EQ(body.vz, 1.2);
  // `leave` clears the flag first, so 1 shows that the ground under the landing was found and
  // caught the body.
  EXPECT_EQ(body.on_ground, 1);
}

// Chunk (0, 0): ground 3 m high from row 11 on (z ≥ 11), 0 before it.
std::shared_ptr<const ov_world::chunk_data::ChunkData> ledge() {
  ov_world::sample::ChunkFile f;
  f.coord = {0, 0};
  std::vector<std::int32_t> heights(65 * 65);
  for (std::size_t r = 0; r < 65; ++r) {
    // Heights are stored in 1/256 m, so 3 * 256 is 3 m. The rows run along z, with 65 samples for
    // 64 m.
    for (std::size_t c = 0; c < 65; ++c) heights[c + 65 * r] = r >= 11 ? 3 * 256 : 0;
  }
  f.heights = heights;
  auto read = ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), f.coord);
  EXPECT_EQ(read.problem, std::nullopt);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

// A ladder from (10, 0, 9.9) up to the ledge's edge at (10, 3, 10.5), against the wall along +z.
Climber on_ladder(double progress) {
  // The ladder leans 0.6 m over its 3 m rise, so it is about 3.06 m long; progress 0.5 is the
  // point (10, 1.5, 10.2).
  return Climber{.climb = ClimbMove{.kind = Ladder{.bottom_x = 10, .bottom_y = 0, .bottom_z = 9.9, .top_x = 10,
                                                   .top_y = 3, .top_z = 10.5, .normal_x = 0, .normal_z = 1,
                                                   .width = 0.6, .progress = progress}}};
}

TEST(LadderStep, LetsThePlayerOffAtEitherEndOrByLettingGo) {
  PlainWorld world;
  world.insert_chunk(ledge());
  struct Case {
    const char* name;
    resources::PlayerInput input;
    double time;          // in the move before the tick
    bool crouch_held;     // crouch held since the move began
    ClimbEventKind want;  // the event that ends the climb
    Body end;
  };
  // Forward is (-sin, -cos) of the heading, so pi gives +z and a facing of 1 against the normal.
  constexpr double kFacing = std::numbers::pi;  // facing +z, into the ladder's wall
  // The end positions follow from the ladder: at the top the first spot is z = 10.5 + 0.55 =
  // 11.05, at the foot z = 9.9 - 0.45 = 9.45.
  const Case cases[] = {
      {"forward climbs to the top and stands on the ledge", {.move_y = 1.0}, 0.0, false, ClimbEventKind::StandsUp,
       Body{.x = 10, .y = 3, .z = 11.05, .on_ground = 1}},
      {"back climbs down and steps off 0.45 m out", {.move_y = -1.0}, 0.0, false, ClimbEventKind::LetsGo,
       Body{.x = 10, .y = 0, .z = 9.45, .on_ground = 1}},
      {"a fresh crouch lets go", {.crouch = true}, 1.0, false, ClimbEventKind::LetsGo, Body{.vz = -0.5}},
      {"jumping after 0.2 s leaps off", {.jump = true}, 0.3, false, ClimbEventKind::LetsGo,
       Body{.vy = 3.5, .vz = -2.5}},
  };
  for (const Case& c : cases) {
    Stepper stepper{world};
    Climber climber = on_ladder(0.5);
    // The loop adds a tick before the step, so the jump case is at about 0.33 s when it is tested
    // against 0.2 s.
    climber.climb->time = c.time;
    climber.climb->crouch_held = c.crouch_held;
    Body body{.heading = kFacing, .radius = 0.4};
    std::optional<ClimbEventKind> event;
    // Sixty ticks are 2 s, in which the climber has to cover half the ladder, about 1.53 m.
    for (int tick = 0; tick < 60 && !event; ++tick) {
      climber.climb->time += 1.0 / 30.0;
      event = ladder_step(stepper.context(&c.input), climber, body);
    }
    ASSERT_TRUE(event.has_value()) << c.name;
    EXPECT_EQ(*event, c.want) << c.name;
    EXPECT_FALSE(climber.climb.has_value()) << c.name;
    // `on_ground` in the wanted body picks what is compared. Letting go on the first tick never
    // places the body, so there only the velocity tells something.
    if (c.end.on_ground != 0) {
      EXPECT_NEAR(body.x, c.end.x, 1e-9) << c.name;
      EXPECT_NEAR(body.y, c.end.y, 1e-9) << c.name;
      EXPECT_NEAR(body.z, c.end.z, 1e-9) << c.name;
    } else {
      EXPECT_EQ(body.vy, c.end.vy) << c.name;
      EXPECT_EQ(body.vz, c.end.vz) << c.name;
      EXPECT_EQ(body.on_ground, 0) << c.name;
    }
  }
}

TEST(LadderStep, HoldsOnThroughACrouchHeldSinceTheStartAndAnEarlyJump) {
  PlainWorld world;
  world.insert_chunk(ledge());
  Stepper stepper{world};
  Climber climber = on_ladder(0.5);
  // With the crouch button down in every tick the flag is never cleared, so the crouch does not
  // count as fresh.
  climber.climb->crouch_held = true;
  Body body{.heading = std::numbers::pi, .radius = 0.4};
  const resources::PlayerInput held{.crouch = true, .jump = true};
  // The jump needs more than 0.2 s, and the sixth tick only just gets there, so it must still be
  // refused.
  for (int tick = 0; tick < 6; ++tick) {  // 0.2 s
    climber.climb->time += 1.0 / 30.0;
    EXPECT_EQ(ladder_step(stepper.context(&held), climber, body), std::nullopt) << tick;
  }
  // Without stick input the progress stays at 0.5, half of the 3 m rise.
  EXPECT_NEAR(body.y, 1.5, 1e-9);
  EXPECT_NEAR(body.z, 10.2 - 0.3, 1e-9);  // 0.3 m out from the ladder
}

}  // namespace
}  // namespace ov_sim::systems::climb::move_cases
