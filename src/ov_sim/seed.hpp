// This file defines the world seed and the random states derived from it. `WorldSeed` keeps the seed for values
// that must not change from tick to tick (names, notices, the wind, the waves); `SimRng` is the shared generator
// that systems draw from for everything chosen anew as the game runs; `WildState` and `BeastState` carry the
// states of the wildlife and beasts systems, seeded with a tag each so that their draws leave the shared stream
// alone. Every state is a Mulberry32 state (ov_base/random.hpp); draws go through `draw`.
#pragma once

#include "ov_base/random.hpp"
#include "ov_sim/fighting.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace ov_sim {

// XOR-ed into the seed for the state of `SimRng`.
inline constexpr std::uint32_t kSimRngTag = 0x51ED;
// The ASCII letters "wild", XOR-ed into the seed for the state of `WildState`.
inline constexpr std::uint32_t kWildTag = 0x77696C64;
// The ASCII letters "beas", XOR-ed into the seed for the state of `BeastState`.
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

// One wild animal, as far as blows read and write it; the wildlife code owns the rest of its record.
struct WildAnimal {
  std::vector<fighting::Contribution> shares{};  // who hurt it and how much
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double vel_x = 0.0;
  double vel_z = 0.0;
  double state_time = 0.0;
  double health = 0.0;
  double max_health = 0.0;
  double threat_x = 0.0;  // the point it flees from
  double threat_z = 0.0;
  double calm_time = 0.0;
  double bleed_left = 0.0;       // seconds of bleeding left
  double limp_left = 0.0;        // seconds of limping left
  double credited_health = 0.0;  // health down to which damage was credited
  std::uint32_t life_id = 0;
  std::uint32_t attacker = 0;  // last player whose blow made it bleed
  std::uint8_t kind = 0;       // 0 rabbit, 1 deer: the kinds blows can hurt
  std::uint8_t state = 0;      // kWildFleeing, kWildDead, or the wildlife's own states
  std::uint8_t in_cave = 0;
  friend bool operator==(const WildAnimal&, const WildAnimal&) = default;
};

inline constexpr std::uint8_t kWildFleeing = 3;
inline constexpr std::uint8_t kWildDead = 9;

// The state kept by the wildlife system and drawn from by the horse, swing and projectile systems: its
// generator state and its animals by life id (empty at the start). The wildlife code adds its rosters.
struct WildState {
  std::uint32_t rng = 0;
  std::map<std::uint32_t, WildAnimal> animals{};

  friend bool operator==(const WildState&, const WildState&) = default;
};

// One herd beast, as far as blows read and write it; the beasts code owns the rest of its record.
struct Beast {
  std::uint64_t slot = 0;  // its slot in its herd, kept in the herd's killed list when it dies
  double from_x = 0.0;     // start of the current move, or where it stands
  double from_z = 0.0;
  double target_x = 0.0;  // end of the current move
  double target_z = 0.0;
  std::int64_t phase_start = 0;  // tick the move began; the tick of death for a dead beast
  double speed = 0.0;            // metres a second of the move; 0 standing
  std::int64_t next_think = 0;   // tick it next thinks; for a dead beast, when it is removed
  double health = 0.0;
  std::uint32_t life_id = 0;
  std::uint32_t herd = 0;  // index in the realm's herds
  std::uint8_t state = 0;  // kBeastLying, kBeastDead, or the beasts' own states
  std::uint8_t kind = 0;   // 0 to 14
  friend bool operator==(const Beast&, const Beast&) = default;
};

inline constexpr std::uint8_t kBeastLying = 4;
inline constexpr std::uint8_t kBeastDead = 7;

// Where a herd's fright came from and the tick until which it flees.
struct HerdAlarm {
  double x = 0.0;
  double z = 0.0;
  std::int64_t until = 0;
  friend bool operator==(const HerdAlarm&, const HerdAlarm&) = default;
};

// A herd's state, as far as blows read and write it.
struct HerdState {
  std::optional<HerdAlarm> alarm{};
  std::vector<std::uint32_t> ids{};  // its beasts' life ids in slot order; 0 for a slot whose beast is gone
  friend bool operator==(const HerdState&, const HerdState&) = default;
};

// The state kept by the beasts system: its generator state, the record of the people's days it has seen (its
// daily reset compares the day-hour with the last one it stored), and, as far as blows use them, its herds,
// beasts and the slots killed today (all empty at the start). The beasts code adds the rest.
struct BeastState {
  std::uint64_t days_seen = 0;
  double last_day_hour = -1.0;  // none seen yet
  std::uint32_t rng = 0;
  std::map<std::uint32_t, HerdState> herds{};                      // by herd index
  std::map<std::uint32_t, Beast> beasts{};                         // by life id
  std::map<std::uint32_t, std::set<std::uint64_t>> killed_today{};  // per herd, the slots killed today

  friend bool operator==(const BeastState&, const BeastState&) = default;
};

// The starting values, each derived from the world seed.
inline WorldSeed starting_world_seed(std::uint32_t seed) { return WorldSeed{seed}; }
inline SimRng starting_sim_rng(std::uint32_t seed) { return SimRng{seed ^ kSimRngTag}; }
inline WildState starting_wild_state(std::uint32_t seed) { return WildState{.rng = seed ^ kWildTag}; }
inline BeastState starting_beast_state(std::uint32_t seed) {
  BeastState state;
  state.rng = seed ^ kBeastTag;
  return state;
}

}  // namespace ov_sim
