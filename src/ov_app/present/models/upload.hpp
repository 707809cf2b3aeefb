// This file defines the memory half of a static model's upload to the renderer: the surface class a model's
// name gives its materials, the 48-byte `ModelVertex` records and mesh ranges of the "model vertices" and
// "model indices" buffers (16-bit indices while no mesh has more than 65,536 vertices, padded to 4 bytes),
// and each mesh's sway box. The frame sync's upload writes these into the GPU buffers of the model's slot.
#pragma once

#include "ov_assets/model/model.hpp"
#include "ov_render/face/models.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ov_app::models {

// The surface class every material of a model takes and the flag stored beside each material.
struct Surface {
  float surface_class = 0.0f;
  std::uint8_t flag = 1;
  friend bool operator==(const Surface&, const Surface&) = default;
};
// From the model's path: less a leading "baked/", every trailing ".glb", cut at the first "#".
Surface surface_of(std::string_view path);

// Removes every trailing ".glb".
std::string_view trim_glb_suffix(std::string_view text);

// One vertex as the model shaders read it.
struct ModelVertex {
  std::array<float, 3> position{};
  std::array<float, 3> normal{};
  std::array<float, 2> uv{};
  std::array<std::uint8_t, 4> colour{255, 255, 255, 255};
  float wind = -1.0f;         // "_WIND"; -1 without
  float shade = 0.0f;         // "_SHADE"
  float part_or_glow = 0.0f;  // "_PART", else minus "_GLOW" clamped to 0..1, else 0
};
static_assert(sizeof(ModelVertex) == 48);

// A colour channel as a byte: 255 above 1, else clamp(c × 255 + 0.5, 0, 255) cut to an integer, negative
// values and NaN taken as 0.
std::uint8_t colour_byte(float channel);

// The buffers' contents of a model.
struct ModelBuffers {
  std::vector<ModelVertex> vertices;
  std::vector<ov_render::models::MeshRecord> meshes;  // one per mesh, in mesh order
  std::vector<std::uint8_t> index_bytes;              // u16 or u32 little-endian, zero-padded to 4 bytes
  bool wide_indices = false;                          // 32-bit indices
};
ModelBuffers model_buffers(const ov_assets::model::Model& model);

// The sway box of a mesh: present when it carries "_WIND", is wider than 1.5 m and taller than
// 2 m; it covers the upper two thirds of the mesh.
ov_render::models::ProxyBox sway_box(const ov_assets::model::ModelMesh& mesh);

}  // namespace ov_app::models
