// This file defines how herds come and go around the watchers: the spawn pass (`spawn_pass`, every 15 ticks),
// which decides each nearby herd's mode for the hour, retires herds that the players left or that went in,
// forgets herd states that no longer matter and spawns the nearest waiting herds under the caps of 240
// beasts in all and 100 around any one watcher; and the placing of one herd's beasts (`spawn_herd`): in
// their stalls, at the pen door, at the roost, on the bed ground, in the pasture or beside their mothers.
#pragma once

#include "ov_sim/ground.hpp"
#include "ov_sim/records/herd.hpp"
#include "ov_sim/residency.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ov_sim::systems::life {

// At most this many beasts live at a time.
inline constexpr std::size_t kBeastCap = 240;
// And at most this many within 140 m of a watcher counting a new herd.
inline constexpr std::uint64_t kBeastsNearCap = 100;

// Working lists of the pass, kept so that a pass allocates only when they grow.
struct SpawnScratch {
  std::vector<std::uint32_t> candidates;                    // herd indices, ascending, each once
  std::vector<std::pair<double, std::uint32_t>> waiting;   // (distance, herd index)
  std::vector<std::optional<std::pair<Point, std::uint8_t>>> placed;  // per slot: point and kind, or none
};

// The mode a herd belongs in at `hour` (4..28), and the point its distance is measured from.
std::pair<HerdMode, Point> herd_mode_at(HerdView herd, bool active, double hour);

// One spawn pass at the context's tick and hour.
void spawn_pass(Beasts& beasts, const ov_realm::Realm& realm, const world_data::Props& props,
                residency::LifeIds& life_ids, ground::OpenDoors& open_doors, const BeastStepContext& ctx,
                SpawnScratch& scratch);

// Retires an active herd: its beasts leave the map, its door closes.
void retire_herd(Beasts& beasts, HerdState& state, ground::OpenDoors& open_doors);

// Spawns every slot of herd `index` that is not gone for the day.
void spawn_herd(std::uint32_t index, HerdView herd, HerdState& state, Beasts& beasts, residency::LifeIds& life_ids,
                const BeastStepContext& ctx, SpawnScratch& scratch);

// Whether no solid lies nearer to (x, z) than its radius + 1.8 × r.
bool spot_clear(const ground::WorldAccess& ground, std::vector<ground::Solid>& scratch, double x, double z, double r);
// The first clear spot on 12 rings of 12 directions around (x, z), 0.35 m apart, inside the polygon when
// given; (x, z) itself when none is.
Point ring_search(const ground::WorldAccess& ground, std::vector<ground::Solid>& scratch, double x, double z, double r,
                  const Path* polygon);

}  // namespace ov_sim::systems::life
