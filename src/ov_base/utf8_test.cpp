/*
 * Checks the UTF-8 functions mostly through tables of input and expected output, run in loops
 * whose failure message names the row. The rows sit on the edges of the rules: the first and last
 * control, the byte just past a range, sequences cut short by the end or by another character. The
 * last two tests stand outside the namespace and so qualify the functions they call.
 */
#include "ov_base/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ov_base {
namespace {

// A `std::string` rather than a view, so that the tables can join it to literals with +.
const std::string kFffd(kReplacementCharacter);

TEST(FromUtf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // In the "unicode example" row F1 80 80, E1 80 and C2 are one subpart each, which makes three
  // U+FFFD between a and b. Literals are split, as in "\xC3" "A", because a hex escape would
  // otherwise take the following letter as another digit.
  const Case cases[] = {
      {"ascii", "abc", "abc"},
      {"valid multibyte", "\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80"},
      {"lone continuation", "a\x80z", "a" + kFffd + "z"},
      {"two continuations are two subparts", "\x80\xBF", kFffd + kFffd},
      {"truncated three-byte is one subpart", "\xE2\x80z", kFffd + "z"},
      {"truncated four-byte at end", "\xF0\x9F\x98", kFffd},
      {"overlong two-byte lead", "\xC0\xAF", kFffd + kFffd},
      {"overlong three-byte", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
      {"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"past U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"F5 lead", "\xF5\x80", kFffd + kFffd},
      {"FF", "\xFF", kFffd},
      {"lead then ascii", "\xC3" "A", kFffd + "A"},
      {"unicode example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + kFffd + kFffd + kFffd + "b" + kFffd + "c" + kFffd + kFffd + "d"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(from_utf8_lossy(std::string_view(c.bytes)), c.text) << c.name;
    // Decoding changes nothing exactly when the input is valid, so comparing the two columns gives
    // the expected answer.
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.text) << c.name;
  }
}

TEST(Utf8Error, NamesTheFirstFaultAndItsLength) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> error;
  };
  // After 0xED the second byte may be 0x9F at most, so ED A0 80 is faulted after one byte, and the
  // x before it makes the index 1.
  const Case cases[] = {
      {"valid", "a\xC3\xA9", std::nullopt},
      {"bad lead byte", "ab\xFF", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"broken after two bytes", "\xE2\x80z", "invalid utf-8 sequence of 2 bytes from index 0"},
      {"surrogate second byte", "x\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 1"},
      {"ends inside a sequence", "abc\xF0\x9F\x98", "incomplete utf-8 byte sequence from index 3"},
      {"lone lead at the end", "\xC3", "incomplete utf-8 byte sequence from index 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_error(c.bytes), c.error) << c.name;
}

TEST(AppendUtf8, EncodesEveryLengthAndReplacesNonCharacters) {
  std::string out;
  // One code point for each encoded length, from one byte to four.
  for (char32_t c : {U'A', U'\u00E9', U'\u2014', U'\U0001F600'}) append_utf8(out, c);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80");
  out.clear();
  // The first surrogate, then the first value past the Unicode range.
  append_utf8(out, 0xD800);
  append_utf8(out, 0x110000);
  EXPECT_EQ(out, kFffd + kFffd);
}

TEST(UnicodeWhitespace, TrimsAndSplitsOnEveryWhiteSpaceCharacter) {
  // U+3000 ideographic space, U+00A0 no-break space, U+2028 line separator, U+0085 next line.
  const std::string text = "\xE3\x80\x80 \t a\xC2\xA0" "b\xE2\x80\xA8\n c \xC2\x85";
  EXPECT_EQ(trim(text), "a\xC2\xA0" "b\xE2\x80\xA8\n c");
  EXPECT_EQ(trim_start(text), "a\xC2\xA0" "b\xE2\x80\xA8\n c \xC2\x85");
  // U+200A takes three bytes, so this steps back over continuation bytes before reaching the plain
  // space.
  EXPECT_EQ(trim_end("x \xE2\x80\x8A"), "x");
  const auto pieces = split_whitespace(text);
  // An assertion that stops the test, because the lines below index the three pieces.
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0], "a");
  EXPECT_EQ(pieces[1], "b");
  EXPECT_EQ(pieces[2], "c");
  EXPECT_EQ(trim(" \t\r\n"), "");
  EXPECT_TRUE(split_whitespace("  ").empty());
  // The empty line between two line feeds is kept, and so is a carriage return inside a line.
  EXPECT_EQ(split_lines("a b\r\n\nc\rd\ne"), (std::vector<std::string_view>{"a b", "", "c\rd", "e"}));
  EXPECT_EQ(split_lines("x\n"), std::vector<std::string_view>{"x"});
  EXPECT_TRUE(split_lines("").empty());
  // Zero-width space (U+200B) and invalid bytes are not white space.
  EXPECT_EQ(trim("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");
  // The space goes, then the invalid byte stops the trimming.
  EXPECT_EQ(trim("\x80 "), "\x80");
  EXPECT_FALSE(is_unicode_whitespace(U'\u200B'));
  EXPECT_TRUE(is_unicode_whitespace(U'\u1680'));
}

}  // namespace
}  // namespace ov_base

TEST(EscapeControls, WritesOutEveryControlAndKeepsEveryOtherCharacter) {
  const struct {
    const char* name;
    // Rows holding a NUL give their length, since a view made from a bare literal ends at the
    // first NUL.
    std::string_view text;
    // Raw literals, so a backslash here is one the function must have written.
    std::string_view logged;
  } cases[] = {
      {"plain text is kept", "full", "full"},
      {"a line feed cannot start a record", "full\nERROR ov_app: forged", R"(full\nERROR ov_app: forged)"},
      {"tab, CR and NUL", std::string_view("a\tb\rc\0d", 7), R"(a\tb\rc\0d)"},
      {"terminal escape", "\x1B[2J\x1B]0;title\x07", R"(\u{1b}[2J\u{1b}]0;title\u{7})"},
      {"first and last C0, and DEL", std::string_view("\x01\x1F\x7F", 3), R"(\u{1}\u{1f}\u{7f})"},
      {"C1: first, NEL, CSI, last", "\xC2\x80\xC2\x85\xC2\x9B\xC2\x9F", R"(\u{80}\u{85}\u{9b}\u{9f})"},
      {"just past C1 is kept", "\xC2\xA0\xC2\xAD", "\xC2\xA0\xC2\xAD"},
      {"other UTF-8, quotes and backslashes are kept", "caf\xC3\xA9 \xE2\x80\x94 \"a\\b\" \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xE2\x80\x94 \"a\\b\" \xF0\x9F\x98\x80"},
      {"format characters are kept", "\xE2\x80\xAE\xEF\xBB\xBF", "\xE2\x80\xAE\xEF\xBB\xBF"},
      {"invalid UTF-8 is U+FFFD, once a maximal subpart", "a\xE2\x80\n\xFF", "a\xEF\xBF\xBD\\n\xEF\xBF\xBD"},
      {"a lone C1 byte is invalid, not C1", "\x9B[2J", "\xEF\xBF\xBD[2J"},
      {"a lead cut off by the end", "x\xC2", "x\xEF\xBF\xBD"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ov_base::escape_controls(c.text), c.logged) << c.name;
}

TEST(DebugQuoted, EscapesWhatWouldReadAmbiguously) {
  const struct {
    std::string_view text;
    std::string_view shown;
  } cases[] = {
      {"12 x", R"("12 x")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {std::string_view("\t\r\n\0", 4), R"("\t\r\n\0")"},
      {"\xEF\xBB\xBF" "0 0", R"("\u{feff}0 0")"},
      {"\x7F\xC2\xAD", R"("\u{7f}\u{ad}")"},
      {"caf\xC3\xA9 '", R"("café '")"},
      {"\xFF", "\"\xEF\xBF\xBD\""},
  };
  // The expected text serves as the label, as these rows have no name.
  for (const auto& c : cases) EXPECT_EQ(ov_base::debug_quoted(c.text), c.shown) << c.shown;
  // The character form is begun by hand with its opening quote; with `'` as the quote, `'` gains a
  // backslash and `"` does not.
  std::string ch = "'";
  ov_base::append_debug_escaped(ch, U'\'', U'\'');
  ov_base::append_debug_escaped(ch, U'"', U'\'');
  EXPECT_EQ(ch, R"('\'")");
}
