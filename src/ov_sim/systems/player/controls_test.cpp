/*
 * Runs the control and slipping systems on small worlds and checks the velocities, look and flags
 * they leave behind. ControlWorld holds one player and a schedule with only player_controls; hold
 * replaces the input and advances ticks, so velocity carries over from one call to the next. The
 * roof cases call roof_slide directly, and the slipping cases use a steep chunk. Expected speeds
 * rest on the default Tuning.
 */
#include "ov_sim/systems/player/controls.hpp"

#include "ov_sim/plain_world.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace ov_sim::systems::player::controls_cases {
namespace {

using components::Body;

// A player with the controls' components and a schedule holding only the controls.
struct ControlWorld {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"controls"};
  ov_ecs::Entity player{};

  explicit ControlWorld(collision::Footing footing = {}, fighting::Combat combat = {}) {
    world.insert_resource(Tuning{});
    world.insert_resource(resources::Inputs{});
    // Id 4 has to match the player in hold's record, or find_input returns null and the stick is
    // ignored. The default Climber is not active, so the controls still apply.
    player = world.spawn(components::Id{4}, Body{.radius = 0.4, .on_ground = 1}, components::Player{}, combat,
                         fighting::Gear{}, footing, climb::Climber{});
    schedule.add_systems(ov_ecs::system<player_controls>());
    EXPECT_TRUE(schedule.initialize(world).has_value());
  }

  // Runs `ticks` ticks with the stick at (x, y), facing heading 0 (forward is -z).
  void hold(double x, double y, bool sprint, int ticks) {
    // Pitch 2.0 lies over the limit in each tick held here, which the pitch test relies on.
    world.resource_mut<resources::Inputs>().list = {
        resources::PlayerInput{.player = 4, .move_x = x, .move_y = y, .pitch = 2.0, .sprint = sprint}};
    for (int i = 0; i < ticks; ++i) schedule.run(world);
  }
  const Body& body() { return *world.get<Body>(player); }
  double speed() { return std::hypot(body().vx, body().vz); }
};

TEST(PlayerControls, TheStickAndTheGroundSetTheSpeed) {
  struct Case {
    const char* name;
    double x, y;
    bool sprint;
    double depth;
    double want;
  };
  // Full speed is 5, sprint 7.5. (0.5, 0.5) has length 0.707 and is not scaled up, giving 3.54;
  // 0.31 forward at a sprint gives 2.325. At 0.775 m the wading factor is 1 - 0.5 × 0.45 = 0.775,
  // so 3.875.
  const Case cases[] = {
      {"a stick of (1, 1) is cut to length 1", 1.0, 1.0, false, 0.0, 5.0},
      {"a stick of (0.5, 0.5) is used as it is", 0.5, 0.5, false, 0.0, 5.0 * std::sqrt(0.5)},
      {"sprint with 0.31 forward sprints", 0.0, 0.31, true, 0.0, 7.5 * 0.31},
      {"sprint with 0.2 forward does not", 0.9, 0.2, true, 0.0, 5.0 * std::hypot(0.9, 0.2)},
      {"water of 0.25 m does not slow", 0.0, 1.0, false, 0.25, 5.0},
      {"halfway to full wading: 0.775 m", 0.0, 1.0, false, 0.775, 3.875},
      {"full wading at 1.3 m", 0.0, 1.0, false, 1.3, 2.75},
  };
  for (const Case& c : cases) {
    ControlWorld w(collision::Footing{.water_depth = c.depth});
    w.hold(c.x, c.y, c.sprint, 10);
    EXPECT_NEAR(w.speed(), c.want, 1e-9) << c.name;
    EXPECT_EQ(w.world.get<fighting::Combat>(w.player)->sprinting, c.sprint && c.y > 0.3) << c.name;
  }
}

TEST(PlayerControls, AcceleratesByOnePointFivePerTickAndBrakesByThirtyFiveThirtieths) {
  ControlWorld w;
  // The last step lacks only 0.5 m/s, less than a tick's 1.5, so it lands on 5.0 instead of
  // overshooting.
  const double accelerating[] = {1.5, 3.0, 4.5, 5.0};
  for (const double want : accelerating) {
    w.hold(0.0, 1.0, false, 1);
    EXPECT_NEAR(w.speed(), want, 1e-9);
    EXPECT_LT(w.body().vz, 0.0);  // heading 0 faces -z
  }
  w.hold(0.0, 0.0, false, 1);
  EXPECT_NEAR(w.speed(), 5.0 - 35.0 / 30.0, 1e-9);
}

TEST(PlayerControls, LooksWithTheInputUnlessKnockedDownAndClampsThePitch) {
  ControlWorld up;
  up.hold(0.0, 0.0, false, 1);
  EXPECT_EQ(up.world.get<components::Player>(up.player)->pitch, 1.45);
  ControlWorld down(collision::Footing{}, fighting::Combat{.state = fighting::kCombatKnockedDown});
  // The record is set by hand because hold gives no yaw; a heading that stays 0 shows that yaw 1.0
  // was ignored.
  down.world.resource_mut<resources::Inputs>().list = {resources::PlayerInput{.player = 4, .move_y = 1.0, .yaw = 1.0}};
  down.world.get_mut<Body>(down.player)->vz = 3.0;
  down.schedule.run(down.world);
  EXPECT_EQ(down.body().heading, 0.0);
  EXPECT_NEAR(down.body().vz, 3.0 - 35.0 / 30.0, 1e-9);  // coasts to a stop
}

TEST(PlayerControls, ADodgeTakesFifteenMetresASecondAtOnce) {
  // (0.6, 0.8) has length 1, so 15 m/s splits into 9 and 12; the sideways stick is ignored, and
  // one tick is enough since no acceleration limit applies.
  ControlWorld w(collision::Footing{}, fighting::Combat{.state = fighting::kCombatDodge, .dodge_x = 0.6, .dodge_z = 0.8});
  w.hold(1.0, 0.0, false, 1);
  EXPECT_NEAR(w.body().vx, 9.0, 1e-9);
  EXPECT_NEAR(w.body().vz, 12.0, 1e-9);
}

TEST(RoofSlide, SlipsOffRoofsSteeperThanTheThresholdAwayFromTheRidge) {
  const Roof one_sided{.pitch = 0.76, .shape = 0, .x = 0, .z = 0, .radius = 2.0, .height = 3.0, .base = 0.0};
  // At x = 1 the one-sided top is 3 - 0.76 × 3 = 0.72.
  struct Case {
    const char* name;
    Roof roof;
    double x, y;
    bool slips;
    double dir_x;
  };
  Roof ridged = one_sided;
  ridged.shape = 1;
  ridged.pitch = 1.0;
  Roof gentle = one_sided;
  gentle.pitch = 0.75;
  Roof steep = one_sided;  // its top at x = 1 is exactly 0
  steep.pitch = 1.0;
  // The feet sit on the roof's top unless their height is the point of the case, so one rule at a
  // time decides: the gentle top at x = 1 is 3 - 0.75 × 3 = 0.75, and the ridged top at x = 0.05
  // is 2.95.
  const Case cases[] = {
      {"pitch 0.76 slips along the axis", one_sided, 1.0, 0.72, true, 1.0},
      {"pitch 0.75 does not", gentle, 1.0, 0.75, false, 0.0},
      {"feet 0.06 m above are on it", steep, 1.0, 0.06, true, 1.0},
      {"feet 0.07 m above are not", steep, 1.0, 0.07, false, 0.0},
      {"a ridged roof sends each side its own way", ridged, -1.0, 2.0, true, -1.0},
      {"within 0.1 m of the ridge nothing slips", ridged, 0.05, 2.95, false, 0.0},
  };
  for (const Case& c : cases) {
    const auto down = roof_slide(c.roof, c.x, 0.0, c.y, 0.75);
    ASSERT_EQ(down.has_value(), c.slips) << c.name;
    if (down) {
      EXPECT_EQ(down->first, c.dir_x) << c.name;
    }
  }
}

// Chunk (0, 0) rising 2.5 m per metre along x.
ground::SharedChunk steep_chunk() {
  ov_world::sample::ChunkFile f;
  f.coord = {0, 0};
  std::vector<std::int32_t> heights(65 * 65);
  for (std::size_t r = 0; r < 65; ++r) {
    for (std::size_t c = 0; c < 65; ++c) heights[c + 65 * r] = static_cast<std::int32_t>(c * 640);  // 2.5 m
  }
  f.heights = heights;
  ov_world::chunk_data::ChunkRead read =
      ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), f.coord);
  EXPECT_EQ(read.problem, std::nullopt);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

TEST(PlayerSlipping, PushesDownASteepSlopeByAtMostTwoUpToFive) {
  struct Case {
    double vx;  // downhill is -x
    double want_vx;
  };
  // 5 - 3.5 = 1.5 is under the cap of 2, so -3.5 ends at -5; -6 is already past 5 and stays,
  // though the flag is still set.
  const Case cases[] = {{0.0, -2.0}, {-3.5, -5.0}, {-6.0, -6.0}};
  for (const Case& c : cases) {
    ov_ecs::World world;
    PlainWorld plain;
    plain.insert_chunk(steep_chunk());
    ground::insert_ground(world, std::move(plain));
    world.insert_resource(Tuning{});
    // y is 20.5 × 2.5, on the floor: more than 0.05 m off it, the ground's slope would not be
    // looked at. No climb, ride or boat component is spawned, so those pointers are null.
    const auto e = world.spawn(Body{.x = 20.5, .y = 51.25, .z = 20.5, .vx = c.vx, .radius = 0.4, .on_ground = 1},
                               collision::Footing{}, fighting::Combat{}, components::Player{});
    ov_ecs::Schedule schedule{"slip"};
    schedule.add_systems(ov_ecs::system<player_slipping>());
    ASSERT_TRUE(schedule.initialize(world).has_value());
    schedule.run(world);
    EXPECT_NEAR(world.get<Body>(e)->vx, c.want_vx, 1e-9) << c.vx;
    EXPECT_TRUE(world.get<collision::Footing>(e)->slipping);
  }
}

}  // namespace
}  // namespace ov_sim::systems::player::controls_cases
