/*
 * Turns an image kind into a texture format and into row sizes, and uploads mip levels with those
 * sizes. The format and the byte counts come from separate functions that must agree on each kind,
 * so a new kind needs handling in both.
 */
#include "ov_render/texture_levels.hpp"

#include "ov_base/fatal.hpp"
#include "ov_render/timing.hpp"

#include <algorithm>

namespace ov_render {

using ov_gpu::TextureFormat;

ov_gpu::TextureFormat image_format(std::uint8_t kind, bool srgb) {
  switch (static_cast<ImageKind>(kind)) {
    case ImageKind::Bc5: return TextureFormat::Bc5RgUnorm;
    case ImageKind::Bc7: return srgb ? TextureFormat::Bc7RgbaUnormSrgb : TextureFormat::Bc7RgbaUnorm;
    case ImageKind::Astc4x4: return srgb ? TextureFormat::Astc4x4UnormSrgb : TextureFormat::Astc4x4Unorm;
    case ImageKind::Etc2Rgb: return srgb ? TextureFormat::Etc2Rgb8UnormSrgb : TextureFormat::Etc2Rgb8Unorm;
    case ImageKind::Etc2Rgba: return srgb ? TextureFormat::Etc2Rgba8UnormSrgb : TextureFormat::Etc2Rgba8Unorm;
    case ImageKind::EacRg: return TextureFormat::EacRg11Unorm;
    case ImageKind::Rgba8: return srgb ? TextureFormat::Rgba8UnormSrgb : TextureFormat::Rgba8Unorm;
    case ImageKind::Rg8: return TextureFormat::Rg8Unorm;
    case ImageKind::Bc1: break;
  }
  // Bc1 and unlisted kinds end here; image_row_bytes counts 8 bytes a block for them, which
  // matches.
  return srgb ? TextureFormat::Bc1RgbaUnormSrgb : TextureFormat::Bc1RgbaUnorm;
}

namespace {

bool texel_kind(std::uint8_t kind) { return kind == 7 || kind == 8; }

}  // namespace

std::uint32_t image_row_bytes(std::uint8_t kind, std::uint32_t width) {
  if (kind == 7) return 4 * width;
  if (kind == 8) return 2 * width;
  // A partial block counts as a whole one: width 5 takes 2 blocks, so 32 bytes at 16 a block.
  const std::uint32_t blocks = (width + 3) / 4;
  const bool wide = kind == 1 || kind == 2 || kind == 3 || kind == 5 || kind == 6;
  return blocks * (wide ? 16 : 8);
}

std::uint32_t image_rows(std::uint8_t kind, std::uint32_t height) {
  return texel_kind(kind) ? height : (height + 3) / 4;
}

void write_texture_levels(const ov_gpu::Queue& queue, const ov_gpu::Texture& texture, std::uint32_t layer,
                          const TextureImage& image) {
  for (std::uint32_t level = 0; level < image.levels.size(); ++level) {
    // The shorter side shifts down to 0 first, as 8 × 2 does at level 2, so each side is held at 1
    // or more.
    const std::uint32_t width = std::max(1u, image.width >> level);
    const std::uint32_t height = std::max(1u, image.height >> level);
    const std::uint32_t row_bytes = image_row_bytes(image.kind, width);
    const std::uint32_t rows = image_rows(image.kind, height);
    const auto& bytes = image.levels[level];
    // The product is widened to 64 bits so that it cannot wrap and pass the check. Extra bytes are
    // accepted, but only the needed part is uploaded.
    if (bytes.size() < static_cast<std::uint64_t>(row_bytes) * rows) {
      ov_base::fatal("texture level {} holds {} bytes, its size needs {}", level, bytes.size(),
                     static_cast<std::uint64_t>(row_bytes) * rows);
    }
    // Block formats are written over whole blocks.
    const std::uint32_t copy_width = texel_kind(image.kind) ? width : (width + 3) / 4 * 4;
    // A 1 × 1 level of a block format is therefore copied as 4 × 4.
    const std::uint32_t copy_height = texel_kind(image.kind) ? height : (height + 3) / 4 * 4;
    timing::write_texture(queue, {texture, level, 0, 0, layer},
                          std::as_bytes(std::span(bytes.data(), static_cast<std::size_t>(row_bytes) * rows)),
                          {0, row_bytes, rows}, {copy_width, copy_height, 1});
  }
}

}  // namespace ov_render
