// This file defines the raw DEFLATE decompressor that the realm and chunk readers share: zlib without a
// wrapper, with a limit on the output size.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace ov_platform::inflate {

// Inflates a raw DEFLATE stream (no zlib or gzip wrapper) to at most `limit` bytes. Bytes after the end of
// the stream are ignored. Fails, with a description of the failure, when the stream is damaged, ends early
// or would produce more than `limit` bytes. The output buffer grows with the output, so a large `limit`
// costs memory only when the stream really produces that much.
std::expected<std::vector<std::uint8_t>, std::string> inflate_raw(std::span<const std::uint8_t> input,
                                                                  std::uint64_t limit);

}  // namespace ov_platform::inflate
