/*
 * Runs the JSON string quoting over a table of inputs, from empty text to multi-byte characters,
 * and compares each result byte for byte with the expected quoted form.
 */
#include "ov_platform/json.hpp"

#include <gtest/gtest.h>

namespace ov_platform {
namespace {

TEST(AppendJsonString, EscapesQuotesBackslashesAndControlCharactersOnly) {
  struct Case {
    std::string_view name;
    std::string_view text;
    std::string_view json;
  };
  const Case cases[] = {
      {"empty", "", R"("")"},
      {"quote, backslash, tab, letter", "\"\\\ta", R"("\"\\\ta")"},
      {"line breaks", "a\nb\rc", R"("a\nb\rc")"},
      {"backspace and unit separator", "\x08\x1f", R"("\u0008\u001f")"},
      {"delete and slash unchanged", "\x7f/", "\"\x7f/\""},
      {"non-ASCII unchanged", "Kestrel \xC3\xA9\xE2\x82\xAC", "\"Kestrel \xC3\xA9\xE2\x82\xAC\""},
  };
  for (const Case& c : cases) {
    // The buffer starts with text of its own, so a version that overwrote it instead of appending
    // would fail.
    std::string buffer = "x:";
    append_json_string(buffer, c.text);
    EXPECT_EQ(buffer, std::string("x:") + std::string(c.json)) << c.name;
  }
}

}  // namespace
}  // namespace ov_platform
