// This file defines the ground cover's renderer side: grass, flowers, crops and small plants, stored per
// 64 m chunk as runs of instances of plant kinds.
//
//   kinds       `Kind` (the 80-byte block a kind's shaders read), `CoverKind` (the unscaled block, whether
//               the kind is wild cover, what was last written), `apply_quality` (cover reach, wild density)
//   per frame   `visible_items` (view and horizon cull per chunk, fade-out per kind, sorted by kind, then
//               distance), `pick_treaders` (the eight figures nearest the eye), `draw`
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/frame_input.hpp"
#include "ov_render/horizon.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace ov_render::cover {

// A kind's block (five vec4), as the cover shaders read it.
struct Kind {
  Vec4 size{};   // own width and height, vertices per variant, alpha cut-out
  Vec4 band0{};  // fade in from x to y (when y > 0), fade out from z to w
  Vec4 band1{};  // x to y: the kept share moves toward z; w: lying mode
  Vec4 look{};   // variant count, wind amplitude, sheen, shading mode
  Vec4 keep{};   // x: share of instances kept
  friend bool operator==(const Kind&, const Kind&) = default;
};
static_assert(sizeof(Kind) == 80);

// The block as drawn: distances times the cover reach, the kept share times the density factor.
Kind scaled_kind(const Kind& kind, float reach, float density);

struct CoverKind {
  bool loaded = false;
  bool wild = false;        // wild cover thins with the wild density
  Kind base{};              // as the kind was made
  Kind written{};           // the processor-side copy of the block last written
  ov_gpu::Buffer block;     // "cover kind"
  ov_gpu::BindGroup group;  // "cover kind"
  ov_gpu::Buffer indices;   // "cover kind indices": 32-bit, optional
  std::uint32_t index_count = 0;
  std::uint32_t vertices_per_variant = 0;
};

// One plant as the cover shader's instance step reads it (28 bytes, little-endian).
struct Inst {
  std::array<float, 3> pos{};           // relative to the chunk corner
  std::array<std::uint16_t, 2> size{};  // unorm16: width and height over 8 m
  std::array<std::uint8_t, 4> look{};   // unorm8: yaw as a share of a turn, variant, light, warm
  std::array<std::int16_t, 2> lean{};   // snorm16
  std::array<std::uint8_t, 4> under{};  // unorm8: x the wood shade
  friend bool operator==(const Inst&, const Inst&) = default;
};
static_assert(sizeof(Inst) == 28);

// One run of a chunk's instances: one kind's [first, end).
struct Run {
  std::uint32_t first = 0;
  std::uint16_t kind = 0;
  std::uint32_t end = 0;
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

struct CoverPass {
  std::vector<CoverKind> kinds;
  // Changed through `set_chunk` and `remove_chunk`, which mark the flat copy below for a rebuild (a change
  // of the map's size made directly is seen too).
  std::map<std::uint64_t, CoverChunk> chunks;
  std::vector<ChunkBox> boxes;  // the chunks' boxes in key order, remade from `chunks` when stale
  std::vector<Run> box_runs;    // their runs, each chunk's in its order
  bool boxes_stale = true;
  std::vector<DrawItem> items;  // rebuilt every frame, in drawing order
  std::size_t item_count = 0;
  std::uint64_t instance_count = 0;  // Σ end − first over the items
  // The quality last applied; none before the first.
  std::optional<std::pair<float, float>> applied;
  std::array<Vec4, 8> treaders{}, treaders_before{};
  std::optional<ov_gpu::RenderPipeline> depth, main, velocity;
  ov_gpu::Buffer wind, wind_before;  // "cover wind", "cover wind before": 240 bytes
  ov_gpu::BindGroup wind_group, wind_then_and_now;
};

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

// A walker that bends the cover: position (render space) and bounding size.
struct Walker {
  float x = 0.0f, z = 0.0f;
  float size = 0.0f;
};

// The eight walkers nearest the eye within 24 m as treader slots (x, z, radius, strength); w 0 when empty.
std::array<Vec4, 8> pick_treaders(std::span<const Walker> walkers, Vec3 eye);

// Records the items: the pipeline and group 3 (`wind_group`), then per item its kind's group and indices when
// the kind changes, its chunk's group and instances when the chunk changes, and one instanced draw.
void draw(ov_gpu::RenderPass& pass, const CoverPass& cover, const ov_gpu::RenderPipeline& pipeline,
          const ov_gpu::BindGroup& wind_group);

}  // namespace ov_render::cover
