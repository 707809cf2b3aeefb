// This file defines the ground cover's renderer side: grass, flowers, crops and small plants, stored per
// 64 m chunk as runs of instances of plant kinds.
//
//   records     `Kind`, `Inst`, `Run`, `Wind`, `Vert` (`cover_data.hpp`)
//   kinds       `CoverKind` (the unscaled block, whether the kind is wild cover, what was last written),
//               `apply_quality` (cover reach, wild density)
//   per frame   `visible_items` (view and horizon cull per chunk, fade-out per kind, sorted by kind, then
//               distance), `pick_treaders` (the eight figures nearest the eye, which the frame's prepare
//               hands to `write_treaders`), `draw`
//   GPU side    `build` (layouts, sampler, the pipelines of "cover.wgsl", the two wind buffers), `make_kind`,
//               `make_chunk`, `write_wind`, `write_treaders`
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/pictures.hpp"
#include "ov_render/face/ground/cover_data.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/passes/ground/horizon.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace ov_render::cover {

// The block as drawn: distances times the cover reach, the kept share times the density factor.
Kind scaled_kind(const Kind& kind, float reach, float density);

struct CoverKind {
  bool loaded = false;
  bool wild = false;        // wild cover thins with the wild density
  Kind base{};              // as the kind was made
  Kind written{};           // the processor-side copy of the block last written
  ov_gpu::Buffer block;     // "cover kind"
  ov_gpu::BindGroup group;  // "cover kind"
  ov_gpu::Buffer vertices;  // "cover kind vertices": 48-byte `Vert`s
  ov_gpu::Buffer indices;   // "cover kind indices": 32-bit, optional
  std::uint32_t index_count = 0;
  std::uint32_t vertices_per_variant = 0;
};

struct CoverChunk {
  Vec3 offset{};  // render space
  float lowest = 0.0f, highest = 0.0f;  // plant heights relative to offset y
  std::vector<Run> runs;
  ov_gpu::Buffer instances;  // "cover chunk instances": 28-byte records
  ov_gpu::Buffer place;      // "cover chunk place"
  ov_gpu::BindGroup group;   // "cover chunk"
};

// One draw of the frame: a run of a visible chunk.
struct DrawItem {
  std::uint64_t chunk = 0;
  std::uint32_t bucket = 0;  // the chunk's horizontal distance from the eye × 16, truncated
  std::uint32_t first = 0;
  std::uint16_t kind = 0;
  std::uint32_t end = 0;
  friend bool operator==(const DrawItem&, const DrawItem&) = default;
};

// A chunk as the visibility walk reads it: its box and its runs' place in the flat run list.
struct ChunkBox {
  std::uint64_t key = 0;
  Vec3 lo{}, hi{};
  std::uint32_t runs_first = 0, runs_end = 0;
};

// The wind before the frame sync writes one: direction (1, 0), base 0.3, travel scale 12, the rest 0.
Wind start_wind();

// A walker that bends the cover: position (render space) and bounding size.
struct Walker {
  float x = 0.0f, z = 0.0f;
  float size = 0.0f;
};

struct CoverPass {
  std::vector<CoverKind> kinds;
  // Changed through `set_chunk` and `remove_chunk`, which mark the flat copy below for a rebuild (a change
  // of the map's size made directly is seen too).
  std::map<std::uint64_t, CoverChunk> chunks;
  std::vector<ChunkBox> boxes;  // the chunks' boxes in rows across the land, remade from `chunks` when stale
  std::vector<Run> box_runs;    // their runs, each chunk's in its order
  bool boxes_stale = true;
  std::vector<DrawItem> items;  // rebuilt every frame, in drawing order
  std::size_t item_count = 0;
  std::uint64_t instance_count = 0;  // Σ end − first over the items
  // The quality last applied; none before the first.
  std::optional<std::pair<float, float>> applied;
  std::array<Vec4, 8> treaders{}, treaders_before{};
  std::vector<Walker> walkers;  // scratch: the frame's figures as the treaders are picked from them
  std::optional<ov_gpu::RenderPipeline> depth, main, velocity;
  ov_gpu::Buffer wind, wind_before;  // "cover wind", "cover wind before": 240 bytes
  ov_gpu::BindGroup wind_group, wind_then_and_now;
  ov_gpu::BindGroupLayout kind_layout, chunk_layout, wind_layout, wind_pair_layout;
  ov_gpu::Sampler sampler;  // "cover textures"
};

// The instance step (28 bytes): `pos` Float32x3, `size` Unorm16x2, `look` Unorm8x4, `lean` Snorm16x2,
// `under` Unorm8x4 at locations 0 to 4.
ov_gpu::VertexBufferLayout instance_layout();

// The layouts, the sampler, the wind buffers (the start wind in both) with their groups, and the three
// pipelines of "cover.wgsl": depth (`fs_depth`, depth write, greater-or-equal, no colour written), main
// (`fs_main`, equal depth, no write) on `colour`, velocity (`fs_velocity`, equal depth, Rgba16Float);
// triangle lists, nothing culled.
CoverPass build(const ov_gpu::Device& device, const ov_gpu::Queue& queue, const ov_gpu::BindGroupLayout& view_layout,
                ov_gpu::TextureFormat colour);

// A kind's mesh as the upload hands it: the variants' vertices one after another, `vertices_per_variant`
// each, and optional 32-bit indices into one variant.
struct KindMesh {
  std::span<const Vert> vertices;
  std::uint32_t vertices_per_variant = 0;
  std::span<const std::uint32_t> indices;
};

// A loaded kind: its block (scaled by the quality last applied, if any), its vertices, its picture and the
// "cover kind" group over them.
CoverKind make_kind(const CoverPass& pass, const ov_gpu::Device& device, const ov_gpu::Queue& queue, const Kind& base,
                    bool wild, const KindMesh& mesh, const PictureLevels& picture);

// Writes a kind's 80-byte block and remembers it as written.
void write_kind(const ov_gpu::Queue& queue, CoverKind& kind, const Kind& block);

// A chunk from its instances and runs, placed at `offset`; `lowest` and `highest` bound its plants' heights
// relative to the offset's y.
CoverChunk make_chunk(const CoverPass& pass, const ov_gpu::Device& device, const ov_gpu::Queue& queue, Vec3 offset,
                      std::span<const Inst> instances, std::vector<Run> runs, float lowest, float highest);

// Writes the whole wind into "cover wind" and the one before into "cover wind before".
void write_wind(const ov_gpu::Queue& queue, const CoverPass& pass, const Wind& now, const Wind& before);

// The frame's treaders: the current block becomes the one before, `now` the current; both are written at
// the treaders' offset of their buffers.
void write_treaders(const ov_gpu::Queue& queue, CoverPass& pass, const std::array<Vec4, 8>& now);

// When the cover reach or the wild density differs from the values last applied: remembers them and, for
// every loaded kind, computes its block (density the wild density for wild kinds, else 1) and hands it to
// `write`, which writes the 80 bytes to the kind's buffer. Otherwise nothing.
void apply_quality(CoverPass& pass, float reach, float wild_density,
                   const std::function<void(CoverKind&, const Kind&)>& write);

// Stores (or replaces) a chunk; removes one (an absent key is no error).
void set_chunk(CoverPass& pass, std::uint64_t key, CoverChunk chunk);
void remove_chunk(CoverPass& pass, std::uint64_t key);

// Rebuilds the frame's items: chunks inside the view's five planes, not beyond the horizon, with runs; a run
// makes an item when its kind is listed, loaded and its fade-out end lies beyond the chunk's distance.
// Sorted by kind, distance bucket, chunk key, first and end.
void visible_items(CoverPass& pass, const Mat4& view_proj, Vec3 eye, const horizon::Horizon& horizon);

// The eight walkers nearest the eye within 24 m as treader slots (x, z, radius, strength); w 0 when empty.
std::array<Vec4, 8> pick_treaders(std::span<const Walker> walkers, Vec3 eye);

// Records the items: the pipeline and group 3 (`wind_group`), then per item its kind's group and indices when
// the kind changes, its chunk's group and instances when the chunk changes, and one instanced draw.
void draw(ov_gpu::RenderPass& pass, const CoverPass& cover, const ov_gpu::RenderPipeline& pipeline,
          const ov_gpu::BindGroup& wind_group);

}  // namespace ov_render::cover
