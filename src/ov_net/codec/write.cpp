/*
 * These are the buffer growth and text encoders; `write_string` takes its length prefix from
 * `cut_at_char_boundary`, so prefix and bytes agree.
 */
#include "ov_net/codec/write.hpp"

#include <algorithm>

namespace ov_net::codec {

void grow_buffer(Bytes& out, std::size_t extra) {
  const std::size_t needed = out.size() + extra;
  if (needed <= out.capacity()) return;
  out.reserve(std::max({out.capacity() * 2, needed, std::size_t{8}}));
}

std::size_t cut_at_char_boundary(std::string_view text, std::size_t max) {
  std::size_t n = std::min(max, text.size());
  // A text that fits whole needs no step back, and `text[n]` would lie past its end. Otherwise
  // bytes of the form 10xxxxxx continue a character, so the cut moves to its first byte.
  if (n < text.size()) {
    while (n > 0 && (static_cast<std::uint8_t>(text[n]) & 0xC0) == 0x80) --n;
  }
  return n;
}

void write_string(Bytes& out, std::string_view text, std::uint32_t max) {
  const std::size_t n = cut_at_char_boundary(text, max);
  write_varint_u64(out, n);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  out.insert(out.end(), bytes, bytes + n);
}

void write_opt_string(Bytes& out, const std::optional<std::string_view>& text, std::uint32_t max) {
  write_tag(out, text.has_value());
  if (text) write_string(out, *text, max);
}

}  // namespace ov_net::codec
