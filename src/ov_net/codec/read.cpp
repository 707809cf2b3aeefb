#include "ov_net/codec/read.hpp"

#include "ov_base/utf8.hpp"

#include <string_view>

namespace ov_net::codec {

namespace internal {

Decoded<std::uint32_t> read_varint_u32_bytewise(Cursor& c) {
  std::uint32_t value = 0;
  for (int k = 0; k < 4; ++k) {
    auto b = read_u8(c);
    if (!b) return std::unexpected(b.error());
    value |= static_cast<std::uint32_t>(*b & 0x7F) << (7 * k);
    if (*b < 0x80) return value;
  }
  auto last = read_u8(c);
  if (!last) return std::unexpected(last.error());
  if ((*last & 0x7F) > 0x0F) return std::unexpected(DecodeError::BadVarint);
  if (*last < 0x80) return value | (static_cast<std::uint32_t>(*last) << 28);
  // The fifth byte announces a sixth, which no u32 has.
  auto extra = read_u8(c);
  if (!extra) return std::unexpected(extra.error());
  return std::unexpected(DecodeError::BadVarint);
}

Decoded<std::uint64_t> read_varint_u64_bytewise(Cursor& c) {
  std::uint64_t value = 0;
  for (int k = 0; k < 9; ++k) {
    auto b = read_u8(c);
    if (!b) return std::unexpected(b.error());
    value |= static_cast<std::uint64_t>(*b & 0x7F) << (7 * k);
    if (*b < 0x80) return value;
  }
  auto last = read_u8(c);
  if (!last) return std::unexpected(last.error());
  if ((*last & 0x7E) != 0) return std::unexpected(DecodeError::BadVarint);
  if (*last < 0x80) return value | (static_cast<std::uint64_t>(*last & 1) << 63);
  auto extra = read_u8(c);
  if (!extra) return std::unexpected(extra.error());
  return std::unexpected(DecodeError::BadVarint);
}

}  // namespace internal

Decoded<std::uint16_t> read_varint_u16(Cursor& c) {
  auto v = read_varint_u32(c);
  if (!v) return std::unexpected(v.error());
  if (*v > 0xFFFF) return std::unexpected(DecodeError::BadValue);
  return static_cast<std::uint16_t>(*v);
}

Decoded<std::uint16_t> read_fixed_u16(Cursor& c) {
  auto at = c.take(2);
  if (!at) return std::unexpected(at.error());
  return static_cast<std::uint16_t>((*at)[0] | ((*at)[1] << 8));
}

Decoded<std::string> read_string(Cursor& c, std::uint32_t max) {
  auto len = read_varint_u32(c);
  if (!len) return std::unexpected(len.error());
  if (*len > max) return std::unexpected(DecodeError::TooLong);
  auto at = c.take(*len);
  if (!at) return std::unexpected(at.error());
  const std::string_view text(reinterpret_cast<const char*>(*at), *len);
  if (!ov_base::is_valid_utf8(text)) return std::unexpected(DecodeError::BadUtf8);
  return std::string(text);
}

Decoded<std::optional<std::string>> read_opt_string(Cursor& c, std::uint32_t max) {
  return read_optional(c, [max](Cursor& in) { return read_string(in, max); });
}

Decoded<std::optional<F32Pair>> read_opt_f32_pair(Cursor& c) {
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
  if (v && *v == 0) return std::unexpected(DecodeError::BadValue);
  return v;
}

Decoded<std::uint32_t> read_count(Cursor& c, std::uint32_t max) {
  auto n = read_varint_u32(c);
  if (n && *n > max) return std::unexpected(DecodeError::TooLong);
  return n;
}

}  // namespace ov_net::codec
