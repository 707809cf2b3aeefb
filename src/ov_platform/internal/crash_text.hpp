// This file defines the composition of the crash file's text, shared by every crash path. It allocates
// nothing and calls nothing that a signal handler may not call, so the fatal-signal path uses it as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace ov_platform::internal {

// The message block keeps at most this many characters.
inline constexpr std::size_t kCrashMessageChars = 500;
// The whole text keeps at most this many characters (so at most four times as many bytes).
inline constexpr std::size_t kCrashTextChars = 6000;
inline constexpr std::size_t kCrashTextBytes = 4 * kCrashTextChars;

// What a crash file says. `quality_lines` is empty or the two finished lines "quality: ...\n" and
// "renderScale: ...\n".
struct CrashFacts {
  std::string_view version;
  std::uint64_t time_seconds = 0;
  double uptime_seconds = 0.0;
  std::string_view location;
  std::string_view message;
  std::string_view quality_lines;
  std::string_view backtrace;
};

// Writes the crash file's text into `out` (at least kCrashTextBytes long) and returns its length in bytes:
// the header lines, an empty line, the message cut to 500 characters, two line feeds and the backtrace, the
// whole cut to 6000 characters. Texts are taken as UTF-8; line breaks in the version and the location
// become spaces.
std::size_t compose_crash_text(const CrashFacts& facts, std::span<char> out);

// Appends `text` to `out` at `*length`, replacing carriage returns and line feeds by spaces, within `out`'s
// size. Used to prepare the quality lines.
void append_one_line(std::span<char> out, std::size_t* length, std::string_view text);

}  // namespace ov_platform::internal
