// This file defines the game host's probe commands, the stand-in's side of the play probe's `put` for a game
// played on it: the knight of a game on the host is the host's, not the client's, so a scripted step that
// needs him at its place stands him there on the host. `tools/local_service`, started with
// `OV_HOST_PROBE_COMMANDS` set to a file a scripted run appends lines to, reads the file's new whole lines a few
// times a second, runs each once and writes `local_service: probe command: <line>: <answer>` on standard error:
//
//   put MEMBER X Z [FACING]   stands the knight of the connected member whose account or knight id is MEMBER
//                             on the ground at (X, Z), still, facing FACING radians until the member's own
//                             next input turns him (kept without), when he is on foot and the ground there is
//                             loaded: "done", else "refused: <why>"
//
// Anything else is "unknown command". The knight is moved between two ticks; the snapshots after it carry him
// there, and the client's replica follows them as it follows any correction of its knight.
//
// The command file is no part of the stand-in scripts/play runs: only a build configured with the CMake option
// OV_PROBE_COMMANDS (the play-through's) reads it and runs commands; any other build has `built()` false,
// ignores the variable and answers every line "refused: this build runs no probe commands".
#pragma once

#include "ov_host/game/live_host.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_host::game::probe {

// The environment variable that names the command file.
inline constexpr const char* kCommandsVariable = "OV_HOST_PROBE_COMMANDS";

// Whether this build runs probe commands (the CMake option OV_PROBE_COMMANDS).
bool built();

// Runs one command line against the host's games; its answer.
std::string run_command(LiveHost& host, std::string_view line);

// The command file and how many of its bytes were run; none without the variable or in a build without the
// commands.
struct CommandFile {
  std::optional<std::filesystem::path> path;
  std::uintmax_t read = 0;
};
CommandFile command_file_from_environment();

// Runs the file's new whole lines, once each: each line with its answer, in order.
std::vector<std::pair<std::string, std::string>> read_commands(LiveHost& host, CommandFile& file);

}  // namespace ov_host::game::probe
