// This file defines `ChunkCursor`, the byte reader that every part of the chunk file reader shares: fixed
// little-endian values, LEB128 varints with their zigzag and u32 forms, and byte runs. It belongs to the
// chunk_file module. Each read checks the bytes left first and, on success, moves past what it consumed;
// failures are the chunk reader's problem texts, with positions counted from the start of the cursor's
// bytes (the inflated body, or one section, or one prop's payload).
//
// `QuickCursor` is its twin for the record readers' first pass: the same reads, giving the same values and
// refusing the same bytes, but a refusal carries no text. A reader written once as a template over the
// cursor runs its section through a `QuickCursor` and, only when that refuses, again through a
// `ChunkCursor` from the same start, which gives the error text (see `read_quickly_or_checked`).
#pragma once

#include "ov_base/bytes.hpp"

#include <emmintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>
#include <string>

namespace ov_world::chunk_file {

// The value a zigzag varint's bits stand for.
[[gnu::always_inline]] inline std::int32_t unzigzag32(std::uint32_t v) {
  return static_cast<std::int32_t>(v >> 1) ^ -static_cast<std::int32_t>(v & 1);
}
[[gnu::always_inline]] inline std::int64_t unzigzag64(std::uint64_t v) {
  return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

class ChunkCursor {
 public:
  template <class T>
  using Result = std::expected<T, std::string>;

  using Error = std::string;

  explicit ChunkCursor(std::span<const std::uint8_t> bytes) : data_(bytes.data()), len_(bytes.size()) {}

  // The bytes not read yet, and moving past `n` of them (at most `remaining()`), for a reader that reads
  // them with a cursor of its own.
  std::span<const std::uint8_t> rest() const { return {data_ + pos_, static_cast<std::size_t>(len_ - pos_)}; }
  void skip(std::uint64_t n) { pos_ += n; }

  std::uint64_t pos() const { return pos_; }
  std::uint64_t remaining() const { return len_ - pos_; }
  bool at_end() const { return pos_ == len_; }

  Result<std::uint8_t> u8() { return fixed<std::uint8_t>(); }
  Result<std::uint16_t> u16() { return fixed<std::uint16_t>(); }
  Result<std::int16_t> i16() { return fixed<std::int16_t>(); }
  Result<std::uint32_t> u32() { return fixed<std::uint32_t>(); }
  Result<std::int32_t> i32() { return fixed<std::int32_t>(); }
  Result<float> f32() { return fixed<float>(); }

  // The varint readers are forced inline: the hot loops of the reader (heights, meshes, placements) call them
  // thousands of times a chunk, and an out-of-line call returns its result through memory.
  // An unsigned LEB128 varint of at most 10 bytes; the tenth byte gives only bit 63.
  [[gnu::always_inline]] Result<std::uint64_t> varint() {
    if (pos_ < len_ && data_[pos_] < 0x80) [[likely]]
      return data_[pos_++];
    if (len_ - pos_ >= 2 && data_[pos_ + 1] < 0x80) {
      const std::uint64_t v = (data_[pos_] & 0x7Fu) | static_cast<std::uint64_t>(data_[pos_ + 1]) << 7;
      pos_ += 2;
      return v;
    }
    // With eight bytes at hand a varint that ends within them is found with one load.
    if (len_ - pos_ >= 8) {
      const ov_base::ShortVarint v = ov_base::load_short_varint(data_ + pos_);
      if (v.length != 0) [[likely]] {
        pos_ += v.length;
        return v.value;
      }
    }
    return varint_slow();
  }
  // A zigzag varint that must lie in the i32 range.
  [[gnu::always_inline]] Result<std::int32_t> zigzag_i32() {
    // Most stored deltas are small: one byte, always in range.
    if (pos_ < len_ && data_[pos_] < 0x80) [[likely]] {
      const std::uint8_t v = data_[pos_++];
      return unzigzag32(v);
    }
    // Two bytes: fourteen bits, always in range.
    if (len_ - pos_ >= 2 && data_[pos_ + 1] < 0x80) {
      const std::uint32_t v = (data_[pos_] & 0x7Fu) | static_cast<std::uint32_t>(data_[pos_ + 1]) << 7;
      pos_ += 2;
      return unzigzag32(v);
    }
    // Three to five bytes: within eight bytes at hand, the value is in range unless its top bits say not.
    if (len_ - pos_ >= 8) {
      const ov_base::ShortVarint v = ov_base::load_short_varint(data_ + pos_);
      const std::int64_t value = unzigzag64(v.value);
      if (v.length != 0 && value >= INT32_MIN && value <= INT32_MAX) [[likely]] {
        pos_ += v.length;
        return static_cast<std::int32_t>(value);
      }
    }
    return zigzag_slow();
  }
  // Reads `n` zigzag varints that must lie in the i32 range into `out`, as `n` calls of `zigzag_i32` would,
  // when each of them takes one of its fast paths (a one-byte value, or one that ends within eight bytes at
  // hand and lies in range): true, having moved past them. False, having moved nothing (`out` then holds
  // anything), leaves them to `zigzag_i32`, which gives the same values or the error. The walk keeps its
  // place in a register: a loop of `zigzag_i32` calls stores and reloads the cursor's position every value,
  // since its slow path is a call. `kEights` false leaves out the eight-at-once step, for runs whose values
  // are mostly longer than a byte (the meshes' deltas), where trying it costs more than it gains.
  // With eight bytes at hand for each value, all that the longest value the fast paths take can use, the
  // run is read without testing the bytes left value by value.
  template <bool kEights = true>
  [[gnu::always_inline]] bool zigzag_i32_run(std::int32_t* out, std::size_t n) {
    const std::uint8_t* at = data_ + pos_;
    const std::uint8_t* const end = data_ + len_;
    if (!kEights && static_cast<std::uint64_t>(end - at) / 8 >= n) {
      for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t first = at[0];
        if (first < 0x80) [[likely]] {
          out[k] = unzigzag32(first);
          at += 1;
          continue;
        }
        if (at[1] < 0x80) [[likely]] {
          const std::uint32_t v = (first & 0x7Fu) | static_cast<std::uint32_t>(at[1]) << 7;
          out[k] = unzigzag32(v);
          at += 2;
          continue;
        }
        const ov_base::ShortVarint v = ov_base::load_short_varint(at);
        const std::int64_t value = unzigzag64(v.value);
        if (v.length == 0 || value < INT32_MIN || value > INT32_MAX) return false;
        at += v.length;
        out[k] = static_cast<std::int32_t>(value);
      }
      pos_ = static_cast<std::uint64_t>(at - data_);
      return true;
    }
    for (std::size_t k = 0; k < n;) {
      // Eight one-byte values at once: most stored deltas are small.
      if (kEights && n - k >= 8 && end - at >= 8) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
        if ((_mm_movemask_epi8(bytes) & 0xFF) == 0) [[likely]] {
          const __m128i zero = _mm_setzero_si128();
          const __m128i one = _mm_set1_epi32(1);
          const __m128i words = _mm_unpacklo_epi8(bytes, zero);
          const auto unzigzag = [&](__m128i v) {
            return _mm_xor_si128(_mm_srli_epi32(v, 1), _mm_sub_epi32(zero, _mm_and_si128(v, one)));
          };
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), unzigzag(_mm_unpacklo_epi16(words, zero)));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 4), unzigzag(_mm_unpackhi_epi16(words, zero)));
          at += 8;
          k += 8;
          continue;
        }
      }
      if (at < end && *at < 0x80) [[likely]] {
        const std::uint8_t v = *at++;
        out[k++] = unzigzag32(v);
        continue;
      }
      // Two bytes: fourteen bits, always in range.
      if (end - at >= 2 && at[1] < 0x80) {
        const std::uint32_t v = (at[0] & 0x7Fu) | static_cast<std::uint32_t>(at[1]) << 7;
        at += 2;
        out[k++] = unzigzag32(v);
        continue;
      }
      if (end - at < 8) return false;
      const ov_base::ShortVarint v = ov_base::load_short_varint(at);
      const std::int64_t value = unzigzag64(v.value);
      if (v.length == 0 || value < INT32_MIN || value > INT32_MAX) return false;
      at += v.length;
      out[k++] = static_cast<std::int32_t>(value);
    }
    pos_ = static_cast<std::uint64_t>(at - data_);
    return true;
  }
  // A varint that must be at most 4,294,967,295.
  Result<std::uint32_t> u32_varint();
  // The next n bytes as a view of the cursor's data.
  Result<std::span<const std::uint8_t>> bytes(std::uint64_t n);

 private:
  static_assert(std::endian::native == std::endian::little);

  template <class T>
  Result<T> fixed() {
    if (sizeof(T) > len_ - pos_) return std::unexpected(truncated(pos_));
    const T value = ov_base::load_le<T>(data_ + pos_);
    pos_ += sizeof(T);
    return value;
  }
  Result<std::uint64_t> varint_slow();
  Result<std::int32_t> zigzag_slow();
  static std::string truncated(std::uint64_t at);

  const std::uint8_t* data_;
  std::uint64_t len_;
  std::uint64_t pos_ = 0;
};

// The reads of `ChunkCursor` without their texts. Each takes what `ChunkCursor`'s read of the same name takes
// and gives the same value, or refuses exactly where it would refuse. Its place is a pointer that the
// inlined record readers keep in a register, and a refusal is an empty error, so no read builds a string or
// returns through memory.
class QuickCursor {
 public:
  // A refusal. It is made from whatever error text a reader's own check would give, and drops it.
  struct Error {
    Error() = default;
    Error(const std::string&) {}
    Error(const char*) {}
  };
  template <class T>
  using Result = std::expected<T, Error>;

  explicit QuickCursor(std::span<const std::uint8_t> bytes)
      : begin_(bytes.data()), at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  std::uint64_t pos() const { return static_cast<std::uint64_t>(at_ - begin_); }
  std::uint64_t remaining() const { return static_cast<std::uint64_t>(end_ - at_); }
  bool at_end() const { return at_ == end_; }

  Result<std::uint8_t> u8() { return fixed<std::uint8_t>(); }
  Result<std::uint16_t> u16() { return fixed<std::uint16_t>(); }
  Result<std::int16_t> i16() { return fixed<std::int16_t>(); }
  Result<std::uint32_t> u32() { return fixed<std::uint32_t>(); }
  Result<std::int32_t> i32() { return fixed<std::int32_t>(); }
  Result<float> f32() { return fixed<float>(); }

  [[gnu::always_inline]] Result<std::uint64_t> varint() {
    if (at_ < end_ && *at_ < 0x80) [[likely]]
      return *at_++;
    if (end_ - at_ >= 2 && at_[1] < 0x80) {
      const std::uint64_t v = (at_[0] & 0x7Fu) | static_cast<std::uint64_t>(at_[1]) << 7;
      at_ += 2;
      return v;
    }
    if (end_ - at_ >= 8) {
      const ov_base::ShortVarint v = ov_base::load_short_varint(at_);
      if (v.length != 0) [[likely]] {
        at_ += v.length;
        return v.value;
      }
    }
    const Long v = varint_long(at_, end_);
    if (v.next == nullptr) return std::unexpected(Error{});
    at_ = v.next;
    return v.value;
  }
  [[gnu::always_inline]] Result<std::int32_t> zigzag_i32() {
    if (at_ < end_ && *at_ < 0x80) [[likely]] {
      const std::uint8_t v = *at_++;
      return unzigzag32(v);
    }
    const std::uint8_t* const start = at_;
    const Result<std::uint64_t> v = varint();
    if (!v) return std::unexpected(Error{});
    const std::int64_t value = unzigzag64(*v);
    if (value < INT32_MIN || value > INT32_MAX) [[unlikely]] {
      at_ = start;
      return std::unexpected(Error{});
    }
    return static_cast<std::int32_t>(value);
  }
  [[gnu::always_inline]] Result<std::uint32_t> u32_varint() {
    const Result<std::uint64_t> v = varint();
    if (!v || *v > UINT32_MAX) [[unlikely]]
      return std::unexpected(Error{});
    return static_cast<std::uint32_t>(*v);
  }
  Result<std::span<const std::uint8_t>> bytes(std::uint64_t n) {
    if (n > remaining()) return std::unexpected(Error{});
    const std::span<const std::uint8_t> run(at_, static_cast<std::size_t>(n));
    at_ += n;
    return run;
  }

 private:
  template <class T>
  [[gnu::always_inline]] Result<T> fixed() {
    if (sizeof(T) > remaining()) return std::unexpected(Error{});
    const T value = ov_base::load_le<T>(at_);
    at_ += sizeof(T);
    return value;
  }
  // A varint read byte by byte, as `ChunkCursor` reads the ones its quick paths leave: its value and the
  // byte after it, or a null `next` when it is cut short or longer than ten bytes.
  struct Long {
    std::uint64_t value = 0;
    const std::uint8_t* next = nullptr;
  };
  static Long varint_long(const std::uint8_t* at, const std::uint8_t* end);

  const std::uint8_t* begin_;
  const std::uint8_t* at_;
  const std::uint8_t* end_;
};

// Runs `read(in)`, a reader written for either cursor, over the rest of `cursor`'s bytes through a
// `QuickCursor` and moves `cursor` past what it took. When that refuses, `reset()` drops what the first pass
// wrote and `read(cursor)` runs again from the same place, with its texts and positions.
template <class Read, class Reset>
std::expected<void, std::string> read_quickly_or_checked(ChunkCursor& cursor, Read&& read, Reset&& reset) {
  QuickCursor quick(cursor.rest());
  if (read(quick)) [[likely]] {
    cursor.skip(quick.pos());
    return {};
  }
  reset();
  return read(cursor);
}

}  // namespace ov_world::chunk_file
