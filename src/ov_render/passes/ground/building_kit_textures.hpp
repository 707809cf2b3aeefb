// This file defines the GPU form of the building kit, the surface layers that walls, roofs and kit-built
// models share: `building_kit_textures` makes, from a `KitSurfaces` (plain data, `kit_surfaces.hpp`), the
// "kit layers" block, the textures and the bind group "kit surfaces" bound as group 2 by the walls, glass and
// kit-model pipelines. The renderer makes one from an empty kit at start and the walls step makes another
// once the kit is loaded.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/core/frame_input.hpp"
#include "ov_render/core/pictures.hpp"
#include "ov_render/passes/ground/kit_surfaces.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ov_render {

// The kit's GPU objects; the bind group holds them all, the rest are kept for reading back.
struct KitTextures {
  ov_gpu::Buffer layers;      // "kit layers"
  ov_gpu::Texture atlas;      // "kit atlas", RGBA8 sRGB; 1 × 1 white for an empty atlas
  ov_gpu::Texture paints;     // "kit paints", or the 1 × 1 (128, 128, 255, 255) stand-in
  ov_gpu::Texture reliefs;    // "kit reliefs", or the stand-in
  ov_gpu::BindGroup surfaces;  // "kit surfaces"
};

// The layout "kit surfaces" the walls and kit pipelines bind: 0 the block, 1 the atlas, 2 the paints and
// 3 the reliefs (2D arrays), 4 the nearest sampler, 5 the smooth sampler.
ov_gpu::BindGroupLayout kit_surfaces_layout(const ov_gpu::Device& device);

KitTextures building_kit_textures(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                                  const ov_gpu::BindGroupLayout& layout, const ov_gpu::Sampler& nearest,
                                  const ov_gpu::Sampler& smooth, const KitSurfaces& kit);

}  // namespace ov_render
