#include "ov_platform/wire/reader.hpp"

#include <fmt/format.h>

#include <optional>

namespace ov_platform::wire {
namespace {

// Where UTF-8 validation stopped: the end of the valid prefix and, for a fault inside the text, the length
// of the bad sequence (0 when the text ends in the middle of a sequence that could still be completed).
struct Utf8Fault {
  std::size_t valid_up_to;
  std::size_t error_len;
};

// Finds the first fault the same way for every caller, so the texts name the same index and length: a lead
// byte that cannot start a sequence is a 1-byte fault; a byte out of range at place k of a sequence is a
// k-byte fault; running out of input inside a sequence is an incomplete one.
std::optional<Utf8Fault> first_utf8_fault(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t b0 = bytes[i];
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    std::size_t width;
    std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      width = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      width = 3;
      if (b0 == 0xE0) lo = 0xA0;  // overlong forms
      if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      width = 4;
      if (b0 == 0xF0) lo = 0x90;  // overlong forms
      if (b0 == 0xF4) hi = 0x8F;  // past U+10FFFF
    } else {
      return Utf8Fault{i, 1};
    }
    for (std::size_t k = 1; k < width; ++k) {
      if (i + k >= n) return Utf8Fault{i, 0};
      const std::uint8_t b = bytes[i + k];
      const bool in_range = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
      if (!in_range) return Utf8Fault{i, k};
    }
    i += width;
  }
  return std::nullopt;
}

}  // namespace

std::string too_long() { return "too long"; }

std::string Reader::past_the_end(std::uint64_t n, std::uint64_t pos) {
  return fmt::format("{} bytes past the end at {}", n, pos);
}

Reader::Result<std::uint64_t> Reader::read_len() {
  auto n = read_u64();
  if (!n) return n;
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
  std::string error = utf8_error_text({*bytes, static_cast<std::size_t>(*n)});
  if (!error.empty()) return std::unexpected(std::move(error));
  return std::string(reinterpret_cast<const char*>(*bytes), static_cast<std::size_t>(*n));
}

std::string utf8_error_text(std::span<const std::uint8_t> bytes) {
  const auto fault = first_utf8_fault(bytes);
  if (!fault) return {};
  if (fault->error_len == 0) return fmt::format("incomplete utf-8 byte sequence from index {}", fault->valid_up_to);
  return fmt::format("invalid utf-8 sequence of {} bytes from index {}", fault->error_len, fault->valid_up_to);
}

}  // namespace ov_platform::wire
