/*
 * Packs a loaded model into the vertex records, mesh records and index bytes that the renderer's
 * buffers take. `model_buffers` walks the meshes once, appending vertices and collecting indices
 * in a temporary list; the indices become bytes only afterwards, because their width depends on
 * the largest mesh. `surface_of` and `sway_box` stand apart from that pass: one works from the
 * path alone, the other from a mesh's bounds and attributes.
 */
#include "ov_app/present/models/upload.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_app::models {
namespace {

// A one-component attribute named exactly `name`, or null.
const ov_assets::model::VertexAttribute* scalar(const ov_assets::model::ModelMesh& mesh, std::string_view name) {
  // The size check is what lets `model_buffers` read `values[v]` for every position without
  // testing the range again.
  const auto* attribute = mesh.attribute(name);
  return attribute != nullptr && attribute->components == 1 && attribute->values.size() == mesh.positions.size()
             ? attribute
             : nullptr;
}

// Low byte first: 0x0102 in 2 bytes gives 02 01. Bits above `bytes` are dropped, so the caller
// must pick a wide enough width.
void put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

}  // namespace

std::string_view trim_glb_suffix(std::string_view text) {
  while (text.ends_with(".glb")) text.remove_suffix(4);
  return text;
}

Surface surface_of(std::string_view path) {
  if (path.starts_with("baked/")) path.remove_prefix(6);
  path = trim_glb_suffix(path);
  // Without a "#", `find` returns npos and the minimum keeps the whole path.
  // "baked/ice/floe#v2.glb" has become "ice/floe#v2" by here and leaves as "ice/floe".
  path = path.substr(0, std::min(path.find('#'), path.size()));
  // The exact names must be tested before the prefixes, or "rock/" would give the stream class 1
  // and "worldprops/" would do the same to the brazier.
  if (path == "rock/stream") return {2.0f, 1};
  if (path.starts_with("ice/")) return {3.0f, 0};
  if (path == "worldprops/brazier") return {0.0f, 1};
  for (const std::string_view prefix : {"boulder/", "cliff/", "rock/", "ruin/", "worldprops/"}) {
    if (path.starts_with(prefix)) return {1.0f, 1};
  }
  if (path == "memorial/stone") return {1.0f, 1};
  return {0.0f, 1};
}

std::uint8_t colour_byte(float c) {
  if (c > 1.0f) return 255;
  // A NaN channel passes max and clamp unchanged; the saturating cast makes it 0 (a bare cast is undefined).
  const float scaled = std::clamp(std::max(c, 0.0f) * 255.0f + 0.5f, 0.0f, 255.0f);
  return ov_base::saturating_cast<std::uint8_t>(scaled);
}

ModelBuffers model_buffers(const ov_assets::model::Model& model) {
  ModelBuffers out;
  std::vector<std::uint32_t> indices;
  for (const ov_assets::model::ModelMesh& mesh : model.meshes) {
    // A mesh of 65,536 vertices has 65,535 as its highest index, which still fits 16 bits. One
    // larger mesh widens the indices of the whole model.
    out.wide_indices = out.wide_indices || mesh.positions.size() > 65536;
    const auto* wind = scalar(mesh, "_WIND");
    const auto* shade = scalar(mesh, "_SHADE");
    const auto* part = scalar(mesh, "_PART");
    const auto* glow = scalar(mesh, "_GLOW");
    ov_render::models::MeshRecord record;
    record.material = static_cast<std::uint32_t>(std::min<std::uint64_t>(mesh.material.value_or(0), 0xFFFF'FFFFu));
    record.first_index = static_cast<std::uint32_t>(indices.size());
    record.index_count = static_cast<std::uint32_t>(mesh.indices.size());
    // Taken before this mesh's vertices are appended. The indices are copied unchanged, relative
    // to their mesh, so this offset is what ties them to the shared vertex list.
    record.base_vertex = static_cast<std::int32_t>(out.vertices.size());
    for (std::size_t a = 0; a < 3; ++a) record.centre[a] = (mesh.bounds_min[a] + mesh.bounds_max[a]) / 2.0f;
    const float dx = mesh.bounds_max[0] - mesh.bounds_min[0];
    const float dy = mesh.bounds_max[1] - mesh.bounds_min[1];
    const float dz = mesh.bounds_max[2] - mesh.bounds_min[2];
    record.radius = std::max(0.01f, std::sqrt(dx * dx + dy * dy + dz * dz) / 2.0f);
    out.meshes.push_back(record);
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
      ModelVertex vertex;
      vertex.position = mesh.positions[v];
      vertex.normal = v < mesh.normals.size() ? mesh.normals[v] : std::array<float, 3>{0, 1, 0};
      vertex.uv = v < mesh.uvs.size() ? mesh.uvs[v] : std::array<float, 2>{};
      if (mesh.colours && v < mesh.colours->size()) {
        const auto& c = (*mesh.colours)[v];
        vertex.colour = {colour_byte(c[0]), colour_byte(c[1]), colour_byte(c[2]), colour_byte(c[3])};
      }
      if (wind != nullptr) vertex.wind = wind->values[v];
      if (shade != nullptr) vertex.shade = shade->values[v];
      // A part number wins over glow. Glow is stored negated, so 0.4 becomes -0.4 and stays apart
      // from positive part numbers.
      if (part != nullptr) {
        vertex.part_or_glow = part->values[v];
      } else if (glow != nullptr) {
        vertex.part_or_glow = -std::clamp(glow->values[v], 0.0f, 1.0f);
      }
      out.vertices.push_back(vertex);
    }
    indices.insert(indices.end(), mesh.indices.begin(), mesh.indices.end());
  }
  const int width = out.wide_indices ? 4 : 2;
  // The 2 spare bytes cover the padding: three 16-bit indices take 6 bytes and are padded to 8.
  out.index_bytes.reserve(indices.size() * width + 2);
  for (const std::uint32_t index : indices) put(out.index_bytes, index, width);
  while (out.index_bytes.size() % 4 != 0) out.index_bytes.push_back(0);
  return out;
}

ov_render::models::ProxyBox sway_box(const ov_assets::model::ModelMesh& mesh) {
  ov_render::models::ProxyBox box;
  if (mesh.attributes.empty() || mesh.attribute("_WIND") == nullptr) return box;
  const auto& lo = mesh.bounds_min;
  const auto& hi = mesh.bounds_max;
  const float dx = hi[0] - lo[0];
  const float dy = hi[1] - lo[1];
  const float dz = hi[2] - lo[2];
  // Both limits are strict, and either horizontal side may be the wide one.
  if (!(std::max(dx, dz) > 1.5f && dy > 2.0f)) return box;
  box.flags = 1;
  // Half the box's height is a third of the mesh's, around a centre two thirds up: a 6 m mesh
  // standing at y = 1 gets centre 5 and half height 2, so 3 to 7. Sideways, 0.42 each way covers
  // 84 % of the width.
  box.axes = {{{0.42f * dx, 0, 0}, {0, dy / 3.0f, 0}, {0, 0, 0.42f * dz},
               {(lo[0] + hi[0]) / 2.0f, lo[1] + 2.0f / 3.0f * dy, (lo[2] + hi[2]) / 2.0f}}};
  return box;
}

}  // namespace ov_app::models
