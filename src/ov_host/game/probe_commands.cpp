/*
 * Turns text lines into commands on a running LiveHost, in builds where OV_PROBE_COMMANDS_BUILT is
 * nonzero; in others the same functions are inert. The environment names a file, and each
 * read_commands call runs the complete lines appended since the last one, pairing each line with
 * its answer. The CommandFile carries the byte offset between calls, so the caller must pass the
 * same one back.
 */
#include "ov_host/game/probe_commands.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <system_error>

// OV_PROBE_COMMANDS_BUILT is 1 only in a build configured with OV_PROBE_COMMANDS (src/ov_host/CMakeLists.txt).
#ifndef OV_PROBE_COMMANDS_BUILT
#error "OV_PROBE_COMMANDS_BUILT is set by the build"
#endif

namespace ov_host::game::probe {

bool built() { return OV_PROBE_COMMANDS_BUILT != 0; }

#if OV_PROBE_COMMANDS_BUILT
namespace {

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < line.size()) {
    // The last word has no space after it: find gives npos, and without the clamp to the line's
    // size, end + 1 would wrap to 0 and the loop would start over.
    const std::size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) out.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

std::optional<double> number_of(std::string_view word) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be a finite number: "1.5x" stops early, and from_chars itself accepts
  // "inf" and "nan".
  if (error != std::errc{} || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::string run_command(LiveHost& host, std::string_view line) {
  const std::vector<std::string_view> words = words_of(line);
  if (words.empty()) return "unknown command";
  if (words[0] == "put" && (words.size() == 4 || words.size() == 5)) {
    const std::optional<double> x = number_of(words[2]), z = number_of(words[3]);
    const std::optional<double> facing = words.size() == 5 ? number_of(words[4]) : std::nullopt;
    // A facing that was given but does not parse refuses the command, instead of passing for one
    // left out.
    if (!x || !z || (words.size() == 5 && !facing)) return "refused: put MEMBER X Z [FACING] takes numbers";
    return host.put_knight(words[1], *x, *z, facing);
  }
  return "unknown command";
}

CommandFile command_file_from_environment() {
  const char* from = std::getenv(kCommandsVariable);
  if (from == nullptr || *from == '\0') return {};
  return {.path = std::filesystem::path(from), .read = 0};
}

std::vector<std::pair<std::string, std::string>> read_commands(LiveHost& host, CommandFile& file) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!file.path) return out;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(*file.path, error);
  if (error || size <= file.read) return out;
  std::ifstream in(*file.path, std::ios::binary);
  if (!in) return out;
  in.seekg(static_cast<std::streamoff>(file.read));
  std::string text(static_cast<std::size_t>(size - file.read), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    const std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    if (!line.empty()) out.emplace_back(std::string(line), run_command(host, line));
  }
  // Only bytes through the last newline count as read. With "put a 1 2\nput b", start ends at 10,
  // so "put b" is read again once its line is complete.
  file.read += start;
  return out;
}
#else
std::string run_command(LiveHost&, std::string_view) { return "refused: this build runs no probe commands"; }

CommandFile command_file_from_environment() { return {}; }

std::vector<std::pair<std::string, std::string>> read_commands(LiveHost&, CommandFile&) { return {}; }
#endif

}  // namespace ov_host::game::probe
