/*
 * Builds the opening wave state from the options and the tuning, and puts it with a fresh run into
 * the world of a waves game only.
 */
#include "ov_sim/run.hpp"

#include "ov_sim/tuning.hpp"

namespace ov_sim {

WaveState starting_wave_state(const WorldOptions& options, const Tuning& tuning) {
  // The test for 0 keeps the unsigned `wave` from wrapping.
  return WaveState{
      .next_wave_in = tuning.first_wave_delay,
      .spawn_in = 0.0,
      .wave = options.startWave == 0 ? 0 : options.startWave - 1,
      .to_spawn = 0,
      .alive = 0,
      .in_wave = false,
  };
}

void insert_run_and_waves(ov_ecs::World& world) {
  const WorldOptions& options = world.resource<WorldOptions>();
  if (options.type != GameType::Waves) return;
  const WaveState waves = starting_wave_state(options, world.resource<Tuning>());
  world.insert_resource(waves);
  world.insert_resource(run::Run{});
}

}  // namespace ov_sim
