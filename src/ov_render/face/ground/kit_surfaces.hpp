// This file defines the building kit's surfaces as plain data, apart from their GPU form
// (`building_kit_textures.hpp`) so that the walls presenter that reads them from the kit needs none of the GPU
// side: `KitSurfaces` (the layers, the pattern atlas and the paint and relief pictures as their levels'
// bytes), `kit_layer_kind` and `kit_layer_bytes`, the 1,056-byte "kit layers" block the walls, glass and
// kit-model shaders read. Both functions are pure and safe from any thread.
#pragma once

#include "ov_render/face/renderer/picture_levels.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ov_render {

inline constexpr std::size_t kKitRows = 32;            // layers written into the block
inline constexpr std::uint64_t kKitLayersBytes = 1056;  // 64 rows, `info`, `special`

// One surface layer; its surface number is its index + 1.
struct KitLayer {
  std::string name{};
  std::optional<std::uint32_t> paint{};  // index into the paints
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

// What the walls presenter reads from the kit: its layers, the pattern atlas and the paint and relief pictures.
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

}  // namespace ov_render
