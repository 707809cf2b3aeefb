/*
 * Checks the chat line cleaning through its public function, comparing exact output. Two tables
 * cover white space and dropped characters, and a third test covers the length cap at its edges.
 * Each table row carries a name that is printed when its comparison fails, and the loop then goes
 * on to the next row.
 */
#include "ov_rules/chat.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ov_rules::chat {
namespace {

TEST(CleanChatText, CollapsesAndTrimsWhiteSpace) {
  struct Case {
    std::string_view name;
    std::string_view in;
    std::string_view out;
  };
  const Case cases[] = {
      {"only spaces and tabs", "  \t \t ", ""},
      {"tab, two spaces and a line feed", "hello\t  \nthere", "hello there"},
      {"leading and trailing", "  hi  ", "hi"},
      {"no-break and ideographic spaces", "a\u00A0\u3000b", "a b"},
      {"next line is white space, not a control", "a\u0085b", "a b"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(clean_chat_text(c.in), c.out) << c.name;
}

TEST(CleanChatText, DropsInvisibleCharactersWithoutLeavingASpace) {
  struct Case {
    std::string_view name;
    // Owns its text because one row joins strings at run time; a view of that temporary would
    // dangle once the table is built.
    std::string in;
    std::string_view out;
  };
  const Case cases[] = {
      {"zero-width space", "a\u200Bb", "ab"},
      {"controls", std::string("a\x01\x1B\x7F") + "\u0090b", "ab"},
      {"bidi overrides", "a\u202Eb\u2066c", "abc"},
      {"byte order mark", "\uFEFFhi", "hi"},
      {"soft hyphen", "co\u00ADop", "coop"},
      {"private use", "a\uE000\U000F0000\U0010FFFDb", "ab"},
      {"noncharacters", "a\uFDD0\uFFFE\U0001FFFF\U0010FFFFb", "ab"},
      {"tag characters", "a\U000E0001\U000E0041b", "ab"},
      {"a dropped character between spaces keeps one space", "a \u200B b", "a b"},
      {"ordinary marks stay", "caf\u00E9 \u2019ok\u2019 \u2014 \u00D7", "caf\u00E9 \u2019ok\u2019 \u2014 \u00D7"},
      {"invalid bytes read as replacement characters",
       "a\xFF"
       "b",
       "a\uFFFDb"},
  };
  for (const Case& c : cases) EXPECT_EQ(clean_chat_text(c.in), c.out) << c.name;
}

TEST(CleanChatText, CapsTheLineAtTwoHundredCharacters) {
  EXPECT_EQ(clean_chat_text(std::string(250, 'x')), std::string(200, 'x'));
  // At the first y, 199 characters are written and a space is pending. The space would be the
  // 200th and last, so the line ends without it.
  EXPECT_EQ(clean_chat_text(std::string(199, 'x') + " yyy"), std::string(199, 'x'));
  // One character fewer leaves room for both: the space is the 199th and the first y the 200th.
  EXPECT_EQ(clean_chat_text(std::string(198, 'x') + " yyy"), std::string(198, 'x') + " y");
  // Characters are counted, not bytes: 250 two-byte letters keep 200 letters.
  std::string wide;
  for (int i = 0; i < 250; ++i) wide += "\u00E6";
  const std::string cleaned = clean_chat_text(wide);
  // 200 letters of two bytes each; a cap on bytes would have stopped at 100 letters.
  EXPECT_EQ(cleaned.size(), 400u);
  // Dropped characters do not count.
  EXPECT_EQ(clean_chat_text(std::string(300, '\x01') + "ok"), "ok");
}

}  // namespace
}  // namespace ov_rules::chat
