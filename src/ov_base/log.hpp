// This file defines the program's log facade: libraries emit records with a level and a target (the module
// path, such as "ov_platform::storage::native"), and the one logger that the application installs decides
// where they go. With no logger installed every record is dropped. The facade only filters and forwards;
// formatting of log lines, files and colours belong to the logger.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string_view>
#include <utility>

namespace ov_base {

// The importance of a record, most important first.
enum class LogLevel : std::uint8_t { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// The most detailed level that is passed on; `Off` passes nothing.
enum class LogLevelFilter : std::uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// The receiver of every record that passes the maximum level. Called from any thread at once.
class Logger {
 public:
  virtual ~Logger() = default;
  // Whether the logger wants records of this level and target (its own filter).
  virtual bool enabled(LogLevel level, std::string_view target) const = 0;
  // Writes one record; `message` holds no trailing line feed.
  virtual void log(LogLevel level, std::string_view target, std::string_view message) = 0;
};

// Installs `logger` (nullptr removes it) and returns the one it replaces. The caller keeps the logger alive
// for as long as it is installed.
Logger* set_logger(Logger* logger);

// Sets the most detailed level that reaches the logger (`Off` until set).
void set_max_log_level(LogLevelFilter filter);
LogLevelFilter max_log_level();

// True when a record of this level and target would be written: a logger is installed, the level is within
// the maximum level and the logger's own filter admits it.
bool log_enabled(LogLevel level, std::string_view target);

// Passes one record to the logger when `log_enabled` admits it.
void log_message(LogLevel level, std::string_view target, std::string_view message);

// Formats and passes one record; nothing is formatted when the record would be dropped.
template <class... Args>
void log(LogLevel level, std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  if (!log_enabled(level, target)) return;
  log_message(level, target, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace ov_base
