/*
 * Installs itself as the process's logger for its own lifetime and keeps each record's text and
 * target. Both vectors grow under one lock, so the same index in each belongs to the same record,
 * and readers get copies. Nested instances must end in reverse order, or the wrong logger is put
 * back.
 */
#include "ov_vendor/testing/recorded_log.hpp"

namespace ov_vendor::testing {

RecordedLog::RecordedLog(ov_base::LogLevel lowest) : lowest_(lowest) {
  before_ = ov_base::set_logger(this);
  level_before_ = ov_base::max_log_level();
  // Opens the global filter fully, leaving the choice of level to enabled().
  ov_base::set_max_log_level(ov_base::LogLevelFilter::Trace);
}

RecordedLog::~RecordedLog() {
  ov_base::set_logger(before_);
  ov_base::set_max_log_level(level_before_);
}

bool RecordedLog::enabled(ov_base::LogLevel level, std::string_view) const { return level <= lowest_; }

void RecordedLog::log(ov_base::LogLevel, std::string_view target, std::string_view message) {
  std::lock_guard lock(mutex_);
  lines_.emplace_back(message);
  targets_.emplace_back(target);
}

std::size_t RecordedLog::count_containing(std::string_view part) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const std::string& line : lines_) n += line.find(part) != std::string::npos ? 1 : 0;
  return n;
}

std::vector<std::string> RecordedLog::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> RecordedLog::targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

}  // namespace ov_vendor::testing
