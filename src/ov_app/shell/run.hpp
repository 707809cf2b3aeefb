// This file defines the application entry `run`: from process start to process end on the main thread.
// It starts the uptime clock, the logger, the crash capture and the window event loop, decides the start
// mode from where the executable lies (`start_mode`), starts the update thread in an install layout, and
// runs the game's loop, or the first-run download window's loop while the running version is incomplete.
#pragma once

#include "ov_update/signature.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace ov_app {

// The executable's name in an install layout.
inline constexpr std::string_view kExecutableName = "ombrevel";

// Where the game starts from.
struct StartMode {
  enum class Kind : std::uint8_t {
    Plain,      // no install layout: data in "assets" in the working folder, no update thread
    Installed,  // versions/{v}/ombrevel beside `current`, with v's manifest.json
    FirstRun,   // the layout without v's manifest.json: the download window runs
  };
  Kind kind = Kind::Plain;
  std::filesystem::path root;  // the install root (layout modes)
  std::uint64_t version = 0;   // the running version (layout modes)
};

// The start mode of an executable at `executable` (all names compared exactly, case included).
StartMode start_mode(const std::filesystem::path& executable);

// The application entry: runs the game and gives the process's exit code (0, or 1 when no renderer could
// be built or kept, or there is no display). Once the loop ran it ends the process itself: at once with 1
// after a renderer failure, else with 0 after dropping the state, without destroying static objects that
// threads nothing waits for (the update thread, the job pool's workers) may still read.
int run(std::string base_url, ov_update::PublicKey public_key);

}  // namespace ov_app
