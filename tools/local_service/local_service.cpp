// local_service <folder> [<assets>]: serves the account service, the game service's web API and a game host on
// free loopback ports until it is stopped (SIGINT or SIGTERM), keeping accounts, knights, worlds, members and
// sessions in <folder>/state.json, written (temp file and rename) after every change and once more at the end.
// The root certificate that signs the service's certificates is written to <folder>/root.pem for clients to
// trust. The first line on standard output is the account service's address, the second the game service's
// web API, the third the game host's WebTransport address and the fourth its WebSocket:
//
//   account https://127.0.0.1:40123/api/player
//   games https://127.0.0.1:40123/engine/api
//   transport https://127.0.0.1:40127/engine/wt
//   game wss://127.0.0.1:40125/engine/ws
//
// The game host runs the games players host (their worlds, Waves games) and join by code, and tells the
// service each finished Waves run, which its waves board ranks. It keeps each knight's place in an account's
// world as he leaves it in <folder>/knight-places.txt, and starts him there in his next game of that world. Its Welcome names the
// version of the world a client must have: the digests of <assets>'s realm files, the game's own folder.
// A state file that does not read stops the program rather than being written over. A password reset asked by
// this program's own user for an account that user made is shown on standard error, the stand-in's mail
// (standard output goes to a file; another user's request is shown nowhere):
//
//   local_service: reset link for ann@example.org: reset-5f0c...
//
// Requests are not recorded: their headers and bodies carry tokens and passwords. On SIGUSR1 it writes to
// standard error what it holds (the service's records and the host's games, each bounded) beside its resident
// memory and what its allocator holds, so that a process grown large tells one from the other:
//
//   local_service: holds accounts 3, sessions 4, ...; host games 1, members 2; resident 60.2 MB, heap blocks
//   in use 12.5 MB, free blocks the allocator keeps 30.1 MB
//
// The game host's notes go to standard error too: each member's first Input after its Welcome, and every 10 s
// what each game's ticks cost:
//
//   local_service: game FMUEZZ: Bors's first Input came 41234 ms after its Welcome
//   local_service: game FMUEZZ: 2 members, 300 ticks in 10.0 s, a tick's step and snapshots 812 µs on average,
//   at most 3120 µs; 0 voice frames relayed, 0 dropped; 2 chat lines relayed, 0 dropped
//
// The libraries' warnings and errors go there as well, such as a member's snapshot too large to send. Every
// line written there has its control characters escaped: the names and texts in them are other players'.
//
//   local_service: warning ov_host::game::live_host: game FMUEZZ: the snapshot for Bors (member 2) is 40312
//   bytes, 41 parts of 1000 where a snapshot may have 32: not sent; ...
//
// The pages of the free blocks are given back to the system every few seconds. The play-through's build alone
// also runs the host's probe commands from the file OV_HOST_PROBE_COMMANDS names (ov_host/game/probe_commands.hpp),
// each answered there:
//
//   local_service: probe command: put account-1 12.5 -40: done
#include "ov_base/log.hpp"
#include "ov_host/account/account_service.hpp"
#include "ov_host/game/kept_places.hpp"
#include "ov_host/game/live_host.hpp"
#include "ov_host/game/probe_commands.hpp"
#include "ov_host/serve/test_ca.hpp"
#include "ov_realm/decode.hpp"
#include "ov_realm/files.hpp"
#include "ov_world/chunk_file.hpp"

#include <fmt/format.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

namespace {

namespace fs = std::filesystem;

volatile std::sig_atomic_t stop_asked = 0;
volatile std::sig_atomic_t report_asked = 0;

void ask_stop(int) { stop_asked = 1; }
void ask_report(int) { report_asked = 1; }

// Writes one line to standard error. Every line the program writes there goes through the one form
// (`ov_host::account::service_line`), which escapes the control characters of the names and texts of other
// players (and of files) that the notes and warnings carry: under scripts/play this is the player's terminal.
void say(std::string_view text) { std::fputs(ov_host::account::service_line(text).c_str(), stderr); }

// The program's log: warnings and errors on standard error, one line each; nothing more detailed, so that
// what the libraries tell of requests while they are served stays unwritten.
class StderrWarnings final : public ov_base::Logger {
 public:
  bool enabled(ov_base::LogLevel level, std::string_view) const override { return level <= ov_base::LogLevel::Warn; }
  void log(ov_base::LogLevel level, std::string_view target, std::string_view message) override {
    say(fmt::format("{} {}: {}", level == ov_base::LogLevel::Error ? "error" : "warning", target, message));
  }
};

double megabytes(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// The process's resident memory beside the allocator's view of it: the blocks in use, and the free ones it
// keeps (their pages given back to the system at each trim, the blocks themselves kept).
std::string memory_line() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  const struct mallinfo2 info = ::mallinfo2();
  return fmt::format("resident {:.1f} MB, heap blocks in use {:.1f} MB, free blocks the allocator keeps {:.1f} MB",
                     megabytes(static_cast<std::size_t>(resident) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))),
                     megabytes(info.uordblks + info.hblkhd), megabytes(info.fordblks));
}

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Only the player reads the records (password hashes among them) and trusts the root.
bool write_file(const fs::path& path, const std::string& text) { return ov_host::account::write_private_file(path, text); }

// The world of one kind of game from the game's assets: the realm file and every chunk file of `chunks`. None
// when the realm does not read (the game host then plays on a plain ground, and says so).
std::optional<ov_host::game::HostWorld> host_world(const fs::path& assets, std::string_view realm_path,
                                                     std::string_view chunks) {
  const std::optional<std::string> bytes = read_file(assets / realm_path);
  if (!bytes) {
    say(fmt::format("no {}: games of it play on a plain ground", realm_path));
    return std::nullopt;
  }
  const std::vector<std::uint8_t> data(bytes->begin(), bytes->end());
  std::expected<ov_realm::Realm, std::string> realm = ov_realm::decode::decode_realm(data);
  if (!realm) {
    say(fmt::format("{}: {}: games of it play on a plain ground", realm_path, realm.error()));
    return std::nullopt;
  }
  ov_host::game::HostWorld world;
  world.version = ov_realm::files::hash_text(data);
  world.realm = std::make_shared<const ov_realm::Realm>(std::move(*realm));
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(assets / chunks, error)) {
    int i = 0;
    int j = 0;
    const std::string name = entry.path().filename().string();
    if (std::sscanf(name.c_str(), "%d_%d.bin", &i, &j) != 2) continue;
    const std::optional<std::string> file = read_file(entry.path());
    if (!file) continue;
    ov_world::chunk_data::ChunkRead read = ov_world::chunk_file::read_chunk_file(
        std::vector<std::uint8_t>(file->begin(), file->end()), ov_world::ChunkCoord{i, j});
    world.chunks.push_back(std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data)));
  }
  return world;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: local_service <state folder> [<assets folder>]\n");
    return 2;
  }
  const fs::path folder = argv[1];
  StderrWarnings warnings;
  ov_base::set_logger(&warnings);
  ov_base::set_max_log_level(ov_base::LogLevelFilter::Warn);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    say(fmt::format("cannot make {}: {}", folder.string(), error.message()));
    return 1;
  }
  const fs::path state_file = folder / "state.json";

  ov_host::serve::TestCa ca;
  ov_host::account::AccountService service(ca, {.keep_exchanges = false});
  service.set_request_limit(std::numeric_limits<std::size_t>::max());
  service.set_password_rounds(100'000);
  service.set_reset_mail([](const std::string& email, const std::string& token) {
    std::fputs(ov_host::account::reset_mail_line(email, token).c_str(), stderr);
  });
  if (const auto text = read_file(state_file)) {
    if (!service.restore_state(*text)) {
      say(fmt::format("{} does not read as a saved state; it is left as it is", state_file.string()));
      return 1;
    }
  }
  if (!write_file(folder / "root.pem", ca.root_pem())) {
    say(fmt::format("cannot write {}", (folder / "root.pem").string()));
    return 1;
  }
  ov_host::game::LiveHost::Options host_options{
      .exploration = {}, .waves = {},
      .take_pass = [&service](std::string_view pass) { return service.take_pass(pass); },
      .listed = [&service](const std::string& code, const std::string& listing) { service.add_game(code, listing); },
      .unlisted = [&service](const std::string& code) { service.remove_game(code); },
      .finished_run = [&service](const ov_host::account::AccountService::FinishedRun& run) { service.record_run(run); },
      .note = [](const std::string& line) { say(line); }};
  host_options.kept_places = folder / ov_host::game::kKeptPlacesFile;
  if (argc == 3) {
    host_options.exploration = host_world(argv[2], ov_realm::files::kExplorationRealmPath, "chunks");
    host_options.waves = host_world(argv[2], ov_realm::files::kWavesRealmPath, "arena");
  }
  ov_host::game::LiveHost host(ca.localhost(), std::move(host_options));
  std::signal(SIGINT, ask_stop);
  std::signal(SIGTERM, ask_stop);
  std::signal(SIGUSR1, ask_report);
  // The "game" line last: scripts/play reads the lines once it is there.
  fmt::print("account {}\ngames {}\ntransport {}\ngame {}\n", service.base(), service.games_base(), host.wt_url(),
             host.ws_url());
  std::fflush(stdout);

  std::uint64_t saved_at = service.changes();
  const auto save = [&] {
    const std::uint64_t now = service.changes();
    if (now == saved_at) return;
    if (write_file(state_file, service.saved_state())) {
      saved_at = now;
    } else {
      say(fmt::format("cannot write {}", state_file.string()));
    }
  };
  // Every connection is served on a thread of its own, whose allocations land in one of the allocator's arenas;
  // what they free stays resident there (after idle upgrades, a game's end) until it is trimmed.
  auto trimmed_at = std::chrono::steady_clock::now();
  // The play-through's start spots for knights of games on the host (only its build reads the file).
  ov_host::game::probe::CommandFile commands = ov_host::game::probe::command_file_from_environment();
  while (stop_asked == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    save();
    for (const auto& [line, answer] : ov_host::game::probe::read_commands(host, commands)) {
      say(fmt::format("probe command: {}: {}", line, answer));
    }
    if (std::chrono::steady_clock::now() - trimmed_at >= std::chrono::seconds(5)) {
      ::malloc_trim(0);
      trimmed_at = std::chrono::steady_clock::now();
    }
    if (report_asked != 0) {
      report_asked = 0;
      say(fmt::format("holds {}; host games {}, members {}; {}", service.held(), host.games(), host.members(),
                      memory_line()));
    }
  }
  save();
  return 0;
}
