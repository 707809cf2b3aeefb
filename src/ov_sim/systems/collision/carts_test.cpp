/*
 * Runs the cart clearance in a schedule of its own over one flat chunk, so that nothing else moves
 * the bodies. A case builds a team around (20, 20), spawns bodies by it, runs the schedule for one
 * tick or several and compares `Body.x` and `Body.z`. The last test needs no world and checks the
 * capsules directly.
 */
#include "ov_sim/systems/collision/carts.hpp"

#include "ov_sim/plain_world.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ov_sim::systems::collision::carts_cases {
namespace {

using components::Body;
using components::Kind;
using people::team::Team;
using people::team::Teams;

// Flat ground over chunk (0, 0), with a wall post of radius 0.5 at (wall_x, 20) when one is asked for.
ground::SharedChunk ground_chunk(std::optional<double> wall_x) {
  ov_world::sample::ChunkFile f;
  f.coord = {0, 0};
  f.heights = std::vector<std::int32_t>(65 * 65, 0);
  if (wall_x) {
    ov_world::sample::PlainCollider post;
    // The file holds places and radii in 1/256 m, so a post asked for at 18.15 is stored as 4646
    // and stands at 18.1484.
    post.x = static_cast<std::int32_t>(std::lround(*wall_x * 256));
    post.z = 20 * 256;
    post.r = 128;
    post.t = 3 * 256 + 1;
    std::vector<ov_world::sample::FileCollider> colliders{post};
    f.sections.push_back({8, ov_world::sample::colliders_section(colliders, false)});
  }
  ov_world::chunk_data::ChunkRead read =
      ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), f.coord);
  // An `ASSERT_` macro returns void and cannot be used in a function that returns a value.
  EXPECT_EQ(read.problem, std::nullopt);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

// A horse team heading along +x whose cart centre stands at (20, 20) and whose walker stands `walker_off`
// metres ahead of it.
Team cart_at_20_20(double walker_off = 3.65) {
  Team team;
  team.pose.walker = {20.0 + walker_off, 20.0};
  team.pose.beast = {23.2, 20.6};
  team.pose.beast_dir = {1.0, 0.0};
  team.pose.cart = {20.0, 20.0};
  team.pose.cart_dir = {1.0, 0.0};
  return team;
}

struct CartWorld {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"carts"};

  explicit CartWorld(std::optional<Teams> teams, std::optional<double> wall_x = std::nullopt) {
    PlainWorld plain;
    // The chunk goes in first, because `insert_ground` takes the plain world over by move.
    plain.insert_chunk(ground_chunk(wall_x));
    ground::insert_ground(world, std::move(plain));
    world.insert_resource(Tuning{});
    world.insert_resource(ids::Ids{});
    world.insert_resource(ground::OpenDoors{});
    // Without teams the resource stays absent, which is a different input from an empty `Teams`.
    if (teams) world.insert_resource(std::move(*teams));
    schedule.add_systems(ov_ecs::system<keep_clear_of_carts>());
    EXPECT_TRUE(schedule.initialize(world).has_value());
  }

  ov_ecs::Entity spawn(double x, double z, auto... extra) {
    // Ids count up from 1 and stay unique as long as no entry is taken out of the map.
    const auto id = static_cast<std::uint32_t>(world.resource<ids::Ids>().map.size() + 1);
    const ov_ecs::Entity entity =
        world.spawn(components::Id{id}, Kind{components::kKindPerson}, Body{.x = x, .z = z, .radius = 0.4}, extra...);
    // The clearance visits bodies through this map, so an entity left out of it would never be
    // pushed.
    world.resource_mut<ids::Ids>().map[id] = entity;
    return entity;
  }
  const Body& body(ov_ecs::Entity e) { return *world.get<Body>(e); }
};

TEST(KeepClearOfCarts, PushesBodiesOutOfTheCapsulesAsFarAsTheyMayGo) {
  struct Case {
    const char* name;
    double x, z;                   // where the body stands
    std::optional<double> wall_x;  // a wall post at (wall_x, 20)
    double walker_off;
    double want_x, want_z;
  };
  // At z 20.3 the body is 1.14 - 0.3 = 0.84 m deep, over 0.5 m, and moves 0.08 m; at z 21.0 it is
  // 0.14 m deep and goes the whole way. With the walker 6.5 m ahead, the body is about 6.58 m from
  // him, beyond the 6 m reach.
  const Case cases[] = {
      {"on the cart's axis it goes along the cart, 0.08 m a tick", 20.0, 20.0, std::nullopt, 3.65, 20.08, 20.0},
      {"deep beside the cart it is eased out 0.08 m", 20.0, 20.3, std::nullopt, 3.65, 20.0, 20.38},
      {"just inside the cart it goes out to the edge at once", 20.0, 21.0, std::nullopt, 3.65, 20.0, 20.0 + 1.14},
      {"touching the cart it stays", 20.0, 21.14, std::nullopt, 3.65, 20.0, 21.14},
      {"against a wall on the far side it stays overlapped", 19.0, 20.0, 18.15, 3.65, 19.0, 20.0},
      {"6.5 m from the walker the team is not tested", 20.0, 21.0, std::nullopt, 6.5, 20.0, 21.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CartWorld w(Teams{{cart_at_20_20(c.walker_off)}}, c.wall_x);
    const ov_ecs::Entity e = w.spawn(c.x, c.z);
    w.schedule.run(w.world);
    EXPECT_NEAR(w.body(e).x, c.want_x, 1e-9);
    EXPECT_NEAR(w.body(e).z, c.want_z, 1e-9);
  }
}

TEST(KeepClearOfCarts, EasesADeepBodyOutOverSeveralTicksUntilItIsClear) {
  CartWorld w(Teams{{cart_at_20_20()}});
  const ov_ecs::Entity e = w.spawn(20.0, 20.3);
  int ticks = 0;
  // The cap of 50 ends the loop if the body gets stuck, and the tick count below then fails. The
  // tolerance absorbs the rounding of the repeated 0.08 m steps.
  while (w.body(e).z < 20.0 + 1.14 - 1e-9 && ticks < 50) {
    w.schedule.run(w.world);
    ++ticks;
  }
  // 0.84 m deep: 0.08 m a tick while deeper than 0.5 m (five ticks), then the rest at once.
  EXPECT_EQ(ticks, 6);
  // The five short steps reach z 20.70, and the sixth must land on the edge without overshooting.
  EXPECT_NEAR(w.body(e).z, 21.14, 1e-9);
}

TEST(KeepClearOfCarts, LeavesStillBodiesRidersCarriedBodiesAndWorldsWithoutTeamsAlone) {
  {
    // All four bodies share a spot 0.14 m inside the cart's edge, where a body that is not passed
    // over moves to 21.14 in one tick.
    CartWorld w(Teams{{cart_at_20_20()}});
    const ov_ecs::Entity still = w.spawn(20.0, 21.0, components::Stationary{});
    const ov_ecs::Entity rider = w.spawn(20.0, 21.0, riding::Rider{.horse = 9});
    const ov_ecs::Entity carried = w.spawn(20.0, 21.0, fighting::Combat{.state = kCombatCarried});
    const ov_ecs::Entity down = w.spawn(20.0, 21.0, fighting::Combat{.state = 11});
    w.schedule.run(w.world);
    // Compared exactly, since a body passed over is not written at all.
    for (const ov_ecs::Entity e : {still, rider, carried}) EXPECT_EQ(w.body(e).z, 21.0);
    EXPECT_NEAR(w.body(down).z, 21.14, 1e-9) << "only state 12 is passed over";
  }
  // The first value leaves the resource out, the second inserts an empty list; neither may move
  // the body.
  for (const std::optional<Teams>& teams : {std::optional<Teams>{}, std::optional<Teams>{Teams{}}}) {
    CartWorld w(teams);
    const ov_ecs::Entity e = w.spawn(20.0, 21.0);
    w.schedule.run(w.world);
    EXPECT_EQ(w.body(e).z, 21.0);
  }
}

TEST(KeepClearOfCarts, ShapesTheBeastByItsKind) {
  Team horse = cart_at_20_20();
  Team ox = horse;
  ox.ox = 1;
  // The beast at x 23.2 reaches 0.5 m back and 0.6 m forward; an ox reaches 0.55 m back and is
  // 0.05 m wider in radius.
  EXPECT_EQ(team_capsules(horse)[0], (Capsule{22.7, 20.6, 23.8, 20.6, 0.42}));
  EXPECT_EQ(team_capsules(ox)[0], (Capsule{22.65, 20.6, 23.8, 20.6, 0.47}));
  // The shafts follow the cart's line at z 20.0, from 1.0 to 2.2 m ahead of its centre, not the
  // beast's at 20.6.
  EXPECT_EQ(team_capsules(horse)[2], (Capsule{21.0, 20.0, 22.2, 20.0, 0.5}));
}

}  // namespace
}  // namespace ov_sim::systems::collision::carts_cases
