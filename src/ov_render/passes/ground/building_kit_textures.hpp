// This file defines the GPU form of the building kit, the surface layers that walls, roofs and kit-built
// models share: `KitSurfaces` (what the walls presenter reads from the kit: layers, the pattern atlas and the
// paint and relief pictures), `kit_layer_bytes` (the 1,056-byte "kit layers" block) and
// `building_kit_textures`, which makes the block, the textures and the bind group "kit surfaces" bound as
// group 2 by the walls, glass and kit-model pipelines. The renderer makes one from an empty kit at start and
// the walls step makes another once the kit is loaded.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/core/frame_input.hpp"
#include "ov_render/core/pictures.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ov_render {

inline constexpr std::size_t kKitRows = 32;            // layers written into the block
inline constexpr std::uint64_t kKitLayersBytes = 1056;  // 64 rows, `info`, `special`

// One surface layer; its surface number is its index + 1.
struct KitLayer {
  std::string name;
  std::optional<std::uint32_t> paint;  // index into the paints
  float span = 1.0f;                   // metres a texture repeat
  float relief_depth = 0.0f;           // parallax depth in metres
  Vec3 tint{1.0f, 1.0f, 1.0f};
  bool turned = false;  // the texture turned a quarter
};

// The pattern atlas: RGBA8 pixels, row band i belonging to layer i.
struct KitAtlas {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // 4 × width × height
};

struct KitSurfaces {
  std::vector<KitLayer> layers;
  KitAtlas atlas;
  std::vector<PictureLevels> paints;
  std::vector<PictureLevels> reliefs;  // used only when as many as the paints
};

// A layer's kind: 1 for the roofs ("slate", "shingle", "thatch", "tile"), 2 for "glass", else 0.
float kit_layer_kind(const std::string& name);

// The "kit layers" block: per layer (at most 32) row a (paint index or −1, span, relief depth, turned) and
// row b (tint, kind); then `info` (layer count, 1 with paints, 0, 0) and `special` (the first layers named
// "iron", "stone", "glass", "sheet", or −1).
std::array<std::byte, kKitLayersBytes> kit_layer_bytes(const KitSurfaces& kit);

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
