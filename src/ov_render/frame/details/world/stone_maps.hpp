// This file defines the stone maps: the rock-detail picture the cliffs and the cave solids read, held by the
// renderer as one bind group ("stone maps": the picture at binding 0, its sampler at binding 1) and handed to
// the world passes. Construction makes the placeholder; the frame sync replaces it with the loaded picture.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/core/ground_detail.hpp"
#include "ov_render/core/pictures.hpp"

namespace ov_render::world {

struct StoneMaps {
  ov_gpu::BindGroupLayout layout;  // "stone maps"
  ov_gpu::Sampler sampler;         // "stone maps"
  ov_gpu::BindGroup group;         // the current group
};

// The placeholder picture: one texel (128, 128, 128, 255), linear; every channel the rock shaders read is
// 128/255, which their factors of 2 turn into 1.0039 (within 1/255 of 1).
PictureLevels stone_placeholder();

// The "stone maps" texture of `picture` (all levels into layer 0) and its group over `sampler`.
ov_gpu::BindGroup stone_maps(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                             const ov_gpu::BindGroupLayout& layout, const ov_gpu::Sampler& sampler,
                             const PictureLevels& picture);

// The layout, the sampler (its anisotropy by the land's `detail`) and the placeholder group, as construction
// makes them.
StoneMaps make_stone_maps(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                          terrain::GroundDetail detail = terrain::GroundDetail::Full);

}  // namespace ov_render::world
