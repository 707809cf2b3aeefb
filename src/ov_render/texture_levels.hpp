// This file defines `TextureImage`, a transcoded picture as the texture loaders hand it over (kind, sRGB
// flag, size and every mip level's bytes), the texture format of each image kind, and `write_texture_levels`,
// which uploads every level of such a picture into one layer of a texture.
#pragma once

#include "ov_gpu/device.hpp"

#include <cstdint>
#include <vector>

namespace ov_render {

// Image kinds: the GPU form a picture was transcoded to.
enum class ImageKind : std::uint8_t {
  Bc1 = 0,
  Bc5 = 1,
  Bc7 = 2,
  Astc4x4 = 3,
  Etc2Rgb = 4,
  Etc2Rgba = 5,
  EacRg = 6,
  Rgba8 = 7,
  Rg8 = 8,
};

struct TextureImage {
  std::uint8_t kind = static_cast<std::uint8_t>(ImageKind::Rgba8);
  bool srgb = false;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::vector<std::vector<std::uint8_t>> levels;  // mip 0 first, each level's bytes packed by rows
};

// The texture format of a kind (the sRGB form when `srgb` is set and the format has one); unlisted kinds are
// BC1.
ov_gpu::TextureFormat image_format(std::uint8_t kind, bool srgb);

// Bytes a row of `width` texels of a kind takes: 16 per 4 × 4 block (kinds 1, 2, 3, 5, 6), 8 per block
// (0, 4 and unlisted), 4 per texel (7), 2 per texel (8).
std::uint32_t image_row_bytes(std::uint8_t kind, std::uint32_t width);
// Rows of blocks (or texels) of a level `height` texels high.
std::uint32_t image_rows(std::uint8_t kind, std::uint32_t height);

// Writes every level of `image` into layer `layer` of `texture`, counted in the frame's uploads. A level
// shorter than its size needs is a broken caller contract.
void write_texture_levels(const ov_gpu::Queue& queue, const ov_gpu::Texture& texture, std::uint32_t layer,
                          const TextureImage& image);

}  // namespace ov_render
