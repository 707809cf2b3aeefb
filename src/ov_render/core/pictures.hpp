// This file defines how the pictures the renderer receives from the asset side (`PictureLevels`, plain data
// in `picture_levels.hpp`) reach the GPU: the GPU formats of their kinds, `write_texture_levels`, which
// writes every level of a picture into one layer of a texture, and `picture_group`, the shared pattern of a
// one-picture bind group (cliff paint, stone maps).
//
// Uploads happen when pictures arrive, never per frame; compressed pictures go to the GPU in their block
// form, one counted queue write per level.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/face/renderer/picture_levels.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace ov_render {

// The GPU format of a kind; the sRGB variant when `srgb` is set and the format has one.
ov_gpu::TextureFormat picture_format(PictureKind kind, bool srgb);

// How one level is copied: its texel size, the bytes a row of blocks (or texels) takes, the rows, the copy
// extent (the level rounded up to whole blocks) and the bytes the level must hold.
struct LevelCopy {
  std::uint32_t width = 1, height = 1;
  std::uint32_t bytes_per_row = 0;
  std::uint32_t rows = 0;
  ov_gpu::Extent3d extent{};
  std::uint64_t bytes = 0;
};
LevelCopy level_copy(const PictureLevels& picture, std::uint32_t level);

// Writes every level of `picture` into `texture` at array layer `layer`, one counted queue write a level.
// A level whose byte length is not the one its size asks for is skipped (its contents stay undefined) with
// one error line under `ov_render`: the routine never reads past a level's bytes.
void write_texture_levels(const ov_gpu::Queue& queue, const ov_gpu::Texture& texture, std::uint32_t layer,
                          const PictureLevels& picture);

// A texture for the picture: its size, `layers` array layers, one mip level per picture level, the kind's
// format, copy destination and texture binding.
ov_gpu::Texture picture_texture(const ov_gpu::Device& device, std::string label, const PictureLevels& picture,
                                std::uint32_t layers = 1);

// Picture to bind group: the picture's texture (one layer, all levels written), its default view at binding
// 0 and `sampler` at binding 1, on `layout`, labelled like the texture. The texture lives as long as the group.
ov_gpu::BindGroup picture_group(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                                const ov_gpu::BindGroupLayout& layout, const ov_gpu::Sampler& sampler,
                                const PictureLevels& picture, const std::string& label);

// The sampler of repeating pictures (ground, cliff paint, stone maps, model textures): repeat in u and v,
// clamp in w, linear throughout, anisotropy 8 unless given.
ov_gpu::Sampler picture_sampler(const ov_gpu::Device& device, std::string label, std::uint16_t anisotropy = 8);

// A one-texel picture of kind `Rgba8` with the given bytes.
PictureLevels one_texel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a, bool srgb);

}  // namespace ov_render
