#include "ov_assets/model/model.hpp"

#include "ov_assets/glb/container.hpp"
#include "ov_assets/glb/document.hpp"
#include "ov_assets/internal/byte_lists.hpp"
#include "ov_assets/internal/matrix.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/try.hpp"
#include "ov_base/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace ov_assets::model {

using glb::Glb;
using glb::Index;
using internal::kIdentity;

namespace {

constexpr std::uint64_t kMaxDepth = 64;
constexpr std::uint32_t kTriangles = 4;
constexpr std::uint32_t kFloatComponents = 5126;

// Where the walk found a node last: its parent node (none at a root) and the parent's model matrix.
struct NodeRecord {
  std::optional<Index> parent;
  Mat4 parent_model;
};

struct Placement {
  Index node;
  Index mesh;
  Mat4 model;
};

struct Walk {
  std::vector<std::optional<NodeRecord>> records;  // one per node; empty while not in the scene
  std::vector<Placement> placements;               // sorted by node, stably
};

Mat4 local_matrix(const glb::Node& node) {
  if (node.matrix && node.matrix->size() == 16) {
    Mat4 m;
    std::copy(node.matrix->begin(), node.matrix->end(), m.begin());
    return m;
  }
  return internal::from_trs(node.translation.value_or(Vec3{0, 0, 0}), node.rotation.value_or(Vec4{0, 0, 0, 1}),
                            node.scale.value_or(Vec3{1, 1, 1}));
}

// Counts the values read from accessors against the model's limit.
class Budget {
 public:
  ov_base::Status spend(std::uint64_t values) {
    used_ += values;
    if (used_ > kMaxModelValues) return std::unexpected(std::string("model too large"));
    return {};
  }

 private:
  std::uint64_t used_ = 0;
};

std::expected<std::vector<EmbeddedImage>, std::string> read_images(const Glb& glb) {
  std::vector<EmbeddedImage> images;
  images.reserve(glb.document.images.size());
  for (std::size_t i = 0; i < glb.document.images.size(); ++i) {
    const glb::Image& image = glb.document.images[i];
    if (!image.buffer_view) return std::unexpected(fmt::format("image {}: not embedded", i));
    OV_TRY(const auto bytes, glb::view_bytes(glb, *image.buffer_view));
    images.push_back({image.name.value_or(""), image.mime_type.value_or(""), {bytes.begin(), bytes.end()}});
  }
  return images;
}

// The image behind a texture reference, when the texture exists and has a Basis Universal entry.
std::optional<Index> image_of(const glb::Document& document, const std::optional<glb::TextureRef>& ref) {
  if (!ref || ref->index >= document.textures.size()) return std::nullopt;
  const auto& extensions = document.textures[ref->index].extensions;
  if (!extensions || !extensions->khr_texture_basisu) return std::nullopt;
  return extensions->khr_texture_basisu->source;
}

std::vector<ModelMaterial> read_materials(const glb::Document& document) {
  std::vector<ModelMaterial> materials;
  materials.reserve(document.materials.size());
  for (const glb::Material& m : document.materials) {
    ModelMaterial out;
    if (m.pbr_metallic_roughness) {
      out.base_colour = m.pbr_metallic_roughness->base_color_factor.value_or(out.base_colour);
      out.base_texture = image_of(document, m.pbr_metallic_roughness->base_color_texture);
    }
    out.normal_texture = image_of(document, m.normal_texture);
    // The texts are case-sensitive: "blend" is not a mode and reads as opaque.
    if (m.alpha_mode == "BLEND") out.alpha_mode = AlphaMode::Blend;
    if (m.alpha_mode == "MASK") out.alpha_mode = AlphaMode::Mask;
    out.alpha_cutoff = m.alpha_cutoff.value_or(0.5f);
    out.double_sided = m.double_sided;
    out.name = m.name.value_or("");
    materials.push_back(std::move(out));
  }
  return materials;
}

std::vector<Index> walk_roots(const glb::Document& document) {
  const Index scene = document.scene.value_or(0);
  if (scene < document.scenes.size()) return document.scenes[scene].nodes;
  std::vector<Index> all(document.nodes.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  return all;
}

std::expected<Walk, std::string> walk_nodes(const glb::Document& document) {
  struct Entry {
    std::optional<Index> parent;
    Mat4 parent_model;
    Index node;
    std::uint64_t depth;
  };
  const auto too_deep = [] { return std::unexpected(std::string("node tree too deep (a cycle?)")); };
  Walk walk;
  walk.records.resize(document.nodes.size());
  std::vector<Entry> stack;
  const std::vector<Index> roots = walk_roots(document);
  // Entries are counted as they are pushed: each becomes a visit, and the stack stays bounded with them.
  std::uint64_t pushed = roots.size();
  if (pushed > kMaxNodeVisits) return too_deep();
  // Pushed in list order and popped from the back: the last root is walked first, and a node reached twice
  // keeps the record of whichever visit comes later in that order (a joint's parent, its bind pose).
  for (const Index root : roots) stack.push_back({std::nullopt, kIdentity, root, 0});
  while (!stack.empty()) {
    const Entry entry = stack.back();
    stack.pop_back();
    if (entry.node >= document.nodes.size()) return std::unexpected(fmt::format("no node {}", entry.node));
    if (entry.depth > kMaxDepth) return too_deep();
    walk.records[entry.node] = NodeRecord{entry.parent, entry.parent_model};
    const glb::Node& node = document.nodes[entry.node];
    const Mat4 model = internal::multiply(entry.parent_model, local_matrix(node));
    if (node.mesh) walk.placements.push_back({entry.node, *node.mesh, model});
    pushed += node.children.size();
    if (pushed > kMaxNodeVisits) return too_deep();
    for (const Index child : node.children) stack.push_back({entry.node, model, child, entry.depth + 1});
  }
  std::stable_sort(walk.placements.begin(), walk.placements.end(),
                   [](const Placement& a, const Placement& b) { return a.node < b.node; });
  return walk;
}

std::expected<std::optional<ModelSkin>, std::string> read_skin(const Glb& glb, const Walk& walk, Budget& budget) {
  const glb::Document& document = glb.document;
  if (document.skins.empty()) return std::nullopt;
  const glb::Skin& skin = document.skins.front();
  std::map<Index, std::uint32_t> joint_of_node;  // a node listed twice maps to its later joint
  for (std::size_t j = 0; j < skin.joints.size(); ++j) joint_of_node[skin.joints[j]] = static_cast<std::uint32_t>(j);

  ModelSkin out;
  const std::size_t count = skin.joints.size();
  out.joints.reserve(count);
  out.parent_space.reserve(count);
  for (const Index node : skin.joints) {
    if (node >= document.nodes.size()) return std::unexpected(fmt::format("skin: no node {}", node));
    const auto& record = walk.records[node];
    if (!record) return std::unexpected(fmt::format("skin: joint node {} is not in the scene", node));
    ModelJoint joint;
    if (record->parent) {
      if (const auto found = joint_of_node.find(*record->parent); found != joint_of_node.end()) {
        joint.parent = found->second;
      }
    }
    joint.name = document.nodes[node].name.value_or(fmt::format("joint{}", node));
    joint.local = local_matrix(document.nodes[node]);
    out.parent_space.push_back(joint.parent ? kIdentity : record->parent_model);
    out.joints.push_back(std::move(joint));
  }

  if (skin.inverse_bind_matrices) {
    OV_TRY(const glb::Floats floats, glb::read_floats(glb, *skin.inverse_bind_matrices));
    OV_CHECK(budget.spend(floats.values.size()));
    if (floats.components != 16 || floats.values.size() != 16 * count) {
      return std::unexpected(std::string("skin: inverse bind matrices don't match its joints"));
    }
    out.inverse_bind.resize(count);
    for (std::size_t j = 0; j < count; ++j) {
      std::copy_n(floats.values.begin() + static_cast<std::ptrdiff_t>(16 * j), 16, out.inverse_bind[j].begin());
    }
  } else {
    out.inverse_bind.assign(count, kIdentity);
  }

  // Parent joints come from the walk's tree, which has no cycles, so every chain ends within `count` steps.
  std::vector<std::uint64_t> depth(count, 0);
  for (std::size_t j = 0; j < count; ++j) {
    for (auto p = out.joints[j].parent; p; p = out.joints[*p].parent) {
      if (++depth[j] > count) ov_base::fatal("skin: joint {} has a cycle of parents", j);
    }
  }
  out.order.resize(count);
  for (std::size_t j = 0; j < count; ++j) out.order[j] = static_cast<std::uint32_t>(j);
  std::stable_sort(out.order.begin(), out.order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return depth[a] < depth[b]; });
  return out;
}

// Whether any joint is `limit` or more, read as one run of values (the groups of four have no padding
// between them). The flags are gathered in a loop without exits, so that it runs on vector lanes.
bool any_joint_at_least(const std::vector<std::array<std::uint16_t, 4>>& joints, std::uint64_t limit) {
  static_assert(sizeof(std::array<std::uint16_t, 4>) == 8);
  if (limit > std::numeric_limits<std::uint16_t>::max()) return false;
  const auto bound = static_cast<std::uint16_t>(limit);
  const std::span<const std::uint16_t> values(reinterpret_cast<const std::uint16_t*>(joints.data()), joints.size() * 4);
  std::uint16_t past = 0;
  for (const std::uint16_t value : values) past |= static_cast<std::uint16_t>(value >= bound);
  return past != 0;
}

// What one primitive's reading gathers before the counts are compared.
struct MeshReader {
  const Glb& glb;
  Budget& budget;
  // The skin's joint count, when the model has a skin; joints at or past it are faults, reported once
  // every mesh is read.
  std::optional<std::uint64_t> joint_limit;
  // Whether the joints read last have one past the limit: looked at while they are fresh in the cache.
  bool joints_past = false;

  std::expected<glb::Floats, std::string> floats(Index accessor) {
    OV_TRY(glb::Floats floats, glb::read_floats(glb, accessor));
    OV_CHECK(budget.spend(floats.values.size()));
    return floats;
  }
  // The accessor's floats taken N at a time, read straight into their list (a short tail is dropped).
  template <std::size_t N>
  std::expected<std::vector<std::array<float, N>>, std::string> grouped(Index accessor) {
    static_assert(sizeof(std::array<float, N>) == N * sizeof(float));
    OV_TRY(const glb::FloatShape shape, glb::float_shape(glb, accessor));
    OV_CHECK(budget.spend(shape.values));
    const std::size_t groups = static_cast<std::size_t>(shape.values / N);
    const auto packed = glb::packed_values(glb, accessor);
    if (packed && packed->component_type == kFloatComponents && std::endian::native == std::endian::little) {
      // Stored floats are the values: the list is built from the bytes in one pass, never zeroed first.
      return internal::list_of_stored<std::array<float, N>>(packed->bytes.data(), groups);
    }
    std::vector<std::array<float, N>> out;
    if (shape.values % N == 0) {
      out.resize(groups);
      glb::copy_floats(glb, accessor, {reinterpret_cast<std::uint8_t*>(out.data()), out.size() * sizeof(out[0])});
      return out;
    }
    std::vector<float> values(static_cast<std::size_t>(shape.values));
    glb::copy_floats(glb, accessor, {reinterpret_cast<std::uint8_t*>(values.data()), values.size() * 4});
    out.resize(groups);
    if (!out.empty()) std::memcpy(out.data(), values.data(), out.size() * sizeof(out[0]));
    return out;
  }

  std::expected<std::vector<std::uint32_t>, std::string> integers(Index accessor) {
    OV_TRY(auto values, glb::read_integers(glb, accessor));
    OV_CHECK(budget.spend(values.size()));
    return values;
  }

  // The accessor's integers four at a time, each kept in its low 16 bits (a short tail is dropped).
  std::expected<std::vector<std::array<std::uint16_t, 4>>, std::string> joints(Index accessor) {
    OV_TRY(const std::uint64_t values, glb::integer_count(glb, accessor));
    OV_CHECK(budget.spend(values));
    const std::size_t groups = static_cast<std::size_t>(values / 4);
    if (const auto packed = glb::packed_values(glb, accessor)) {
      const std::uint8_t* at = packed->bytes.data();
      using Joints = std::array<std::uint16_t, 4>;
      switch (packed->component_bytes) {
        case 1:
          return internal::list_from_bytes<Joints, internal::LoadU16s<4, 1>>(at, groups, 4);
        case 2:
          return internal::list_from_bytes<Joints, internal::LoadU16s<4, 2>>(at, groups, 8);
        default:
          return internal::list_from_bytes<Joints, internal::LoadU16s<4, 4>>(at, groups, 16);
      }
    }
    OV_TRY(const auto all, glb::read_integers(glb, accessor));
    std::vector<std::array<std::uint16_t, 4>> out(groups);
    for (std::size_t i = 0; i < groups; ++i) {
      for (std::size_t k = 0; k < 4; ++k) out[i][k] = static_cast<std::uint16_t>(all[i * 4 + k]);
    }
    return out;
  }
};

// Whether any index is `limit` or more. The flags are gathered in a loop without exits or a chain of
// maxima, so that it runs on vector lanes with one cheap step carried from each block to the next.
bool any_index_at_least(std::span<const std::uint32_t> indices, std::uint64_t limit) {
  if (limit > std::numeric_limits<std::uint32_t>::max()) return false;
  const auto bound = static_cast<std::uint32_t>(limit);
  std::uint32_t past = 0;
  for (const std::uint32_t index : indices) past |= static_cast<std::uint32_t>(index >= bound);
  return past != 0;
}

std::optional<Index> attribute_of(const glb::Primitive& primitive, std::string_view name) {
  const auto found = primitive.attributes.find(std::string(name));
  if (found == primitive.attributes.end()) return std::nullopt;
  return found->second;
}

// The value of the first point whose coordinate `k` is zero, of either sign; one must exist.
float first_zero(std::span<const Vec3> points, int k) {
  for (const Vec3& p : points) {
    if (p[k] == 0.0f) return p[k];
  }
  ov_base::fatal("first_zero: no zero on axis {}", k);
}

void set_bounds(ModelMesh& mesh) {
  const std::span<const Vec3> points = mesh.positions;
  if (points.empty()) return;
  // The box is that of a scan in point order that moves a bound only on a strictly smaller or larger value,
  // so NaN never moves one and, of equal values, the first reached stays. The smallest and largest value
  // are found in any order (four lanes at a time); only zeros of two signs compare equal with different
  // bits, and a zero bound takes the first zero's sign from a second look.
  constexpr float kInf = std::numeric_limits<float>::infinity();
  Vec3 lo{kInf, kInf, kInf};
  Vec3 hi{-kInf, -kInf, -kInf};
  std::size_t at = 0;
#if defined(__SSE2__)
  if (points.size() >= 4) {
    // Twelve floats, four points, per step: lane i of the three registers holds axis i % 3.
    __m128 la = _mm_set1_ps(kInf), lb = la, lc = la;
    __m128 ha = _mm_set1_ps(-kInf), hb = ha, hc = ha;
    const float* f = points[0].data();
    for (; at + 4 <= points.size(); at += 4, f += 12) {
      const __m128 a = _mm_loadu_ps(f);
      const __m128 b = _mm_loadu_ps(f + 4);
      const __m128 c = _mm_loadu_ps(f + 8);
      // Of a NaN operand the second is kept: the bound so far.
      la = _mm_min_ps(a, la);
      lb = _mm_min_ps(b, lb);
      lc = _mm_min_ps(c, lc);
      ha = _mm_max_ps(a, ha);
      hb = _mm_max_ps(b, hb);
      hc = _mm_max_ps(c, hc);
    }
    float lows[12], highs[12];
    _mm_storeu_ps(lows, la);
    _mm_storeu_ps(lows + 4, lb);
    _mm_storeu_ps(lows + 8, lc);
    _mm_storeu_ps(highs, ha);
    _mm_storeu_ps(highs + 4, hb);
    _mm_storeu_ps(highs + 8, hc);
    for (int i = 0; i < 12; ++i) {
      lo[i % 3] = lows[i] < lo[i % 3] ? lows[i] : lo[i % 3];
      hi[i % 3] = highs[i] > hi[i % 3] ? highs[i] : hi[i % 3];
    }
  }
#endif
  for (; at < points.size(); ++at) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = points[at][k] < lo[k] ? points[at][k] : lo[k];
      hi[k] = points[at][k] > hi[k] ? points[at][k] : hi[k];
    }
  }
  for (int k = 0; k < 3; ++k) {
    if (lo[k] > hi[k]) {  // no number on this axis
      lo[k] = hi[k] = std::numeric_limits<float>::quiet_NaN();
      continue;
    }
    if (lo[k] == 0.0f) lo[k] = first_zero(points, k);
    if (hi[k] == 0.0f) hi[k] = first_zero(points, k);
  }
  mesh.bounds_min = lo;
  mesh.bounds_max = hi;
}

std::expected<ModelMesh, std::string> read_primitive(MeshReader& reader, const glb::Primitive& primitive,
                                                     std::string name, const Mat4& placement) {
  ModelMesh mesh;
  mesh.name = std::move(name);
  mesh.material = primitive.material;
  if (primitive.mode && *primitive.mode != kTriangles) {
    return std::unexpected(fmt::format("{}: only triangle lists are read", mesh.name));
  }
  const auto position = attribute_of(primitive, "POSITION");
  if (!position) return std::unexpected(fmt::format("{}: no POSITION", mesh.name));
  OV_TRY(mesh.positions, reader.grouped<3>(*position));
  // The identity leaves positions as stored; multiplying would spread one NaN coordinate over all three.
  if (placement != kIdentity) {
    internal::transform_points(placement, mesh.positions);
  }
  const std::size_t vertices = mesh.positions.size();

  if (const auto normal = attribute_of(primitive, "NORMAL")) {
    OV_TRY(mesh.normals, reader.grouped<3>(*normal));
    internal::NormalMatrix(placement).apply(mesh.normals);
  } else {
    mesh.normals.assign(vertices, Vec3{0.0f, 1.0f, 0.0f});
  }

  if (const auto uv = attribute_of(primitive, "TEXCOORD_0")) {
    OV_TRY(mesh.uvs, reader.grouped<2>(*uv));
  } else {
    mesh.uvs.assign(vertices, Vec2{0.0f, 0.0f});
  }

  // One or two colour components have no meaning here; they fail with the counts below.
  bool colours_unread = false;
  if (const auto colour = attribute_of(primitive, "COLOR_0")) {
    OV_TRY(const glb::Floats colours, reader.floats(*colour));
    const std::uint32_t k = colours.components;
    if (k < 3) {
      colours_unread = true;
    } else {
      std::vector<Vec4> rgba(colours.values.size() / k);
      for (std::size_t i = 0; i < rgba.size(); ++i) {
        const float* c = colours.values.data() + i * k;
        rgba[i] = {c[0], c[1], c[2], k == 4 ? c[3] : 1.0f};
      }
      mesh.colours = std::move(rgba);
    }
  }

  if (const auto joint = attribute_of(primitive, "JOINTS_0")) {
    OV_TRY(mesh.joints, reader.joints(*joint));
    reader.joints_past = reader.joint_limit && any_joint_at_least(*mesh.joints, *reader.joint_limit);
  }

  if (const auto weight = attribute_of(primitive, "WEIGHTS_0")) {
    OV_TRY(mesh.weights, reader.grouped<4>(*weight));
  }

  // The map is ordered by name byte-wise, shorter first: the attributes come out sorted.
  for (const auto& [attribute, accessor] : primitive.attributes) {
    if (!attribute.starts_with('_')) continue;
    OV_TRY(glb::Floats values, reader.floats(accessor));
    mesh.attributes.push_back({attribute, std::move(values.values), values.components});
  }

  if (primitive.indices) {
    OV_TRY(mesh.indices, reader.integers(*primitive.indices));
    // The first index past the vertices is looked for only when there is one.
    if (any_index_at_least(mesh.indices, vertices)) {
      for (const std::uint32_t index : mesh.indices) {
        if (index >= vertices) {
          return std::unexpected(fmt::format("{}: index {} past {} vertices", mesh.name, index, vertices));
        }
      }
    }
  } else {
    OV_CHECK(reader.budget.spend(vertices));
    mesh.indices.resize(vertices);
    for (std::size_t i = 0; i < vertices; ++i) mesh.indices[i] = static_cast<std::uint32_t>(i);
  }

  bool counts_match = !colours_unread && mesh.normals.size() == vertices && mesh.uvs.size() == vertices &&
                      (!mesh.colours || mesh.colours->size() == vertices) &&
                      (!mesh.joints || mesh.joints->size() == vertices) &&
                      (!mesh.weights || mesh.weights->size() == vertices);
  for (const VertexAttribute& a : mesh.attributes) {
    counts_match = counts_match && a.values.size() == std::uint64_t{vertices} * a.components;
  }
  if (!counts_match) return std::unexpected(fmt::format("{}: attribute counts differ", mesh.name));
  set_bounds(mesh);
  return mesh;
}

// The meshes of every placement; `joints_past` gets one flag per mesh: whether its joints need checking
// against `joint_limit`.
std::expected<std::vector<ModelMesh>, std::string> read_meshes(const Glb& glb, const Walk& walk, Budget& budget,
                                                               std::optional<std::uint64_t> joint_limit,
                                                               std::vector<bool>& joints_past) {
  const glb::Document& document = glb.document;
  MeshReader reader{glb, budget, joint_limit};
  std::vector<ModelMesh> meshes;
  for (const Placement& placement : walk.placements) {
    const glb::Node& node = document.nodes[placement.node];
    const std::string name = node.name.value_or(fmt::format("node{}", placement.node));
    if (placement.mesh >= document.meshes.size()) return std::unexpected(fmt::format("no mesh {}", placement.mesh));
    // Skinned meshes stay in their own space: the skin places them.
    const Mat4& matrix = node.skin ? kIdentity : placement.model;
    const auto& primitives = document.meshes[placement.mesh].primitives;
    for (std::size_t p = 0; p < primitives.size(); ++p) {
      std::string mesh_name = primitives.size() < 2 ? name : fmt::format("{}.{}", name, p);
      reader.joints_past = false;
      OV_TRY(ModelMesh mesh, read_primitive(reader, primitives[p], std::move(mesh_name), matrix));
      meshes.push_back(std::move(mesh));
      joints_past.push_back(reader.joints_past);
    }
  }
  return meshes;
}

// An unsigned decimal number: digits only after an optional "+", below 2^64.
std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

struct VariantName {
  std::uint64_t variant;
  std::uint64_t level;
};

// "v{variant}_lod{level}", split at the first "_lod".
std::optional<VariantName> variant_name(std::string_view name) {
  if (!name.starts_with('v')) return std::nullopt;
  name.remove_prefix(1);
  const auto lod = name.find("_lod");
  if (lod == std::string_view::npos) return std::nullopt;
  const auto variant = parse_unsigned(name.substr(0, lod));
  const auto level = parse_unsigned(name.substr(lod + 4));
  if (!variant || !level) return std::nullopt;
  return VariantName{*variant, *level};
}

std::vector<std::vector<std::uint64_t>> group_parts(const std::vector<ModelMesh>& meshes) {
  std::map<std::uint64_t, std::vector<std::pair<std::uint64_t, std::uint64_t>>> variants;  // (level, mesh)
  std::vector<std::vector<std::uint64_t>> singles;
  for (std::uint64_t m = 0; m < meshes.size(); ++m) {
    if (const auto v = variant_name(meshes[m].name)) {
      variants[v->variant].emplace_back(v->level, m);
    } else {
      singles.push_back({m});
    }
  }
  std::vector<std::vector<std::uint64_t>> parts;
  parts.reserve(variants.size() + singles.size());
  for (auto& [variant, levels] : variants) {
    std::sort(levels.begin(), levels.end());
    auto& part = parts.emplace_back();
    for (const auto& [level, mesh] : levels) part.push_back(mesh);
  }
  for (auto& single : singles) parts.push_back(std::move(single));
  return parts;
}

// The first joint past the skin, in mesh order and vertex by vertex, among the meshes flagged by the reading.
ov_base::Status check_joints(const std::vector<ModelMesh>& meshes, const std::vector<bool>& joints_past,
                             const ModelSkin& skin) {
  const std::size_t count = skin.joints.size();
  for (std::size_t m = 0; m < meshes.size(); ++m) {
    const ModelMesh& mesh = meshes[m];
    if (!mesh.joints || !joints_past[m]) continue;
    for (const auto& vertex : *mesh.joints) {
      for (const std::uint16_t joint : vertex) {
        if (joint >= count) return std::unexpected(fmt::format("{}: joint {} past {}", mesh.name, joint, count));
      }
    }
  }
  return {};
}

}  // namespace

const VertexAttribute* ModelMesh::attribute(std::string_view wanted) const {
  for (const VertexAttribute& a : attributes) {
    if (a.name == wanted) return &a;
  }
  return nullptr;
}

std::vector<Mat4> ModelSkin::pose(std::span<const Mat4> locals) const {
  std::vector<Mat4> result(joints.size(), kIdentity);
  for (const std::uint32_t j : order) {
    const Mat4& local = j < locals.size() ? locals[j] : joints[j].local;
    const Mat4& base = joints[j].parent ? result[*joints[j].parent] : parent_space[j];
    result[j] = internal::multiply(base, local);
  }
  return result;
}

std::vector<Mat4> Model::bind_pose() const {
  if (!skin) ov_base::fatal("bind_pose: the model has no skin");
  return skin->pose({});
}

std::expected<Model, std::string> load_model(std::span<const std::uint8_t> bytes) {
  OV_TRY(const glb::Chunks chunks, glb::split_glb(bytes));
  const std::string_view json(reinterpret_cast<const char*>(chunks.json.data()), chunks.json.size());
  if (const auto fault = ov_base::utf8_error(json)) return std::unexpected(fmt::format("JSON: {}", *fault));
  auto document = glb::read_document(json);
  if (!document) return std::unexpected(fmt::format("JSON: {}", document.error().text()));
  const Glb glb{*std::move(document), chunks.bin};

  Model model;
  Budget budget;
  OV_TRY(model.images, read_images(glb));
  model.materials = read_materials(glb.document);
  OV_TRY(const Walk walk, walk_nodes(glb.document));
  OV_TRY(model.skin, read_skin(glb, walk, budget));
  std::vector<bool> joints_past;
  const auto joint_limit = model.skin ? std::optional<std::uint64_t>(model.skin->joints.size()) : std::nullopt;
  OV_TRY(model.meshes, read_meshes(glb, walk, budget, joint_limit, joints_past));
  model.parts = group_parts(model.meshes);
  // The variants come first, and a single mesh's name is never a variant's.
  for (const auto& part : model.parts) {
    if (!variant_name(model.meshes[part.front()].name)) break;
    ++model.variant_count;
  }
  if (model.skin) OV_CHECK(check_joints(model.meshes, joints_past, *model.skin));
  return model;
}

}  // namespace ov_assets::model
