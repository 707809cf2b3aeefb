// This file defines the program's logger: the one `ov_base::Logger` that the application entry installs, its
// filter, its line format and where its lines go.
//
// - `install_logger` is all the entry calls: it reads the filter from $OV_LOG (default "info") and the colour
//   switch from $OV_LOG_STYLE, opens the log files in the crash folder and installs the logger process-wide.
// - `parse_filter`, `format_line` and `open_log_file` are its parts, public so that tests and the fuzz target
//   reach them without installing anything.
//
// The filter text is a list of directives separated by ",", optionally followed by "/" and a text filter:
//
//   "info"                      every target up to info
//   "warn,ov_render=debug"      warnings everywhere, ov_render and its modules (ov_render::pacing) up to debug
//   "ov_app::update=trace"      only ov_app::update and below, up to trace; every other target is off
//   "ov_platform"               a module alone: all of its levels
//   "debug/renderer \\w+"       up to debug, only messages in which the extended regular expression matches
//
// Levels are "off", "error", "warn", "info", "debug" and "trace" in any letter case. A module matches a target
// equal to it or starting with it and "::"; the longest matching module decides, and a target that no module
// matches takes the bare level when there is one and is off otherwise. A text that gives no directive at all
// admits errors only. Directives that do not parse are skipped and reported in `LogFilter::problems`, which
// `install_logger` logs as warnings once the logger runs (nothing can be logged before).
#pragma once

#include "ov_base/log.hpp"
#include "ov_platform/logging.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::logger {

// The environment variable holding the filter text, and the one choosing colour.
inline constexpr const char* kFilterVariable = "OV_LOG";
inline constexpr const char* kStyleVariable = "OV_LOG_STYLE";
// The filter text used when $OV_LOG is unset or empty.
inline constexpr std::string_view kDefaultFilter = "info";
// The log files, in the crash folder: this run's and the run before.
inline constexpr std::string_view kLogFile = "ombrevel.log";
inline constexpr std::string_view kOldLogFile = "ombrevel.old.log";

// One directive: the most detailed level admitted for a module path and everything below it. An empty
// module is the bare level, which applies to targets no other directive matches.
struct Directive {
  std::string module;
  ov_base::LogLevelFilter level = ov_base::LogLevelFilter::Off;

  friend bool operator==(const Directive&, const Directive&) = default;
};

// A parsed filter text: which records the logger writes. Read from any thread at once.
class LogFilter {
 public:
  // Whether a record of this level and target passes the directives.
  bool enabled(ov_base::LogLevel level, std::string_view target) const;
  // Whether a message passes the text filter (always, without one).
  bool admits(std::string_view message) const;
  // The most detailed level any directive admits: the maximum level to hand to ov_base.
  ov_base::LogLevelFilter max_level() const;

  // The directives, one per module (the last directive for a module replaces earlier ones), longest module
  // first.
  const std::vector<Directive>& directives() const { return directives_; }
  // The text filter as given, when one compiled.
  const std::optional<std::string>& text_filter() const { return text_source_; }
  // What was skipped while parsing, one line each ("log filter: ignoring \"a=b=c\"").
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  friend LogFilter parse_filter(std::string_view text);
  struct Pattern;  // the compiled text filter (POSIX extended regular expression)

  std::vector<Directive> directives_;
  std::shared_ptr<const Pattern> pattern_;
  std::optional<std::string> text_source_;
  std::vector<std::string> problems_;
};

// Parses a filter text as described at the top of this file. Never fails: what does not parse is skipped
// and reported.
LogFilter parse_filter(std::string_view text);

// The colour switch: $OV_LOG_STYLE "always" forces colour codes, "never" suppresses them, anything else
// (or nothing) is automatic.
enum class LogStyle : std::uint8_t { Auto, Always, Never };
LogStyle parse_style(std::optional<std::string_view> text);

// "2026-12-06T10:15:00Z" for `unix_seconds` seconds since 1970-01-01 00:00 UTC.
std::string rfc3339_utc(std::int64_t unix_seconds);

// One log line: "[" + the UTC time (RFC 3339, to the second) + " " + the level name left-aligned in five
// columns + " " + the target + "] " + the message + "\n", each further line of the message indented by four
// spaces. With `colour`, the level name is wrapped in ANSI colour codes (the padding stays outside them).
std::string format_line(std::int64_t unix_seconds, ov_base::LogLevel level, std::string_view target,
                        std::string_view message, bool colour);

// Prepares the log files in `folder`: creates it with its missing parents, renames ombrevel.log to
// ombrevel.old.log (replacing the older one; a failed rename is ignored) and creates ombrevel.log empty.
// Nothing when the folder or the file cannot be made (the caller logs to standard error then).
std::optional<ov_platform::LogWriter> open_log_file(const std::filesystem::path& folder);

// The program's logger: filters with a `LogFilter` and writes each admitted record as one `format_line`
// to its sink, whole (lines of several threads never interleave).
class AppLogger final : public ov_base::Logger {
 public:
  // With a file, lines go to the `LogWriter` (the file and standard error); without one, to standard error.
  AppLogger(LogFilter filter, std::optional<ov_platform::LogWriter> file, bool colour);

  bool enabled(ov_base::LogLevel level, std::string_view target) const override;
  void log(ov_base::LogLevel level, std::string_view target, std::string_view message) override;

  const LogFilter& filter() const { return filter_; }
  bool writes_file() const { return file_.has_value(); }
  bool colour() const { return colour_; }

 private:
  LogFilter filter_;
  std::mutex mutex_;
  std::optional<ov_platform::LogWriter> file_;  // guarded by mutex_
  bool colour_;
};

// Whether lines carry colour codes: "always" yes, "never" no; automatic only when the lines go to standard
// error alone and it is a terminal (a log file never is one, and the file receives the same bytes).
bool use_colour(LogStyle style, bool writes_file, bool stderr_is_terminal);

// Sets up and installs the program's logger, once per process, from the thread that starts the program:
// reads $OV_LOG and $OV_LOG_STYLE, opens the log files in `ov_platform::crash::crash_folder()` (standard error
// when there is none or they cannot be made), installs the logger with the maximum level of its filter and
// then logs the filter's problems as warnings under "ov_app". Returns false, touching no file, when a logger
// is already installed (by an earlier call or anyone else): the new one is discarded. The installed logger
// lives until the process ends.
bool install_logger();

}  // namespace ov_app::logger
