// This file defines `TownSim`, a simulation of the people rules' test town (`ov_rules::testing::town_realm`)
// for the people tests: the world with interiors installed, the realm installed, flat ground loaded over
// the town, and calls to place players and move the clock. The day is driven by setting the clock's phase
// before each step, so that a test can walk through game days in a few hundred ticks.
#pragma once

#include "ov_sim/builder.hpp"
#include "ov_sim/step.hpp"

#include <cstdint>

namespace ov_sim::testing {

class TownSim {
 public:
  // The town at `hour` (4..28) of day 0, flat chunks loaded from chunk (-7, -7) to (6, 6), no player.
  explicit TownSim(double hour);

  // Spawns a player at (x, 0, z) and returns its id.
  std::uint32_t add_player(double x, double z);
  // Moves player `id` to (x, z).
  void move_player(std::uint32_t id, double x, double z);
  // Sets the clock to `hour` of the cycle (the people's day follows on the next step).
  void set_hour(double hour);
  // One step with no input.
  StepOutput step();

  Simulation& sim() { return sim_; }

 private:
  Simulation sim_;
};

// The clock phase of `hour` on the people's 4..28 scale.
double phase_of_hour(double hour);

}  // namespace ov_sim::testing
