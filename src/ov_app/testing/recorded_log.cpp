#include "ov_app/testing/recorded_log.hpp"

#include <algorithm>

namespace ov_app::testing {

RecordedLog::RecordedLog() : level_before_(ov_base::max_log_level()) {
  before_ = ov_base::set_logger(this);
  ov_base::set_max_log_level(ov_base::LogLevelFilter::Warn);
}

RecordedLog::~RecordedLog() {
  ov_base::set_logger(before_);
  ov_base::set_max_log_level(level_before_);
}

bool RecordedLog::enabled(ov_base::LogLevel level, std::string_view) const {
  return level <= ov_base::LogLevel::Warn;
}

void RecordedLog::log(ov_base::LogLevel, std::string_view, std::string_view message) {
  std::lock_guard guard(mutex_);
  lines_.emplace_back(message);
}

std::size_t RecordedLog::count_containing(std::string_view part) const {
  std::lock_guard guard(mutex_);
  return static_cast<std::size_t>(
      std::count_if(lines_.begin(), lines_.end(), [&](const std::string& line) { return line.find(part) != line.npos; }));
}

std::vector<std::string> RecordedLog::lines() const {
  std::lock_guard guard(mutex_);
  return lines_;
}

}  // namespace ov_app::testing
