// This file defines the searches of the horse and boat acts that the use system asks for: `pick_faced_horse`
// (the free horse the player faces) and `find_seat` (the boat beside the player with a free seat). The acts
// themselves (taking the reins, riding along, boarding, landing) come with the use system.
#pragma once

#include "ov_sim/boating.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace ov_sim::systems::horse {

// A horse gathered for the facing pick.
struct GatheredHorse {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double radius = 0.0;
  std::uint32_t id = 0;
};

// The horse, among `horses` in order, whose gap (distance less radius) is within `reach` and which the actor
// at (x, z) looking along `yaw` faces (within its angular half-width plus 65°, or any way at a gap of 0.5 m
// or less); the smallest gap wins, the first on a tie. 0 when none.
std::uint32_t pick_faced_horse(double x, double z, double yaw, std::span<const GatheredHorse> horses, double reach);

// A free seat to board: (seat, boat index).
struct SeatChoice {
  std::uint8_t seat = 0;
  std::uint32_t boat = 0;
  friend bool operator==(const SeatChoice&, const SeatChoice&) = default;
};

// The nearest boat within 3 m of its hull and 2.1 m in height of the actor at (x, y, z) with a free seat
// (seat 0 first); none when no boat qualifies.
std::optional<SeatChoice> find_seat(double x, double y, double z, const boating::Boats& boats);

}  // namespace ov_sim::systems::horse
