/*
 * Checks the code helpers on plain text, wrong lengths, non-ASCII bytes and pasted links, mostly
 * through tables whose failures print the input.
 */
#include "ov_net/code.hpp"

#include <gtest/gtest.h>

namespace ov_net::code {
namespace {

TEST(ShortCodes, NormalizeKeepsAsciiLettersAndDigitsInUpperCase) {
  // The literal is split because a hex escape takes every hex digit after it, so the 9 would join
  // \xA9.
  EXPECT_EQ(normalize(" ab-c d\xC3\xA9" "9!x "), "ABCD9X");
  EXPECT_EQ(normalize(""), "");
}

TEST(ShortCodes, ValidCodesAreSixAlphabetCharacters) {
  struct Case {
    std::string_view text;
    bool valid;
  };
  // I, O, 0 and 1 are outside the alphabet; "ABC-23" has the right length and fails on its dash
  // alone.
  const Case cases[] = {
      {"ABC234", true}, {"ZZZ999", true}, {"ABCI23", false}, {"ABCO23", false}, {"ABC023", false},
      {"ABC123", false}, {"abc234", false}, {"ABC23", false}, {"ABC2345", false}, {"ABC-23", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid(c.text), c.valid) << c.text;
}

TEST(ShortCodes, DisplayPutsADashInSixAsciiCharacters) {
  EXPECT_EQ(display("ABC234"), "ABC-234");
  EXPECT_EQ(display("abcdef"), "abc-def");
  EXPECT_EQ(display("ABCDE"), "ABCDE");
  EXPECT_EQ(display("ABCDEFG"), "ABCDEFG");
  // Four letters and one two-byte character make six bytes, so only the ASCII check keeps the dash
  // out.
  EXPECT_EQ(display("ABCD\xC3\xA9"), "ABCD\xC3\xA9");
  EXPECT_EQ(display(""), "");
}

TEST(ShortCodes, TypedTextIsCleanedAndFormatted) {
  struct Case {
    std::string_view typed;
    std::string_view shown;
  };
  const Case cases[] = {
      {"abcd", "ABC-D"},
      {"ab", "AB"},
      {"abcdefgh", "ABC-DEF"},
      {"", ""},
      {"--", ""},
      {"abc-def", "ABC-DEF"},
      {"https://play.example/join/xyz-234?from=mail", "XYZ-234"},
      {"see /join/ab c", "AB"},
      {"https://play.example/join/", ""},
      {"x/join/abc/join/def", "ABC"},
  };
  for (const Case& c : cases) EXPECT_EQ(from_typed(c.typed), c.shown) << c.typed;
}

}  // namespace
}  // namespace ov_net::code
