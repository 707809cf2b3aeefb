// This file defines the reading half of the network coding: the `Cursor` over one received message and the
// readers of its values (LEB128 varints, zigzag integers, fixed little-endian values, tagged optionals,
// bounded texts). Every reader checks the bytes left before it takes one and never reads past the end.
// The writing half is write.hpp. Other libraries may know `read_fixed_u32` as `read_u32_le`.
#pragma once

#include "ov_base/bytes.hpp"
#include "ov_net/codec/decode_error.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace ov_net::codec {

// The unread rest of one message: the next byte and how many are left.
struct Cursor {
  const std::uint8_t* ptr = nullptr;
  std::uint64_t remaining = 0;

  Cursor() = default;
  explicit Cursor(std::span<const std::uint8_t> bytes) : ptr(bytes.data()), remaining(bytes.size()) {}

  bool empty() const { return remaining == 0; }
  // The unread bytes, without taking them.
  std::span<const std::uint8_t> rest() const { return {ptr, static_cast<std::size_t>(remaining)}; }

  // Takes n bytes, or fails with `Truncated` taking nothing.
  Decoded<const std::uint8_t*> take(std::uint64_t n) {
    if (n > remaining) return std::unexpected(DecodeError::Truncated);
    const std::uint8_t* at = ptr;
    ptr += n;
    remaining -= n;
    return at;
  }
};

namespace internal {

// The byte-wise readers for the last bytes of a message (and the rare long u64): they take the cursor's
// fields by value, so a caller's cursor can stay in registers, and give the value or error and the bytes
// taken.
struct VarintRead {
  std::uint64_t value;
  std::uint64_t taken;
  bool ok;
  DecodeError error;
};
VarintRead read_varint_u32_bytewise(const std::uint8_t* p, std::uint64_t remaining);
VarintRead read_varint_u64_bytewise(const std::uint8_t* p, std::uint64_t remaining);

inline Decoded<std::uint64_t> finish(Cursor& c, const VarintRead& r) {
  c.ptr += r.taken;
  c.remaining -= r.taken;
  if (!r.ok) return std::unexpected(r.error);
  return r.value;
}

}  // namespace internal

// One byte as it is.
inline Decoded<std::uint8_t> read_u8(Cursor& c) {
  if (c.remaining == 0) return std::unexpected(DecodeError::Truncated);
  --c.remaining;
  return *c.ptr++;
}

// A bool byte: 0 or 1, any other byte is `BadValue`.
inline Decoded<bool> read_bool(Cursor& c) {
  auto b = read_u8(c);
  if (!b) return std::unexpected(b.error());
  if (*b > 1) return std::unexpected(DecodeError::BadValue);
  return *b == 1;
}

// An enumeration byte with variants 0 to `last`; a byte beyond `last` is `BadTag`.
inline Decoded<std::uint8_t> read_enum(Cursor& c, std::uint8_t last) {
  auto b = read_u8(c);
  if (b && *b > last) return std::unexpected(DecodeError::BadTag);
  return b;
}

// A u32 LEB128 varint of 1 to 5 bytes. The fifth byte may carry only 4 value bits and must end the value;
// a fifth byte that goes on is `BadVarint` once a sixth byte is there (`Truncated` when the input ends).
inline Decoded<std::uint32_t> read_varint_u32(Cursor& c) {
  // With 8 bytes at hand the whole varint is found with one load and no branch per byte.
  if (c.remaining >= 8) [[likely]] {
    const std::uint64_t x = ov_base::load_u64le(c.ptr);
    // Bit 7 of each byte that ends a value, and always of byte 7, so a word with no end still gives one.
    const std::uint64_t ends = (x & 0x0080808080808080ull) ^ 0x8080808080808080ull;
    const int end_bit = std::countr_zero(ends);  // 8k + 7 for the last byte k
    const std::uint64_t value = ov_base::pack_varint_groups(x & (~0ull >> (63 - end_bit)));
    // Past the fifth byte (there is a sixth), or more than 32 bits in the fifth.
    if ((end_bit >= 40) | (value > 0xFFFFFFFFull)) [[unlikely]] {
      return std::unexpected(DecodeError::BadVarint);
    }
    const unsigned len = static_cast<unsigned>(end_bit >> 3) + 1;
    c.ptr += len;
    c.remaining -= len;
    return static_cast<std::uint32_t>(value);
  }
  auto v = internal::finish(c, internal::read_varint_u32_bytewise(c.ptr, c.remaining));
  if (!v) return std::unexpected(v.error());
  return static_cast<std::uint32_t>(*v);
}

// A u64 LEB128 varint of 1 to 10 bytes; the tenth byte may carry only bit 63 and must end the value.
inline Decoded<std::uint64_t> read_varint_u64(Cursor& c) {
  if (c.remaining >= 8) [[likely]] {
    const ov_base::ShortVarint v = ov_base::load_short_varint(c.ptr);
    if (v.length != 0) {
      c.ptr += v.length;
      c.remaining -= v.length;
      return v.value;
    }
  }
  return internal::finish(c, internal::read_varint_u64_bytewise(c.ptr, c.remaining));
}

// A zigzag-coded i64: the u64 varint v is (v >> 1) XOR -(v AND 1).
inline Decoded<std::int64_t> read_varint_i64(Cursor& c) {
  auto v = read_varint_u64(c);
  if (!v) return std::unexpected(v.error());
  return static_cast<std::int64_t>((*v >> 1) ^ (0 - (*v & 1)));
}

// A u16 written as a varint; a value above 65535 is `BadValue`.
Decoded<std::uint16_t> read_varint_u16(Cursor& c);

// 4 bytes little-endian (the bits of an f32); fewer than 4 left is `Truncated` and takes nothing.
inline Decoded<std::uint32_t> read_fixed_u32(Cursor& c) {
  auto at = c.take(4);
  if (!at) return std::unexpected(at.error());
  return ov_base::load_u32le(*at);
}

// An f32 as its 4 IEEE-754 bytes.
inline Decoded<float> read_f32(Cursor& c) {
  auto bits = read_fixed_u32(c);
  if (!bits) return std::unexpected(bits.error());
  return std::bit_cast<float>(*bits);
}

// A u16 as 2 bytes little-endian.
Decoded<std::uint16_t> read_fixed_u16(Cursor& c);

// The tag of an optional value: false for none, true when the value follows; a tag other than 0 or 1 is
// `BadValue`.
inline Decoded<bool> read_tag(Cursor& c) { return read_bool(c); }

// An optional value read by `read` when its tag says it is there.
template <class Read>
auto read_optional(Cursor& c, Read&& read) -> Decoded<std::optional<typename decltype(read(c))::value_type>> {
  auto tag = read_tag(c);
  if (!tag) return std::unexpected(tag.error());
  if (!*tag) return std::nullopt;
  auto value = read(c);
  if (!value) return std::unexpected(value.error());
  return std::optional(std::move(*value));
}

// A text of at most `max` bytes: a u32 varint length, then UTF-8 bytes. A length above `max` is `TooLong`
// (nothing more is taken), fewer bytes left is `Truncated`, invalid UTF-8 is `BadUtf8`.
Decoded<std::string> read_string(Cursor& c, std::uint32_t max);
// An optional text of at most `max` bytes.
Decoded<std::optional<std::string>> read_opt_string(Cursor& c, std::uint32_t max);

// A pair of two f32 values.
struct F32Pair {
  float x = 0;
  float z = 0;
  bool operator==(const F32Pair&) const = default;
};
// An optional pair of f32 (tag, then 8 bytes).
Decoded<std::optional<F32Pair>> read_opt_f32_pair(Cursor& c);
// An optional u32 varint.
Decoded<std::optional<std::uint32_t>> read_opt_u32(Cursor& c);
// An optional pair of u32 varints.
Decoded<std::optional<std::pair<std::uint32_t, std::uint32_t>>> read_opt_u32_pair(Cursor& c);
// An optional small number: one byte, 0 for none, else the value plus 1.
inline Decoded<std::optional<std::uint8_t>> read_opt_small(Cursor& c) {
  auto b = read_u8(c);
  if (!b) return std::unexpected(b.error());
  if (*b == 0) return std::nullopt;
  return std::optional<std::uint8_t>(static_cast<std::uint8_t>(*b - 1));
}

// A u32 varint that must not be 0 (member ids and the like); 0 is `BadValue`.
Decoded<std::uint32_t> read_nonzero_u32(Cursor& c);

// A u32 varint count of at most `max` items; above is `TooLong`.
Decoded<std::uint32_t> read_count(Cursor& c, std::uint32_t max);

}  // namespace ov_net::codec
