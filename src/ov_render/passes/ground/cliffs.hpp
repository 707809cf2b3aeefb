// This file defines the cliffs pass: the rock faces of steep ground, meshed per chunk by the cliffs presenter
// as plain triangle lists of 20-byte vertices (position, normal with the look code in w, sRGB colour with
// the height above the cliff foot in alpha).
//
//   chunks     `set_chunk` (an empty mesh removes), `move_chunk` (writes only a changed place)
//   per frame  `cull` (five planes, then the horizon, over the flat `boxes`), `draw` (by pass selector), `draw_shadow` (a cascade)
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/passes/ground/horizon.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace ov_render::cliffs {

inline constexpr std::uint64_t kVertexBytes = 20;

// A chunk's mesh as the cliffs presenter hands it.
struct CliffMesh {
  std::span<const std::byte> vertices;  // 20 bytes a vertex
  std::uint32_t vertex_count = 0;
  Vec3 box_min{}, box_max{};  // relative to the place
  std::uint8_t shadow = 0;    // non-zero: casts sun shadows
  std::uint8_t pass = 0;      // 0: in the depth prepass, drawn on equal depth; 1: drawn with depth writes
};

struct CliffChunk {
  ov_gpu::Buffer vertices;  // "cliff chunk"
  std::uint64_t bytes = 0;
  ov_gpu::Buffer place;     // "cliff chunk place": (x, y, z, 0)
  ov_gpu::BindGroup group;  // "cliff chunk"
  std::uint32_t vertex_count = 0;
  Vec3 at{};
  Vec3 box_min{}, box_max{};
  std::uint8_t shadow = 0;
  std::uint8_t pass = 0;
  std::uint32_t version = 0;  // the presenter's mesh version it was made from, set by the caller
};

// A chunk's world box as the culls read it: the entries' boxes in key order, kept beside the map so a cull
// walks one flat list instead of the map's nodes.
struct CullBox {
  std::uint64_t key = 0;
  Vec3 lo{}, hi{};
};

// Which chunks a draw takes: every listed one, or those of one pass byte.
enum class Selector : std::uint8_t { Prepass = 0, NoPrepass = 1, All = 2 };

struct CliffsPass {
  std::vector<std::uint64_t> main_keys, mirror_keys;
  std::optional<ov_gpu::RenderPipeline> main, depth, equal, shadow;
  ov_gpu::BindGroupLayout chunk_layout;  // "cliff chunk": binding 0, uniform, vertex stage
  ov_gpu::BindGroup paint_group;         // "cliff paint"
  std::map<std::uint64_t, CliffChunk> chunks;
  std::vector<CullBox> boxes;  // the chunks' world boxes, in key order
  std::optional<ov_gpu::BindGroup> stone_group;  // "stone maps", once the renderer hands it in
  std::uint64_t changes = 0;  // raised by every `set_chunk`
};

// The chunk layout; pipelines come with `build_pipelines`.
CliffsPass build(const ov_gpu::Device& device, const ov_gpu::BindGroup& paint_group);

// The cliff vertex (20 bytes): position, normal with the look code in w, sRGB colour with the height above
// the foot / 8 in alpha.
ov_gpu::VertexBufferLayout vertex_layout();

// The four pipelines of "cliffs.wgsl": "cliffs" = [frame view, "cliff chunk", "cliff paint", "stone maps"]
// for `main` (depth write, greater-or-equal), `depth` (no colour written) and `equal` (no depth write,
// equal), back faces culled; "cliffs shadow" = [shadow caster view, "cliff chunk"], vertex stage only,
// nothing culled, compare less, slope bias 1.
void build_pipelines(CliffsPass& pass, const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& view_layout,
                     const ov_gpu::BindGroupLayout& shadow_view_layout, const ov_gpu::BindGroupLayout& paint_layout,
                     const ov_gpu::BindGroupLayout& stone_layout);

// Makes or replaces the key's entry from the mesh; an empty mesh removes it (an absent key is no error).
void set_chunk(CliffsPass& pass, const ov_gpu::Device& device, const ov_gpu::Queue& queue, std::uint64_t key,
               const CliffMesh& mesh, Vec3 at);

// Writes the key's place uniform when its place changed in any component; otherwise nothing.
void move_chunk(CliffsPass& pass, const ov_gpu::Queue& queue, std::uint64_t key, Vec3 at);

// Stores the key's world box from the chunk's place and box, in key order; none removes it.
void set_box(std::vector<CullBox>& boxes, std::uint64_t key, const CliffChunk* chunk);

// Clears `keys` and appends, in key order, the chunks inside the view's five planes and not beyond the horizon.
void cull(std::span<const CullBox> boxes, const Mat4& view_proj, std::vector<std::uint64_t>& keys,
          const horizon::Horizon* horizon = nullptr);

// Records the listed chunks the selector takes: nothing at all for an empty list; else the pipeline, group 2
// the paint, group 3 the stone maps when present, then per chunk group 1, its vertices and one draw.
void draw(const CliffsPass& cliffs, ov_gpu::RenderPass& pass, const ov_gpu::RenderPipeline& pipeline,
          Selector selector, std::span<const std::uint64_t> keys);

// A cascade's casters: every chunk with its shadow byte set whose box is inside the cascade's planes.
void draw_shadow(const CliffsPass& cliffs, ov_gpu::RenderPass& pass, std::span<const Vec4> planes);

}  // namespace ov_render::cliffs
