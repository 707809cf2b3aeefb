// This file defines `GlbWriter`, which builds glTF binary files for tests, fuzz seeds and benchmarks, and
// `glb_container`, which wraps chunks into a file byte for byte, broken ones included.
//
// Levels of use:
//   // a container from raw chunks (wrong version, cut chunks, odd chunk types)
//   auto bytes = glb_container({{kJson, R"({})"}, {kBin, bin}}, {.version = 1});
//
//   // a model: data goes into the BIN chunk, records into the JSON tree, which stays open to edits
//   GlbWriter w;
//   const auto positions = w.add_floats("VEC3", {0, 0, 0, 1, 0, 0, 0, 1, 0});
//   const auto mesh = w.add_mesh({{{"POSITION", positions}}});
//   w.add_scene({w.add_node({{"mesh", mesh}})});
//   w.json()["nodes"][0]["translation"] = {1, 2, 3};
//   auto file = w.glb();
//
// Traps of the format that the writer keeps: chunk data is padded to 4 bytes (JSON with spaces, BIN with
// zeros) and the padding is not part of the declared length; every view starts on a 4-byte boundary; an
// accessor's `byteOffset` counts from its view, not from the BIN chunk.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_assets::sample {

inline constexpr std::uint32_t kJsonChunk = 0x4E4F534A;
inline constexpr std::uint32_t kBinChunk = 0x004E4942;

// glTF component type codes.
enum ComponentCode : std::uint32_t {
  kByte = 5120,
  kUnsignedByte = 5121,
  kShort = 5122,
  kUnsignedShort = 5123,
  kUnsignedInt = 5125,
  kFloat = 5126,
};

struct Chunk {
  std::uint32_t type;
  std::vector<std::uint8_t> data;
  std::optional<std::uint32_t> declared_length;  // what the head says, when not the data's length
};

struct ContainerOptions {
  std::uint32_t magic = 0x46546C67;
  std::uint32_t version = 2;
  std::optional<std::uint32_t> total_length;  // else the real length
  bool pad = true;                            // pad each chunk's data to 4 bytes
};

std::vector<std::uint8_t> bytes_of(std::string_view text);

// The bytes of a glTF binary file holding these chunks in order.
std::vector<std::uint8_t> glb_container(const std::vector<Chunk>& chunks, const ContainerOptions& options = {});

// One primitive for `add_mesh`: attributes by name, and the optional index accessor, material and mode.
struct PrimitiveSpec {
  PrimitiveSpec(std::map<std::string, std::uint64_t> attributes_in, std::optional<std::uint64_t> indices_in = {},
                std::optional<std::uint64_t> material_in = {}, std::optional<std::uint32_t> mode_in = {})
      : attributes(std::move(attributes_in)), indices(indices_in), material(material_in), mode(mode_in) {}

  std::map<std::string, std::uint64_t> attributes;
  std::optional<std::uint64_t> indices;
  std::optional<std::uint64_t> material;
  std::optional<std::uint32_t> mode;
};

// Builds a glTF document and its BIN chunk; each `add_` returns the index of what it added.
class GlbWriter {
 public:
  GlbWriter();

  // The document tree, for edits no helper makes (and for breaking it on purpose).
  nlohmann::json& json() { return json_; }
  const nlohmann::json& json() const { return json_; }
  std::vector<std::uint8_t>& bin() { return bin_; }
  const std::vector<std::uint8_t>& bin() const { return bin_; }

  // Appends bytes to the BIN chunk (at a 4-byte boundary) as a buffer view.
  std::uint64_t add_view(std::span<const std::uint8_t> bytes, std::optional<std::uint64_t> stride = {});
  // An accessor over an existing view (or none).
  std::uint64_t add_accessor(std::optional<std::uint64_t> view, std::uint32_t component_type, std::string_view type,
                             std::uint64_t count, std::uint64_t byte_offset = 0, bool normalized = false);
  // Floats in a view of their own with an accessor over them; count = values / components of `type`.
  std::uint64_t add_floats(std::string_view type, const std::vector<float>& values);
  // Integers stored as `component_type` (each value cut to its width, little-endian) in a view of their own.
  std::uint64_t add_integers(std::uint32_t component_type, std::string_view type,
                             const std::vector<std::int64_t>& values, bool normalized = false);
  // Interleaved attributes: one view with the given stride, each accessor's floats at its byte offset.
  struct Interleaved {
    std::string_view type;
    std::uint64_t byte_offset;
    std::vector<float> values;
  };
  std::vector<std::uint64_t> add_interleaved(std::uint64_t stride, std::uint64_t count,
                                             const std::vector<Interleaved>& parts);

  std::uint64_t add_mesh(const std::vector<PrimitiveSpec>& primitives, std::optional<std::string> name = {});
  std::uint64_t add_node(nlohmann::json node);
  std::uint64_t add_scene(const std::vector<std::uint64_t>& nodes);
  // A chain of `depth` nodes below a new root (depth + 1 nodes), each the single child of the one before;
  // returns the root. The deepest node carries `mesh` when given.
  std::uint64_t add_chain(std::uint64_t depth, std::optional<std::uint64_t> mesh = {});
  // A skin over these joint nodes, with inverse bind matrices (16 floats each) when given.
  std::uint64_t add_skin(const std::vector<std::uint64_t>& joints, const std::vector<float>& inverse_bind = {});
  // An embedded image and a texture reaching it through KHR_texture_basisu; returns the texture.
  std::uint64_t add_basisu_texture(std::span<const std::uint8_t> ktx2, std::string_view name = "image");
  std::uint64_t add_material(nlohmann::json material);

  std::string json_text() const { return json_.dump(); }
  // The whole file: header, JSON chunk, BIN chunk (left out when empty).
  std::vector<std::uint8_t> glb() const;

 private:
  std::uint64_t append(std::string_view list, nlohmann::json value);

  nlohmann::json json_;
  std::vector<std::uint8_t> bin_;
};

}  // namespace ov_assets::sample
