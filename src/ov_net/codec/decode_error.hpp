// This file defines the error of the network coding: one byte naming why a message, frame or value could not
// be read. Decoders of `ov_net` return `Decoded<T>`; the caller drops the whole message at the first error.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <expected>
#include <string_view>

namespace ov_net::codec {

// Why bytes from the network could not be read. Codes 0 to 6 are the value and message faults that
// replication payloads share; 7 and 8 belong to lanes and frames.
enum class DecodeError : std::uint8_t {
  Truncated = 0,     // the input ends inside a value
  BadVarint = 1,     // a varint has more bytes, or more value bits in its last byte, than its type allows
  TooLong = 2,       // a length or count is larger than the field's maximum
  BadTag = 3,        // an enumeration byte is outside its variants
  BadValue = 4,      // an optional tag other than 0 or 1, flag bits beyond the flags, or a 0 that must not be
  BadUtf8 = 5,       // the bytes of a text are not UTF-8
  Trailing = 6,      // bytes remain after a whole message
  WrongLane = 7,     // a message arrived on the other lane than its kind must use
  FrameTooLong = 8,  // a reliable-stream frame announces more than 16384 bytes
};

// The printed form of an error, its variant name ("Truncated", "FrameTooLong").
std::string_view name(DecodeError error);

// A decoded value or the reason it could not be read.
template <class T>
using Decoded = std::expected<T, DecodeError>;

}  // namespace ov_net::codec

template <>
struct fmt::formatter<ov_net::codec::DecodeError> : fmt::formatter<std::string_view> {
  auto format(ov_net::codec::DecodeError error, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(ov_net::codec::name(error), ctx);
  }
};
