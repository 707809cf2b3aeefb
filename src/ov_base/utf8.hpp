// This file defines the game's handling of UTF-8 text from outside: lossy decoding that turns each maximal
// invalid subpart into U+FFFD, and Unicode white space (the White_Space property) for testing, trimming
// and splitting. Texts are std::string / std::string_view holding UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_base {

// The replacement character U+FFFD in UTF-8.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Decodes bytes as UTF-8, replacing each maximal subpart of an invalid sequence with U+FFFD.
std::string from_utf8_lossy(std::span<const std::uint8_t> bytes);
std::string from_utf8_lossy(std::string_view bytes);

// True when `bytes` is valid UTF-8 throughout.
bool is_valid_utf8(std::string_view bytes);

// Where a text first fails to be UTF-8: the length of its valid prefix, and the length of the maximal
// invalid subpart there (0 when the text ends inside a sequence that could still have been valid).
struct Utf8Fault {
  std::size_t valid_up_to;
  std::size_t error_len;
};
std::optional<Utf8Fault> first_utf8_fault(std::string_view bytes);

// Nothing when `bytes` is valid UTF-8, else the standard description of its first fault:
// "invalid utf-8 sequence of {n} bytes from index {i}" or "incomplete utf-8 byte sequence from index {i}".
std::optional<std::string> utf8_error(std::string_view bytes);

// Decodes one valid code point at the start of `text`, giving it and its length in bytes, or nothing when
// the text is empty or does not start with a valid sequence.
struct DecodedChar {
  char32_t code_point;
  std::size_t length;
};
std::optional<DecodedChar> decode_utf8_char(std::string_view text);

// Appends the UTF-8 form of a code point (a surrogate or a value past U+10FFFF appends U+FFFD).
void append_utf8(std::string& out, char32_t code_point);

// True for the code points with the Unicode White_Space property.
constexpr bool is_unicode_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The text without leading, trailing or both kinds of Unicode white space. Invalid bytes are not white space.
// True when `text` begins with `prefix` (given in lower case), ASCII letters of `text` compared without case:
// scheme tests of addresses ("https://", "http://").
constexpr bool starts_with_ascii_no_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);

// The non-empty pieces of the text between runs of Unicode white space.
std::vector<std::string_view> split_whitespace(std::string_view text);

// The lines of a settings text: the pieces between line feeds, each without a carriage return at its end; a
// final line feed ends the last line rather than starting an empty one.
std::vector<std::string_view> split_lines(std::string_view text);

// `text` (UTF-8; an invalid byte reads as U+FFFD) as a debug text in double quotes, so that odd characters in
// a name or a word read from outside show unambiguously in a message or log line: a backslash before every
// double quote and backslash, tab, CR, LF and NUL as \t, \r, \n and \0, and every other control or
// non-printable character (format characters such as the byte-order mark, separators other than the plain
// space, private use, noncharacters) as \u{hex}: "12 x", "\u{feff}0 0".
std::string debug_quoted(std::string_view text);

// `text` fit for a log line although it came from outside (a peer's or a server's reason, code, name or error
// text): each control character, C0 (U+0000 to U+001F), DEL and C1 (U+0080 to U+009F), written as
// `debug_quoted` writes it (\t, \r, \n, \0, else \u{hex}), so that such a text can neither start a line of its
// own nor drive the terminal that shows the log; every other character kept as it is (backslashes and quotes
// too), and invalid UTF-8 decoded to U+FFFD as `from_utf8_lossy` does: "full\n\u{1b}[2J".
std::string escape_controls(std::string_view text);

// Appends `c` as `debug_quoted` shows it inside the quote character `quote` (which gets a backslash; the other
// quote does not): a character's debug form is `'` + this with `'` + `'`.
void append_debug_escaped(std::string& out, char32_t c, char32_t quote);

}  // namespace ov_base
