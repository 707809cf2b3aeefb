/*
 * Reads single fields of a message: varints byte by byte, and on top of them bounded numbers,
 * strings, optional values and pairs taken from a `Cursor`. A reader returns either the value or
 * the first `DecodeError` it meets, handed up unchanged, so a caller can stop at once. Limits are
 * checked before the bytes they govern are taken.
 */
#include "ov_net/codec/read.hpp"

#include "ov_base/bytes.hpp"
#include "ov_base/utf8.hpp"

#include <string_view>

namespace ov_net::codec {

namespace internal {

namespace {

// Takes bytes one at a time for a varint of at most `max_bytes` bytes whose last byte may carry only the
// value bits in `last_mask`; a last byte that goes on is `BadVarint` once one more byte is there.
VarintRead read_bytewise(const std::uint8_t* p, std::uint64_t remaining, int max_bytes, std::uint8_t last_mask) {
  // Each byte adds 7 bits, lowest first: 0xAC 0x02 gives 44 + (2 << 7) = 300. The second field of
  // the result counts the bytes used, on failure too.
  std::uint64_t value = 0;
  for (int k = 0; k < max_bytes; ++k) {
    // Comes before `p[k]`, so nothing past `remaining` is read, and `p` is not touched when it is
    // 0.
    if (static_cast<std::uint64_t>(k) >= remaining) return {0, static_cast<std::uint64_t>(k), false, DecodeError::Truncated};
    const std::uint8_t b = p[k];
    const std::uint64_t taken = static_cast<std::uint64_t>(k) + 1;
    if (k == max_bytes - 1) {
      // Excess value bits are refused before the continuation bit is looked at: for a u32, a fifth
      // byte of 0x10 or 0xFF fails here, while 0x8F goes on to the checks below.
      if ((b & 0x7F & ~last_mask) != 0) return {0, taken, false, DecodeError::BadVarint};
      if (b < 0x80) return {value | (static_cast<std::uint64_t>(b & last_mask) << (7 * k)), taken, true, {}};
      // The last byte announces one more, which no value of this width has.
      if (taken >= remaining) return {0, taken, false, DecodeError::Truncated};
      return {0, taken + 1, false, DecodeError::BadVarint};
    }
    // Widened before the shift, which reaches 56 bits here for a u64. Padded forms are accepted:
    // 0x80 0x00 reads as 0 in two bytes.
    value |= static_cast<std::uint64_t>(b & 0x7F) << (7 * k);
    if (b < 0x80) return {value, taken, true, {}};
  }
  return {0, 0, false, DecodeError::BadVarint};  // not reached: the loop returns at its last byte
}

}  // namespace

VarintRead read_varint_u32_bytewise(const std::uint8_t* p, std::uint64_t remaining) {
  // Four bytes give 28 bits, so the fifth may add only 4.
  return read_bytewise(p, remaining, 5, 0x0F);
}

VarintRead read_varint_u64_bytewise(const std::uint8_t* p, std::uint64_t remaining) {
  // Nine bytes give 63 bits, so the tenth may add only 1.
  return read_bytewise(p, remaining, 10, 0x01);
}

}  // namespace internal

Decoded<std::uint16_t> read_varint_u16(Cursor& c) {
  auto v = read_varint_u32(c);
  if (!v) return std::unexpected(v.error());
  // 65536 is a well-formed varint, so it is reported as `BadValue` and not as `BadVarint`.
  if (*v > 0xFFFF) return std::unexpected(DecodeError::BadValue);
  return static_cast<std::uint16_t>(*v);
}

Decoded<std::uint16_t> read_fixed_u16(Cursor& c) {
  auto at = c.take(2);
  if (!at) return std::unexpected(at.error());
  return ov_base::load_u16le(*at);
}

Decoded<std::string> read_string(Cursor& c, std::uint32_t max) {
  auto len = read_varint_u32(c);
  if (!len) return std::unexpected(len.error());
  // `max` counts bytes, not characters. Checked before `take`, so a huge length is `TooLong` even
  // when the message is also cut short.
  if (*len > max) return std::unexpected(DecodeError::TooLong);
  auto at = c.take(*len);
  if (!at) return std::unexpected(at.error());
  const std::string_view text(reinterpret_cast<const char*>(*at), *len);
  if (!ov_base::is_valid_utf8(text)) return std::unexpected(DecodeError::BadUtf8);
  // Copies the text out, since the view only points into the message's bytes.
  return std::string(text);
}

Decoded<std::optional<std::string>> read_opt_string(Cursor& c, std::uint32_t max) {
  return read_optional(c, [max](Cursor& in) { return read_string(in, max); });
}

Decoded<std::optional<F32Pair>> read_opt_f32_pair(Cursor& c) {
  // The return type is spelled out because the returns have different types, which a lambda cannot
  // deduce.
  return read_optional(c, [](Cursor& in) -> Decoded<F32Pair> {
    auto x = read_f32(in);
    if (!x) return std::unexpected(x.error());
    auto z = read_f32(in);
    if (!z) return std::unexpected(z.error());
    return F32Pair{*x, *z};
  });
}

Decoded<std::optional<std::uint32_t>> read_opt_u32(Cursor& c) {
  return read_optional(c, [](Cursor& in) { return read_varint_u32(in); });
}

Decoded<std::optional<std::pair<std::uint32_t, std::uint32_t>>> read_opt_u32_pair(Cursor& c) {
  return read_optional(c, [](Cursor& in) -> Decoded<std::pair<std::uint32_t, std::uint32_t>> {
    auto a = read_varint_u32(in);
    if (!a) return std::unexpected(a.error());
    auto b = read_varint_u32(in);
    if (!b) return std::unexpected(b.error());
    return std::pair(*a, *b);
  });
}

Decoded<std::uint32_t> read_nonzero_u32(Cursor& c) {
  auto v = read_varint_u32(c);
  // An error skips the test and is returned as it came; only a 0 that was read becomes `BadValue`.
  if (v && *v == 0) return std::unexpected(DecodeError::BadValue);
  return v;
}

Decoded<std::uint32_t> read_count(Cursor& c, std::uint32_t max) {
  auto n = read_varint_u32(c);
  // `max` itself is allowed: with 8, a count of 8 passes and 9 is refused before any element is
  // read.
  if (n && *n > max) return std::unexpected(DecodeError::TooLong);
  return n;
}

}  // namespace ov_net::codec
