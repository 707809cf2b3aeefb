// This file defines the components every simulated being carries: its simulation id, its kind and its body.
// `Player` marks the players' beings.
#pragma once

#include <cstdint>

namespace ov_sim::components {

// A being's simulation id (from 1), the key of `ov_sim::ids::Ids`.
struct Id {
  std::uint32_t value = 0;
  friend bool operator==(const Id&, const Id&) = default;
};

// What a being is. Codes used across the simulation: 0 a player, 3 a horse.
struct Kind {
  std::uint8_t code = 0;
  friend bool operator==(const Kind&, const Kind&) = default;
};

inline constexpr std::uint8_t kKindPlayer = 0;
inline constexpr std::uint8_t kKindHorse = 3;

// A being's body: position and velocity in world metres (y is up), heading, radius (two bodies overlap when
// their horizontal distance is below the sum of their radii) and whether it stands on the ground.
struct Body {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double vx = 0.0;
  double vy = 0.0;
  double vz = 0.0;
  double heading = 0.0;
  double radius = 0.0;
  std::uint8_t grounded = 0;  // 1 standing on the ground; 0 while airborne
  friend bool operator==(const Body&, const Body&) = default;
};

// Marks a player's being.
struct Player {
  friend bool operator==(const Player&, const Player&) = default;
};

}  // namespace ov_sim::components
