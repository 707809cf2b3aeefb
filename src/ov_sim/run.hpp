// This file defines the two resources only a waves game has: `WaveState`, the state of the attack waves, and
// `ov_sim::run::Run`, the state of the run as a whole (its time, its kills, how it ended). An exploration game
// has neither; the systems that use them take them as optional. `insert_run_and_waves` is the builder's step
// that creates them; `starting_wave_state` is also what a run restart puts back.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/options.hpp"

#include <cstdint>
#include <optional>

namespace ov_sim {

struct Tuning;

// The attack waves of a waves game. A plain record: copying it copies its fields.
struct WaveState {
  double next_wave_in = 0.0;   // seconds until the next wave begins; counted down between waves
  double spawn_in = 0.0;       // seconds until the next foe of the current wave may spawn
  std::uint32_t wave = 0;      // the last wave begun; the first wave begun is `startWave` (1 when that is 0)
  std::uint32_t to_spawn = 0;  // foes of the current wave still to spawn
  std::uint32_t alive = 0;     // foes of the current wave alive
  bool in_wave = false;        // a wave is in progress

  friend bool operator==(const WaveState&, const WaveState&) = default;
};

// The waves at the start of a game and after each run restart: the first wave after `first_wave_delay` of the
// tuning, `wave` one below `startWave` (0 when `startWave` is 0), everything else 0 or false.
WaveState starting_wave_state(const WorldOptions& options, const Tuning& tuning);

namespace run {

// How a run ends.
enum class Outcome : std::uint8_t { Victory = 0, Defeat = 1 };

// A run's figures, copied when its outcome is decided; the run-end screen shows them.
struct RunResult {
  Outcome outcome = Outcome::Victory;
  double time = 0.0;        // seconds of run time
  std::uint32_t wave = 0;   // wave reached
  std::uint32_t kills = 0;  // foes killed

  friend bool operator==(const RunResult&, const RunResult&) = default;
};

// The run of a waves game. Its state is read from the fields: running (`ending` and `outcome` none, `restart`
// false), ending (`ending` set, taking effect when `ending_in` runs out), over (`outcome` set) or restart
// requested (`restart` true, carried out by the simulation step after the tick). A plain record.
struct Run {
  std::optional<Outcome> ending;         // decided, takes effect when `ending_in` runs out
  double ending_in = 0.0;                // seconds left before `ending` takes effect
  double time = 0.0;                     // run time; grows while waves are under way
  std::optional<RunResult> last_result;  // the figures of the last decided outcome
  std::uint32_t kills = 0;               // kills of the run
  std::uint32_t restarts = 0;            // restarts after a defeat
  std::optional<Outcome> outcome;        // the final outcome; once set the run is over
  bool restart = false;                  // a restart is requested (the step's `restart_requested`)

  friend bool operator==(const Run&, const Run&) = default;
};

}  // namespace run

// The builder's step for the run and the waves: in a waves game inserts `WaveState` (from the world's
// `WorldOptions` and `Tuning`, which must be in place) and then `ov_sim::run::Run`; in an exploration game
// inserts neither.
void insert_run_and_waves(ov_ecs::World& world);

}  // namespace ov_sim
