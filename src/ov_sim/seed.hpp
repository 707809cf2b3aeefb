// This file defines the world seed and the random states derived from it. `WorldSeed` keeps the seed for values
// that must not change from tick to tick (names, notices, the wind, the waves); `SimRng` is the shared generator
// that systems draw from for everything chosen anew as the game runs; `Wildlife` and `Beasts` carry the
// states of the wildlife and beasts systems, seeded with a tag each so that their draws leave the shared stream
// alone. Every state is a Mulberry32 state (ov_base/random.hpp); draws go through `draw`.
#pragma once

#include "ov_base/random.hpp"
#include "ov_sim/records/herd.hpp"
#include "ov_sim/records/wild.hpp"

#include <cstdint>
#include <map>
#include <set>

namespace ov_sim {

// XOR-ed into the seed for the state of `SimRng`.
inline constexpr std::uint32_t kSimRngTag = 0x51ED;
// The ASCII letters "wild", XOR-ed into the seed for the state of `Wildlife`.
inline constexpr std::uint32_t kWildTag = 0x77696C64;
// The ASCII letters "beas", XOR-ed into the seed for the state of `Beasts`.
inline constexpr std::uint32_t kBeastTag = 0x62656173;

// One draw in [0, 1) from a generator state, which moves on by one step. A system that needs several numbers
// may draw them one after another; the sequence is the same as computing them from successive states.
inline double draw(std::uint32_t& state) { return ov_base::mulberry32_draw(state); }

// The world's seed, read only after the build. Systems name it "seed".
struct WorldSeed {
  std::uint32_t value = 0;

  friend bool operator==(const WorldSeed&, const WorldSeed&) = default;
};

// The shared generator, drawn from by the fighting, belongings, horse, trader, waves and camps systems. Systems
// name it "rng".
struct SimRng {
  std::uint32_t state = 0;

  double draw() { return ov_sim::draw(state); }

  friend bool operator==(const SimRng&, const SimRng&) = default;
};

// The state kept by the wildlife system and drawn from by the horse, swing and projectile systems. Holds here
// the planned rosters of the remembered cells, the living animals and its generator state. Named `Wildlife`
// after its owner, the wildlife system; it was once called `WildState`, which is now the wild animals'
// state code.
struct Wildlife {
  std::map<systems::life::CellKey, std::vector<systems::life::WildSlot>> rosters{};  // empty: looked at, no animals
  std::map<std::uint32_t, systems::life::WildAnimal> animals{};                      // by life id
  std::uint32_t rng = 0;

  friend bool operator==(const Wildlife&, const Wildlife&) = default;
};

// The state kept by the beasts system: the herds alive or remembered today, every spawned beast by life id,
// the spawn pass's next tick, the days seen (the new day turns when the hour wraps from 28 back to 4), the
// slots killed today, and its generator state. Named `Beasts` after its owner, the beasts system; it was
// once called `BeastState` (with `days_seen` and `last_day_hour`), which is now the farm beasts' state code.
// The records are in "ov_sim/records/herd.hpp".
struct Beasts {
  std::map<std::uint32_t, systems::life::HerdState> herds{};  // by the herd's index in the realm's list
  systems::life::BeastMap beasts{};                           // by life id
  std::int64_t next_pass = 0;                                 // tick at or after which the next spawn pass runs
  std::uint64_t day = 0;                                      // new days seen
  double last_hour = -1.0;                                    // the hour of the previous tick; none seen yet
  std::map<std::uint32_t, std::set<std::uint64_t>> killed_today{};  // per herd index, slots killed today
  std::uint32_t rng = 0;

  friend bool operator==(const Beasts&, const Beasts&) = default;
};

// The starting values, each derived from the world seed.
inline WorldSeed starting_world_seed(std::uint32_t seed) { return WorldSeed{seed}; }
inline SimRng starting_sim_rng(std::uint32_t seed) { return SimRng{seed ^ kSimRngTag}; }
inline Wildlife starting_wildlife(std::uint32_t seed) { return Wildlife{.rng = seed ^ kWildTag}; }
inline Beasts starting_beasts(std::uint32_t seed) {
  return Beasts{.day = 0, .last_hour = -1.0, .rng = seed ^ kBeastTag};
}

}  // namespace ov_sim
