// This file defines the plain records of a model's slot that the models presenter fills as it packs a model:
// `MeshRecord`, one mesh's range of the model's buffers and its bounding sphere, `ProxyBox`, the box a part casts
// distant shadows or sways with, the model itself as the presenter hands it over (`SlotRecord`, which owns what
// it holds) and a change of one slot (`SlotChange`), which the area's prepare step writes (`slot_upload.hpp`).
// The slot itself is `slots.hpp`.
#pragma once

#include "ov_assets/model/model.hpp"
#include "ov_render/face/renderer/picture_levels.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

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

// One picture of the model as decoded: its levels (none: not decoded, or of a form past the list; the
// texture is then left out) and whether it is a colour picture ("model colour") or a normal map.
struct SlotPicture {
  std::optional<PictureLevels> levels;
  bool colour = true;
};

// One model as the presenter hands it over, holding what it carries until the prepare step writes it.
struct SlotRecord {
  std::shared_ptr<const ov_assets::model::Model> model{};  // required: its materials, parts and meshes' positions
  std::vector<std::byte> vertices{};                     // the packed vertices
  std::vector<std::byte> indices{};                      // 16- or 32-bit indices
  bool wide_indices = false;
  std::vector<MeshRecord> meshes{};   // one a mesh, in mesh order
  std::vector<SlotPicture> pictures{};  // one a picture slot of the loader
  std::vector<ProxyBox> sways{};      // one a mesh of the model
  float surface_class = 0.0f;         // the materials' surface class and flag
  std::uint8_t surface_flag = 1;
};

// One slot of the model table as a step changes it: the model written there (the table grows with empty
// positions as needed, and what the position held is released), or, without one, the slot emptied.
struct SlotChange {
  std::uint32_t slot = 0;
  std::optional<SlotRecord> write;
};

}  // namespace ov_render::models
