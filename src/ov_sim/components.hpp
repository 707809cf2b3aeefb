// This file defines the components every simulated being carries: its simulation id, its kind, its body and
// its health. `Player` marks the players' beings.
#pragma once

#include <cstdint>

namespace ov_sim::components {

// A being's simulation id (from 1), the key of `ov_sim::ids::Ids`.
struct Id {
  std::uint32_t value = 0;
  friend bool operator==(const Id&, const Id&) = default;
};

// What a being is, by one of the codes below.
struct Kind {
  std::uint8_t code = 0;
  friend bool operator==(const Kind&, const Kind&) = default;
};

inline constexpr std::uint8_t kKindPlayer = 0;
inline constexpr std::uint8_t kKindPerson = 1;  // persons, and the dummies that stand in for them
inline constexpr std::uint8_t kKindSkeleton = 2;
inline constexpr std::uint8_t kKindHorse = 3;
inline constexpr std::uint8_t kKindFighter = 4;  // a person's fighter, standing in for it while it fights
inline constexpr std::uint8_t kKindWolf = 5;
inline constexpr std::uint8_t kKindBear = 6;

// The kinds a run restart clears away.
constexpr bool is_foe(Kind kind) {
  return kind.code == kKindSkeleton || kind.code == kKindWolf || kind.code == kKindBear;
}

// A being's body: a vertical cylinder standing on its feet. Position and velocity in world metres (y is up,
// the feet's height), heading (facing along (-sin, -cos)), radius (two bodies overlap when their horizontal
// distance is below the sum of their radii) and whether it stands on a floor. Only the body movement
// integrates the position; other systems choose velocities and headings. Its wire form is in
// `component_wire.hpp`.
struct Body {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double vx = 0.0;
  double vy = 0.0;
  double vz = 0.0;
  double heading = 0.0;
  double radius = 0.0;
  std::uint8_t on_ground = 0;  // 1 standing on a floor; 0 while it falls or rises
  friend bool operator==(const Body&, const Body&) = default;
};

// Marks a body that holds its place: the movement systems only keep it on its floor, and separation never
// pushes it (a body overlapping it takes the whole overlap).
struct Stationary {
  friend bool operator==(const Stationary&, const Stationary&) = default;
};

// A being's health, in points: it is down when `current` runs out.
struct Health {
  double current = 0.0;
  double maximum = 0.0;  // what healing can bring it back to
  friend bool operator==(const Health&, const Health&) = default;
};

// Marks a player's being and keeps the player's look pitch; its wire form is the one 8-byte value.
struct Player {
  double pitch = 0.0;  // radians, within -1.45 to 1.45; 0 for a new player
  friend bool operator==(const Player&, const Player&) = default;
};

}  // namespace ov_sim::components
