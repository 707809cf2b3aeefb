// This file defines the host world of the world-lists fuzz target and its seeds: one of each kind of world
// list record, and the discovery grid both host and replica lay out.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/records/trader.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/graves.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>

namespace ov_sim::fuzzing {

// Sets up an empty square grid: 8 cells of 10.0 a side from origin -40.0 span -40 to 40 on each
// axis. The replica's reset_lists sets the same side, cell, origin and eight zeroed entries, so a
// change here must be made there too.
inline void lay_out_grid(ov_ecs::World& world) {
  world_data::Found& found = world.resource_mut<world_data::Found>();
  found.side = 8;
  found.cell = 10.0;
  found.origin = -40.0;
  found.explored.assign(8, 0);
}

// Appends to the vectors but overwrites the trader and the open doors, so a second call on the
// same world would repeat ids such as 900, while decoded lists must have strictly ascending ids.
inline void fill_world_lists(ov_ecs::World& world, std::uint32_t own, std::uint32_t other) {
  // Must come before the write to explored[2] below, since it zeroes every entry.
  lay_out_grid(world);
  world.resource_mut<belongings::Loot>().list.push_back(
      {.x = 60.0, .y = 0.25, .z = -70.0, .timer = 0.0, .id = 900, .count = 2, .value = 0, .kind = 3});
  world.resource_mut<belongings::Chests>().list.push_back({.x = -55.5, .y = 1.0, .z = 60.25, .heading = 2.5, .id = 920, .tier = 2});
  world.resource_mut<belongings::Picked>().until[33] = 9000;
  world.resource_mut<boating::Boats>().list.push_back({.x = 80.0, .z = 80.0, .seats = {other, 0}, .number = 0});
  world.resource_mut<fighting::Projectiles>().list.push_back({.x = 90.0, .y = 5.0, .z = 90.0, .vx = 0.5, .id = 940, .owner = own, .shot = 1});
  auto& graves = world.resource_mut<systems::graves::Graves>();
  graves.graves.push_back({.x = -90.0, .z = -90.0, .heading = 1.0, .serial = 1, .person = 12, .seed = 77, .marker = 2});
  // Carries the same serial, 1, as the grave pushed above.
  graves.funerals.push_back({.attendees = {}, .since = 25, .serial = 1, .ceremony = 0});
  world.resource_mut<systems::trader::Trader>().trader =
      systems::trader::TraderRecord{.wares = {4, 9}, .x = 100.0, .z = -100.0, .heading = 0.5, .stock = 1, .open = true};
  world.resource_mut<ground::OpenDoors>().ids = {7, 300};
  // The map key repeats the record's own life_id, so change both together.
  world.resource_mut<Wildlife>().animals[5000] = systems::life::WildAnimal{.x = 120.0, .z = 120.0, .life_id = 5000};
  world_data::Found& found = world.resource_mut<world_data::Found>();
  // 0x11 sets bits 0 and 4 of the third entry; the other seven stay zero.
  found.explored[2] = 0x11;
  found.found = {3, 1};
}

}  // namespace ov_sim::fuzzing
