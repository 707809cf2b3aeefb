// This file defines the air's small resources of the play world, `AirSnap` and `Flashing`, and
// `init_air_resources`, the play world build's step that gives the sky and weather resources their start.
// The air state itself (`Air`) comes with the air computation, which this step then computes it with.
#pragma once

#include "ov_ecs/world.hpp"

#include <cstdint>

namespace ov_app::air {

// Resource: a flag the game step and the air system read; made off, and nothing turns it on.
struct AirSnap {
  std::uint8_t on = 0;
  friend bool operator==(const AirSnap&, const AirSnap&) = default;
};

// Resource: the strength of lightning flashes, 0 to 1: 1, or 0.2 while the player reduces flashing.
struct Flashing {
  float strength = 1.0f;
  friend bool operator==(const Flashing&, const Flashing&) = default;
};

// Adds, each only when the world holds none yet: `ov_world::sky::TimeOfDay` (0.3), `ov_world::sky::Weather`
// (all 0), `AirSnap` (off), `ov_app::weather::PlayedWeather` (absent) and `Flashing` (1).
void init_air_resources(ov_ecs::World& play_world);

}  // namespace ov_app::air
