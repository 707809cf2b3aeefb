/*
 * Packs a kit's layers into the bytes of the `KitLayers` uniform block that the walls' fragment
 * stage reads, so the float positions here and the block's layout in the wall text have to change
 * together.
 */
#include "ov_render/face/ground/kit_surfaces.hpp"

#include <cstring>

namespace ov_render {

float kit_layer_kind(const std::string& name) {
  if (name == "slate" || name == "shingle" || name == "thatch" || name == "tile") return 1.0f;
  if (name == "glass") return 2.0f;
  return 0.0f;
}

std::array<std::byte, kKitLayersBytes> kit_layer_bytes(const KitSurfaces& kit) {
  std::array<float, kKitLayersBytes / 4> floats{};
  const auto paints = kit.paints.size();
  for (std::size_t i = 0; i < kit.layers.size() && i < kKitRows; ++i) {
    const KitLayer& layer = kit.layers[i];
    // A paint index out of range becomes -1, like a missing one, and the shader then keeps the
    // atlas colour.
    const float paint = layer.paint && *layer.paint < paints ? static_cast<float>(*layer.paint) : -1.0f;
    // Eight floats are two vec4 rows: layer 5 starts at float 40, which is `rows[10]`.
    float* a = &floats[8 * i];
    a[0] = paint;
    a[1] = layer.span;
    a[2] = layer.relief_depth;
    a[3] = layer.turned ? 1.0f : 0.0f;
    a[4] = layer.tint[0];
    a[5] = layer.tint[1];
    a[6] = layer.tint[2];
    a[7] = kit_layer_kind(layer.name);
  }
  // Floats 256 on follow the 64 row vectors. The count is not cut to the rows packed, because
  // `drawn_at` divides the atlas by it.
  floats[256] = static_cast<float>(kit.layers.size());
  floats[257] = paints > 0 ? 1.0f : 0.0f;
  const std::array<const char*, 4> special = {"iron", "stone", "glass", "sheet"};
  for (std::size_t s = 0; s < special.size(); ++s) {
    float found = -1.0f;
    // The first layer of that name wins; -1 says the kit has none.
    for (std::size_t i = 0; i < kit.layers.size(); ++i) {
      if (kit.layers[i].name == special[s]) {
        found = static_cast<float>(i);
        break;
      }
    }
    floats[260 + s] = found;
  }
  std::array<std::byte, kKitLayersBytes> bytes{};
  std::memcpy(bytes.data(), floats.data(), bytes.size());
  return bytes;
}

}  // namespace ov_render
