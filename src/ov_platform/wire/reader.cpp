/*
 * Holds the out-of-line parts of `Reader`: the error texts, and the prefixed and copying reads,
 * which get their bytes through `take` and so share its bounds check.
 */
#include "ov_platform/wire/reader.hpp"

#include "ov_base/utf8.hpp"

#include <fmt/format.h>

#include <optional>

namespace ov_platform::wire {
std::string too_long() { return "too long"; }

std::string Reader::past_the_end(std::uint64_t n, std::uint64_t pos) {
  return fmt::format("{} bytes past the end at {}", n, pos);
}

Reader::Result<std::uint64_t> Reader::read_len() {
  auto n = read_u64();
  if (!n) return n;
  // The prefix is already consumed here, so a length of 4 with 3 bytes behind it fails.
  if (*n > remaining()) return std::unexpected(fmt::format("length {} past the end", *n));
  return n;
}

Reader::Result<std::vector<std::uint8_t>> Reader::read_bytes(std::uint64_t n) {
  auto bytes = take(n);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return std::vector<std::uint8_t>(*bytes, *bytes + n);
}

Reader::Result<std::string> Reader::read_string() {
  auto n = read_len();
  if (!n) return std::unexpected(std::move(n.error()));
  auto bytes = take(*n);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // This view only borrows the input; the text is copied once the UTF-8 check has passed.
  const std::string_view text(reinterpret_cast<const char*>(*bytes), static_cast<std::size_t>(*n));
  if (auto error = ov_base::utf8_error(text)) return std::unexpected(std::move(*error));
  return std::string(text);
}


}  // namespace ov_platform::wire
