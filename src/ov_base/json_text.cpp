/*
 * Finds the first NUL byte of a text, and turns a byte offset into a line and column by scanning
 * the bytes before it.
 */
#include "ov_base/json_text.hpp"

#include "ov_base/fatal.hpp"

namespace ov_base {

std::optional<std::size_t> json_unread_tail(std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul == std::string_view::npos) return std::nullopt;
  return nul;
}

TextPlace text_place(std::string_view text, std::size_t offset) {
  if (offset > text.size()) fatal("text_place: offset {} past a text of {} bytes", offset, text.size());
  TextPlace place;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++place.line;
      line_start = i + 1;
    }
  }
  // For offset 4 in "ab\ncd" the line starts at 3, so the column is 4 - 3 + 1 = 2.
  place.column = offset - line_start + 1;
  return place;
}

}  // namespace ov_base
