// This file defines the compressor that the sample writers of realm and chunk fixtures use to produce file
// bodies the way the export tools do: raw DEFLATE without a zlib or gzip wrapper.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ov_platform::sample {

// Raw DEFLATE (no wrapper) of `bytes`, at the default compression level.
std::vector<std::uint8_t> deflate_raw(std::span<const std::uint8_t> bytes);

}  // namespace ov_platform::sample
