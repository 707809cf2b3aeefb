/*
 * Sets up a town world that a test can step without input. The constructor installs the interiors
 * and the realm, loads the ground and sets the clock last; after that, players are placed or moved
 * and the hour changed by writing to the world between steps.
 */
#include "ov_sim/testing/town_sim.hpp"

#include "ov_rules/testing/people_town.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/install.hpp"
#include "ov_sim/realm_world.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/testing/chunk_writer.hpp"

#include <cmath>
#include <memory>

namespace ov_sim::testing {

namespace {

Simulation town_simulation() {
  WorldOptions options;
  options.timeOfDay = TimeOfDay::Cycle;
  options.type = GameType::Exploration;
  return new_simulation(OptionsRecord{.seed = 0x70A1, .options = options});
}

// Writes a chunk file in memory and reads it back, so the ground comes from the real chunk reader.
std::shared_ptr<const ov_world::chunk_data::ChunkData> flat_chunk(ov_world::ChunkCoord c) {
  ov_world::testing::ChunkFile f;
  f.coord = c;
  f.heights = std::vector<std::int32_t>(ov_world::chunk_data::kGridCells, 0);
  ov_world::chunk_data::ChunkRead read =
      ov_world::chunk_file::read_chunk_file(ov_world::testing::write_chunk_file(f), c);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

}  // namespace

// Hour 12 gives -0.5 + 0.73 = 0.23; hour 4 gives about -0.103, which the floor wraps to 0.897.
double phase_of_hour(double hour) {
  // hour = (phase − 0.73) × 24 + 24, brought into [4, 28).
  double phase = (hour - 24.0) / 24.0 + 0.73;
  return phase - std::floor(phase);
}

TownSim::TownSim(double hour) : sim_(town_simulation()) {
  const auto realm = ov_rules::testing::town_realm();
  install_interiors_world(sim_.world, realm);
  install_realm(sim_.world, realm);
  // Loads 14 by 14 chunks, 196 in all.
  for (std::int32_t j = -7; j <= 6; ++j) {
    for (std::int32_t i = -7; i <= 6; ++i) add_chunk(sim_.world, flat_chunk({i, j}));
  }
  set_hour(hour);
}

std::uint32_t TownSim::add_player(double x, double z) { return spawn_player(sim_.world, x, 0.0, z, 0.0); }

// An unknown id is ignored, and the player's height is kept.
void TownSim::move_player(std::uint32_t id, double x, double z) {
  const auto entity = find_entity(sim_.world, id);
  if (!entity) return;
  components::Body* body = sim_.world.get_mut<components::Body>(*entity);
  body->x = x;
  body->z = z;
}

void TownSim::set_hour(double hour) { sim_.world.resource_mut<SimClock>().day_phase = phase_of_hour(hour); }

StepOutput TownSim::step() { return ov_sim::step(sim_, resources::PlayerInput{}); }

}  // namespace ov_sim::testing
