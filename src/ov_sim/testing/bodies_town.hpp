// This file defines `BodiesTown`, 2,000 mixed bodies walking over a typical town chunk (its cave layer
// kept or dropped) among 20 cart teams, the world the bodies benchmark times; and `bodies_digest`, a hash of
// the bodies' state, field by field, that pins what the movement and both separations give there.
//
//   testing::BodiesTown town(testing::BodySystems::MoveAndSeparate);
//   for (int tick = 0; tick < 150; ++tick) town.tick();
//   EXPECT_EQ(testing::bodies_digest(town), 0x...);
//
// The world is built from fixed draws, so the same town comes out on every run.
#pragma once

#include "ov_base/math.hpp"
#include "ov_base/random.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/systems/collision/carts.hpp"
#include "ov_sim/systems/collision/movement.hpp"
#include "ov_sim/systems/collision/separation.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace ov_sim::testing {

inline constexpr std::uint32_t kTownBodies = 2000;
inline constexpr std::uint32_t kTownTeams = 20;

// Which systems the town's schedule runs, chained in this order.
enum class BodySystems : std::uint8_t {
  MoveAndSeparate,  // the movement, the cart clearance, the bodies' separation
  WithoutCarts,     // the movement and the bodies' separation
  None,             // nothing: the caller adds its own systems and initializes the schedule
};

// A cart team laid out straight behind its walker at (x, z), heading along (fx, fz).
inline systems::people::team::Team bodies_town_team(double x, double z, double fx, double fz) {
  const double bx = x + 0.25 * fx - 0.62 * fz - 1.25 * fx;
  const double bz = z + 0.25 * fz + 0.62 * fx - 1.25 * fz;
  systems::people::team::Team team;
  team.pose.walker = {x, z};
  team.pose.beast = {bx, bz};
  team.pose.beast_dir = {fx, fz};
  team.pose.cart = {bx + 0.3 * fx - 2.95 * fx, bz + 0.3 * fz - 2.95 * fz};
  team.pose.cart_dir = {fx, fz};
  return team;
}

struct BodiesTown {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"bodies"};
  std::vector<components::Body> start;  // each body as spawned, in id order
  std::vector<ov_ecs::Entity> entities;  // in id order
  std::vector<events::Event> drained;    // the last tick's events

  explicit BodiesTown(BodySystems systems, bool caves = true) {
    ov_world::sample::ChunkFile file = ov_world::sample::typical_chunk({3, -2});
    // Without its cave layer (section 2) the chunk tells what the cave probes of the walkable step cost.
    if (!caves) std::erase_if(file.sections, [](const auto& section) { return section.first == 2; });
    auto read = ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(file), file.coord);
    if (read.problem) std::abort();
    PlainWorld plain;
    plain.insert_chunk(std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data)));
    ground::insert_ground(world, std::move(plain));
    world.insert_resource(Tuning{});
    world.insert_resource(ground::OpenDoors{});
    world.insert_resource(systems::law::Gatehouses{});
    world.insert_resource(ids::Ids{});
    world.insert_resource(events::Events{});
    world.insert_resource(systems::collision::FallHurts{});
    ov_base::Mulberry32 rng(0x626F6479);
    const ground::WorldAccess& access = *world.resource<ground::Ground>();
    for (std::uint32_t id = 1; id <= kTownBodies; ++id) {
      const double x = rng.jitter(224.0, 26.0);
      const double z = rng.jitter(-96.0, 26.0);
      const components::Body body{.x = x, .y = access.support_height(x, z, 1000.0), .z = z,
                                  .vx = rng.jitter(0.0, 1.5), .vz = rng.jitter(0.0, 1.5),
                                  .radius = id % 7 == 3 ? 0.7 : 0.4, .on_ground = 1};
      const auto kind = static_cast<std::uint8_t>(id % 7);
      start.push_back(body);
      entities.push_back(world.spawn(components::Id{id}, components::Kind{kind}, body, systems::collision::Footing{}));
      world.resource_mut<ids::Ids>().map[id] = entities.back();
    }
    systems::people::team::Teams teams;
    for (std::uint32_t k = 0; k < kTownTeams; ++k) {
      const double angle = rng.jitter(0.0, 3.14159);
      // The walker's z is drawn before its x (the pinned digests were made so): two draws in one argument list
      // would come in an order each compiler picks.
      const double z = rng.jitter(-96.0, 24.0);
      const double x = rng.jitter(224.0, 24.0);
      teams.list.push_back(bodies_town_team(x, z, ov_base::cos(angle), ov_base::sin(angle)));
      teams.list.back().key = k;
    }
    world.insert_resource(std::move(teams));
    if (systems == BodySystems::None) return;
    std::vector<ov_ecs::SystemConfigs> chain;
    chain.push_back(ov_ecs::system<systems::collision::move_bodies>());
    if (systems == BodySystems::MoveAndSeparate) chain.push_back(ov_ecs::system<systems::collision::keep_clear_of_carts>());
    chain.push_back(ov_ecs::system<systems::collision::separate_bodies>());
    schedule.add_systems(ov_ecs::SystemConfigs::group(std::move(chain), /*chained=*/true));
    if (!schedule.initialize(world)) std::abort();
  }

  // One tick: the schedule runs, then its events are drained as the simulation's step drains them (into a
  // kept list, so a steady tick allocates nothing for them).
  void tick() {
    schedule.run(world);
    events::drain_events(world.resource_mut<events::Events>(), drained);
  }

  // Puts every body back where it was spawned.
  void reset() {
    for (std::size_t i = 0; i < entities.size(); ++i) *world.get_mut<components::Body>(entities[i]) = start[i];
  }
};

// The bodies, in id order, hashed field by field (FNV-1a over the bits of each double and the ground flag).
inline std::uint64_t bodies_digest(const BodiesTown& town) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  const auto mix = [&](std::uint64_t bits) {
    for (int i = 0; i < 8; ++i) {
      hash ^= (bits >> (8 * i)) & 0xff;
      hash *= 0x100000001b3ull;
    }
  };
  for (const ov_ecs::Entity entity : town.entities) {
    const components::Body& b = *town.world.get<components::Body>(entity);
    for (const double v : {b.x, b.y, b.z, b.vx, b.vy, b.vz}) mix(std::bit_cast<std::uint64_t>(v));
    mix(b.on_ground);
  }
  return hash;
}

}  // namespace ov_sim::testing
