/*
 * Checks the offset of the first NUL byte, and the line and column of bytes in a three-line text,
 * up to its end and one past it.
 */
#include "ov_base/json_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ov_base {
namespace {

using namespace std::string_literals;

TEST(JsonUnreadTail, IsTheFirstNulByte) {
  EXPECT_EQ(json_unread_tail("{}"), std::nullopt);
  EXPECT_EQ(json_unread_tail("{} \r\n\t"), std::nullopt);
  // The s suffix keeps the embedded NUL; a view made from the plain literal would end before it.
  EXPECT_EQ(json_unread_tail("{}\0garbage {"s), 2u);
  EXPECT_EQ(json_unread_tail("{}  \0\0"s), 4u);
  EXPECT_EQ(json_unread_tail("\0"s), 0u);
}

TEST(TextPlace, CountsLinesAndByteColumnsFromOne) {
  // Nine bytes: line feeds at 2 and 5, the two-byte letter at 6 and 7, and x at 8, which is column
  // 8 - 6 + 1 = 3.
  const std::string text = "ab\ncd\n\xC3\xA9x";
  struct Case {
    std::size_t offset;
    TextPlace place;
  };
  const Case cases[] = {
      {0, {1, 1}}, {2, {1, 3}},  // the line feed ends line 1
      {3, {2, 1}}, {6, {3, 1}}, {8, {3, 3}},  // é is two bytes
      {9, {3, 4}},                           // the end, after the last byte
  };
  for (const Case& c : cases) {
    const TextPlace got = text_place(text, c.offset);
    EXPECT_EQ(got.line, c.place.line) << c.offset;
    EXPECT_EQ(got.column, c.place.column) << c.offset;
  }
  EXPECT_DEATH(text_place(text, 10), "text_place: offset 10 past a text of 9 bytes");
}

}  // namespace
}  // namespace ov_base
