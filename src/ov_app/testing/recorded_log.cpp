/*
 * Installs itself as the global logger for its lifetime and stores targets and texts in two
 * parallel lists under one mutex, so records may come from several threads.
 */
#include "ov_app/testing/recorded_log.hpp"

#include <cstdint>

namespace ov_app::testing {

RecordedLog::RecordedLog(ov_base::LogLevel lowest) : lowest_(lowest), level_before_(ov_base::max_log_level()) {
  before_ = ov_base::set_logger(this);
  // The cast relies on a level and its filter having the same number.
  ov_base::set_max_log_level(static_cast<ov_base::LogLevelFilter>(static_cast<std::uint8_t>(lowest)));
}

// Nested logs must end in reverse order, or an outer one's logger and level are put back too
// early.
RecordedLog::~RecordedLog() {
  ov_base::set_logger(before_);
  ov_base::set_max_log_level(level_before_);
}

bool RecordedLog::enabled(ov_base::LogLevel level, std::string_view) const {
  // More severe levels compare lower: with `Warn`, a warning passes and an info line does not.
  return level <= lowest_;
}

void RecordedLog::log(ov_base::LogLevel, std::string_view target, std::string_view message) {
  std::lock_guard guard(mutex_);
  lines_.emplace_back(message);
  targets_.emplace_back(target);
}

std::size_t RecordedLog::count_containing(std::string_view part) const {
  std::lock_guard guard(mutex_);
  std::size_t count = 0;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    // The match may span the joint, and a record counts once however often it holds `part`.
    if ((targets_[i] + ": " + lines_[i]).find(part) != std::string::npos) ++count;
  }
  return count;
}

std::vector<std::string> RecordedLog::lines() const {
  std::lock_guard guard(mutex_);
  return lines_;
}

void RecordedLog::clear() {
  std::lock_guard guard(mutex_);
  lines_.clear();
  targets_.clear();
}

}  // namespace ov_app::testing
