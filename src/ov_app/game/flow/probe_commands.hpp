// This file defines the play probe's commands: with `OV_PROBE` set, a scripted run may also set
// `OV_PROBE_COMMANDS` to a file it appends lines to; each frame of play the probe reads the file's new whole
// lines, runs each once and logs `probe command: <line>: <answer>`. The one command sets a scripted step's start
// spot, so that a step need not walk across the world to its place:
//
//   put X Z [FACING]   stands him on the ground at (X, Z) (the height something standing there rests on), still,
//                      facing FACING radians (his look with him; kept without), in a local game, on foot and
//                      where the world there is loaded: "done", else "refused: <why>"
//
// Anything else is "unknown command". Commands change the simulation between ticks, as the play flow's own
// commands do; the probe line (probe.hpp) says what came of them. Nothing else a player lacks is given here: the
// time of day, his gold and the folk are the game's own.
//
// The command file is no part of the game a player runs: only a build configured with the CMake option
// OV_PROBE_COMMANDS (the play-through's) reads it and runs commands; any other build has `built()` false, ignores
// the variable and answers every line "refused: this build runs no probe commands".
#pragma once

#include "ov_app/sim_link/sim_host.hpp"

#include <string>
#include <string_view>

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::play::probe::commands {

// Whether this build runs probe commands (the CMake option OV_PROBE_COMMANDS).
bool built();

// Runs one command line against the game; its answer as logged.
std::string run_command(GameState& game, sim_host::SimHost& host, std::string_view line);

// Runs the command file's new whole lines, once each, logging their answers; nothing without `OV_PROBE_COMMANDS`.
void read_commands(GameState& game, sim_host::SimHost& host);

}  // namespace ov_app::play::probe::commands
