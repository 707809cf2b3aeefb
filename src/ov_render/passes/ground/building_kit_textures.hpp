// This file defines the GPU form of the building kit, the surface layers that walls, roofs and kit-built
// models share: `building_kit_textures` makes, from a `KitSurfaces` (plain data, `kit_surfaces.hpp`), the
// "kit layers" block, the textures and the bind group "kit surfaces" bound as group 2 by the walls, glass and
// kit-model pipelines; `BuildingKit`, the renderer's own kit: the layout and samplers that group is made on, the
// current objects and the surface list they were made from. The renderer makes its kit from an empty one at
// its construction (`building_kit`), before any world pass, and the kit's prepare step replaces it when the
// walls presenter hands the loaded kit over (`set_building_kit`), on every frame's path.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/core/ground_detail.hpp"
#include "ov_render/core/pictures.hpp"
#include "ov_render/face/ground/kit_surfaces.hpp"
#include "ov_render/face/renderer/frame_input.hpp"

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

// The renderer's building kit.
struct BuildingKit {
  ov_gpu::BindGroupLayout layout;  // "kit surfaces"
  ov_gpu::Sampler atlas_sampler;   // "kit atlas": nearest, repeating in u
  ov_gpu::Sampler paint_sampler;   // "kit paints": a picture sampler, its anisotropy by the land's detail
  KitTextures textures;            // its group is the one the walls, glass and kit models bind
  std::vector<KitLayer> layers;    // the surface list `textures` was made from (none for the empty kit)
};

// The layout, the two samplers (the paints' anisotropy by `detail`) and the objects of an empty kit: no layers,
// a white atlas, the stand-in paints and reliefs.
BuildingKit building_kit(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                         terrain::GroundDetail detail = terrain::GroundDetail::Full);

// Makes the objects of `surfaces` on the kit's layout and samplers in place of the kit's, and keeps a copy of
// its surface list.
void set_building_kit(BuildingKit& kit, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                      const KitSurfaces& surfaces);

}  // namespace ov_render
