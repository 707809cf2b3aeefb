/*
 * Runs the separation system over a small flat world and compares where the bodies end up with
 * positions worked out by hand or with a second run. Each scenario builds its own `SeparateWorld`,
 * spawns bodies, runs the schedule and reads the `Body` components back. Spawning also writes to
 * the `Ids` resource, so the constructor puts the resources in before any body exists.
 */
#include "ov_sim/systems/collision/separation.hpp"

#include "ov_sim/plain_world.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ov_sim::systems::collision::separation_cases {
namespace {

using components::Body;
using components::Kind;

// Flat loaded ground over chunks (0, 0) and (1, 0).
ground::SharedChunk flat_chunk(ov_world::ChunkCoord coord) {
  // The chunk is written out and read back rather than filled in directly, so the ground comes
  // from the same reader as a stored chunk.
  ov_world::sample::ChunkFile f;
  f.coord = coord;
  f.heights = std::vector<std::int32_t>(65 * 65, 0);
  ov_world::chunk_data::ChunkRead read =
      ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), f.coord);
  EXPECT_EQ(read.problem, std::nullopt);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

struct SeparateWorld {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"separate"};

  SeparateWorld() {
    PlainWorld plain;
    plain.insert_chunk(flat_chunk({0, 0}));
    plain.insert_chunk(flat_chunk({1, 0}));
    ground::insert_ground(world, std::move(plain));
    world.insert_resource(Tuning{});
    world.insert_resource(ids::Ids{});
    schedule.add_systems(ov_ecs::system<separate_bodies>());
    EXPECT_TRUE(schedule.initialize(world).has_value());
  }

  ov_ecs::Entity spawn(std::uint32_t id, double x, double z, double radius, auto... extra) {
    const ov_ecs::Entity entity =
        world.spawn(components::Id{id}, Kind{components::kKindPerson}, Body{.x = x, .z = z, .radius = radius}, extra...);
    world.resource_mut<ids::Ids>().map[id] = entity;
    return entity;
  }
  double x(ov_ecs::Entity e) { return world.get<Body>(e)->x; }
};

TEST(SeparateBodies, PushesOverlapsApartByShares) {
  struct Case {
    const char* name;
    double ax, bx;         // both at z = 20, radius 0.5
    bool a_still, b_still;
    double want_ax, want_bx;
  };
  // Two radii of 0.5 m give a reach of 1 m. At 20.0 and 20.8 the overlap is 0.2 m, so free bodies
  // move 0.1 m each; at one point it is the full 1 m, so each moves 0.5 m. The pair at 35.9 and
  // 36.1 lies either side of x = 36, a multiple of the 4 m cell.
  const Case cases[] = {
      {"two free bodies each take half of 0.2 m", 20.0, 20.8, false, false, 19.9, 20.9},
      {"a free body takes the whole overlap of a stationary one", 20.0, 20.8, true, false, 20.0, 21.0},
      {"two stationary bodies stay overlapped", 20.0, 20.8, true, true, 20.0, 20.8},
      {"at the same point the first goes to -x, the second to +x", 20.0, 20.0, false, false, 19.5, 20.5},
      {"across a cell border at 3.9 and 4.1 m", 35.9, 36.1, false, false, 35.5, 36.5},
      {"bodies that only touch are left", 20.0, 21.0, false, false, 20.0, 21.0},
  };
  for (const Case& c : cases) {
    SeparateWorld w;
    const auto a = c.a_still ? w.spawn(1, c.ax, 20.0, 0.5, components::Stationary{}) : w.spawn(1, c.ax, 20.0, 0.5);
    const auto b = c.b_still ? w.spawn(2, c.bx, 20.0, 0.5, components::Stationary{}) : w.spawn(2, c.bx, 20.0, 0.5);
    w.schedule.run(w.world);
    EXPECT_NEAR(w.x(a), c.want_ax, 1e-9) << c.name;
    EXPECT_NEAR(w.x(b), c.want_bx, 1e-9) << c.name;
  }
}

TEST(SeparateBodies, LeavesRidersTheCarriedAndUnloadedGroundOut) {
  struct Case {
    const char* name;
    double x;
    bool rider;
    std::uint8_t combat_state;
  };
  const Case cases[] = {
      {"a rider on a horse", 20.0, true, 0},
      {"a body being carried off", 20.0, false, kCombatCarried},
      {"a body whose 4 m box leaves the loaded ground", 126.0, false, 0},
  };
  for (const Case& c : cases) {
    SeparateWorld w;
    // `a` has both components in every case and only their values vary, so a case turns on the
    // horse id or the combat state, not on a component being present.
    const auto a = w.spawn(1, c.x, 20.0, 0.5, riding::Rider{.horse = c.rider ? 9u : 0u},
                           fighting::Combat{.state = c.combat_state});
    const auto b = w.spawn(2, c.x + 0.5, 20.0, 0.5);
    w.schedule.run(w.world);
    // Each pair overlaps by 0.5 m, so a push would show. `b` is checked too, since it must not
    // take the whole overlap as it would beside a stationary body.
    EXPECT_EQ(w.x(a), c.x) << c.name;
    EXPECT_EQ(w.x(b), c.x + 0.5) << c.name;
  }
}

TEST(SeparateBodies, PairsFarApartCellsNeverMeetEvenWithHugeRadii) {
  // Radii of 5 m break the 4 m grid's promise: bodies two cells apart are not compared.
  SeparateWorld w;
  // The reach is 10 m and the distance 8.5 m, so the circles overlap by 1.5 m, yet x = 20.0 falls
  // in cell 5 and 28.5 in cell 7.
  const auto a = w.spawn(1, 20.0, 20.0, 5.0);
  const auto b = w.spawn(2, 28.5, 20.0, 5.0);
  w.schedule.run(w.world);
  EXPECT_EQ(w.x(a), 20.0);
  EXPECT_EQ(w.x(b), 28.5);
}

TEST(SeparateBodies, ACrowdSeparatesAlikeWhetherItsCellsAreTabledOrSearched) {
  // Two bodies at the loaded ground's far corners spread the cells over more than are tabled for so few
  // bodies, so the crowd's partners are then searched in the sorted cells; they must be the same partners.
  const auto crowd_after = [](bool with_far_bodies) {
    SeparateWorld w;
    std::vector<ov_ecs::Entity> crowd;
    for (std::uint32_t id = 1; id <= 12; ++id) {
      // Rows of four 0.6 m apart across the cell border at x = 40 and z = 32, radii 0.4 and 0.55.
      crowd.push_back(w.spawn(id, 39.1 + 0.6 * (id % 4) + 0.01 * id, 31.4 + 0.6 * (id / 4), id % 3 == 0 ? 0.55 : 0.4));
    }
    if (with_far_bodies) {
      // Spawned after the crowd, these leave its ids and spawn order alone, and they stand too far
      // off to touch it. They stretch the occupied area from 2 by 2 cells to 30 by 14, which is
      // 420 cells for 14 bodies.
      w.spawn(13, 5.0, 5.0, 0.4);
      w.spawn(14, 123.0, 59.0, 0.4);
    }
    for (int run = 0; run < 3; ++run) w.schedule.run(w.world);
    std::vector<std::pair<double, double>> at;
    for (const ov_ecs::Entity e : crowd) at.emplace_back(w.world.get<Body>(e)->x, w.world.get<Body>(e)->z);
    return at;
  };
  const auto tabled = crowd_after(false);
  const auto searched = crowd_after(true);
  // Doubles are compared exactly, so even pushes summed in another order could show here as a
  // rounding difference.
  EXPECT_EQ(tabled, searched);
  // The crowd did move apart: the test compares pushes, not a crowd left standing.
  EXPECT_NE(tabled.front().first, 39.1 + 0.6 + 0.01);
}

}  // namespace
}  // namespace ov_sim::systems::collision::separation_cases
