/*
 * Installs itself as the logger for its own lifetime and stores records under a mutex, so reading
 * and logging may happen on different threads.
 */
#include "ov_app/testing/info_log.hpp"

#include <algorithm>

namespace ov_app::testing {

InfoLog::InfoLog() : level_before_(ov_base::max_log_level()) {
  before_ = ov_base::set_logger(this);
  ov_base::set_max_log_level(ov_base::LogLevelFilter::Info);
}

// Nested logs must end in reverse order, or an ended one is put back.
InfoLog::~InfoLog() {
  ov_base::set_logger(before_);
  ov_base::set_max_log_level(level_before_);
}

bool InfoLog::enabled(ov_base::LogLevel level, std::string_view) const { return level <= ov_base::LogLevel::Info; }

void InfoLog::log(ov_base::LogLevel, std::string_view target, std::string_view message) {
  std::lock_guard guard(mutex_);
  lines_.push_back(std::string(target) + ": " + std::string(message));
}

std::size_t InfoLog::count_containing(std::string_view part) const {
  std::lock_guard guard(mutex_);
  // Searches the stored "target: text" line, so a part found in the target counts too.
  return static_cast<std::size_t>(
      std::count_if(lines_.begin(), lines_.end(), [&](const std::string& line) { return line.find(part) != line.npos; }));
}

std::vector<std::string> InfoLog::lines() const {
  std::lock_guard guard(mutex_);
  return lines_;
}

void InfoLog::clear() {
  std::lock_guard guard(mutex_);
  lines_.clear();
}

}  // namespace ov_app::testing
