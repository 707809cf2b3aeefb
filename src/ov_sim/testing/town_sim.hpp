// This file defines `TownSim`, a simulation of the people rules' test town (`ov_rules::sample::town_realm`)
// for the people tests: the world with interiors installed, the realm installed, flat ground loaded over
// the town, and calls to place players and move the clock. The day is driven by setting the clock's phase
// before each step, so that a test can walk through game days in a few hundred ticks.
//
// Header only: it needs the rules' and the world's test libraries, which only the test programs link.
#pragma once

#include "ov_rules/sample/people_town.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/install.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/realm_world.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_world/plain_ground.hpp"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace ov_sim::testing {

class TownSim {
 public:
  // The town at `hour` (4..28) of day 0, flat chunks loaded from chunk (-7, -7) to (6, 6), no player.
  explicit TownSim(double hour);
  // The same with `realm` in place of the test town (a variant of it, as a test needs).
  TownSim(double hour, std::shared_ptr<const ov_realm::Realm> realm);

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

namespace town_sim_internal {

inline Simulation town_simulation() {
  WorldOptions options;
  options.timeOfDay = TimeOfDay::Cycle;
  options.type = GameType::Exploration;
  return new_simulation(OptionsRecord{.seed = 0x70A1, .options = options});
}

// The level chunk at `c`: the plain ground's.
inline std::shared_ptr<const ov_world::chunk_data::ChunkData> flat_chunk(ov_world::ChunkCoord c) {
  return ov_world::plain_ground::plain_chunk(c);
}

}  // namespace town_sim_internal

inline double phase_of_hour(double hour) {
  // hour = (phase − 0.73) × 24 + 24, brought into [4, 28).
  double phase = (hour - 24.0) / 24.0 + 0.73;
  return phase - std::floor(phase);
}

inline TownSim::TownSim(double hour) : TownSim(hour, ov_rules::sample::town_realm()) {}

inline TownSim::TownSim(double hour, std::shared_ptr<const ov_realm::Realm> realm)
    : sim_(town_sim_internal::town_simulation()) {
  install_interiors_world(sim_.world, realm);
  install_realm(sim_.world, realm);
  for (std::int32_t j = -7; j <= 6; ++j) {
    for (std::int32_t i = -7; i <= 6; ++i) add_chunk(sim_.world, town_sim_internal::flat_chunk({i, j}));
  }
  set_hour(hour);
}

inline std::uint32_t TownSim::add_player(double x, double z) { return spawn_player(sim_.world, x, 0.0, z, 0.0); }

inline void TownSim::move_player(std::uint32_t id, double x, double z) {
  auto entity = find_entity_mut(sim_.world, id);
  if (!entity) return;
  components::Body* body = entity->get_mut<components::Body>();
  body->x = x;
  body->z = z;
}

inline void TownSim::set_hour(double hour) { sim_.world.resource_mut<SimClock>().day_phase = phase_of_hour(hour); }

inline StepOutput TownSim::step() { return ov_sim::step(sim_, resources::PlayerInput{}); }

}  // namespace ov_sim::testing
