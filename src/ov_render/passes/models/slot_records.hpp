// This file defines the plain records of a model's slot that the models presenter fills as it packs a model
// (`slot_upload.hpp`'s `SlotRecord`): `MeshRecord`, one mesh's range of the model's buffers and its bounding
// sphere, and `ProxyBox`, the box a part casts distant shadows or sways with. The slot itself is `slots.hpp`.
#pragma once

#include "ov_render/core/shader_blocks.hpp"

#include <array>
#include <cstdint>

namespace ov_render::models {

// One mesh of a model: an indexed range of the model's buffers and its bounding sphere in model space.
struct MeshRecord {
  std::uint32_t material = 0;  // index into the slot's materials
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;
  std::int32_t base_vertex = 0;
  Vec3 centre{};
  float radius = 0.0f;
};

// The box a part casts distant shadows with: bit 0 of `flags` set when the part has one; `axes` are the
// box's x, y, z axes and translation (model space), as the columns of an affine matrix.
struct ProxyBox {
  std::uint8_t flags = 0;
  std::array<Vec3, 4> axes{};
  bool present() const { return (flags & 1u) != 0; }
};

}  // namespace ov_render::models
