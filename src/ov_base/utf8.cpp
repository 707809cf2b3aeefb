/*
 * Reads, checks, writes, trims, splits and escapes UTF-8 text. Decoding rests on one scanner,
 * `sequence_at`, which judges the sequence at the front of a view and returns how many bytes to
 * step over; that length is at least 1, so the loops built on it end on malformed input too. The
 * trimming and splitting functions return views into the caller's text, which must outlive them,
 * while the decoding and escaping ones build new strings. `debug_quoted` and `escape_controls`
 * share `append_debug_escaped` for the written form of a character but differ in which characters
 * they hand to it.
 */
#include "ov_base/utf8.hpp"

#include <fmt/format.h>

namespace ov_base {
namespace {

// Length of the valid prefix of a sequence starting at `text[0]`: the full length when it is a valid
// sequence, else the length of its maximal subpart (at least 1), with `valid` set accordingly and
// `truncated` set when the text ended inside the sequence.
std::size_t sequence_at(std::string_view text, bool& valid, char32_t& code_point, bool* truncated = nullptr) {
  // Going through an unsigned byte keeps values from 0x80 up from comparing as negative where
  // `char` is signed. `text` must not be empty, since byte 0 is read without a check.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t b0 = byte(0);
  valid = false;
  if (b0 < 0x80) {
    valid = true;
    code_point = b0;
    return 1;
  }
  std::size_t need;
  std::uint8_t lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    code_point = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    code_point = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;   // no overlong forms
    if (b0 == 0xED) hi = 0x9F;   // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    code_point = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;   // no overlong forms
    if (b0 == 0xF4) hi = 0x8F;   // nothing past U+10FFFF
  } else {
    // Continuation bytes, 0xC0, 0xC1 and 0xF5 upward can start no valid sequence, so one byte is
    // used up and `code_point` stays unset.
    return 1;
  }
  for (std::size_t i = 1; i <= need; ++i) {
    if (i >= text.size()) {
      // The bytes before the end were all acceptable: "\xF0\x9F\x98" returns 3 with `truncated`
      // set and `valid` still false.
      if (truncated) *truncated = true;
      return i;
    }
    const std::uint8_t b = byte(i);
    // Only the second byte has a narrowed range. In "\xE0\x80" the 0x80 is below 0xA0, so the
    // length is 1 and the 0x80 is then judged as a fault of its own.
    const std::uint8_t low = i == 1 ? lo : 0x80;
    const std::uint8_t high = i == 1 ? hi : 0xBF;
    // The offending byte is not counted, so the next call starts at it: "\xE2\x80z" returns 2 and
    // the z survives.
    if (b < low || b > high) return i;
    // Each continuation byte adds six bits. For E2 80 94 the value goes from 0x2 to 0x80 to
    // 0x2014.
    code_point = (code_point << 6) | (b & 0x3F);
  }
  valid = true;
  return need + 1;
}

}  // namespace

std::string from_utf8_lossy(std::string_view bytes) {
  std::string out;
  // Just a starting size: a lone bad byte grows into the three bytes of U+FFFD.
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    bool valid;
    char32_t code_point;
    const std::size_t n = sequence_at(bytes, valid, code_point);
    if (valid) {
      out.append(bytes.substr(0, n));
    } else {
      out.append(kReplacementCharacter);
    }
    bytes.remove_prefix(n);
  }
  return out;
}

std::string from_utf8_lossy(std::span<const std::uint8_t> bytes) {
  return from_utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    bool valid;
    char32_t code_point;
    const std::size_t n = sequence_at(bytes, valid, code_point);
    if (!valid) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

std::optional<Utf8Fault> first_utf8_fault(std::string_view bytes) {
  std::size_t index = 0;
  while (index < bytes.size()) {
    bool valid;
    bool truncated = false;
    char32_t code_point;
    const std::size_t n = sequence_at(bytes.substr(index), valid, code_point, &truncated);
    // A length of 0 stands for a sequence cut off by the end, whatever number of bytes it had, so
    // that `utf8_error` can tell it from a real fault. `index` counts from the start of the whole
    // text, not of the view passed on.
    if (!valid) return Utf8Fault{index, truncated ? 0 : n};
    index += n;
  }
  return std::nullopt;
}

std::optional<std::string> utf8_error(std::string_view bytes) {
  const auto fault = first_utf8_fault(bytes);
  if (!fault) return std::nullopt;
  if (fault->error_len == 0) return fmt::format("incomplete utf-8 byte sequence from index {}", fault->valid_up_to);
  return fmt::format("invalid utf-8 sequence of {} bytes from index {}", fault->error_len, fault->valid_up_to);
}

std::optional<DecodedChar> decode_utf8_char(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool valid;
  char32_t code_point = 0;
  const std::size_t n = sequence_at(text, valid, code_point);
  if (!valid) return std::nullopt;
  return DecodedChar{code_point, n};
}

void append_utf8(std::string& out, char32_t c) {
  // Replacing these values keeps what is appended valid UTF-8 whatever `c` is.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
    out.append(kReplacementCharacter);
  } else if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // The lead byte takes the top bits and each later byte six more: U+2014 gives 0xE2, 0x80,
    // 0x94.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string_view trim_start(std::string_view text) {
  // Decoding gives nothing for an empty text or an invalid byte, and either ends the loop.
  while (const auto c = decode_utf8_char(text)) {
    if (!is_unicode_whitespace(c->code_point)) break;
    text.remove_prefix(c->length);
  }
  return text;
}

std::string_view trim_end(std::string_view text) {
  while (!text.empty()) {
    // Step back to the start of the last character: at most three continuation bytes.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    const auto c = decode_utf8_char(text.substr(start));
    // The length test catches a stray continuation byte after a whole character: in " \x80" the
    // step back reaches the space, whose length 1 does not reach the end, so nothing is trimmed.
    if (!c || start + c->length != text.size() || !is_unicode_whitespace(c->code_point)) break;
    text.remove_suffix(c->length);
  }
  return text;
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

std::vector<std::string_view> split_whitespace(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    const auto c = decode_utf8_char(text.substr(i));
    // An invalid byte is stepped over alone and stays in the current piece.
    const std::size_t n = c ? c->length : 1;
    if (c && is_unicode_whitespace(c->code_point)) {
      // `i == start` means white space at the front or directly after other white space, which
      // yields no piece.
      if (i > start) pieces.push_back(text.substr(start, i - start));
      start = i + n;
    }
    i += n;
  }
  if (text.size() > start) pieces.push_back(text.substr(start));
  return pieces;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // For "x\n" this leaves an empty text, so the loop ends without adding an empty last line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // One carriage return goes at most: "a\r\r\n" gives "a\r".
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

namespace {

// A range of code points with both ends included.
struct Range {
  char32_t first;
  char32_t last;
};

// Characters that print nothing visible of their own: controls, format characters, separators other than
// the space, private use and the noncharacters at the end of each plane.
constexpr Range kUnprintable[] = {
    {0x0000, 0x001F},   {0x007F, 0x00A0},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x1680, 0x1680},
    {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x2064},   {0x2066, 0x206F},
    {0x3000, 0x3000},   {0xE000, 0xF8FF},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F}, {0xF0000, 0x10FFFF},
};

bool printable(char32_t c) {
  // The mask ignores the plane and the lowest bit: 0x1FFFF & 0xFFFE is 0xFFFE.
  if ((c & 0xFFFE) == 0xFFFE) return false;  // U+FFFE and U+FFFF of every plane
  for (const Range& r : kUnprintable) {
    if (c >= r.first && c <= r.last) return false;
  }
  return true;
}

}  // namespace

void append_debug_escaped(std::string& out, char32_t c, char32_t quote) {
  switch (c) {
    case U'\\': out += "\\\\"; return;
    case U'\t': out += "\\t"; return;
    case U'\r': out += "\\r"; return;
    case U'\n': out += "\\n"; return;
    case U'\0': out += "\\0"; return;
    default: break;
  }
  if (c == quote) {
    out += '\\';
    append_utf8(out, c);
  } else if (printable(c)) {
    append_utf8(out, c);
  } else {
    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
  }
}

std::string escape_controls(std::string_view text) {
  // Decoding first is what lets `control_at` trust the byte after a lead byte.
  std::string lossy = from_utf8_lossy(text);
  // C0 and DEL are single bytes; a C1 control is U+0080 to U+009F, "\xC2\x80" to "\xC2\x9F" in valid UTF-8.
  const auto control_at = [&](std::size_t i) -> std::size_t {
    const auto byte = static_cast<std::uint8_t>(lossy[i]);
    if (byte < 0x20 || byte == 0x7F) return 1;
    // No lower bound is needed: in valid UTF-8 the byte after 0xC2 is at least 0x80. 0xC2 0xA0 is
    // past C1 and is kept.
    if (byte == 0xC2 && i + 1 < lossy.size() && static_cast<std::uint8_t>(lossy[i + 1]) <= 0x9F) return 2;
    return 0;
  };
  std::size_t first = 0;
  while (first < lossy.size() && control_at(first) == 0) ++first;
  if (first == lossy.size()) return lossy;
  std::string out(std::string_view(lossy).substr(0, first));
  out.reserve(lossy.size() + 16);
  for (std::size_t i = first; i < lossy.size();) {
    const std::size_t length = control_at(i);
    if (length == 0) {
      // Copying byte by byte keeps longer characters whole, as none of their bytes matches a
      // control.
      out += lossy[i++];
      continue;
    }
    // After 0xC2 the second byte equals the code point: C2 9B is (2 << 6) | 0x1B, which is 0x9B.
    const char32_t c = length == 1 ? static_cast<char32_t>(static_cast<std::uint8_t>(lossy[i]))
                                   : static_cast<char32_t>(static_cast<std::uint8_t>(lossy[i + 1]));
    append_debug_escaped(out, c, U'"');
    i += length;
  }
  return out;
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  while (!text.empty()) {
    const auto decoded = decode_utf8_char(text);
    append_debug_escaped(out, decoded ? decoded->code_point : U'\uFFFD', U'"');
    // Invalid input advances one byte at a time, so "\xE2\x80" shows two U+FFFD here where
    // `from_utf8_lossy` gives one.
    text.remove_prefix(decoded ? decoded->length : 1);
  }
  out += '"';
  return out;
}

}  // namespace ov_base
