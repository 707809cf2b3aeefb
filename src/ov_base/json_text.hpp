// This file defines what the program's JSON readers share about the bytes of a document around its value:
// where bytes the reader never looked at follow a value it read whole, and the line and column of a byte
// for the messages that point at it. The readers themselves (the model document, the update manifest) keep
// their own schemas and wording.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_base {

// The first byte a JSON reader that takes a NUL byte for the end of its input (nlohmann's lexer does) left
// unread, once it has read a whole value and found nothing but white space after it: the offset of the
// first NUL byte of `text`, or nothing. A NUL cannot stand inside a value (a string must escape it, and
// between tokens the reader stops there), so such a byte always starts trailing data, which a document must
// refuse like any other byte but white space after its value.
std::optional<std::size_t> json_unread_tail(std::string_view text);

// A byte's place in a text for messages: line and column both counted from 1, columns in bytes; a line feed
// is the last byte of its line.
struct TextPlace {
  std::uint64_t line = 1;
  std::uint64_t column = 1;
};

// The place of the byte at `offset` (at most the text's length: the text's end is placed after its last byte).
TextPlace text_place(std::string_view text, std::size_t offset);

}  // namespace ov_base
