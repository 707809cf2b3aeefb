/*
 * Turns an in-memory model into a glTF binary by feeding one GlbWriter and returning its bytes.
 * Materials go in first, then each mesh with its own node, then the skin's joint nodes, and the
 * scene last, because it lists nodes by index. Materials keep their list order in an otherwise
 * empty document, so a mesh's material index goes into the file unchanged. Input the file cannot
 * carry ends in ov_base::fatal, so the caller gets no partial result.
 */
#include "ov_assets/sample/model_glb.hpp"

#include "ov_assets/sample/glb_writer.hpp"
#include "ov_base/fatal.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ov_assets::sample {

namespace {

constexpr model::Mat4 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

template <std::size_t N>
std::vector<float> flat(const std::vector<std::array<float, N>>& list) {
  std::vector<float> out;
  out.reserve(list.size() * N);
  for (const auto& item : list) out.insert(out.end(), item.begin(), item.end());
  return out;
}

// Only the component count chooses the type, so 4 means VEC4 here. Any count without a case, such
// as 5, is fatal.
std::string_view type_of(std::uint32_t components) {
  switch (components) {
    case 1:
      return "SCALAR";
    case 2:
      return "VEC2";
    case 3:
      return "VEC3";
    case 4:
      return "VEC4";
    case 16:
      return "MAT4";
    default:
      ov_base::fatal("model_glb: an attribute of {} components has no accessor type", components);
  }
}

std::string_view alpha_mode_name(model::AlphaMode mode) {
  switch (mode) {
    case model::AlphaMode::Opaque:
      return "OPAQUE";
    case model::AlphaMode::Mask:
      return "MASK";
    case model::AlphaMode::Blend:
      return "BLEND";
  }
  // Reached only by a value that is none of the enumerators above, for example one made by a cast.
  ov_base::fatal("model_glb: alpha mode {} has no name", static_cast<int>(mode));
}

void add_materials(GlbWriter& w, const std::vector<model::ModelMaterial>& materials) {
  for (const model::ModelMaterial& m : materials) {
    if (m.base_texture || m.normal_texture) ov_base::fatal("model_glb: material textures are not written");
    // The cut-off is written in every mode, so a value that only Mask uses is still in the file
    // for the others.
    nlohmann::json material = {
        {"pbrMetallicRoughness", {{"baseColorFactor", m.base_colour}}},
        {"alphaMode", alpha_mode_name(m.alpha_mode)},
        {"alphaCutoff", m.alpha_cutoff},
        {"doubleSided", m.double_sided},
    };
    if (!m.name.empty()) material["name"] = m.name;
    w.add_material(std::move(material));
  }
}

std::uint64_t add_mesh(GlbWriter& w, const model::ModelMesh& mesh) {
  std::map<std::string, std::uint64_t> attributes{{"POSITION", w.add_floats("VEC3", flat(mesh.positions))},
                                                  {"NORMAL", w.add_floats("VEC3", flat(mesh.normals))},
                                                  {"TEXCOORD_0", w.add_floats("VEC2", flat(mesh.uvs))}};
  // Absent optional lists add no attribute at all, rather than an empty one.
  if (mesh.colours) attributes["COLOR_0"] = w.add_floats("VEC4", flat(*mesh.colours));
  if (mesh.joints) {
    std::vector<std::int64_t> joints;
    joints.reserve(mesh.joints->size() * 4);
    // Joint numbers are only widened here, because add_integers takes 64-bit values and cuts them
    // back to 16 bits when it stores them.
    for (const auto& j : *mesh.joints) joints.insert(joints.end(), j.begin(), j.end());
    attributes["JOINTS_0"] = w.add_integers(kUnsignedShort, "VEC4", joints);
  }
  if (mesh.weights) attributes["WEIGHTS_0"] = w.add_floats("VEC4", flat(*mesh.weights));
  for (const model::VertexAttribute& a : mesh.attributes) {
    // Assigning by name means a custom attribute named like one above, say NORMAL, takes its place
    // in the primitive.
    attributes[a.name] = w.add_floats(type_of(a.components), a.values);
  }
  const std::vector<std::int64_t> indices(mesh.indices.begin(), mesh.indices.end());
  const std::uint64_t index_accessor = w.add_integers(kUnsignedInt, "SCALAR", indices);
  return w.add_mesh({{attributes, index_accessor, mesh.material}}, mesh.name);
}

// The skin's joints as nodes (joint j is node `first + j`), children under their parents; gives the roots.
std::vector<std::uint64_t> add_joints(GlbWriter& w, const model::ModelSkin& skin) {
  // Joint nodes follow whatever nodes exist already: after three mesh nodes `first` is 3 and joint
  // 1 becomes node 4.
  const std::uint64_t first = w.json().contains("nodes") ? w.json()["nodes"].size() : 0;
  std::vector<std::uint64_t> roots;
  for (std::size_t j = 0; j < skin.joints.size(); ++j) {
    const model::ModelJoint& joint = skin.joints[j];
    // A joint beyond the end of parent_space counts as having the identity. The comparison is
    // exact, and only root joints are checked.
    if (!joint.parent && j < skin.parent_space.size() && skin.parent_space[j] != kIdentity) {
      ov_base::fatal("model_glb: root joint {} has a parent space the file cannot hold", joint.name);
    }
    w.add_node({{"name", joint.name}, {"matrix", joint.local}});
    if (!joint.parent) roots.push_back(first + j);
  }
  // Links are made in a second pass because a parent may stand after its child in the list, and
  // its node must exist first. With `first` 3, joint 1 under joint 0 puts 4 into node 3's
  // children. Leaf joints get no children key.
  for (std::size_t j = 0; j < skin.joints.size(); ++j) {
    if (const auto parent = skin.joints[j].parent) {
      auto& children = w.json()["nodes"][first + *parent]["children"];
      if (!children.is_array()) children = nlohmann::json::array();
      children.push_back(first + j);
    }
  }
  std::vector<std::uint64_t> joints(skin.joints.size());
  // The skin lists joints in the model's order, so the numbers in JOINTS_0 need no remapping.
  for (std::size_t j = 0; j < joints.size(); ++j) joints[j] = first + j;
  w.add_skin(joints, flat(skin.inverse_bind));
  return roots;
}

}  // namespace

std::vector<std::uint8_t> model_glb(const model::Model& model) {
  if (!model.images.empty()) ov_base::fatal("model_glb: embedded images are not written");
  GlbWriter w;
  add_materials(w, model.materials);
  std::vector<std::uint64_t> scene;
  for (const model::ModelMesh& mesh : model.meshes) {
    nlohmann::json node = {{"mesh", add_mesh(w, mesh)}, {"name", mesh.name}};
    // This names the skin before it exists: add_joints below adds the document's only skin, which
    // gets index 0.
    if (model.skin && mesh.joints) node["skin"] = 0;
    scene.push_back(w.add_node(std::move(node)));
  }
  if (model.skin) {
    // Joint roots must be in the scene too, since no mesh node has them as children.
    for (const std::uint64_t root : add_joints(w, *model.skin)) scene.push_back(root);
  }
  w.add_scene(scene);
  return w.glb();
}

}  // namespace ov_assets::sample
