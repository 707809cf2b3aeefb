// This file defines the model loaded from a glTF binary file, `Model`, and `load_model`, which builds it:
// every triangle-list primitive of every placed node as a `ModelMesh` already in model space, the
// materials, the embedded images, the model's parts (variants with their levels of detail) and the first
// skin with its rest pose.
//
// Loading is a pure function of the bytes (no files, caches or shared state), so jobs may run any number of
// loads at once. The records here are the model's own; the document records of `ov_assets/glb/document.hpp`
// exist only while a model loads. Matrices are 4 × 4, column-major as glTF stores them, and apply to column
// vectors: in A · B, B acts first.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_assets::model {

using Vec2 = std::array<float, 2>;
using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;
using Mat4 = std::array<float, 16>;  // column-major: element (row r, column c) at [c * 4 + r]

// The most values one model may read from its accessors, all meshes together: a node tree can place one
// mesh over and over, and each placement copies its data.
inline constexpr std::uint64_t kMaxModelValues = std::uint64_t{1} << 27;

// The most nodes one walk of the node tree may reach: a node listing one child twice doubles the visits
// below it, so 64 levels could otherwise ask for 2^64.
inline constexpr std::uint64_t kMaxNodeVisits = std::uint64_t{1} << 20;

// A custom vertex attribute ("_WIND", "_TONE", ...): the presenters give the names their meaning.
struct VertexAttribute {
  std::string name;           // always begins with "_"
  std::vector<float> values;  // vertex after vertex
  std::uint32_t components;   // values per vertex: 1, 2, 3, 4 or 16
};

// One document primitive of one placed node. Positions, normals and uvs have one length, the vertex count;
// colours, joints and weights have it too when present; every index is below it.
struct ModelMesh {
  std::optional<std::uint64_t> material;  // as the document gives it, not checked
  std::string name;                       // the node's name, "node{index}", with ".{primitive}" when several
  std::vector<Vec3> positions;            // model space (a skinned mesh stays in its own space)
  std::vector<Vec3> normals;              // unit length; (0, 1, 0) when absent or degenerate
  std::vector<Vec2> uvs;                  // first set; (0, 0) when absent
  std::vector<VertexAttribute> attributes;  // sorted by name, byte-wise
  std::vector<std::uint32_t> indices;       // three per triangle
  std::optional<std::vector<Vec4>> colours;  // red, green, blue, alpha
  std::optional<std::vector<std::array<std::uint16_t, 4>>> joints;
  std::optional<std::vector<Vec4>> weights;
  Vec3 bounds_min{};  // box of the positions, NaN ignored; zero without positions
  Vec3 bounds_max{};

  // The first custom attribute named exactly `name`, or null. A linear search: users look up a handful of
  // names once per mesh when they set a model up.
  const VertexAttribute* attribute(std::string_view name) const;
};

enum class AlphaMode : std::uint8_t { Opaque = 0, Mask = 1, Blend = 2 };

struct ModelMaterial {
  std::optional<std::uint64_t> base_texture;    // image index, through KHR_texture_basisu
  std::optional<std::uint64_t> normal_texture;  // image index
  std::string name;                             // empty when the document has none
  Vec4 base_colour{1.0f, 1.0f, 1.0f, 1.0f};
  float alpha_cutoff = 0.5f;
  bool double_sided = false;
  AlphaMode alpha_mode = AlphaMode::Opaque;
};

// An image stored in the BIN chunk, copied as stored (KTX2 with Basis Universal data in the game's models;
// decoding it is the users' business).
struct EmbeddedImage {
  std::string name;
  std::string mime_type;
  std::vector<std::uint8_t> bytes;
};

struct ModelJoint {
  std::optional<std::uint32_t> parent;  // joint index
  Mat4 local;                           // the joint node's local transform: the rest pose
  std::string name;                     // the node's name, or "joint{node index}"
};

// The first skin of the document.
struct ModelSkin {
  std::vector<ModelJoint> joints;
  std::vector<Mat4> inverse_bind;  // one per joint; identity when the document gives none
  // One per joint: for a joint without a parent joint, the matrix that carries its parent node's space into
  // model space (identity at the scene root); identity for a joint whose parent is a joint.
  std::vector<Mat4> parent_space;
  std::vector<std::uint32_t> order;  // by depth in the joint tree, then index: parents first

  // The model-space matrix of every joint, in joint order, from these local matrices (one per joint, in
  // joint order; joints past the end of the list take their rest local matrix).
  std::vector<Mat4> pose(std::span<const Mat4> locals) const;
};

struct Model {
  std::vector<ModelMesh> meshes;
  std::vector<ModelMaterial> materials;  // one per document material
  std::vector<EmbeddedImage> images;     // one per document image
  // The selectable parts: the variants ("v{n}_lod{level}") in ascending variant number, each listing its
  // meshes from the finest level of detail up, then every other mesh as a part of its own, in mesh order.
  std::vector<std::vector<std::uint64_t>> parts;
  std::uint64_t variant_count = 0;  // how many of the first parts are variants
  std::optional<ModelSkin> skin;

  // The model-space matrix of every joint in the rest pose; call it only on a model with a skin. The
  // translation column of each is the joint's rest position.
  std::vector<Mat4> bind_pose() const;
};

// Loads a model from the bytes of a whole glTF binary file; on failure, one line of text and nothing else.
std::expected<Model, std::string> load_model(std::span<const std::uint8_t> bytes);

}  // namespace ov_assets::model
