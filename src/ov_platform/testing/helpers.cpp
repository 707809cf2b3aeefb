/*
 * Gives tests a scratch folder, whole-file text access and a capturing logger. The folder and the
 * logger work by scope: the constructor changes something outside the object, and the destructor
 * undoes it.
 */
#include "ov_platform/testing/helpers.hpp"

#include <fmt/format.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace ov_platform::testing {

ScratchDir::ScratchDir() {
  // The process id keeps test programs apart and the counter the folders within one: the third
  // folder of process 412 ends in "412-2".
  static std::atomic<int> counter{0};
  path_ =
      std::filesystem::temp_directory_path() / fmt::format("ov-platform-test-{}-{}", ::getpid(), counter.fetch_add(1));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // A test may have taken rights off the folder, and without them its entries cannot be removed.
  // The `error_code` overloads keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void write_text(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::optional<std::string> read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// `set_logger` returns the logger it replaces, so nested loggers must end in reverse order.
CapturingLogger::CapturingLogger(ov_base::LogLevelFilter max)
    : previous_(ov_base::set_logger(this)), previous_max_(ov_base::max_log_level()) {
  ov_base::set_max_log_level(max);
}

CapturingLogger::~CapturingLogger() {
  ov_base::set_logger(previous_);
  ov_base::set_max_log_level(previous_max_);
}

void CapturingLogger::log(ov_base::LogLevel level, std::string_view target, std::string_view message) {
  // Indexed by the level's numeric value, so the order must match the enum.
  static constexpr std::string_view kNames[] = {"OFF", "ERROR", "WARN", "INFO", "DEBUG", "TRACE"};
  std::lock_guard lock(mutex_);
  records_.push_back(fmt::format("{} {}: {}", kNames[static_cast<int>(level)], target, message));
}

std::vector<std::string> CapturingLogger::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

}  // namespace ov_platform::testing
