// This file defines the PNG writer of the project's small programs (gpu_probe, window_shot, make_banner):
// 8-bit RGB or RGBA rows in, a PNG file out. Each row takes the filter that leaves it smallest, so pictures
// of smooth colour (the banner) pack well. The decoder side is ov_assets' `decode_png`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace ov_tools {

// The bytes of a PNG of `pixels`: `channels` 1 (grey), 3 (RGB) or 4 (RGBA) 8-bit samples a pixel, rows top to bottom
// without padding. Empty when the sizes do not match the pixels, a side is 0 or deflating fails.
std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                                     std::span<const std::uint8_t> pixels);

// Writes `encode_png` of the same arguments to `path`; false when there is nothing to write or the file
// cannot be written.
bool write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, std::uint32_t channels,
               std::span<const std::uint8_t> pixels);

}  // namespace ov_tools
