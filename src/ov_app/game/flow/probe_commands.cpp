/*
 * Turns lines of text into changes to the running simulation. `read_commands` keeps a
 * `CommandFile` in the play world, so the read position lasts from call to call, and hands it to
 * `read_file`, which passes each complete non-empty line to `run_command`. That splits the line,
 * parses its numbers and calls `put_knight`, whose checks all come before its first write, so a
 * refused line moves nothing. With the build macro at 0, stubs replace all of this.
 */
#include "ov_app/game/flow/probe_commands.hpp"

#include "ov_app/game/flow/flow.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_base/log.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/riding.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// OV_PROBE_COMMANDS_BUILT is 1 only in a build configured with OV_PROBE_COMMANDS (src/ov_app/CMakeLists.txt).
#ifndef OV_PROBE_COMMANDS_BUILT
#error "OV_PROBE_COMMANDS_BUILT is set by the build"
#endif

namespace ov_app::play::probe::commands {

bool built() { return OV_PROBE_COMMANDS_BUILT != 0; }

#if OV_PROBE_COMMANDS_BUILT
namespace {

// The command file, from the environment when the probe first runs, and how many of its bytes were run.
struct CommandFile {
  std::optional<std::filesystem::path> path = [] {
    const char* from = std::getenv("OV_PROBE_COMMANDS");
    return from != nullptr && *from != '\0' ? std::optional(std::filesystem::path(from)) : std::nullopt;
  }();
  // Counts up to just past the last newline consumed, so it always stands at the start of a line.
  std::uintmax_t read = 0;
};

// The command file's whole lines past what was read, each run once.
void read_file(GameState& game, sim_host::SimHost& host, CommandFile& state) {
  if (!state.path) return;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(*state.path, error);
  // A file that does not exist yet gives an error here and is tried again on the next call.
  if (error || size <= state.read) return;
  std::ifstream in(*state.path, std::ios::binary);
  if (!in) return;
  in.seekg(static_cast<std::streamoff>(state.read));
  std::string text(static_cast<std::size_t>(size - state.read), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A read may return fewer bytes than asked; the cut keeps the zero filling from being taken for
  // text.
  text.resize(static_cast<std::size_t>(in.gcount()));
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    const std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    // The command runs as an argument of this log call, so taking the logging out would also stop
    // the commands.
    ov_base::log(ov_base::LogLevel::Info, flow::kLogTarget, "probe command: {}: {}", line,
                 run_command(game, host, line));
  }
  // With "put 1 2\nput 3 " the loop leaves `start` at 8, so the six bytes of the unfinished line
  // are read again next time.
  state.read += start;
}

// The words of a command line, split at spaces.
std::vector<std::string_view> words_of(std::string_view line) {
  // The words are views into `line` and must not outlive its text.
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < line.size()) {
    // The last word has no space after it, so `find` gives npos and `min` makes that the line's
    // end. Doubled spaces give an empty word, which is skipped.
    const std::size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) out.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

std::optional<double> number_of(std::string_view word) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be a number: "3m" stops early and is refused, as are "inf" and "nan",
  // which `from_chars` accepts.
  if (error != std::errc{} || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string put_knight(GameState& game, sim_host::SimHost& host, double x, double z, std::optional<double> facing) {
  if (game.online.state != nullptr) return "refused: an online game";
  const auto* ground = host.sim.world.get_resource<ov_sim::ground::Ground>();
  if (ground == nullptr || !ground->access) return "refused: no ground";
  // The square around the spot must be loaded too: for x 10, z 20 it spans 6 to 14 and 16 to 24.
  if (!ground->access->area_loaded(x - 4.0, z - 4.0, x + 4.0, z + 4.0))
    return "refused: the ground there is not loaded";
  std::optional<ov_ecs::EntityMut> knight = ov_sim::find_entity_mut(host.sim.world, host.player);
  if (!knight) return "refused: no knight";
  if (const auto* rider = knight->get<ov_sim::riding::Rider>(); rider != nullptr && rider->horse != 0) {
    return "refused: riding";
  }
  if (const auto* aboard = knight->get<ov_sim::boating::Aboard>(); aboard != nullptr && aboard->aboard != 0) {
    return "refused: aboard";
  }
  auto* body = knight->get_mut<ov_sim::components::Body>();
  if (body == nullptr) return "refused: no body";
  body->x = x;
  body->z = z;
  body->y = ground->access->stand_height(x, z);
  body->vx = body->vy = body->vz = 0.0;
  if (facing) {
    body->heading = *facing;
    game.play.look_yaw = *facing;
  }
  // A fall begun at the old spot must not carry on at the new one.
  if (auto* footing = knight->get_mut<ov_sim::systems::collision::Footing>()) footing->fall.reset();
  return "done";
}

}  // namespace

std::string run_command(GameState& game, sim_host::SimHost& host, std::string_view line) {
  const std::vector<std::string_view> words = words_of(line);
  if (words.empty()) return "unknown command";
  if (words[0] == "put" && (words.size() == 3 || words.size() == 4)) {
    const std::optional<double> x = number_of(words[1]), z = number_of(words[2]);
    const std::optional<double> facing = words.size() == 4 ? number_of(words[3]) : std::nullopt;
    // An empty `facing` means either no fourth word or a bad one, so the count tells "put 1 2"
    // from "put 1 2 east".
    if (!x || !z || (words.size() == 4 && !facing)) return "refused: put X Z [FACING] takes numbers";
    return put_knight(game, host, *x, *z, facing);
  }
  return "unknown command";
}

void read_commands(GameState& game, sim_host::SimHost& host) {
  read_file(game, host, game.play_world.init_resource<CommandFile>());
}
#else
// The signatures match those above, so callers need no condition of their own.
std::string run_command(GameState&, sim_host::SimHost&, std::string_view) {
  return "refused: this build runs no probe commands";
}

void read_commands(GameState&, sim_host::SimHost&) {}
#endif

}  // namespace ov_app::play::probe::commands
