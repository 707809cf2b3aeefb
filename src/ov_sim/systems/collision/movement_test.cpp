#include "ov_sim/systems/collision/movement.hpp"

#include "ov_sim/systems/collision/fall_harm.hpp"

#include "ov_sim/plain_world.hpp"
#include "ov_sim/testing/props_chunk.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ov_sim::systems::collision::movement_cases {
namespace {

using components::Body;
using components::Kind;

constexpr std::size_t kSide = 65;

std::int32_t stored(double metres) { return static_cast<std::int32_t>(std::lround(metres * 256)); }

// Chunk (0, 0) whose ground at column c is height(c) m, with water standing at `water` m when given.
template <class Height>
ground::SharedChunk terrain_chunk(Height height, std::optional<double> water = std::nullopt) {
  ov_world::sample::ChunkFile f;
  f.coord = {0, 0};
  std::vector<std::int32_t> heights(kSide * kSide);
  for (std::size_t r = 0; r < kSide; ++r) {
    for (std::size_t c = 0; c < kSide; ++c) heights[c + kSide * r] = stored(height(static_cast<double>(c)));
  }
  f.heights = heights;
  if (water) f.water = std::vector<std::optional<std::int32_t>>(kSide * kSide, stored(*water));
  ov_world::chunk_data::ChunkRead read =
      ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), f.coord);
  EXPECT_EQ(read.problem, std::nullopt);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

// A ledge: ground `high` m up to column 29, 0 from column 30 on.
ground::SharedChunk ledge_chunk(double high) {
  return terrain_chunk([high](double c) { return c < 30 ? high : 0.0; });
}

// A world with the movement's resources and a schedule holding only the movement.
struct MoveWorld {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"move"};
  std::vector<events::Event> drained;

  explicit MoveWorld(ground::SharedChunk chunk) {
    PlainWorld plain;
    if (chunk) plain.insert_chunk(std::move(chunk));
    ground::insert_ground(world, std::move(plain));
    world.insert_resource(Tuning{});
    world.insert_resource(ground::OpenDoors{});
    world.insert_resource(law::Gatehouses{});
    world.insert_resource(ids::Ids{});
    events::Events events;
    events::listen<Landed>(events);
    events::listen<Splashed>(events);
    world.insert_resource(std::move(events));
    world.insert_resource(FallHurts{});
    schedule.add_systems(ov_ecs::system<move_bodies>());
    EXPECT_TRUE(schedule.initialize(world).has_value());
  }

  ov_ecs::Entity spawn(std::uint32_t id, Body body, Footing footing = {}, std::uint8_t kind = 0) {
    const ov_ecs::Entity entity = world.spawn(components::Id{id}, Kind{kind}, body, footing);
    world.resource_mut<ids::Ids>().map[id] = entity;
    return entity;
  }

  // Runs one tick, keeping this tick's events and hurts.
  void tick() {
    events::drain_events(world.resource_mut<events::Events>(), drained);
    schedule.run(world);
  }

  const Body& body(ov_ecs::Entity e) { return *world.get<Body>(e); }
  const Footing& footing(ov_ecs::Entity e) { return *world.get<Footing>(e); }
  std::vector<Landed> landed() {
    auto list = events::read<Landed>(world.resource<events::Events>());
    return {list.begin(), list.end()};
  }
  std::vector<Splashed> splashed() {
    auto list = events::read<Splashed>(world.resource<events::Events>());
    return {list.begin(), list.end()};
  }
  const std::vector<FallHurt>& hurts() { return world.resource<FallHurts>().list; }
};

TEST(MoveBodies, AWalkerOffAThreeMetreLedgeLandsOnTheEighteenthTickUnharmed) {
  MoveWorld w(ledge_chunk(3.0));
  const auto e = w.spawn(1, Body{.x = 29.0, .y = 3.0, .z = 20.0, .vx = 30.0, .radius = 0.4, .on_ground = 1});
  int landed_on = 0;
  for (int tick = 1; tick <= 25 && landed_on == 0; ++tick) {
    w.tick();
    if (!w.landed().empty()) {
      landed_on = tick;
      EXPECT_NEAR(w.landed()[0].speed, 9.6, 1e-9);
      EXPECT_EQ(w.landed()[0].id, 1u);
    }
    EXPECT_TRUE(w.hurts().empty()) << tick;
  }
  EXPECT_EQ(landed_on, 18);
  EXPECT_EQ(w.body(e).y, 0.0);
  EXPECT_EQ(w.body(e).on_ground, 1);
}

TEST(MoveBodies, FallsHarmFromAboutThreePointSevenEightMetres) {
  struct Case {
    double drop;
    double harm;  // 0: no entry in the hurts
  };
  const Case cases[] = {{3.7, 0.0}, {4.0, 1.8823}, {6.0, 17.1384}, {10.0, 41.3313}};
  for (const Case& c : cases) {
    MoveWorld w(ledge_chunk(0.0));
    const auto e = w.spawn(1, Body{.x = 20.0, .y = c.drop, .z = 20.0, .radius = 0.4},
                           Footing{.fall = FallRecord{c.drop, 20.0, 20.0}});
    for (int tick = 0; tick < 40 && w.body(e).on_ground == 0; ++tick) w.tick();
    ASSERT_EQ(w.body(e).on_ground, 1) << c.drop;
    if (c.harm == 0.0) {
      EXPECT_TRUE(w.hurts().empty()) << c.drop;
    } else {
      ASSERT_EQ(w.hurts().size(), 1u) << c.drop;
      EXPECT_EQ(w.hurts()[0].entity, e);
      EXPECT_NEAR(w.hurts()[0].amount, c.harm, 1e-3) << c.drop;
    }
  }
}

TEST(MoveBodies, ABodyWadingIntoDeepWaterSplashesOnceAndFloats) {
  MoveWorld w(terrain_chunk([](double) { return 0.0; }, 2.0));
  const auto e = w.spawn(1, Body{.x = 20.0, .y = 0.0, .z = 20.0, .radius = 0.4, .on_ground = 1});
  w.tick();
  ASSERT_EQ(w.splashed().size(), 1u);
  EXPECT_EQ(w.splashed()[0].strength, 0.3);
  EXPECT_EQ(w.splashed()[0].y, 2.0);
  EXPECT_TRUE(w.footing(e).swimming);
  EXPECT_NEAR(w.body(e).y, 2.0 - 1.35, 1e-12);
  for (int tick = 0; tick < 5; ++tick) {
    w.tick();
    EXPECT_TRUE(w.splashed().empty());
    EXPECT_TRUE(w.landed().empty());
  }
}

TEST(MoveBodies, ASwimmerRidesTheWavesThatRockTheBoats) {
  // A windy lake over the whole chunk: 2 m deep, so the waves run at about a third of their height.
  MoveWorld w(terrain_chunk([](double) { return 0.0; }, 2.0));
  boating::WaterWaves waves;
  waves.bodies.push_back(boating::WaterBody::from_outline({{-10.0, -10.0}, {80.0, -10.0}, {80.0, 80.0}}, 2.0));
  waves.heights = {0.3};
  waves.direction = {0.6, 0.8};
  waves.strength = 1.0;
  w.world.insert_resource(waves);
  const auto e = w.spawn(1, Body{.x = 20.0, .y = 0.0, .z = 20.0, .radius = 0.4, .on_ground = 1});
  std::vector<ov_world::waves::Lake> lakes;
  for (const double stamp : {0.0, 1.3, 2.9}) {
    waves.stamp = stamp;
    w.world.resource_mut<boating::WaterWaves>() = waves;
    w.tick();
    ASSERT_TRUE(w.footing(e).swimming);
    const Body& b = w.body(e);
    const double wave = ov_world::waves::wave_at(boating::wave_state(waves, lakes), b.x, b.z, 2.0, 2.0);
    EXPECT_GT(std::fabs(wave), 0.01) << stamp;
    EXPECT_NEAR(b.y, 2.0 + wave - 1.35, 1e-12) << stamp;
  }
}

TEST(MoveBodies, AFallIntoWaterSplashesInsteadOfLandingAndDoesNoHarm) {
  // Already over the lake (it swam there last tick), so only the landing splashes.
  MoveWorld w(terrain_chunk([](double) { return 0.0; }, 2.0));
  const auto e = w.spawn(1, Body{.x = 20.0, .y = 12.0, .z = 20.0, .radius = 0.4},
                         Footing{.swimming = true, .fall = FallRecord{12.0, 20.0, 20.0}});
  std::vector<Splashed> splashes;
  for (int tick = 0; tick < 60; ++tick) {
    w.tick();
    for (const Splashed& s : w.splashed()) splashes.push_back(s);
    EXPECT_TRUE(w.landed().empty());
    EXPECT_TRUE(w.hurts().empty());
  }
  ASSERT_EQ(splashes.size(), 1u);
  EXPECT_EQ(splashes[0].strength, 1.0);  // 12 m down to the float height: far past 7 m/s
  EXPECT_EQ(w.body(e).on_ground, 1);
}

TEST(MoveBodies, LeavesBodiesOutsideLoadedGroundAlone) {
  MoveWorld w(ledge_chunk(0.0));
  const Body start{.x = 90.0, .y = 5.0, .z = 20.0, .vx = 3.0, .vy = -1.0, .radius = 0.4};
  const auto far = w.spawn(1, start);
  // 3 m from the chunk's edge: its 4 m box reaches into the unloaded neighbour.
  const Body edge{.x = 61.0, .y = 5.0, .z = 20.0, .radius = 0.4};
  const auto near_edge = w.spawn(2, edge);
  w.tick();
  EXPECT_EQ(w.body(far), start);
  EXPECT_EQ(w.body(near_edge), edge);
}

TEST(MoveBodies, ABodyStandingStillOnFlatGroundStaysPutWithoutEvents) {
  MoveWorld w(ledge_chunk(0.0));
  const Body start{.x = 20.0, .y = 0.0, .z = 20.0, .radius = 0.4, .on_ground = 1};
  const auto e = w.spawn(1, start);
  for (int tick = 0; tick < 3; ++tick) {
    w.tick();
    EXPECT_TRUE(w.landed().empty());
  }
  EXPECT_EQ(w.body(e), start);
}

TEST(MoveBodies, AWalkerStopsAtTheFootOfATerrainWallSteeperThanOneInOne) {
  // Ground 1.5 m high from column 30: straight at it, every deflection keeps a probe on the wall.
  MoveWorld w(terrain_chunk([](double c) { return c < 30 ? 0.0 : 1.5; }));
  const auto e = w.spawn(1, Body{.x = 27.5, .y = 0.0, .z = 20.0, .vx = 5.0, .radius = 0.4, .on_ground = 1});
  for (int tick = 0; tick < 30; ++tick) w.tick();
  EXPECT_LT(w.body(e).x, 29.5);
  EXPECT_LT(w.body(e).y, 0.1);  // at most the foot of the rise
}

TEST(MoveBodies, AWalkerOnABridgeCannotStepOffItsSideButOneUnderItWalksOut) {
  // A level deck along x from (22, 32) to (42, 32), 4 m wide, its top at 5 over flat ground at 0.
  const struct {
    const char* name;
    double y;      // the walker's feet, at (32, 33)
    double z_max;  // where he may end along z, after two seconds of walking across the deck
    double z_min;
  } cases[] = {
      {"on the deck", 5.0, 34.0, 33.0},
      {"on the ground under it", 0.0, 40.0, 36.0},
  };
  for (const auto& c : cases) {
    MoveWorld w(testing::props_chunk({0, 0}, {testing::span_deck(1, 32.0, 32.0, 10.0, 4.0, 5.0)}));
    const auto e = w.spawn(1, Body{.x = 32.0, .y = c.y, .z = 33.0, .radius = 0.4, .on_ground = 1});
    for (int tick = 0; tick < 60; ++tick) {
      // Straight across, so that the slide along the rail never carries him to within half a metre of an end.
      w.world.get_mut<Body>(e)->vx = 0.0;
      w.world.get_mut<Body>(e)->vz = 3.0;
      w.tick();
    }
    EXPECT_LE(w.body(e).z, c.z_max) << c.name;
    EXPECT_GE(w.body(e).z, c.z_min) << c.name;
    EXPECT_NEAR(w.body(e).y, c.y, 0.1) << c.name;
  }
}

// A gate across z at (20, 20): its line runs along x at z = 22.1, shut while its id is among the open doors.
struct GateCase {
  const char* name;
  bool shut;
  double x;   // where the walker starts, at z = `z`
  double z;
  double vz;  // his pace across the line, held every tick
  double low;  // where he may end along z, after two seconds
  double high;
};

TEST(MoveBodies, AShutGateHoldsBodiesOnTheirOwnSideOfItsLine) {
  constexpr std::uint32_t kGate = 7 * 131072 + 2 * 64 + 63;
  const GateCase cases[] = {
      {"shut, from the near side", true, 20.0, 19.0, 5.0, 19.0, 22.1 - 0.52},
      {"shut, from the far side", true, 20.0, 25.0, -5.0, 22.1 + 0.52, 25.0},
      {"open", false, 20.0, 19.0, 5.0, 26.0, 40.0},
      {"shut, beside its band", true, 23.2, 19.0, 5.0, 26.0, 40.0},
  };
  for (const GateCase& c : cases) {
    MoveWorld w(ledge_chunk(0.0));
    w.world.resource_mut<law::Gatehouses>().list = std::make_shared<const std::vector<law::GateEntry>>(
        std::vector<law::GateEntry>{{.x = 20.0, .z = 20.0, .cos = 1.0, .sin = 0.0, .place = 7, .building = 2,
                                     .door = kGate}});
    if (c.shut) w.world.resource_mut<ground::OpenDoors>().ids.insert(kGate);
    const auto e = w.spawn(1, Body{.x = c.x, .y = 0.0, .z = c.z, .radius = 0.4, .on_ground = 1});
    for (int tick = 0; tick < 60; ++tick) {
      w.world.get_mut<Body>(e)->vz = c.vz;
      w.tick();
    }
    EXPECT_GE(w.body(e).z, c.low - 1e-9) << c.name;
    EXPECT_LE(w.body(e).z, c.high + 1e-9) << c.name;
    if (c.shut && c.x == 20.0) {
      EXPECT_EQ(w.body(e).vz, 0.0) << c.name;  // the push toward the line is gone
    }
  }
}

TEST(MoveBodies, LeavesAFighterThatMovesItselfWhereItIs) {
  MoveWorld w(ledge_chunk(0.0));
  const Body start{.x = 20.0, .y = 1.0, .z = 20.0, .vx = 4.0, .radius = 0.4};
  const auto e = w.spawn(1, start, {}, 4);
  w.world.insert(e, fighters::OwnMotion{});
  w.tick();
  EXPECT_EQ(w.body(e), start);
}

TEST(MoveBodies, ALooseHorseStopsAtDeepWaterUnlessCalledToItsOwner) {
  // Dry ground up to column 30, then a pool 1.6 m deep.
  const auto pool = [] { return terrain_chunk([](double c) { return c < 30 ? 0.5 : -1.0; }, 0.6); };
  struct Case {
    std::uint8_t mode;
    bool in_water;
  };
  for (const Case c : {Case{riding::kModeStand, false}, Case{riding::kModeWalk, false},
                       Case{riding::kModeCome, true}}) {
    MoveWorld w(pool());
    const auto e = w.spawn(1, Body{.x = 27.0, .y = 0.5, .z = 20.0, .radius = 0.6, .on_ground = 1}, {}, 3);
    riding::Horse horse = riding::Horse::at(27.0, 20.0);
    horse.mode = c.mode;
    horse.owner = c.in_water ? 9 : 0;
    w.world.insert(e, horse);
    for (int tick = 0; tick < 45; ++tick) {
      w.world.get_mut<Body>(e)->vx = 4.0;
      w.tick();
    }
    EXPECT_EQ(w.body(e).x > 30.5, c.in_water) << int(c.mode);
  }
}

}  // namespace
}  // namespace ov_sim::systems::collision::movement_cases
