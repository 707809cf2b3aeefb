// local_service <folder>: serves the account service and the game service's web API on a free loopback port
// until it is stopped (SIGINT or SIGTERM), keeping accounts, knights, worlds, members and sessions in
// <folder>/state.json, written (temp file and rename) after every change and once more at the end. The root
// certificate that signs the service's certificate is written to <folder>/root.pem for clients to trust. The
// first line on standard output is the account service's address, the second the game service's:
//
//   account https://127.0.0.1:40123/api/player
//   games https://127.0.0.1:40123/engine/api
//
// A state file that does not read stops the program rather than being written over.
#include "ov_app/testing/account_service.hpp"
#include "ov_platform/testing/test_ca.hpp"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

namespace {

namespace fs = std::filesystem;

volatile std::sig_atomic_t stop_asked = 0;

void ask_stop(int) { stop_asked = 1; }

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool write_file(const fs::path& path, const std::string& text) {
  const fs::path temp = path.string() + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    out.flush();
    if (!out) return false;
  }
  std::error_code error;
  // Only the player reads the records (password hashes among them).
  fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, error);
  if (error) return false;
  fs::rename(temp, path, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: local_service <state folder>\n");
    return 2;
  }
  const fs::path folder = argv[1];
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "local_service: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  const fs::path state_file = folder / "state.json";

  ov_platform::testing::TestCa ca;
  ov_app::testing::AccountService service(ca);
  service.set_request_limit(std::numeric_limits<std::size_t>::max());
  service.set_password_rounds(100'000);
  if (const auto text = read_file(state_file)) {
    if (!service.restore_state(*text)) {
      std::fprintf(stderr, "local_service: %s does not read as a saved state; it is left as it is\n",
                   state_file.c_str());
      return 1;
    }
  }
  if (!write_file(folder / "root.pem", ca.root_pem())) {
    std::fprintf(stderr, "local_service: cannot write %s\n", (folder / "root.pem").c_str());
    return 1;
  }
  std::signal(SIGINT, ask_stop);
  std::signal(SIGTERM, ask_stop);
  fmt::print("account {}\ngames {}\n", service.base(), service.games_base());
  std::fflush(stdout);

  std::uint64_t saved_at = service.changes();
  const auto save = [&] {
    const std::uint64_t now = service.changes();
    if (now == saved_at) return;
    if (write_file(state_file, service.saved_state())) {
      saved_at = now;
    } else {
      std::fprintf(stderr, "local_service: cannot write %s\n", state_file.c_str());
    }
  };
  while (stop_asked == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    save();
  }
  save();
  return 0;
}
