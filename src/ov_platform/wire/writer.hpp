// This file defines the writer of the fixed-width wire coding (see reader.hpp for the coding). A record's
// writer appends its fields in declaration order; the matching reader takes them back in the same order.
// Writers cannot fail. Shared objects that a job-lane message carries are not written here: the message
// writes the object's 4-byte id and keeps the object in its own attachment list.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace ov_platform::wire {

// Appends values in the fixed-width coding to a growable byte vector it owns. Construct it from a vector to
// reuse that vector's capacity; `take()` hands the bytes out. A writer is used by one thread at a time.
class Writer {
 public:
  Writer() = default;
  explicit Writer(std::vector<std::uint8_t> reuse) : bytes_(std::move(reuse)) { bytes_.clear(); }

  const std::vector<std::uint8_t>& bytes() const {
    bytes_.resize(size_);
    return bytes_;
  }
  std::vector<std::uint8_t> take() {
    bytes_.resize(std::exchange(size_, 0));
    return std::exchange(bytes_, {});
  }
  void clear() { size_ = 0; }
  std::size_t size() const { return size_; }

  void write_bool(bool value) { write_fixed<std::uint8_t>(value ? 1 : 0); }
  void write_u8(std::uint8_t value) { write_fixed(value); }
  void write_i8(std::int8_t value) { write_fixed(value); }
  void write_u16(std::uint16_t value) { write_fixed(value); }
  void write_i16(std::int16_t value) { write_fixed(value); }
  void write_u32(std::uint32_t value) { write_fixed(value); }
  void write_i32(std::int32_t value) { write_fixed(value); }
  void write_f32(float value) { write_fixed(value); }
  void write_u64(std::uint64_t value) { write_fixed(value); }
  void write_i64(std::int64_t value) { write_fixed(value); }
  void write_f64(double value) { write_fixed(value); }
  // A length or count prefix.
  void write_len(std::uint64_t n) { write_fixed(n); }

  // Raw bytes with no prefix (a fixed array, or the body after a count written elsewhere).
  void write_raw(std::span<const std::uint8_t> bytes) { append(bytes.data(), bytes.size()); }
  // A byte vector: its count, then the bytes.
  void write_bytes(std::span<const std::uint8_t> bytes) {
    write_len(bytes.size());
    write_raw(bytes);
  }
  // A text: its byte count, then its UTF-8 bytes.
  void write_string(std::string_view text) {
    write_len(text.size());
    write_raw({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }
  // A counted vector of 4-byte values.
  void write_u32_vec(std::span<const std::uint32_t> values) { write_counted_records(values); }

  void write_i32x3(const std::array<std::int32_t, 3>& values) { write_records(std::span(values)); }
  void write_f64x3(const std::array<double, 3>& values) { write_records(std::span(values)); }

  // Plain records as one block, no count (see Reader::read_records for what a plain record is).
  template <class T, std::size_t Extent>
  void write_records(std::span<T, Extent> records) {
    static_assert(std::is_trivially_copyable_v<T>, "only plain records are copied as one block");
    append(records.data(), records.size_bytes());
  }
  // A u64 count, then the records as one block.
  template <class T, std::size_t Extent>
  void write_counted_records(std::span<T, Extent> records) {
    write_len(records.size());
    write_records(records);
  }

 private:
  static_assert(std::endian::native == std::endian::little);

  // Copies the bytes in after the `size_` written so far. The vector runs ahead of them (to its capacity, at
  // least doubling when it grows) and is cut to them when read: growing the vector for each value took several
  // times as long without optimisation, where tests write whole simulations field by field after every step.
  void append(const void* data, std::size_t count) {
    if (bytes_.size() - size_ < count) bytes_.resize(std::max({bytes_.capacity(), 2 * bytes_.size(), size_ + count}));
    if (count != 0) std::memcpy(bytes_.data() + size_, data, count);
    size_ += count;
  }
  template <class T>
  void write_fixed(T value) {
    append(&value, sizeof(T));
  }

  mutable std::vector<std::uint8_t> bytes_;  // the first `size_` bytes are written; `bytes()` cuts the rest
  std::size_t size_ = 0;
};

}  // namespace ov_platform::wire
