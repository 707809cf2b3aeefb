// This file defines `Hunter`, the component that only hunting beasts (bears and wolves) carry besides the
// components of every foe: what the bears' and wolves' systems keep from one tick to the next about their
// special attacks. The hunter spawn (`systems::foes::spawn::spawn_hunter_foe`) gives its first values.
#pragma once

#include <cstdint>

namespace ov_sim::systems::life::hunters {

// A bear's or wolf's attack memory. All fields are plain values.
struct Hunter {
  double last_x = 0.0;    // body x at the end of the bear's previous step; the wolves leave it as it is
  double last_z = 0.0;    // body z likewise
  double cooldown = 0.0;  // seconds until the next special attack may start; counts down to 0, never below
  double flee_time = 0.0;  // seconds of fleeing left (wolves); counts down like `cooldown`
  bool charge = false;    // the running wind-up ends in a charge rather than a bite (bears)
  bool struck = false;    // the running charge or lunge has already hit its prey
  friend bool operator==(const Hunter&, const Hunter&) = default;
};

}  // namespace ov_sim::systems::life::hunters
