// This file defines the reader of the fixed-width wire coding: the little-endian, untagged byte form in which
// job-lane messages, persistent parts, draw lists and caches are kept while they stay on this machine.
// Writer and reader agree on each record by construction (fields in declaration order); the reader only
// guards against running past the end of its bytes and fails with a text. Bytes that cross the network use
// the varint coding of `ov_net::codec` instead.
//
// Coding of values: bool 1 byte (non-zero reads as true); 1-, 2-, 4- and 8-byte integers and IEEE-754 floats
// little-endian; a length or count is a u64; a text or byte vector is its u64 byte count and its bytes; a
// vector is its u64 element count and the elements back to back; a fixed array is its items only.
#pragma once

#include "ov_base/bytes.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace ov_platform::wire {

static_assert(std::endian::native == std::endian::little,
              "plain records are copied as one block, which relies on a little-endian machine");

// The text of a count whose byte size does not fit in 64 bits.
std::string too_long();

// Reads values in the fixed-width coding from borrowed bytes. Every read either returns the value and moves
// past it, or fails with a text naming the byte count and the position; a failed take leaves the position
// where it was. The bytes must outlive the reader.
class Reader {
 public:
  template <class T>
  using Result = std::expected<T, std::string>;

  explicit Reader(std::span<const std::uint8_t> bytes) : data_(bytes.data()), len_(bytes.size()) {}

  // Index of the next byte to read; never above `len()`.
  std::uint64_t pos() const { return pos_; }
  std::uint64_t len() const { return len_; }
  std::uint64_t remaining() const { return len_ - pos_; }
  bool at_end() const { return pos_ == len_; }

  // A u64 length or count, refused with "length {} past the end" when it is larger than the bytes left
  // after it (whatever the item size, so an absurd count fails before anything is allocated). The 8 bytes
  // of the prefix stay consumed when that check fails.
  Result<std::uint64_t> read_len();

  Result<bool> read_bool() {
    auto b = take(1);
    if (!b) return std::unexpected(std::move(b.error()));
    return **b != 0;
  }
  Result<std::uint8_t> read_u8() { return read_fixed<std::uint8_t>(); }
  Result<std::uint16_t> read_u16() { return read_fixed<std::uint16_t>(); }
  Result<std::uint32_t> read_u32() { return read_fixed<std::uint32_t>(); }
  Result<std::uint64_t> read_u64() { return read_fixed<std::uint64_t>(); }
  // The same takes, reinterpreted for signed and float fields.
  Result<std::int8_t> read_i8() { return read_fixed<std::int8_t>(); }
  Result<std::int16_t> read_i16() { return read_fixed<std::int16_t>(); }
  Result<std::int32_t> read_i32() { return read_fixed<std::int32_t>(); }
  Result<std::int64_t> read_i64() { return read_fixed<std::int64_t>(); }
  Result<float> read_f32() { return read_fixed<float>(); }
  Result<double> read_f64() { return read_fixed<double>(); }

  // n raw bytes, copied into a new vector.
  Result<std::vector<std::uint8_t>> read_bytes(std::uint64_t n);
  // A text: its length prefix, then that many bytes of UTF-8. An invalid text fails with the UTF-8 check's
  // own text, its bytes consumed.
  Result<std::string> read_string();

  // n items of 2, 4 or 8 bytes taken as one block; "too long" when the byte size overflows.
  Result<std::vector<std::uint16_t>> read_u16_array(std::uint64_t n) { return read_records<std::uint16_t>(n); }
  Result<std::vector<std::uint32_t>> read_u32_array(std::uint64_t n) { return read_records<std::uint32_t>(n); }
  Result<std::vector<std::uint64_t>> read_u64_array(std::uint64_t n) { return read_records<std::uint64_t>(n); }
  // A counted vector of 4-byte values.
  Result<std::vector<std::uint32_t>> read_u32_vec() { return read_counted_records<std::uint32_t>(); }

  // Fixed groups of 4- and 8-byte values (positions, colours), read value by value: a group cut short fails
  // at its first missing value.
  Result<std::array<std::int32_t, 2>> read_i32x2() { return read_group<std::int32_t, 2>(); }
  Result<std::array<std::int32_t, 3>> read_i32x3() { return read_group<std::int32_t, 3>(); }
  Result<std::array<double, 2>> read_f64x2() { return read_group<double, 2>(); }
  Result<std::array<double, 3>> read_f64x3() { return read_group<double, 3>(); }

  // n plain records copied as one block. T is a record of fixed-size fields without padding, whose memory
  // image is its wire form (fields little-endian in declaration order at their natural alignment); a
  // std::array of such items reads n groups of N items.
  template <class T>
  Result<std::vector<T>> read_records(std::uint64_t n) {
    static_assert(std::is_trivially_copyable_v<T>, "only plain records are copied as one block");
    if (n > UINT64_MAX / sizeof(T)) return std::unexpected(too_long());
    auto bytes = take(n * sizeof(T));
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    // The take succeeded, so the block lies inside the input and is smaller than any object can be.
    const std::size_t size = static_cast<std::size_t>(n * sizeof(T));
    if (size > static_cast<std::size_t>(PTRDIFF_MAX)) __builtin_unreachable();
    std::vector<T> out;
    if (n != 0) {
      out.resize(static_cast<std::size_t>(n));
      std::memcpy(out.data(), *bytes, size);
    }
    return out;
  }

  // A u64 count, then that many plain records as one block.
  template <class T>
  Result<std::vector<T>> read_counted_records() {
    auto n = read_len();
    if (!n) return std::unexpected(std::move(n.error()));
    return read_records<T>(*n);
  }

  // Takes n bytes: a pointer to them, or "{} bytes past the end at {}" with the position unchanged.
  Result<const std::uint8_t*> take(std::uint64_t n) {
    if (n > len_ - pos_) return std::unexpected(past_the_end(n, pos_));
    const std::uint8_t* at = data_ + pos_;
    pos_ += n;
    return at;
  }

 private:
  static std::string past_the_end(std::uint64_t n, std::uint64_t pos);

  template <class T>
  Result<T> read_fixed() {
    auto bytes = take(sizeof(T));
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return ov_base::load_le<T>(*bytes);
  }

  template <class T, std::size_t N>
  Result<std::array<T, N>> read_group() {
    std::array<T, N> out;
    for (T& item : out) {
      auto value = read_fixed<T>();
      if (!value) return std::unexpected(std::move(value.error()));
      item = *value;
    }
    return out;
  }

  const std::uint8_t* data_;
  std::uint64_t len_;
  std::uint64_t pos_ = 0;
};


}  // namespace ov_platform::wire
