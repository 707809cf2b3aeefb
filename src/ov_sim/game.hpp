// This file defines `person_view`, the point on the ground that matters for a player at the moment: where it
// will wake, where it fell, or where its journey leads. The game step and the play flow ask it for the local
// player (to aim the map marker and the compass) between ticks; it only reads the world.
#pragma once

#include "ov_ecs/ecs.hpp"

#include <cstdint>
#include <optional>

namespace ov_sim::game {

// A point on the ground plane, world metres.
struct GroundPoint {
  double x = 0.0;
  double z = 0.0;
  friend bool operator==(const GroundPoint&, const GroundPoint&) = default;
};

// The point that matters for the being of `id`: its `systems::travel::coming_position` (the wake spot, the
// fall's wake point or the journey's waystone, in that order), read from the world and its realm. None when no
// being has the id, when none of these holds, or when the journey's waystone is past the realm's list (or no
// realm is installed). Never fails.
std::optional<GroundPoint> person_view(const ov_ecs::World& world, std::uint32_t id);

}  // namespace ov_sim::game
