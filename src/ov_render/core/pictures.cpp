/*
 * Turns a picture held in memory into GPU resources. The layout arithmetic sits in level_copy,
 * which works from kind, size and level alone, and write_texture_levels both checks and uploads
 * each level by its answer. picture_group runs the whole path: create the texture, fill its
 * levels, then bind it with the caller's sampler. A new kind has to be fitted into picture_format,
 * unit_bytes and the numeric test in is_block together, or the three disagree. No state is kept
 * between calls.
 */
#include "ov_render/core/pictures.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_render/core/timing.hpp"

#include <algorithm>
#include <span>

namespace ov_render {

namespace {

using F = ov_gpu::TextureFormat;

// Goes by the enumerator's number, so block kinds have to hold the values 0 to 6 and plain kinds
// the ones above. A block kind numbered 7 or more would be laid out as single texels by
// level_copy.
bool is_block(PictureKind kind) { return static_cast<std::uint8_t>(kind) <= 6; }

// Bytes of a block (block kinds) or of a texel (plain kinds).
std::uint32_t unit_bytes(PictureKind kind) {
  switch (kind) {
    case PictureKind::Bc1:
    case PictureKind::Etc2Rgb8:
      return 8;
    case PictureKind::Bc5:
    case PictureKind::Bc7:
    case PictureKind::Astc4x4:
    case PictureKind::Etc2Rgba8:
    case PictureKind::EacRg11:
      return 16;
    case PictureKind::Rgba8:
      return 4;
    case PictureKind::Rg8:
      return 2;
  }
  // Reached only by a value that matches no enumerator above, such as a kind cast from a bad byte.
  ov_base::fatal("unit_bytes: unknown picture kind {}", static_cast<int>(kind));
}

}  // namespace

ov_gpu::TextureFormat picture_format(PictureKind kind, bool srgb) {
  switch (kind) {
    case PictureKind::Bc1:
      return srgb ? F::Bc1RgbaUnormSrgb : F::Bc1RgbaUnorm;
    case PictureKind::Bc5:
      return F::Bc5RgUnorm;
    case PictureKind::Bc7:
      return srgb ? F::Bc7RgbaUnormSrgb : F::Bc7RgbaUnorm;
    case PictureKind::Astc4x4:
      return srgb ? F::Astc4x4UnormSrgb : F::Astc4x4Unorm;
    case PictureKind::Etc2Rgb8:
      return srgb ? F::Etc2Rgb8UnormSrgb : F::Etc2Rgb8Unorm;
    case PictureKind::Etc2Rgba8:
      return srgb ? F::Etc2Rgba8UnormSrgb : F::Etc2Rgba8Unorm;
    case PictureKind::EacRg11:
      return F::EacRg11Unorm;
    case PictureKind::Rgba8:
      return srgb ? F::Rgba8UnormSrgb : F::Rgba8Unorm;
    case PictureKind::Rg8:
      return F::Rg8Unorm;
  }
  ov_base::fatal("picture_format: unknown picture kind {}", static_cast<int>(kind));
}

LevelCopy level_copy(const PictureLevels& picture, std::uint32_t level) {
  LevelCopy out;
  // Shifting a 32-bit value by 32 or more is undefined in C++, hence the test on the level. The
  // floor of 1 keeps the short side of a long picture alive: 4 x 2 at level 2 is 1 x 1, not 1 x 0.
  out.width = std::max(1u, level < 32 ? picture.width >> level : 0u);
  out.height = std::max(1u, level < 32 ? picture.height >> level : 0u);
  const std::uint32_t unit = unit_bytes(picture.kind);
  if (is_block(picture.kind)) {
    // Rounds up to whole 4 x 4 blocks, as a partly covered block is still stored in full. A 5 x 3
    // level of a 16-byte kind has 2 blocks across and 1 row, so 32 bytes a row and an extent of 8
    // x 4.
    const std::uint32_t across = (out.width + 3) / 4;
    out.rows = (out.height + 3) / 4;
    out.bytes_per_row = across * unit;
    out.extent = {4 * across, 4 * out.rows, 1};
  } else {
    out.rows = out.height;
    out.bytes_per_row = unit * out.width;
    out.extent = {out.width, out.height, 1};
  }
  // Widened before the multiplication, so that the product is formed in 64 bits and cannot wrap at
  // 4 GiB.
  out.bytes = std::uint64_t{out.bytes_per_row} * out.rows;
  return out;
}

void write_texture_levels(const ov_gpu::Queue& queue, const ov_gpu::Texture& texture, std::uint32_t layer,
                          const PictureLevels& picture) {
  // The index serves as both picture level and mip level, so the texture needs at least as many
  // mips as the picture has levels; picture_texture provides that.
  for (std::uint32_t l = 0; l < picture.levels.size(); ++l) {
    const LevelCopy copy = level_copy(picture, l);
    const std::vector<std::uint8_t>& bytes = picture.levels[l];
    if (bytes.size() != copy.bytes) {
      // A level that does not hold its size's bytes would be read past (or only partly): it is left out.
      ov_base::log(ov_base::LogLevel::Error, "ov_render", "picture level {} holds {} bytes, not the {} of {} x {}", l,
                   bytes.size(), copy.bytes, copy.width, copy.height);
      // Later levels are still written, each to its own mip, so one bad level does not shift the
      // others.
      continue;
    }
    timing::write_texture(queue, {texture, l, 0, 0, layer}, std::as_bytes(std::span(bytes)),
                          {0, copy.bytes_per_row, copy.rows}, copy.extent);
  }
}

ov_gpu::Texture picture_texture(const ov_gpu::Device& device, std::string label, const PictureLevels& picture,
                                std::uint32_t layers) {
  // A side of 0 becomes 1 and a picture without levels still gets one mip, which
  // write_texture_levels then leaves unwritten. The size is passed on without rounding to blocks,
  // unlike the copy extent in level_copy.
  return device.create_texture({std::move(label),
                                {std::max(picture.width, 1u), std::max(picture.height, 1u), layers},
                                std::max<std::uint32_t>(static_cast<std::uint32_t>(picture.levels.size()), 1u),
                                1,
                                picture_format(picture.kind, picture.srgb != 0),
                                ov_gpu::TextureUsage::CopyDst | ov_gpu::TextureUsage::TextureBinding});
}

ov_gpu::BindGroup picture_group(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                                const ov_gpu::BindGroupLayout& layout, const ov_gpu::Sampler& sampler,
                                const PictureLevels& picture, const std::string& label) {
  // The layer count is left at its default of 1, which is why the write below goes to layer 0.
  const ov_gpu::Texture texture = picture_texture(device, label, picture);
  write_texture_levels(queue, texture, 0, picture);
  return device.create_bind_group({label, layout, {{.binding = 0, .view = texture.create_view()}, {.binding = 1, .sampler = sampler}}});
}

ov_gpu::Sampler picture_sampler(const ov_gpu::Device& device, std::string label, std::uint16_t anisotropy) {
  // A 32-bit side gives at most 32 mips, numbered 0 to 31, so the upper LOD clamp of 32 cuts none
  // of them off.
  return device.create_sampler({.label = std::move(label),
                                .address_mode_u = ov_gpu::AddressMode::Repeat,
                                .address_mode_v = ov_gpu::AddressMode::Repeat,
                                .address_mode_w = ov_gpu::AddressMode::ClampToEdge,
                                .mag_filter = ov_gpu::FilterMode::Linear,
                                .min_filter = ov_gpu::FilterMode::Linear,
                                .mipmap_filter = ov_gpu::FilterMode::Linear,
                                .lod_min_clamp = 0.0f,
                                .lod_max_clamp = 32.0f,
                                .max_anisotropy = anisotropy});
}

PictureLevels one_texel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a, bool srgb) {
  // One level of four bytes, exactly what level_copy asks of a 1 x 1 Rgba8 picture, so the upload
  // accepts it. The bytes are stored as given; srgb only changes the format they are read through.
  return {{{r, g, b, a}}, 1, 1, static_cast<std::uint8_t>(srgb ? 1 : 0), PictureKind::Rgba8};
}

}  // namespace ov_render
