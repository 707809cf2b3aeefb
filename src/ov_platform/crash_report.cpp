// Reading crash files back into reports, deleting them, and scrubbing private strings from report texts.
#include "ov_base/float_text.hpp"
#include "ov_base/utf8.hpp"
#include "ov_platform/crash.hpp"
#include "ov_platform/internal/os_error.hpp"

#include <locale.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <vector>

namespace ov_platform::crash {
namespace {

// Both the read from disk and the parse stop here, so a text handed straight to `parse_report` is
// cut like a file is.
constexpr std::size_t kReportBytes = 24000;

// The byte length of the first `count` characters of valid UTF-8 `text` (all of it when shorter).
std::size_t bytes_of_chars(std::string_view text, std::uint64_t count) {
  std::size_t at = 0;
  for (std::uint64_t taken = 0; at < text.size() && taken < count; ++taken) {
    // Takes the lead byte, then its continuation bytes (10xxxxxx): one character of "\xC3\xA9x" is
    // 2 bytes long. A huge `count` is harmless because the end of the text stops the loop.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

// The lines of `text` split at line feeds, each without a carriage return just before its line feed; an
// empty text has no lines.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    // A text ending in a line feed gives no extra empty line: "a\n" is one line.
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A Unicode letter or digit, or "_": the characters that continue a word.
bool is_word_char(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  // Made once and kept for the life of the process. Naming the locale here keeps the answer
  // independent of the locale the process runs in.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) return true;
  return iswalnum_l(static_cast<wint_t>(c), utf8) != 0;
}

// The character that starts at `at`, or nothing at the end (an invalid byte counts as a non-word byte).
std::optional<char32_t> char_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return std::nullopt;
  if (const auto decoded = ov_base::decode_utf8_char(text.substr(at))) return decoded->code_point;
  return U'\uFFFD';
}

// An invalid byte counts as length 1, so the copy loop in `scrub` always moves forward and passes
// such bytes through unchanged.
std::size_t char_length_at(std::string_view text, std::size_t at) {
  if (const auto decoded = ov_base::decode_utf8_char(text.substr(at))) return decoded->length;
  return 1;
}

// Steps back over continuation bytes to the start of the character. For `at` = 2 in
// "\xC3\xA9Kestrel" it reaches byte 0 and decodes the whole letter, which then blocks a word
// match.
std::optional<char32_t> char_before(std::string_view text, std::size_t at) {
  if (at == 0) return std::nullopt;
  std::size_t start = at - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return char_at(text, start);
}

// The end of the text counts as a boundary too.
bool ends_a_word(std::string_view text, std::size_t end) {
  const auto next = char_at(text, end);
  return !next || !is_word_char(*next);
}

// Changes single bytes in place and never the length, so an offset into the result is the same
// offset into `text`. `scrub` depends on this.
std::string ascii_lower(std::string_view text, bool slashes) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (slashes && c == '\\') c = '/';
  }
  return out;
}

}  // namespace

// The header is walked twice: first for the message length, which decides how the body is split,
// then for the fields. The views all point into the local `text`; the report holds its own copies.
std::optional<CrashReport> parse_report(std::string_view bytes) {
  const std::string text = ov_base::from_utf8_lossy(bytes.substr(0, kReportBytes));
  const std::size_t split = text.find("\n\n");
  if (split == std::string::npos) return std::nullopt;
  const std::string_view header = std::string_view(text).substr(0, split);
  const std::string_view body = std::string_view(text).substr(split + 2);
  const std::vector<std::string_view> lines = lines_of(header);

  CrashReport report;
  std::optional<std::uint64_t> message_length;
  for (const std::string_view line : lines) {
    if (line.starts_with("messageLength: ")) {
      // 15 is the length of "messageLength: ". A value that does not parse, such as one above the
      // 64-bit range, leaves this empty and the body is split at its first empty line instead.
      message_length = ov_base::parse_int<std::uint64_t>(line.substr(15));
      break;
    }
  }
  if (message_length) {
    const std::size_t cut = bytes_of_chars(body, *message_length);
    report.message = body.substr(0, cut);
    std::string_view rest = body.substr(cut);
    // The separator is dropped only when it is there; when the length ends elsewhere, the rest is
    // kept as it stands.
    if (rest.starts_with("\n\n")) rest.remove_prefix(2);
    report.backtrace = rest;
  } else {
    const std::size_t gap = body.find("\n\n");
    report.message = body.substr(0, gap);
    if (gap != std::string_view::npos) report.backtrace = body.substr(gap + 2);
  }

  std::optional<std::string> quality;
  std::optional<double> render_scale;
  for (const std::string_view line : lines) {
    const std::size_t colon = line.find(": ");
    // One line without ": " refuses the whole file, while an unknown key is passed over. The first
    // ": " splits, so a value may contain another.
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, colon);
    const std::string_view value = line.substr(colon + 2);
    if (key == "version") {
      report.version = value;
    } else if (key == "location") {
      report.location = value;
    } else if (key == "quality") {
      quality = std::string(value);
    } else if (key == "time") {
      const auto time = ov_base::parse_int<std::uint64_t>(value);
      if (!time) return std::nullopt;
      report.time = *time;
    } else if (key == "uptime") {
      const auto uptime = ov_base::parse_f64(value);
      if (!uptime) return std::nullopt;
      report.uptime = *uptime;
    } else if (key == "renderScale") {
      // Unlike a bad time or uptime, a bad scale does not refuse the report; it only costs the
      // quality, which needs both lines.
      render_scale = ov_base::parse_f64(value);
    }
  }
  if (quality && render_scale) report.quality.emplace(std::move(*quality), *render_scale);
  // Keeps the promise that a report's message is never empty, for example with "messageLength: 0"
  // or a body that starts with an empty line.
  if (report.message.empty()) return std::nullopt;
  return report;
}

std::optional<CrashReport> read_report() {
  const auto folder = crash_folder();
  if (!folder) return std::nullopt;
  const auto bytes = internal::read_file((*folder / "crash.txt").string(), kReportBytes);
  if (!bytes) return std::nullopt;
  return parse_report(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

void discard_report() {
  // `unlink` removes the name itself, so a symbolic link there goes and its target stays.
  if (const auto folder = crash_folder()) ::unlink((*folder / "crash.txt").c_str());
}

// Scans from left to right, comparing in a lowered copy but copying from `text`, so whatever is
// not replaced keeps its case and separators. At each position the paths are tried first, then the
// words, else one character is copied.
std::string scrub(std::string_view text, std::span<const std::string> private_strings) {
  std::vector<std::string> paths;
  std::vector<std::string> words;
  for (const std::string& item : private_strings) {
    std::string_view trimmed = ov_base::trim(item);
    while (!trimmed.empty() && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.remove_suffix(1);
    // Trailing separators are already gone, so "Kestrel/" is a word here and "D:\" becomes "D:",
    // too short to keep. The minimum sizes stop tiny strings from blotting out ordinary text.
    if (trimmed.find_first_of("/\\") != std::string_view::npos) {
      if (trimmed.size() > 3) paths.push_back(ascii_lower(trimmed, true));
    } else {
      std::size_t chars = 0;
      for (const char c : trimmed) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
      if (chars >= 3) words.push_back(ascii_lower(trimmed, false));
    }
  }
  // Longest first, because the first match wins: with "/home/k" ahead of
  // "/home/k/.local/state/Ombrevel", the longer path would leave its tail in the text.
  std::stable_sort(paths.begin(), paths.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());

  const std::string matching = ascii_lower(text, true);
  const std::string_view m = matching;
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    bool replaced = false;
    for (const std::string& path : paths) {
      if (m.substr(at).starts_with(path) && ends_a_word(text, at + path.size())) {
        out += '~';
        at += path.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      // Looks at the original text, not at `out`, so an earlier "~" does not change what counts as
      // a boundary.
      const auto before = char_before(text, at);
      if (!before || !is_word_char(*before)) {
        for (const std::string& word : words) {
          if (m.substr(at).starts_with(word) && ends_a_word(text, at + word.size())) {
            out += '~';
            at += word.size();
            replaced = true;
            break;
          }
        }
      }
    }
    if (!replaced) {
      const std::size_t length = char_length_at(text, at);
      out += text.substr(at, length);
      at += length;
    }
  }
  return out;
}

}  // namespace ov_platform::crash
