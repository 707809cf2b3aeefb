// This file defines the glTF document record, the part of a glTF 2.0 JSON text that the model loader uses,
// and `read_document`, which reads that record from the text in one forward pass.
//
// Indices are stored as written: nothing here checks that an index points inside its list; the container
// readers (`ov_assets/glb/container.hpp`) and the model loader (`ov_assets/model/model.hpp`) check what
// they follow. Absent optional keys stay absent (no glTF defaults are filled in), so the loader applies its
// own. Everything the schema below does not name is skipped, whatever its shape.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_assets::glb {

// An index into one of the document's lists, an element count, or a byte offset or length.
using Index = std::uint64_t;

// One scene: the roots of its node tree.
struct Scene {
  std::vector<Index> nodes;
};

// One node of the node tree. `matrix` may hold any number of values; the loader uses it only at 16.
struct Node {
  std::optional<std::string> name;
  std::optional<Index> mesh;
  std::optional<Index> skin;
  std::vector<Index> children;
  std::optional<std::array<float, 3>> translation;
  std::optional<std::array<float, 4>> rotation;  // x, y, z, w as written
  std::optional<std::array<float, 3>> scale;
  std::optional<std::vector<float>> matrix;  // column-major when 16 long
};

// One primitive of a mesh: its vertex attributes by name ("POSITION", "_WIND") and its index accessor.
struct Primitive {
  std::map<std::string, Index> attributes;
  std::optional<Index> indices;
  std::optional<Index> material;
  std::optional<std::uint32_t> mode;
};

struct Mesh {
  std::optional<std::string> name;
  std::vector<Primitive> primitives;
};

// A typed view of elements in a buffer view; `component_type` and `kind` ("type" in the text) are kept as
// written and interpreted by the container readers.
struct Accessor {
  std::optional<Index> buffer_view;
  Index byte_offset = 0;
  std::uint32_t component_type = 0;
  bool normalized = false;
  Index count = 0;
  std::string kind;
};

// A slice of a buffer; buffer 0 is the file's BIN chunk.
struct BufferView {
  Index buffer = 0;
  Index byte_offset = 0;
  Index byte_length = 0;
  std::optional<Index> byte_stride;
};

// A texture-info object: the texture it names (a coordinate set number is not read).
struct TextureRef {
  Index index = 0;
};

struct PbrMetallicRoughness {
  std::optional<std::array<float, 4>> base_color_factor;
  std::optional<TextureRef> base_color_texture;
};

struct Material {
  std::optional<std::string> name;
  std::optional<PbrMetallicRoughness> pbr_metallic_roughness;
  std::optional<TextureRef> normal_texture;
  std::optional<std::string> alpha_mode;
  std::optional<float> alpha_cutoff;
  bool double_sided = false;
};

// The KHR_texture_basisu entry of a texture: the image holding its KTX2 data.
struct BasisTexture {
  Index source = 0;
};

struct TextureExtensions {
  std::optional<BasisTexture> khr_texture_basisu;
};

// A texture has an image only through its Basis Universal extension; its plain "source" is not read.
struct Texture {
  std::optional<TextureExtensions> extensions;
};

// An image embedded in the BIN chunk through its buffer view; a URI is not read.
struct Image {
  std::optional<std::string> name;
  std::optional<std::string> mime_type;
  std::optional<Index> buffer_view;
};

struct Skin {
  std::optional<Index> inverse_bind_matrices;
  std::vector<Index> joints;
};

// The top-level object of the JSON text.
struct Document {
  std::optional<Index> scene;
  std::vector<Scene> scenes;
  std::vector<Node> nodes;
  std::vector<Mesh> meshes;
  std::vector<Accessor> accessors;
  std::vector<BufferView> buffer_views;
  std::vector<Material> materials;
  std::vector<Texture> textures;
  std::vector<Image> images;
  std::vector<Skin> skins;
};

// Why reading stopped, and where: line and column count from 1 and name the last character read.
struct DocumentError {
  std::string reason;  // "Key not found count", "Unexpected token 3.0 expected unsigned integer ", ...
  std::uint64_t line = 1;
  std::uint64_t column = 0;

  // "Json Deserialize error: {reason}, line:{line} col:{column}".
  std::string text() const;
};

// Reads the document from a glTF JSON text (valid UTF-8, checked by the caller). Stops at the first error;
// nothing of the document is returned then. Holds no state between calls.
std::expected<Document, DocumentError> read_document(std::string_view text);

}  // namespace ov_assets::glb
