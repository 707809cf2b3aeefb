/*
 * Assembles binary glTF files in memory: the JSON document grows in json_, the raw data grows in
 * bin_, and glb() wraps both in one container. The add methods return indices that callers put
 * into later entries: bytes make a view, a view an accessor, an accessor a mesh attribute. Indices
 * passed in are written without a check that their target exists, so tests can build files with
 * dangling references.
 */
#include "ov_assets/sample/glb_writer.hpp"

#include <bit>
#include <cstring>

namespace ov_assets::sample {

namespace {

// Writes the low byte first, as glTF requires, whatever the host's byte order: 258 becomes 2, 1,
// 0, 0.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A type not listed counts as one component, the same as SCALAR.
std::uint32_t components_of(std::string_view type) {
  if (type == "SCALAR") return 1;
  if (type == "VEC2") return 2;
  if (type == "VEC3") return 3;
  if (type == "VEC4") return 4;
  if (type == "MAT4") return 16;
  return 1;
}

std::uint32_t size_of(std::uint32_t component_type) {
  switch (component_type) {
    case kByte:
    case kUnsignedByte:
      return 1;
    case kShort:
    case kUnsignedShort:
      return 2;
    // Covers the 4-byte types, unsigned int and float.
    default:
      return 4;
  }
}

void put_float(std::vector<std::uint8_t>& out, float v) { put_u32(out, std::bit_cast<std::uint32_t>(v)); }

}  // namespace

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The optional lengths in the chunks and options replace the computed ones, so a test can write
// headers that contradict the content.
std::vector<std::uint8_t> glb_container(const std::vector<Chunk>& chunks, const ContainerOptions& options) {
  std::vector<std::uint8_t> out;
  put_u32(out, options.magic);
  put_u32(out, options.version);
  // Holds the place of the total length, which is known once the chunks are written and is then
  // put into bytes 8 to 11.
  put_u32(out, 0);
  for (const Chunk& chunk : chunks) {
    put_u32(out, chunk.declared_length.value_or(static_cast<std::uint32_t>(chunk.data.size())));
    put_u32(out, chunk.type);
    out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    if (options.pad) {
      // JSON is filled with spaces because they are legal whitespace after the document; zero
      // bytes there would not be.
      const std::uint8_t fill = chunk.type == kJsonChunk ? ' ' : 0;
      while (out.size() % 4 != 0) out.push_back(fill);
    }
  }
  const auto total = options.total_length.value_or(static_cast<std::uint32_t>(out.size()));
  for (int i = 0; i < 4; ++i) out[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(total >> (8 * i));
  return out;
}

GlbWriter::GlbWriter() : json_({{"asset", {{"version", "2.0"}}}}) {}

// A list is created on first use, as a missing key starts out null. The index returned is the
// entry's glTF number.
std::uint64_t GlbWriter::append(std::string_view list, nlohmann::json value) {
  auto& array = json_[std::string(list)];
  if (!array.is_array()) array = nlohmann::json::array();
  array.push_back(std::move(value));
  return array.size() - 1;
}

// Fills bin_ with zeros to a multiple of 4 before noting the offset, so 4-byte values start
// aligned: after 6 bytes of indices, the next view starts at 8.
std::uint64_t GlbWriter::add_view(std::span<const std::uint8_t> bytes, std::optional<std::uint64_t> stride) {
  while (bin_.size() % 4 != 0) bin_.push_back(0);
  nlohmann::json view = {{"buffer", 0}, {"byteOffset", bin_.size()}, {"byteLength", bytes.size()}};
  if (stride) view["byteStride"] = *stride;
  bin_.insert(bin_.end(), bytes.begin(), bytes.end());
  return append("bufferViews", std::move(view));
}

// Optional keys are written when they differ from glTF's defaults, which keeps the document short.
// The count is taken as given, not checked against the view.
std::uint64_t GlbWriter::add_accessor(std::optional<std::uint64_t> view, std::uint32_t component_type,
                                      std::string_view type, std::uint64_t count, std::uint64_t byte_offset,
                                      bool normalized) {
  nlohmann::json accessor = {{"componentType", component_type}, {"type", type}, {"count", count}};
  if (view) accessor["bufferView"] = *view;
  if (byte_offset != 0) accessor["byteOffset"] = byte_offset;
  if (normalized) accessor["normalized"] = true;
  return append("accessors", std::move(accessor));
}

std::uint64_t GlbWriter::add_floats(std::string_view type, const std::vector<float>& values) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(values.size() * 4);
  for (const float v : values) put_float(bytes, v);
  const auto view = add_view(bytes);
  // Counts whole elements: 7 floats as VEC3 give a count of 2, though all 28 bytes are in the
  // view.
  return add_accessor(view, kFloat, type, values.size() / components_of(type));
}

std::uint64_t GlbWriter::add_integers(std::uint32_t component_type, std::string_view type,
                                      const std::vector<std::int64_t>& values, bool normalized) {
  std::vector<std::uint8_t> bytes;
  const std::uint32_t size = size_of(component_type);
  for (const std::int64_t v : values) {
    // Keeps the low bytes of the two's complement value, so -1 as a short is two 0xFF bytes and
    // values too large for the type are cut.
    const auto bits = static_cast<std::uint64_t>(v);
    for (std::uint32_t i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  const auto view = add_view(bytes);
  return add_accessor(view, component_type, type, values.size() / components_of(type), 0, normalized);
}

// Each part must fit in the stride, its offset plus 4 bytes per component. With a stride of 24 and
// an offset of 12, the second vertex's y lands at 12 + 24 + 4 = 40. Gaps between parts stay zero,
// and a part with too few values throws from at().
std::vector<std::uint64_t> GlbWriter::add_interleaved(std::uint64_t stride, std::uint64_t count,
                                                      const std::vector<Interleaved>& parts) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stride * count), 0);
  for (const Interleaved& part : parts) {
    const std::uint32_t components = components_of(part.type);
    for (std::uint64_t i = 0; i < count; ++i) {
      for (std::uint32_t c = 0; c < components; ++c) {
        const float v = part.values.at(static_cast<std::size_t>(i * components + c));
        std::memcpy(bytes.data() + part.byte_offset + i * stride + c * 4u, &v, 4);
      }
    }
  }
  const auto view = add_view(bytes, stride);
  std::vector<std::uint64_t> accessors;
  for (const Interleaved& part : parts) {
    accessors.push_back(add_accessor(view, kFloat, part.type, count, part.byte_offset));
  }
  return accessors;
}

std::uint64_t GlbWriter::add_mesh(const std::vector<PrimitiveSpec>& primitives, std::optional<std::string> name) {
  nlohmann::json list = nlohmann::json::array();
  for (const PrimitiveSpec& p : primitives) {
    nlohmann::json primitive = {{"attributes", p.attributes}};
    if (p.indices) primitive["indices"] = *p.indices;
    if (p.material) primitive["material"] = *p.material;
    if (p.mode) primitive["mode"] = *p.mode;
    list.push_back(std::move(primitive));
  }
  nlohmann::json mesh = {{"primitives", std::move(list)}};
  if (name) mesh["name"] = *name;
  return append("meshes", std::move(mesh));
}

std::uint64_t GlbWriter::add_node(nlohmann::json node) {
  // A call with {} arrives as null, which would otherwise be written as a null node.
  if (node.is_null()) node = nlohmann::json::object();
  return append("nodes", std::move(node));
}

std::uint64_t GlbWriter::add_scene(const std::vector<std::uint64_t>& nodes) {
  return append("scenes", nlohmann::json{{"nodes", nodes}});
}

// Makes depth + 1 nodes, root included, and puts the mesh on the deepest. A depth of 0 puts it on
// the root itself.
std::uint64_t GlbWriter::add_chain(std::uint64_t depth, std::optional<std::uint64_t> mesh) {
  const std::uint64_t root = add_node(nlohmann::json::object());
  std::uint64_t parent = root;
  for (std::uint64_t i = 0; i < depth; ++i) {
    const std::uint64_t child = add_node(nlohmann::json::object());
    // Looks the parent up by index again, since add_node may move the array's elements and leave
    // references to them invalid.
    json_["nodes"][parent]["children"] = {child};
    parent = child;
  }
  if (mesh) json_["nodes"][parent]["mesh"] = *mesh;
  return root;
}

std::uint64_t GlbWriter::add_skin(const std::vector<std::uint64_t>& joints, const std::vector<float>& inverse_bind) {
  nlohmann::json skin = {{"joints", joints}};
  // Without matrices the key is left out. Otherwise sixteen floats are expected per joint, but the
  // number is not checked here.
  if (!inverse_bind.empty()) skin["inverseBindMatrices"] = add_floats("MAT4", inverse_bind);
  return append("skins", std::move(skin));
}

std::uint64_t GlbWriter::add_basisu_texture(std::span<const std::uint8_t> ktx2, std::string_view name) {
  const auto view = add_view(ktx2);
  const auto image = append("images", {{"name", name}, {"mimeType", "image/ktx2"}, {"bufferView", view}});
  // The image is named in the extension alone; the texture has no plain "source".
  return append("textures", {{"extensions", {{"KHR_texture_basisu", {{"source", image}}}}}});
}

std::uint64_t GlbWriter::add_material(nlohmann::json material) { return append("materials", std::move(material)); }

std::vector<std::uint8_t> GlbWriter::glb() const {
  std::vector<Chunk> chunks = {{kJsonChunk, bytes_of(json_text()), {}}};
  // With no binary data the file is a JSON chunk alone.
  if (!bin_.empty()) chunks.push_back({kBinChunk, bin_, {}});
  return glb_container(chunks);
}

}  // namespace ov_assets::sample
