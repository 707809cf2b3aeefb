/*
 * Checks the index parser, its error text and the choice of chunk paths with tables of named
 * cases. Good inputs are compared as whole sets, so a missing or an extra coordinate fails; bad
 * inputs are compared by the full message from `describe`, which pins the line number and the
 * quoting together. The last test covers the arena block and both folders.
 */
#include "ov_world/chunk_index.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_world::streaming {
namespace {

// Copies byte for byte, so deliberately broken UTF-8 such as \xFF reaches the parser as 255.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::string forty_lines_bad_last() {
  std::string text;
  for (int k = 1; k < 40; ++k) text += fmt::format("{} {}\n", k, -k);
  return text + "1 2 3\n";
}

TEST(ChunkIndex, ReadsEveryListedCoordinateOnce) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<ChunkCoord> chunks;
  };
  // The literals with Unicode spaces are split before a digit because a hex escape takes every hex
  // digit that follows: "\xA0" joined to "8" would read as one escape.
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"comments and blank lines", "# header\n\n   \t\n# 1 2\n", {}},
      {"plain, spaced, signed", "0 0\n  3\t-4  # a comment\n+7 -1\n", {{0, 0}, {3, -4}, {7, -1}}},
      {"CR LF endings", "1 2\r\n3 4\r\n", {{1, 2}, {3, 4}}},
      {"no final line ending", "5 6", {{5, 6}}},
      {"listed twice counts once", "1 1\n1 1\n", {{1, 1}}},
      {"the i32 limits", "-2147483648 2147483647\n", {{-2147483648, 2147483647}}},
      {"Unicode spaces separate and trim", "\xC2\xA0" "8\xE3\x80\x80" "9\xE2\x80\xA8\n", {{8, 9}}},
      {"an invalid byte in a comment", "2 3 # \xFF\n", {{2, 3}}},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_chunk_index(bytes_of(c.text));
    // The streamed text is evaluated only when the assertion fails, which is just when `error()`
    // may be read.
    ASSERT_TRUE(parsed.has_value()) << c.name << ": " << describe(parsed.error());
    EXPECT_EQ(*parsed, ChunkSet(c.chunks.begin(), c.chunks.end())) << c.name;
  }
}

TEST(ChunkIndex, StopsAtTheFirstBadLineNamingItInDebugQuotes) {
  struct Case {
    std::string name;
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"not a number", "1 2\n\n# c\n\n\n\n12 x\n", R"(chunks/index.txt: line 7: expected "i j", got "12 x")"},
      {"one token", "5\n", R"(chunks/index.txt: line 1: expected "i j", got "5")"},
      {"three tokens at line 40, after 39 good ones", forty_lines_bad_last(),
       R"(chunks/index.txt: line 40: expected "i j", got "1 2 3")"},
      {"joined by a comma", "1,2\n", R"(chunks/index.txt: line 1: expected "i j", got "1,2")"},
      {"past the i32 range", "2147483648 0\n", R"(chunks/index.txt: line 1: expected "i j", got "2147483648 0")"},
      {"a sign alone", "- 1\n", R"(chunks/index.txt: line 1: expected "i j", got "- 1")"},
      {"two signs", "+-1 1\n", R"(chunks/index.txt: line 1: expected "i j", got "+-1 1")"},
      {"a byte-order mark is not white space", "\xEF\xBB\xBF" "0 0\n",
       R"(chunks/index.txt: line 1: expected "i j", got "\u{feff}0 0")"},
      {"quotes, backslashes and tabs are escaped", "\"a\\\tb\" 1\n",
       R"(chunks/index.txt: line 1: expected "i j", got "\"a\\\tb\" 1")"},
      {"an invalid byte outside a comment", "1 \xFF\n",
       "chunks/index.txt: line 1: expected \"i j\", got \"1 \xEF\xBF\xBD\""},
      {"a control character", "1\x01 2\n", R"(chunks/index.txt: line 1: expected "i j", got "1\u{1} 2")"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_chunk_index(bytes_of(c.text));
    ASSERT_FALSE(parsed.has_value()) << c.name;
    EXPECT_EQ(describe(parsed.error()), c.message) << c.name;
  }
}

TEST(ChunkIndex, ArenaBlockAndPaths) {
  // One start coordinate lies in the block and one outside, so 25 more inserts give 26 entries,
  // not 27.
  ChunkSet set{{300, 300}, {0, 0}};
  add_arena_block(set);
  EXPECT_EQ(set.size(), 26u);
  struct Case {
    ChunkCoord coord;
    std::string path;
  };
  // 299 and 305 fall just outside the block on i alone, while 304, 304 is its last corner.
  const Case cases[] = {
      {{302, 300}, "arena/302_300.bin"}, {{299, 300}, "chunks/299_300.bin"}, {{304, 304}, "arena/304_304.bin"},
      {{305, 302}, "chunks/305_302.bin"}, {{-3, 12}, "chunks/-3_12.bin"},
  };
  for (const Case& c : cases) EXPECT_EQ(chunk_path(c.coord), c.path);
}

}  // namespace
}  // namespace ov_world::streaming
