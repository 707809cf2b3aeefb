// This file defines a picture as the renderer receives it from the asset side, as plain data:
// `PictureLevels` (one decoded picture, its mip levels tightly packed) and `PictureKind` (the nine storage
// forms). Records that carry pictures to a pass (the building kit's, the hand-overs') include this; how a
// picture reaches the GPU (its formats, textures and groups) is `pictures.hpp`.
#pragma once

#include <cstdint>
#include <vector>

namespace ov_render {

// How a picture's levels are stored. 0 to 6 are 4 × 4 block formats, 7 and 8 plain texels.
enum class PictureKind : std::uint8_t {
  Bc1 = 0,        // 8-byte blocks; sRGB variant
  Bc5 = 1,        // 16-byte blocks, two channels; linear only
  Bc7 = 2,        // 16-byte blocks; sRGB variant
  Astc4x4 = 3,    // 16-byte blocks, LDR; sRGB variant
  Etc2Rgb8 = 4,   // 8-byte blocks; sRGB variant
  Etc2Rgba8 = 5,  // 16-byte blocks; sRGB variant
  EacRg11 = 6,    // 16-byte blocks, two channels; linear only
  Rgba8 = 7,      // 4 bytes a texel; sRGB variant
  Rg8 = 8,        // 2 bytes a texel; linear only, whatever the flag says
};

// One decoded picture: level 0 (full size) first, each level its texels or blocks row after row.
struct PictureLevels {
  std::vector<std::vector<std::uint8_t>> levels;
  std::uint32_t width = 0;   // level 0, texels
  std::uint32_t height = 0;  // level 0, texels
  std::uint8_t srgb = 0;     // 1: colour in sRGB, which selects the sRGB variant of formats that have one
  PictureKind kind = PictureKind::Rgba8;
};

}  // namespace ov_render
