/*
 * Holds the installed logger and the maximum level in two separate atomics, so threads can
 * install, filter and emit without a lock.
 */
#include "ov_base/log.hpp"

#include <atomic>

namespace ov_base {
namespace {

std::atomic<Logger*> g_logger{nullptr};
std::atomic<LogLevelFilter> g_max_level{LogLevelFilter::Off};

}  // namespace

Logger* set_logger(Logger* logger) { return g_logger.exchange(logger); }

void set_max_log_level(LogLevelFilter filter) { g_max_level.store(filter); }

LogLevelFilter max_log_level() { return g_max_level.load(); }

bool log_enabled(LogLevel level, std::string_view target) {
  // Both enums share one numbering: Debug (4) under an Info filter (3) stops here without asking
  // the logger, and Off (0) stops even Error (1).
  if (static_cast<std::uint8_t>(level) > static_cast<std::uint8_t>(g_max_level.load())) return false;
  const Logger* logger = g_logger.load();
  return logger != nullptr && logger->enabled(level, target);
}

void log_message(LogLevel level, std::string_view target, std::string_view message) {
  if (!log_enabled(level, target)) return;
  if (Logger* logger = g_logger.load()) logger->log(level, target, message);
}

}  // namespace ov_base
