// The version switch after the event loop (see native.hpp): which version to start, the attempt count in
// `starting`, and the rollback to `previous` after a version failed to come up twice.
#include "ov_app/update/native.hpp"

#include "ov_update/layout.hpp"

#include "ov_base/log.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <limits>
#include <spawn.h>
#include <sys/stat.h>

extern char** environ;

namespace ov_app::update::native {
namespace {

using ov_update::OsError;

// A version whose recorded attempt number has reached this did not start on this computer.
constexpr std::uint32_t kAttemptLimit = 2;

using SwitchResult = std::expected<void, std::string>;

bool is_folder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Marks `current` rejected and restores `previous`; gives the version to start, or nothing when no usable
// previous version exists.
std::expected<std::optional<std::uint64_t>, std::string> roll_back(const std::filesystem::path& root) {
  const auto current = ov_update::read_marker(root, "current");
  if (!current) return std::unexpected(current.error().text);
  const auto previous = ov_update::read_marker(root, "previous");
  if (!previous) return std::unexpected(previous.error().text);
  if (!*current || !*previous || **previous == **current) return std::optional<std::uint64_t>();
  if (!is_folder(ov_update::version_dir(root, **previous))) return std::optional<std::uint64_t>();
  std::error_code error;
  std::filesystem::create_directories(root, error);
  if (error) return std::unexpected(OsError::from(error).text);
  const auto step = [](std::expected<void, OsError> done) -> SwitchResult {
    if (!done) return std::unexpected(done.error().text);
    return {};
  };
  if (auto r = step(ov_update::write_atomic(root / "rejected", std::to_string(**current))); !r) return std::unexpected(r.error());
  if (auto r = step(ov_update::set_current(root, std::to_string(**previous))); !r) return std::unexpected(r.error());
  if (auto r = step(ov_update::remove_marker(root, "previous")); !r) return std::unexpected(r.error());
  if (auto r = step(ov_update::remove_marker(root, "starting")); !r) return std::unexpected(r.error());
  return *previous;
}

SwitchResult settle(const std::filesystem::path& root, const std::vector<std::string>& arguments,
                    ProcessStarter starter) {
  const auto current = ov_update::read_marker(root, "current");
  if (!current) return std::unexpected(current.error().text);
  if (!*current) return std::unexpected("nothing is installed");
  const auto starting = ov_update::read_marker_text(root, "starting");
  if (!starting) return std::unexpected(starting.error().text);
  std::uint64_t version = **current;
  std::uint32_t attempts = *starting ? ov_update::starting_attempts(**starting, version) : 0;
  if (attempts >= kAttemptLimit) {
    auto fallback = roll_back(root);
    if (!fallback) return std::unexpected(std::move(fallback).error());
    if (*fallback) {
      version = **fallback;
      attempts = 0;
    }
  }
  attempts = attempts == std::numeric_limits<std::uint32_t>::max() ? attempts : attempts + 1;
  std::error_code error;
  std::filesystem::create_directories(root, error);
  if (error) return std::unexpected(OsError::from(error).text);
  if (auto written = ov_update::write_atomic(root / "starting", fmt::format("{} {}", version, attempts)); !written) {
    return std::unexpected(written.error().text);
  }
  if (auto started = starter(ov_update::version_dir(root, version) / "ombrevel", arguments); !started) {
    return std::unexpected(OsError::from(started.error()).text);
  }
  return {};
}

}  // namespace

std::expected<void, std::error_code> spawn_process(const std::filesystem::path& program,
                                                   const std::vector<std::string>& arguments) {
  std::vector<std::string> owned{program.native()};
  owned.insert(owned.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : owned) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Every descriptor the game opens is close-on-exec, so the new version inherits only the standard streams.
  pid_t pid = 0;
  const int failed = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (failed != 0) return std::unexpected(std::error_code(failed, std::system_category()));
  return {};
}

std::vector<std::string> own_arguments() {
  // The kernel's copy of the arguments, each ended by a zero byte; the first is the program's own name.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = all.find('\0', start);
    arguments.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

void settle_versions(const std::filesystem::path& root, const std::vector<std::string>& arguments,
                     ProcessStarter starter) {
  if (auto settled = settle(root, arguments, starter); !settled) {
    ov_base::log(ov_base::LogLevel::Error, kLogTarget, "update: could not restart: {}", settled.error());
  }
}

}  // namespace ov_app::update::native
