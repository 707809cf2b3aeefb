// This file defines the writing half of the network coding: encoders that append values to a growable byte
// vector and cannot fail. Varints are written in their shortest form; an over-long text is cut at a character
// boundary rather than refused. Callers reuse one output vector per connection, emptied before each message.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ov_net::codec {

// The byte vector encoders append to.
using Bytes = std::vector<std::uint8_t>;

// Makes room for `extra` more bytes: the capacity grows to the largest of twice the old capacity, the length
// needed and 8, so payload writers that append field by field reallocate only now and then. Running out of
// memory ends the program.
void grow_buffer(Bytes& out, std::size_t extra);

// A u64 LEB128 varint: 7 bits a byte, least significant group first, the high bit set on every byte but the
// last; 1 to 10 bytes. A plain byte loop: appending byte by byte measured faster than building the bytes in a
// word and growing the vector once, because each append through the vector costs more than the loop.
inline void write_varint_u64(Bytes& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

// A u32 LEB128 varint, 1 to 5 bytes.
inline void write_varint_u32(Bytes& out, std::uint32_t value) { write_varint_u64(out, value); }

// A zigzag-coded i64: (n << 1) XOR (n >> 63), then as a u64 varint.
inline void write_varint_i64(Bytes& out, std::int64_t value) {
  write_varint_u64(out, (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
}

inline void write_u8(Bytes& out, std::uint8_t value) { out.push_back(value); }
inline void write_bool(Bytes& out, bool value) { out.push_back(value ? 1 : 0); }
// The tag of an optional value: 1 when it is there, else 0.
inline void write_tag(Bytes& out, bool present) { write_bool(out, present); }

// 4 bytes little-endian.
inline void write_fixed_u32(Bytes& out, std::uint32_t value) {
  static_assert(std::endian::native == std::endian::little);
  const std::size_t at = out.size();
  out.resize(at + 4);
  std::memcpy(out.data() + at, &value, 4);
}
// 2 bytes little-endian.
inline void write_fixed_u16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
// An f32 as its 4 IEEE-754 bytes; a value held as f64 is converted with ordinary rounding first.
inline void write_f32(Bytes& out, float value) { write_fixed_u32(out, std::bit_cast<std::uint32_t>(value)); }
inline void write_f32(Bytes& out, double value) { write_f32(out, static_cast<float>(value)); }

// An optional small number: 0 for none, else min(value + 1, 255), so 255 reads back as 254.
inline void write_opt_small(Bytes& out, std::optional<std::uint8_t> value) {
  out.push_back(!value ? 0 : *value == 255 ? 255 : static_cast<std::uint8_t>(*value + 1));
}

// Raw bytes with no length (tail fields that run to the end of the message).
inline void write_raw(Bytes& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// A text cut to at most `max` bytes at a character boundary, as a varint length and the bytes. Every
// maximum in use is below 16384, so the length takes at most two bytes.
void write_string(Bytes& out, std::string_view text, std::uint32_t max);
// An optional text: its tag, then the text as `write_string` writes it.
void write_opt_string(Bytes& out, const std::optional<std::string_view>& text, std::uint32_t max);

// How many bytes of `text` `write_string` keeps for the maximum `max`: at most `max`, stepped back so the cut
// never splits a character.
std::size_t cut_at_char_boundary(std::string_view text, std::size_t max);

}  // namespace ov_net::codec
