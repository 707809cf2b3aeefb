// This file defines `Replay`, a simulation driven by a fixed script of acts between steps, and
// `replay_script`, that script: the determinism harness runs two replays side by side and compares their
// resources step by step, and `tools/sim_hash` prints a digest per step of one replay, so that two builds,
// machines or worker counts can be compared by their output.
//
// The script is a table: one row per act, in step order: a realm installed, players and a horse spawned as
// the application spawns them, foes set down, knights falling and dropping their belongings into sacks (more
// than a knight keeps), and restarts that clear it all away again. Later work adds rows (and acts) for what it
// brings; a row changes the digests from its step on, so a change to the table is a change to every recorded
// digest after it.
#pragma once

#include "ov_sim/builder.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/step.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ov_sim::testing {

// What a row of the script does before its step.
enum class ReplayAct : std::uint8_t {
  InstallRealm,  // installs the replay's small realm: its start at (a, b) facing c, two camps and a landmark
  SpawnPlayer,   // `spawn_player` at (a, b, c) facing 0, named "Knight " and its id
  SpawnHorse,    // `spawn_horse` at (a, b) facing c, handed to the first player
  SpawnFoe,      // a foe being of kind c at (a, 0, b), as the foe spawners set one down
  Die,           // the a-th player spawned falls with b coins and c bag places filled, and the death system
                 // drops his belongings into a sack
  Steer,         // the input from now on: move stick (a, b), view heading c
  AskRestart,    // the run asks for a restart, as the run director does after a defeat
};

// One act of the script.
struct ReplayRow {
  std::uint64_t before_step;  // the act happens before this step, counted from 0
  ReplayAct act;
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
};

// The number of steps the harness runs: 20 s of play.
inline constexpr std::uint64_t kReplaySteps = 600;

// The rows, in step order.
std::span<const ReplayRow> replay_script();

// A waves game (so that the run exists and can restart) with a fixed seed, stepped through the script.
class Replay {
 public:
  Replay();

  // Carries out the rows due before the next step, then steps with the current input.
  StepOutput step();

  std::uint64_t steps_taken() const { return steps_taken_; }
  const Simulation& sim() const { return sim_; }

 private:
  void act(const ReplayRow& row);

  void die(const ReplayRow& row);

  Simulation sim_;
  resources::PlayerInput input_{};
  std::vector<std::uint32_t> players_;  // in spawn order
  std::uint64_t steps_taken_ = 0;
  std::size_t next_row_ = 0;
};

// A 64-bit digest of a step: the world's resources (`resource_bytes`), the output's tick and its event kinds.
std::uint64_t step_digest(const Simulation& sim, const StepOutput& output);

// One 64-bit digest of a run's step digests in order: a scripted run pins its whole course in one number.
std::uint64_t fold_digests(std::span<const std::uint64_t> digests);

}  // namespace ov_sim::testing
