// This file defines `Climber`, the climbing state of a player; the climbing systems own it.
#pragma once

#include <cstdint>
#include <optional>

namespace ov_sim::systems::climb {

// The four ways of climbing.
enum class ClimbKind : std::uint8_t { Ledge = 0, Wall = 1, Ladder = 2, Mantle = 3 };

// A climb under way: its kind and the edge it holds.
struct Climb {
  ClimbKind kind = ClimbKind::Ledge;
  std::uint64_t edge = 0;
  friend bool operator==(const Climb&, const Climb&) = default;
};

// A player's climbing state: none for a new player.
struct Climber {
  std::optional<Climb> climb{};
  std::uint64_t last_edge = 0;
  std::uint8_t active = 0;
  friend bool operator==(const Climber&, const Climber&) = default;
};

}  // namespace ov_sim::systems::climb
