#include "ov_app/shell/logger.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/utf8.hpp"
#include "ov_platform/crash.hpp"

#include <fmt/format.h>
#include <regex.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <utility>

namespace ov_app::logger {

// A compiled POSIX extended regular expression, owned. glibc's regexec takes its own lock, so one pattern
// serves every logging thread at once.
struct LogFilter::Pattern {
  regex_t regex{};
  bool compiled = false;

  Pattern() = default;
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;
  ~Pattern() {
    if (compiled) regfree(&regex);
  }
};

namespace {

using ov_base::LogLevel;
using ov_base::LogLevelFilter;

// A text filter is the user's own, but regcomp copies the operand of every repeat ("a+" is "aa*", "a{3}" is
// "aaa"), so nested repeats grow geometrically: "((a+)+)+..." of a hundred bytes or "((a{255}){255}){255}"
// would take gigabytes. The filter is held to a length and to a size estimate that compiles in a moment, and
// back-references, which make matching exponential, are refused.
constexpr std::size_t kMaxPatternBytes = 256;
constexpr std::uint64_t kMaxPatternSize = 8192;

std::optional<LogLevelFilter> parse_level(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, LogLevelFilter>, 6> kNames{{
      {"off", LogLevelFilter::Off},
      {"error", LogLevelFilter::Error},
      {"warn", LogLevelFilter::Warn},
      {"info", LogLevelFilter::Info},
      {"debug", LogLevelFilter::Debug},
      {"trace", LogLevelFilter::Trace},
  }};
  for (const auto& [name, level] : kNames) {
    if (text.size() == name.size() && ov_base::starts_with_ascii_no_case(text, name)) return level;
  }
  return std::nullopt;
}

// An upper bound of the pattern's size once its repeats are copied out: each atom counts 1, a group the sum
// of its parts, and a repeat multiplies its operand by its count plus one ("*", "+" and "?" count as 1). False
// past kMaxPatternSize, or with a back-reference.
bool pattern_is_small(std::string_view pattern) {
  struct Group {
    std::uint64_t total = 0;
    std::uint64_t last = 0;  // the size of the last atom or group, the operand of a repeat after it
  };
  std::vector<Group> groups(1);
  const auto atom = [&](std::uint64_t size) {
    groups.back().total += size;
    groups.back().last = size;
  };
  const auto repeat = [&](std::uint64_t count) {
    Group& group = groups.back();
    const std::uint64_t grown = group.last * (std::min(count, kMaxPatternSize) + 1);
    group.total += grown - group.last;
    group.last = grown;
  };
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      if (i + 1 < pattern.size() && pattern[i + 1] >= '0' && pattern[i + 1] <= '9') return false;
      ++i;
      atom(1);
    } else if (c == '[') {
      // A bracket expression is one atom; a "]" right after "[" or "[^" belongs to it.
      std::size_t end = i + 1;
      if (end < pattern.size() && pattern[end] == '^') ++end;
      if (end < pattern.size() && pattern[end] == ']') ++end;
      while (end < pattern.size() && pattern[end] != ']') ++end;
      i = end;
      atom(1);
    } else if (c == '(') {
      groups.emplace_back();
    } else if (c == ')' && groups.size() > 1) {
      const std::uint64_t size = groups.back().total;
      groups.pop_back();
      atom(size);
    } else if (c == '*' || c == '+' || c == '?') {
      repeat(1);
    } else if (c == '{') {
      std::uint64_t count = 0;
      std::uint64_t number = 0;
      std::size_t end = i + 1;
      for (; end < pattern.size() && pattern[end] != '}'; ++end) {
        const char d = pattern[end];
        if (d >= '0' && d <= '9') {
          number = std::min<std::uint64_t>(number * 10 + static_cast<std::uint64_t>(d - '0'), kMaxPatternSize);
        } else {
          count = std::max(count, number);
          number = 0;
        }
      }
      count = std::max(count, number);
      i = end;
      repeat(count);
    } else if (c == '|') {
      groups.back().last = 0;
    } else {
      atom(1);
    }
    // Open groups count too: regcomp copies while it parses, before it finds a group unclosed.
    std::uint64_t size = 0;
    for (const Group& group : groups) size += group.total;
    if (size > kMaxPatternSize) return false;
  }
  return true;
}

bool module_matches(std::string_view module, std::string_view target) {
  if (module.empty()) return true;  // the bare level
  if (!target.starts_with(module)) return false;
  const std::string_view rest = target.substr(module.size());
  return rest.empty() || rest.starts_with("::");
}

std::string_view level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "ERROR";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Info: return "INFO";
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Trace: return "TRACE";
  }
  ov_base::fatal("log level out of range");
}

std::string_view level_colour(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "\x1b[31m";
    case LogLevel::Warn: return "\x1b[33m";
    case LogLevel::Info: return "\x1b[32m";
    case LogLevel::Debug: return "\x1b[34m";
    case LogLevel::Trace: return "\x1b[35m";
  }
  ov_base::fatal("log level out of range");
}

void write_stderr(std::string_view line) {
  flockfile(stderr);
  fwrite_unlocked(line.data(), 1, line.size(), stderr);
  fflush_unlocked(stderr);
  funlockfile(stderr);
}

std::optional<std::string_view> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

bool LogFilter::enabled(LogLevel level, std::string_view target) const {
  // Longest module first, so the first match is the one that decides.
  for (const Directive& directive : directives_) {
    if (module_matches(directive.module, target)) {
      return static_cast<std::uint8_t>(level) <= static_cast<std::uint8_t>(directive.level);
    }
  }
  return false;
}

bool LogFilter::admits(std::string_view message) const {
  if (!pattern_) return true;
  const std::string text(message);  // regexec reads up to a zero byte
  return regexec(&pattern_->regex, text.c_str(), 0, nullptr, 0) == 0;
}

LogLevelFilter LogFilter::max_level() const {
  LogLevelFilter most = LogLevelFilter::Off;
  for (const Directive& directive : directives_) {
    if (static_cast<std::uint8_t>(directive.level) > static_cast<std::uint8_t>(most)) most = directive.level;
  }
  return most;
}

LogFilter parse_filter(std::string_view text) {
  LogFilter filter;
  std::string_view directives = text;
  std::optional<std::string_view> pattern;
  // The first "/" ends the directives: a text filter may hold further ones.
  if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
    directives = text.substr(0, slash);
    pattern = text.substr(slash + 1);
  }

  const auto add = [&](std::string module, LogLevelFilter level) {
    const auto same = std::find_if(filter.directives_.begin(), filter.directives_.end(),
                                   [&](const Directive& d) { return d.module == module; });
    if (same != filter.directives_.end()) {
      same->level = level;
    } else {
      filter.directives_.push_back({std::move(module), level});
    }
  };
  const auto skip = [&](std::string_view part) {
    filter.problems_.push_back(fmt::format("log filter: ignoring \"{}\"", part));
  };

  while (!directives.empty()) {
    const std::size_t comma = directives.find(',');
    const std::string_view part = ov_base::trim(directives.substr(0, comma));
    directives = comma == std::string_view::npos ? std::string_view() : directives.substr(comma + 1);
    if (part.empty()) continue;

    const std::size_t equals = part.find('=');
    if (equals == std::string_view::npos) {
      if (const auto level = parse_level(part)) {
        add("", *level);
      } else {
        add(std::string(part), LogLevelFilter::Trace);
      }
      continue;
    }
    const std::string_view module = ov_base::trim(part.substr(0, equals));
    const std::string_view level_text = ov_base::trim(part.substr(equals + 1));
    const auto level = parse_level(level_text);
    if (module.empty() || !level || level_text.find('=') != std::string_view::npos) {
      skip(part);
      continue;
    }
    add(std::string(module), *level);
  }
  if (filter.directives_.empty()) filter.directives_.push_back({"", LogLevelFilter::Error});
  std::stable_sort(filter.directives_.begin(), filter.directives_.end(),
                   [](const Directive& a, const Directive& b) { return a.module.size() > b.module.size(); });

  if (pattern) {
    if (pattern->size() > kMaxPatternBytes || !pattern_is_small(*pattern) ||
        pattern->find('\0') != std::string_view::npos) {
      filter.problems_.push_back("log filter: the text filter is too large, ignoring it");
    } else {
      auto compiled = std::make_shared<LogFilter::Pattern>();
      const std::string source(*pattern);
      const int status = regcomp(&compiled->regex, source.c_str(), REG_EXTENDED | REG_NOSUB);
      if (status == 0) {
        compiled->compiled = true;
        filter.pattern_ = std::move(compiled);
        filter.text_source_ = source;
      } else {
        std::array<char, 128> reason{};
        regerror(status, &compiled->regex, reason.data(), reason.size());
        filter.problems_.push_back(fmt::format("log filter: ignoring the text filter \"{}\": {}", source, reason.data()));
      }
    }
  }
  return filter;
}

LogStyle parse_style(std::optional<std::string_view> text) {
  if (text == "always") return LogStyle::Always;
  if (text == "never") return LogStyle::Never;
  return LogStyle::Auto;
}

std::string rfc3339_utc(std::int64_t unix_seconds) {
  const auto seconds = static_cast<std::time_t>(unix_seconds);
  std::tm utc{};
  if (gmtime_r(&seconds, &utc) == nullptr) return "0000-00-00T00:00:00Z";
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec);
}

std::string format_line(std::int64_t unix_seconds, LogLevel level, std::string_view target,
                        std::string_view message, bool colour) {
  const std::string_view name = level_name(level);
  std::string line;
  line.reserve(40 + target.size() + message.size());
  line += '[';
  line += rfc3339_utc(unix_seconds);
  line += ' ';
  if (colour) line += level_colour(level);
  line += name;
  if (colour) line += "\x1b[0m";
  line.append(5 - std::min<std::size_t>(name.size(), 5), ' ');
  line += ' ';
  // Targets and messages carry text from outside (a game's name, a peer's reason): every control character
  // but the line feed is escaped, so that none can drive the terminal that shows the log or forge a line of
  // its own. Escaped text has no control characters left, so a text escaped before passes unchanged.
  line += ov_base::escape_controls(target);
  line += "] ";
  for (std::string_view rest = message;;) {
    const std::size_t end = rest.find('\n');
    line += ov_base::escape_controls(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    line += "\n    ";
    rest.remove_prefix(end + 1);
  }
  line += '\n';
  return line;
}

std::optional<ov_platform::LogWriter> open_log_file(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::nullopt;
  // A failed rename (no earlier log, or another instance holding the old one) leaves the earlier file to be
  // truncated below: this run's log matters more than the last one.
  std::filesystem::rename(folder / kLogFile, folder / kOldLogFile, error);
  auto writer = ov_platform::LogWriter::create(folder / kLogFile);
  if (!writer) return std::nullopt;
  return std::move(*writer);
}

AppLogger::AppLogger(LogFilter filter, std::optional<ov_platform::LogWriter> file, bool colour)
    : filter_(std::move(filter)), file_(std::move(file)), colour_(colour) {}

bool AppLogger::enabled(LogLevel level, std::string_view target) const { return filter_.enabled(level, target); }

void AppLogger::log(LogLevel level, std::string_view target, std::string_view message) {
  if (!filter_.admits(message)) return;
  const auto now = std::chrono::system_clock::now();
  const std::int64_t seconds =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  const std::string line = format_line(seconds, level, target, message, colour_);
  const std::lock_guard lock(mutex_);
  if (file_) {
    // A full disk must not stop the game: the line is still on standard error.
    (void)file_->write_all(std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
  } else {
    write_stderr(line);
  }
}

bool use_colour(LogStyle style, bool writes_file, bool stderr_is_terminal) {
  switch (style) {
    case LogStyle::Always: return true;
    case LogStyle::Never: return false;
    case LogStyle::Auto: return !writes_file && stderr_is_terminal;
  }
  ov_base::fatal("log style out of range");
}

bool install_logger() {
  // A logger someone else installed stays (tests install capturing ones); looking costs a moment without
  // one, which is harmless this early.
  if (ov_base::Logger* other = ov_base::set_logger(nullptr)) {
    ov_base::set_logger(other);
    return false;
  }
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return false;

  const std::optional<std::string_view> filter_text = env(kFilterVariable);
  LogFilter filter =
      parse_filter(filter_text && !filter_text->empty() ? *filter_text : kDefaultFilter);
  std::optional<ov_platform::LogWriter> file;
  if (const auto folder = ov_platform::crash::crash_folder()) file = open_log_file(*folder);
  const bool colour = use_colour(parse_style(env(kStyleVariable)), file.has_value(), isatty(STDERR_FILENO) == 1);

  const std::vector<std::string> problems = filter.problems();
  const ov_base::LogLevelFilter max_level = filter.max_level();
  // Lives until the process ends: threads may log while static objects are destroyed.
  auto* logger = new AppLogger(std::move(filter), std::move(file), colour);
  ov_base::set_logger(logger);
  ov_base::set_max_log_level(max_level);
  for (const std::string& problem : problems) ov_base::log_message(ov_base::LogLevel::Warn, "ov_app", problem);
  return true;
}

}  // namespace ov_app::logger
