/*
 * Turns a KTX2 file into a picture by checking its header, then copying out each level whose
 * stated length matches its size and format. No pixel is converted: the file must already hold a
 * format from format_info. The checks run in order and the first that fails gives the error text,
 * so later steps can rely on the earlier ones, above all on the file holding a full header and the
 * level count being bounded. transcode_texture wraps this for the lane, as either a picture or a
 * text.
 */
#include "ov_app/textures/transcode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>

namespace ov_app::textures {
namespace {

constexpr std::array<std::uint8_t, 12> kIdentifier{0xAB, 'K', 'T', 'X', ' ', '2', '0', 0xBB, '\r', '\n', 0x1A, '\n'};
// The sum is 12 + 36 + 16 + 16 = 80; the level index starts right after it.
constexpr std::size_t kHeader = 80;  // identifier, nine u32 fields, the index of four u32 and two u64
constexpr std::size_t kLevelEntry = 24;
// 16384 is 2 to the power 14, so 14 halvings reach 1 and the full size makes 15.
constexpr std::uint32_t kMostLevels = 15;  // a 16384-pixel side has 15 levels

// Reads little-endian whatever the machine's own byte order. There is no bounds check here: the
// caller must have made sure that four bytes exist at the offset.
std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint64_t u64_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint64_t>(u32_at(bytes, at)) | static_cast<std::uint64_t>(u32_at(bytes, at + 4)) << 32;
}

struct FormatInfo {
  std::uint8_t format = 0;
  std::uint32_t block_bytes = 0;  // bytes per pixel, or per 4 × 4 block when `blocks`
  bool blocks = false;
  std::string_view name;
};

// The pictures passed through, by Vulkan format number.
std::optional<FormatInfo> format_info(std::uint32_t vk_format) {
  switch (vk_format) {
    case 37:  // R8G8B8A8_UNORM
    case 43:  // R8G8B8A8_SRGB
      return FormatInfo{kFormatRgba8, 4, false, "RGBA8"};
    case 16:  // R8G8_UNORM
      return FormatInfo{kFormatRg8, 2, false, "RG8"};
    case 131: case 132: case 133: case 134:  // BC1 RGB and RGBA, linear and sRGB
      return FormatInfo{kFormatBc1, 8, true, "BC1"};
    case 141: case 142:  // BC5 unsigned and signed
      return FormatInfo{kFormatBc5, 16, true, "BC5"};
    case 145: case 146:  // BC7 linear and sRGB
      return FormatInfo{kFormatBc7, 16, true, "BC7"};
    default:
      return std::nullopt;
  }
}

}  // namespace

std::expected<TexturePicture, std::string> transcode_ktx2(std::span<const std::uint8_t> file, std::uint8_t kind,
                                                          std::uint8_t mode) {
  if (file.size() < kIdentifier.size() || !std::equal(kIdentifier.begin(), kIdentifier.end(), file.begin())) {
    return std::unexpected("not a KTX2 file");
  }
  if (file.size() < kHeader) return std::unexpected(fmt::format("{} bytes, the header needs {}", file.size(), kHeader));
  const std::uint32_t vk_format = u32_at(file, 12);
  const std::uint32_t width = u32_at(file, 20);
  const std::uint32_t height = u32_at(file, 24);
  const std::uint32_t depth = u32_at(file, 28);
  const std::uint32_t layers = u32_at(file, 32);
  const std::uint32_t faces = u32_at(file, 36);
  // A stored count of 0 is read as one level, so the loop below always yields at least level 0.
  const std::uint32_t level_count = std::max<std::uint32_t>(1, u32_at(file, 40));
  const std::uint32_t scheme = u32_at(file, 44);
  // No format of its own: the levels hold ETC1S (BasisLZ) or UASTC data for a transcoder.
  if (vk_format == 0) return std::unexpected("Basis Universal payload: no transcoder on this platform");
  // Linear and sRGB variants map to the same entry, so this difference is not kept; the picture's
  // flag follows the requested kind instead.
  const auto info = format_info(vk_format);
  if (!info) return std::unexpected(fmt::format("format {}: not supported", vk_format));
  if (scheme != 0) return std::unexpected(fmt::format("supercompression {}: not supported", scheme));
  if (width == 0 || height == 0 || width > kMostSide || height > kMostSide) {
    return std::unexpected(fmt::format("size {} x {}: not supported", width, height));
  }
  if (depth > 1 || layers > 1 || faces != 1) return std::unexpected("not a single two-dimensional picture");
  if (level_count > kMostLevels) return std::unexpected(fmt::format("{} levels: too many", level_count));
  // Only block formats depend on the device: RGBA8 and RG8 files pass in any mode.
  if (info->blocks && mode != kModeBc) {
    return std::unexpected(fmt::format("{} levels: the device takes no BC textures", info->name));
  }
  // The subtraction cannot wrap, as the file holds at least 80 bytes by now. With one level, 103
  // bytes give 23 / 24 = 0 and are refused, while 104 bytes are enough.
  if ((file.size() - kHeader) / kLevelEntry < level_count) return std::unexpected("level index past the end");
  TexturePicture picture;
  picture.width = width;
  picture.height = height;
  picture.format = info->format;
  picture.flag = kind == 0;
  for (std::uint32_t level = 0; level < level_count; ++level) {
    const std::size_t entry = kHeader + kLevelEntry * level;
    const std::uint64_t offset = u64_at(file, entry);
    const std::uint64_t length = u64_at(file, entry + 8);
    // Halving stops at 1, so a 4 by 1 picture has levels 4 by 1, 2 by 1 and 1 by 1. The level
    // limit also keeps the shift below 32 bits.
    const std::uint64_t w = std::max<std::uint64_t>(1, width >> level);
    const std::uint64_t h = std::max<std::uint64_t>(1, height >> level);
    // Blocks are rounded up: a 5 by 5 BC7 level takes 2 by 2 blocks of 16 bytes, 64 in all, and
    // its 2 by 2 successor still takes one full block.
    const std::uint64_t expected =
        info->blocks ? ((w + 3) / 4) * ((h + 3) / 4) * info->block_bytes : w * h * info->block_bytes;
    if (length != expected) {
      return std::unexpected(fmt::format("level {}: {} bytes, {} expected", level, length, expected));
    }
    // Compared by subtraction because offset + length could overflow for a huge offset; the first
    // test keeps the subtraction from wrapping.
    if (offset > file.size() || length > file.size() - offset) {
      return std::unexpected(fmt::format("level {} past the end", level));
    }
    picture.levels.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(offset),
                                file.begin() + static_cast<std::ptrdiff_t>(offset + length));
  }
  return picture;
}

TextureReply transcode_texture(const TextureJob& job) {
  auto picture = transcode_ktx2(job.data, job.target, job.option);
  // The type picks the variant's side: the error string becomes the text reply, the picture the
  // other.
  if (!picture) return std::move(picture.error());
  return std::move(*picture);
}

}  // namespace ov_app::textures
