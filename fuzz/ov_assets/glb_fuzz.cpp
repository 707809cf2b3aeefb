// The model loader refuses or accepts any bytes without reading past them, allocating beyond its limits or
// stopping, and what it accepts holds together: every mesh's lists number its vertices, indices and joints
// lie below their counts, and a skinned model gives one bind-pose matrix per joint.
#include "ov_assets/model/model.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

using namespace ov_assets::model;

void check(const Model& model) {
  const std::size_t joints = model.skin ? model.skin->joints.size() : 0;
  for (const ModelMesh& mesh : model.meshes) {
    const std::size_t n = mesh.positions.size();
    if (mesh.normals.size() != n || mesh.uvs.size() != n) std::abort();
    if (mesh.colours && mesh.colours->size() != n) std::abort();
    if (mesh.weights && mesh.weights->size() != n) std::abort();
    if (mesh.joints && mesh.joints->size() != n) std::abort();
    for (const std::uint32_t index : mesh.indices) {
      if (index >= n) std::abort();
    }
    for (const VertexAttribute& a : mesh.attributes) {
      if (a.name.empty() || a.name[0] != '_' || a.values.size() != n * a.components) std::abort();
    }
    if (model.skin && mesh.joints) {
      for (const auto& vertex : *mesh.joints) {
        for (const std::uint16_t j : vertex) {
          if (j >= joints) std::abort();
        }
      }
    }
  }
  std::size_t parted = 0;
  for (const auto& part : model.parts) {
    for (const std::uint64_t m : part) {
      if (m >= model.meshes.size()) std::abort();
      ++parted;
    }
  }
  if (parted != model.meshes.size()) std::abort();
  if (model.skin) {
    const ModelSkin& s = *model.skin;
    if (s.inverse_bind.size() != joints || s.parent_space.size() != joints || s.order.size() != joints) std::abort();
    if (model.bind_pose().size() != joints) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto model = load_model(std::span<const std::uint8_t>(data, size));
  if (model) check(*model);
  return 0;
}
