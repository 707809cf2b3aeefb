// This file defines `ov_realm::read::Cursor`, the reading position inside one section payload of a realm
// file, and its field readers: one per field form of the format (varint, u32, i32, cm, point, path, name,
// list counts and the others). Each reader advances past what it read and returns the value, or the
// one-line error text of that form; positions in the texts count bytes from the start of the payload.
#pragma once

#include "ov_realm/realm.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace ov_realm::read {

template <class T>
using Result = std::expected<T, std::string>;

// A cursor over one section payload, with the number of strings a `name` may refer to.
class Cursor {
 public:
  Cursor(std::span<const std::uint8_t> payload, std::uint64_t string_count)
      : bytes_(payload), string_count_(string_count) {}

  std::uint64_t position() const { return pos_; }
  std::uint64_t size() const { return bytes_.size(); }
  std::uint64_t left() const { return bytes_.size() - pos_; }
  std::uint64_t string_count() const { return string_count_; }

  // Unsigned LEB128, at most 10 bytes; bits past 64 in a 10th byte are dropped.
  Result<std::uint64_t> varint() {
    // Most values of a realm file take one byte.
    if (pos_ < bytes_.size() && bytes_[pos_] < 0x80) return bytes_[pos_++];
    return varint_long();
  }
  // A zigzag varint as a signed 64-bit value.
  Result<std::int64_t> zigzag();
  Result<std::uint32_t> u32();
  Result<std::int32_t> i32();
  // Centimetres to metres: a zigzag varint / 100.
  Result<double> cm();
  // Unsigned centimetres to metres: a varint / 100.
  Result<double> ucm();
  Result<Point> point();
  Result<Point3> point3();
  // A count (checked with m = 2), then points as zigzag differences in centimetres from (0, 0).
  Result<Path> path();
  // A count (checked with the given m, 3 or 4), then points as zigzag differences from (0, 0, 0).
  Result<std::vector<Point3>> path3(std::uint64_t min_size = 3);
  Result<std::uint8_t> u8();
  Result<bool> boolean();
  Result<std::uint16_t> u16();
  Result<std::int16_t> i16();
  // An i16 / 32767.
  Result<double> unit();
  // An i16 / 32767 * pi, radians.
  Result<double> angle();
  // Four bytes, little-endian.
  Result<std::uint32_t> u32le();
  // A string index below the cursor's string count.
  Result<std::uint32_t> name();
  // An optional index: 0 is none, n is index n - 1.
  Result<std::optional<std::uint32_t>> opt();
  // The count of a list whose elements take at least `min_size` bytes each; refused when count * min_size
  // (saturating) exceeds the bytes left after the count.
  Result<std::uint64_t> count(std::uint64_t min_size);
  // Takes `n` bytes (checked by the caller) and returns them.
  std::span<const std::uint8_t> take(std::uint64_t n);

  // The error text "truncated at byte {position}".
  std::unexpected<std::string> truncated(std::uint64_t at) const;

 private:
  Result<std::uint64_t> varint_long();

  std::span<const std::uint8_t> bytes_;
  std::uint64_t pos_ = 0;
  std::uint64_t string_count_ = 0;
};

}  // namespace ov_realm::read
