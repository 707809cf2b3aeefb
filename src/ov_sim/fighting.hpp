// This file defines the fighting components the simulation core reads: `Combat`, the state of a being that
// fights, and `Foe`, the state of a foe of the waves, the camps or the wild.
#pragma once

#include <cstdint>

namespace ov_sim::fighting {

// The combat state code from which a being is down: states below it are those of a being that is up; 11
// and 13 are entered when its health runs out.
inline constexpr std::uint8_t kCombatDown = 11;

// The foe state code of a killed foe.
inline constexpr std::uint8_t kFoeKilled = 7;

// The state of a being that fights.
struct Combat {
  std::uint8_t state = 0;  // below kCombatDown while the being is up
  friend bool operator==(const Combat&, const Combat&) = default;
};

// A foe's state.
struct Foe {
  std::uint8_t state = 0;       // kFoeKilled once a blow has killed it
  double hold_time = 0.0;       // seconds the foe stays held; not zero while it is held
  double knockback_time = 0.0;  // seconds left of a knockback, during which it keeps the blow's velocity
  friend bool operator==(const Foe&, const Foe&) = default;
};

}  // namespace ov_sim::fighting
