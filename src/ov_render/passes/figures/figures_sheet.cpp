/*
 * Turns a loaded model into a figure sheet: vertices, colours, indices, material bytes and the
 * shape that planning reads, then the GPU buffers, texture and bind group. `append_primitive` adds
 * one model mesh at a time to a shared `SheetMesh`, `build_sheet_mesh` derives the shape, and
 * `built_sheet` adds picture, material and variant. Two ways lead on to `upload_one`:
 * `upload_sheet` goes there at once, while `queue_sheet` stores the shape in the frame first and
 * leaves the rest for a later `upload_sheets`. Shape and drawn model are kept under the same id,
 * and an upload needs `figures.resources` to be set.
 */
#include "ov_render/passes/figures/figures_sheet.hpp"

#include "ov_base/fatal.hpp"
#include "ov_render/core/pictures.hpp"
#include "ov_render/passes/figures/figures.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>

namespace ov_render::figures {

namespace {

using ov_assets::model::ModelMesh;
using ov_assets::model::VertexAttribute;

// A wrong component count is treated like a missing attribute, so callers need only a null check.
// One that is there but too short for the positions is fatal, which lets callers read `values[i]`,
// or four values from `values[4 * i]`, for each vertex without a further check.
const VertexAttribute* single(const ModelMesh& mesh, std::string_view name, std::uint32_t components = 1) {
  const VertexAttribute* a = mesh.attribute(name);
  if (a == nullptr || a->components != components) return nullptr;
  if (a->values.size() < mesh.positions.size() * components) {
    ov_base::fatal("index out of bounds: the len is {} but the index is {}", a->values.size(),
                   mesh.positions.size() * components);
  }
  return a;
}

// Rounded to the nearest integer (halves away from zero), negatives to 0, saturating at the u32 range.
std::uint32_t whole(float v) {
  // The negated comparison also catches a NaN, whose cast to an integer would be undefined.
  if (!(v > 0.0f)) return 0;
  const double r = std::round(static_cast<double>(v));
  if (r >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(r);
}

// The cell code of a "_CELL" value: the cell rounded, plus one, within 16 bits; 0 (no cell) for a value below
// the grid or not a number, and the top code for one past it (a saturated u32 plus one would wrap to 0).
std::uint32_t cell_code(float v) {
  // For example −0.4 rounds to cell 0 and gives code 1, while −0.6 rounds to −1 and gives 0.
  const double r = std::round(static_cast<double>(v)) + 1.0;
  if (!(r > 0.0)) return 0;
  return r >= 65535.0 ? 65535u : static_cast<std::uint32_t>(r);
}

// Snaps a coordinate to a grid of 1/20000 so that vertices at nearly the same place share a key:
// 0.00002 gives 0 and 0.00003 gives 1. Two close points on either side of a rounding step still
// get different keys. The clamp comes before the cast because a double outside the i32 range has
// no defined conversion.
std::int32_t weld_coordinate(float v) {
  const double r = std::round(static_cast<double>(v) * 20000.0);
  if (std::isnan(r)) return 0;
  return static_cast<std::int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

// The scale is 32767 on both sides, so −1 becomes −32767 and −32768 is not produced; 0.5 becomes
// 16384.
std::int16_t snorm16(float v) {
  return static_cast<std::int16_t>(std::round(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}

// Reads four floats from `v`, the first into the lowest byte: {1, 0, 0.5, 0} gives 0x008000FF.
std::uint32_t pack_marks(const float* v) {
  std::uint32_t word = 0;
  for (std::uint32_t k = 0; k < 4; ++k) {
    const auto byte = static_cast<std::uint32_t>(std::round(std::clamp(v[k], 0.0f, 1.0f) * 255.0f));
    word |= byte << (8 * k);
  }
  return word;
}

// A NaN is replaced first, since `std::clamp` would hand it through to the cast.
std::uint8_t colour_byte(float v) {
  return static_cast<std::uint8_t>(std::round(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f) * 255.0f));
}

// Appends one mesh as one primitive. The length checks come first because the loops below index
// the arrays by vertex without looking again. Normals are computed from the triangles before any
// vertex is written, since a vertex needs the sum over all the faces that meet at its place.
void append_primitive(const ModelMesh& mesh, SheetMesh& out) {
  const std::size_t n = mesh.positions.size();
  if (mesh.uvs.size() < n) ov_base::fatal("index out of bounds: the len is {} but the index is {}", mesh.uvs.size(), n);
  if (mesh.colours && mesh.colours->size() < n) {
    ov_base::fatal("index out of bounds: the len is {} but the index is {}", mesh.colours->size(), n);
  }
  const VertexAttribute* part = single(mesh, "_PART");
  // "_PART" wins over "_TONE": with both present the tone is not even looked up, and the coat
  // attributes below stay null.
  const VertexAttribute* tone = part == nullptr ? single(mesh, "_TONE") : nullptr;
  const bool coat = tone != nullptr;
  const VertexAttribute* cell = single(mesh, "_CELL");
  const VertexAttribute* tab_u = single(mesh, "_TABU");
  const VertexAttribute* tab_v = single(mesh, "_TABV");
  const VertexAttribute* show = coat ? single(mesh, "_SHOW") : nullptr;
  const VertexAttribute* mark_a = coat ? single(mesh, "_MARKA", 4) : nullptr;
  const VertexAttribute* mark_b = coat ? single(mesh, "_MARKB", 4) : nullptr;
  const VertexAttribute* zone = coat ? single(mesh, "_ZONE") : nullptr;
  const bool skinned = mesh.joints && mesh.weights;
  if (skinned && (mesh.joints->size() < n || mesh.weights->size() < n)) {
    ov_base::fatal("index out of bounds: the len is {} but the index is {}",
                   std::min(mesh.joints->size(), mesh.weights->size()), n);
  }
  // Stays 0 without "_PART", so such a mesh welds its normals by place alone.
  std::vector<std::uint32_t> look(n, 0);
  if (part != nullptr) {
    for (std::size_t i = 0; i < n; ++i) look[i] = whole(part->values[i]);
  }

  // Smooth normals: face vectors summed by place and look part.
  std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::uint32_t>, std::array<float, 3>> sums;
  // The look part belongs to the key so that two parts meeting at one place keep separate normals
  // and the seam between them stays hard.
  const auto key_of = [&](std::size_t i) {
    const auto& p = mesh.positions[i];
    return std::make_tuple(weld_coordinate(p[0]), weld_coordinate(p[1]), weld_coordinate(p[2]), look[i]);
  };
  const std::size_t triangles = mesh.indices.size() / 3;
  for (std::size_t t = 0; t < triangles; ++t) {
    const std::array<std::uint32_t, 3> corner{mesh.indices[3 * t], mesh.indices[3 * t + 1], mesh.indices[3 * t + 2]};
    // Each corner is checked before `key_of` uses it to index the positions.
    for (const std::uint32_t c : corner) {
      if (c >= n) ov_base::fatal("index out of bounds: the len is {} but the index is {}", n, c);
    }
    const auto& p0 = mesh.positions[corner[0]];
    const auto& p1 = mesh.positions[corner[1]];
    const auto& p2 = mesh.positions[corner[2]];
    const std::array<float, 3> e1{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const std::array<float, 3> e2{p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    // The cross product is left unnormalised: its length is twice the triangle's area, so large
    // faces pull the shared normal more than small ones.
    const std::array<float, 3> face{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                    e1[0] * e2[1] - e1[1] * e2[0]};
    for (const std::uint32_t c : corner) {
      auto& s = sums[key_of(c)];
      for (std::size_t k = 0; k < 3; ++k) s[k] += face[k];
    }
  }

  // Taken before the vertices are pushed. The indices are copied unchanged, counting from the
  // mesh's own first vertex, and this offset moves them to the right place at draw time.
  const auto base_vertex = static_cast<std::uint32_t>(out.vertices.size());
  for (std::size_t i = 0; i < n; ++i) {
    SheetVertex v;
    v.pos = mesh.positions[i];
    // Upward is the fallback for a vertex in no triangle, and for one whose faces cancel out or
    // give a sum that is not finite.
    v.normal = {0.0f, 1.0f, 0.0f};
    if (const auto found = sums.find(key_of(i)); found != sums.end()) {
      const auto& s = found->second;
      const float l = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
      if (l > 0.0f && std::isfinite(l)) v.normal = {s[0] / l, s[1] / l, s[2] / l};
    }
    v.uv = mesh.uvs[i];
    if (skinned) {
      v.joints = (*mesh.joints)[i];
      v.weights = quantise_weights((*mesh.weights)[i]);
    }
    if (coat) {
      std::uint32_t g = show != nullptr ? whole(show->values[i]) & 63u : 0u;
      if (show != nullptr && whole(show->values[i]) == 0xFFFFFFFFu) g = 63;
      // The lowest set bit of the six, counted from 1: a "_SHOW" of 12 (binary 1100) gives 3, and
      // 0 means none is set. With a tone below 0.5 bit 16 is set too, making 0x10003.
      const std::uint32_t lowest = g == 0 ? 0u : static_cast<std::uint32_t>(std::countr_zero(g)) + 1u;
      v.part = lowest + (tone->values[i] < 0.5f ? 0x10000u : 0u);
    } else {
      const std::uint32_t c = cell != nullptr ? cell_code(cell->values[i]) : 0u;
      // Look part in the low half, cell code in the high half: part 3 in cell 4 gives 0x00050003.
      // The part is capped first so that it cannot spill into the cell's bits.
      v.part = std::min<std::uint32_t>(look[i], 0xFFFFu) | (c << 16);
    }
    v.tab = {snorm16(tab_u != nullptr ? tab_u->values[i] : -1.0f), snorm16(tab_v != nullptr ? tab_v->values[i] : -1.0f)};
    if (coat) {
      // The painted marks count only as a pair; with just one of the two present, both words come
      // from the zone bits.
      if (mark_a != nullptr && mark_b != nullptr) {
        v.marks = {pack_marks(&mark_a->values[4 * i]), pack_marks(&mark_b->values[4 * i])};
      } else {
        const std::uint32_t z = zone != nullptr ? std::min<std::uint32_t>(whole(zone->values[i]), 0xFFFFu) : 0u;
        // Zone bit 1 has no mark, so the marks after the first sit one bit higher than their
        // number. A zone of 5 (bits 0 and 2) fills marks 0 and 1, giving 0xFFFF in the first word;
        // bit 5 fills mark 4, the lowest byte of the second.
        const std::array<std::uint32_t, 8> bits{0, 2, 3, 4, 5, 6, 7, 8};
        for (std::uint32_t k = 0; k < 8; ++k) {
          if ((z >> bits[k]) & 1u) v.marks[k / 4] |= 0xFFu << (8 * (k % 4));
        }
      }
    }
    out.vertices.push_back(v);
    // One colour is pushed for each vertex in both branches, because the two buffers are read by
    // the same vertex index.
    if (mesh.colours) {
      const auto& c = (*mesh.colours)[i];
      out.colours.push_back({colour_byte(c[0]), colour_byte(c[1]), colour_byte(c[2]), colour_byte(c[3])});
    } else {
      out.colours.push_back({255, 255, 255, 255});
    }
  }
  // Recorded before the indices are appended, so that the size is this primitive's start. After a
  // first mesh of 80 vertices and 300 indices, the second has first index 300 and base vertex 80.
  out.primitives.push_back({static_cast<std::uint32_t>(out.indices.size()),
                            static_cast<std::uint32_t>(mesh.indices.size()), base_vertex});
  out.indices.insert(out.indices.end(), mesh.indices.begin(), mesh.indices.end());
}

}  // namespace

// Scales by the sum, rounds each weight by itself, then corrects the total. {0.5, 0.5, 0, 0}
// rounds to 32768 twice, one too many; the tie goes to the second, giving {32768, 32767, 0, 0}.
std::array<std::uint16_t, 4> quantise_weights(const std::array<float, 4>& w) {
  const float s = w[0] + w[1] + w[2] + w[3];
  if (!(s > 0.0f)) return {0, 0, 0, 0};
  std::array<std::int64_t, 4> q{};
  std::size_t largest = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const double v = std::round(static_cast<double>(std::clamp(w[k] / s, 0.0f, 1.0f)) * 65535.0);
    q[k] = static_cast<std::int64_t>(v);
    // IEEE total order; the later one wins a tie.
    if (k > 0 && !(std::strong_order(w[k], w[largest]) < 0)) largest = k;
  }
  // The rest can be negative, which is why the sums are kept in signed 64-bit values until the
  // final clamp.
  q[largest] += 65535 - (q[0] + q[1] + q[2] + q[3]);
  std::array<std::uint16_t, 4> out{};
  for (std::size_t k = 0; k < 4; ++k) out[k] = static_cast<std::uint16_t>(std::clamp<std::int64_t>(q[k], 0, 65535));
  return out;
}

// Appends the meshes in model order, so a mesh index in `model.parts` is also the index of its
// primitive and of its entry in `index_counts`.
SheetMesh build_sheet_mesh(const ov_assets::model::Model& model) {
  SheetMesh out;
  for (const ModelMesh& mesh : model.meshes) append_primitive(mesh, out);
  SheetShape& shape = out.shape;
  for (const SheetPrimitive& p : out.primitives) shape.index_counts.push_back(p.index_count);
  std::array<float, 3> lo{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::infinity()};
  // An inverted box: the first part's bounds replace both ends, and a model whose parts are all
  // empty leaves it inverted for the test further down.
  std::array<float, 3> hi{-lo[0], -lo[1], -lo[2]};
  std::size_t levels = 0;
  for (const std::vector<std::uint64_t>& part : model.parts) {
    std::vector<std::uint32_t> list;
    for (const std::uint64_t p : part) {
      if (p >= model.meshes.size()) ov_base::fatal("index out of bounds: the len is {} but the index is {}",
                                                   model.meshes.size(), p);
      list.push_back(static_cast<std::uint32_t>(p));
    }
    levels = std::max(levels, list.size());
    // Only the first mesh of a part's list, its first level, counts towards the bounds.
    if (!list.empty()) {
      const ModelMesh& first = model.meshes[list[0]];
      for (std::size_t k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], first.bounds_min[k]);
        hi[k] = std::max(hi[k], first.bounds_max[k]);
      }
    }
    shape.parts.push_back(std::move(list));
  }
  if (lo[0] <= hi[0]) {
    float diagonal = 0.0f;
    for (std::size_t k = 0; k < 3; ++k) {
      shape.centre[k] = 0.5f * (lo[k] + hi[k]);
      diagonal += (hi[k] - lo[k]) * (hi[k] - lo[k]);
    }
    shape.radius = 0.5f * std::sqrt(diagonal);
    // Skinning can carry vertices outside the stored bounds, so the sphere is widened: a radius of
    // 1.5 becomes 2.375.
    if (model.skin) shape.radius = shape.radius * 1.25f + 0.5f;
  }
  constexpr std::array<float, 2> kDistances{22.0f, 40.0f};
  // One switch distance fewer than the longest part list has levels, and at most two: two levels
  // get {22}, three or more get {22, 40}, a single level none.
  if (levels > 1) shape.distances.assign(kDistances.begin(), kDistances.begin() + std::min<std::size_t>(levels - 1, 2));
  if (model.skin) {
    // Elements 12 to 14 are the translation of a column-major matrix, here each joint's place in
    // the bind pose.
    for (const ov_assets::model::Mat4& m : model.bind_pose()) shape.joints.push_back({m[12], m[13], m[14]});
    shape.bone_count = static_cast<std::uint32_t>(model.skin->joints.size());
  }
  shape.double_sided = !model.materials.empty() && model.materials[0].double_sided;
  return out;
}

// The returned pointer refers to the caller's pictures and owns nothing.
const PictureLevels* sheet_picture(const ov_assets::model::Model& model, SheetImages images) {
  if (model.materials.empty()) return nullptr;
  const std::optional<std::uint64_t> index = model.materials[0].base_texture;
  if (!index || *index >= images.size() || !images[*index]) return nullptr;
  return &*images[*index];
}

namespace {

// The sheet of `model` built for upload under `id`, its shape still in its mesh.
SheetUpload built_sheet(std::uint32_t id, const ov_assets::model::Model& model, SheetImages images,
                        const FigureMaterialParams& params) {
  SheetUpload out{.id = id, .mesh = build_sheet_mesh(model)};
  if (const PictureLevels* picture = sheet_picture(model, images)) out.texture = *picture;
  std::array<float, 8> colour{1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  if (!model.materials.empty()) {
    const auto& m = model.materials[0];
    std::copy(m.base_colour.begin(), m.base_colour.end(), colour.begin());
    // The cutoff stays 0 for the other alpha modes.
    if (m.alpha_mode == ov_assets::model::AlphaMode::Mask) colour[4] = m.alpha_cutoff;
  }
  // The byte offsets must agree with the uniform block the shader reads: colour and cutoff in the
  // first 32 bytes, field at 32, charge at 48 and the 128 metalness bytes from 64 to 191.
  std::memcpy(out.material.data(), colour.data(), 32);
  std::memcpy(out.material.data() + 32, params.field.data(), 16);
  std::memcpy(out.material.data() + 48, params.charge.data(), 16);
  std::memcpy(out.material.data() + 64, params.metal.data(), 128);
  out.variant = out.mesh.shape.double_sided ? 1 : 0;
  return out;
}

// Must not read `sheet.mesh.shape`: for a queued sheet it has already been moved into the frame.
// What the draw needs of it, the double-sidedness, was saved in `variant` beforehand.
void upload_one(Figures& figures, const ov_gpu::Device& device, const ov_gpu::Queue& queue, SheetUpload& sheet) {
  if (!figures.resources) ov_base::fatal("figure sheets need the figure pipelines");
  const FigureResources& res = *figures.resources;
  const SheetMesh& mesh = sheet.mesh;
  FigureModel drawn;
  for (const SheetPrimitive& p : mesh.primitives) {
    drawn.parts.push_back({p.first_index, p.index_count, static_cast<std::int32_t>(p.base_vertex)});
  }
  // At least 16 bytes are allocated, so a sheet without vertices or indices still gets real
  // buffers; only the write is skipped.
  const auto make = [&](const char* label, std::span<const std::byte> bytes, ov_gpu::BufferUsage usage) {
    const ov_gpu::Buffer b =
        device.create_buffer({label, std::max<std::uint64_t>(bytes.size(), 16), usage | ov_gpu::BufferUsage::CopyDst});
    if (!bytes.empty()) queue.write_buffer(b, 0, bytes);
    return b;
  };
  drawn.vertices = make("figure vertices", std::as_bytes(std::span(mesh.vertices)), ov_gpu::BufferUsage::Vertex);
  drawn.colours = make("figure colours", std::as_bytes(std::span(mesh.colours)), ov_gpu::BufferUsage::Vertex);
  drawn.indices = make("figure indices", std::as_bytes(std::span(mesh.indices)), ov_gpu::BufferUsage::Index);
  const ov_gpu::Buffer material = make("figure material", sheet.material, ov_gpu::BufferUsage::Uniform);
  if (sheet.texture) {
    drawn.sheet = picture_texture(device, "figure sheet", *sheet.texture);
    write_texture_levels(queue, drawn.sheet, 0, *sheet.texture);
  }
  ov_gpu::BindGroupDescriptor group{"figure material", res.material_layout, {}};
  group.entries.push_back({.binding = 0, .buffer = material});
  group.entries.push_back({.binding = 1, .view = drawn.sheet.valid() ? drawn.sheet.create_view() : res.white_view});
  group.entries.push_back({.binding = 2, .sampler = res.sampler});
  drawn.material = device.create_bind_group(group);
  drawn.variant = sheet.variant;
  // The sheet it replaces goes with its buffers, group and texture.
  figures.models[static_cast<std::int32_t>(sheet.id)] = std::move(drawn);
}

}  // namespace

void upload_sheet(Figures& figures, const ov_gpu::Device& device, const ov_gpu::Queue& queue, std::uint32_t id,
                  const ov_assets::model::Model& model, SheetImages images, const FigureMaterialParams& params) {
  // Tested before the build too, so that nothing is built for a sheet that cannot be uploaded.
  if (!figures.resources) ov_base::fatal("figure sheets need the figure pipelines");
  SheetUpload sheet = built_sheet(id, model, images, params);
  upload_one(figures, device, queue, sheet);
  figures.frame.sheets[id] = std::move(sheet.mesh.shape);
}

// The pipeline check sits in `upload_one`, so an empty queue passes even before the pipelines are
// made.
void upload_sheets(Figures& figures, const ov_gpu::Device& device, const ov_gpu::Queue& queue, SheetQueue& queue_of) {
  for (SheetUpload& sheet : queue_of.sheets) upload_one(figures, device, queue, sheet);
  queue_of.sheets.clear();
}

FigureFrame& use_figures(HandOver& figures) {
  figures.wanted = true;
  return figures.frame;
}

// The shape leaves the sheet before the sheet joins the queue, so planning can use the id at once
// while the drawn model follows only with `upload_sheets`.
void queue_sheet(HandOver& figures, std::uint32_t id, const ov_assets::model::Model& model, SheetImages images,
                 const FigureMaterialParams& params) {
  figures.wanted = true;
  SheetUpload sheet = built_sheet(id, model, images, params);
  figures.frame.sheets[id] = std::move(sheet.mesh.shape);
  figures.sheets.sheets.push_back(std::move(sheet));
}

}  // namespace ov_render::figures
