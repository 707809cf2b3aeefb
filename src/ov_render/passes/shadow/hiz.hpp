// This file defines the GPU occlusion culling of the main view: the hi-Z record `HiZ` (a min-depth pyramid
// built from the first depth pass, its build and cull pipelines, the tally of triangles tested and kept and
// its readbacks), the cull sets `CullSet` (per-draw lists of instances tested against the pyramid and
// packed into compacted ranges with indirect arguments), and the decision whether a frame culls at all.
//
// Depth is reversed (nearer is larger), so the pyramid keeps the minimum, the farthest depth, of each
// block. Pyramid level L of a source of w × h measures ceil(w / 2^(L+1)) × ceil(h / 2^(L+1)).
//
// A frame runs, in this order: `decide_cull` (reads finished tallies, applies the hysteresis), the cull
// lists (`CullSet::clear`, `push_draw`, `upload`), then inside the depth prepass `record_pyramid`,
// `write_cull` and `record_cull`. The draw recorders bind "cull packed" at the draw's first instance and
// draw indirectly from "cull args" at the draw's index × 20.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ov_render::hiz {

inline constexpr std::uint32_t kMaxLevels = 16;
inline constexpr std::uint32_t kChunkInstances = 64;   // instances a cull workgroup tests
inline constexpr std::uint32_t kGroupsPerRow = 32768;  // dispatch rows fold larger chunk counts
inline constexpr std::uint32_t kLevelStride = 256;     // dynamic-offset alignment of "hiz levels"
inline constexpr std::uint32_t kModelVectors = 5;      // four-float vectors of a model instance
inline constexpr std::uint32_t kCardVectors = 3;       // of an impostor card
inline constexpr std::uint32_t kTurnOn = 500000;       // occluded triangles a frame that make culling pay
inline constexpr std::uint32_t kTurnOff = 300000;      // below it culling stops
inline constexpr std::uint32_t kSampleFrames = 16;     // while off, one frame in 16 culls to measure
inline constexpr std::size_t kReadbacks = 3;

// The number of bits of n (0 for 0).
std::uint32_t bit_count(std::uint32_t n);
// Pyramid levels for a source of w × h: the bits of ceil(max(w, h) / 2), at most 16.
std::uint32_t level_count(std::uint32_t width, std::uint32_t height);
// The size of level `level` for a region of `width` × `height`: (size + 2^(L+1) − 1) / 2^(L+1) per side.
std::pair<std::uint32_t, std::uint32_t> level_dims(std::uint32_t width, std::uint32_t height, std::uint32_t level);
// The size of the pyramid texture's level 0 for a source of width × height. A mip chain halves rounding
// down, so a texture of exactly ceil(w / 2) would lose the last column or row of the levels that round up
// (19 texels give a 9-texel level 1 where `level_dims` asks for 10); each side is padded to the smallest
// size whose halvings hold every `level_dims` level. Only the `level_dims` part of a level is written and
// read. 37 × 23 gives 32 × 16; 1920 × 1080 gives 1024 × 1024.
std::pair<std::uint32_t, std::uint32_t> pyramid_extent(std::uint32_t width, std::uint32_t height);

// `Pyr`, one record of "hiz levels" (16 bytes at a stride of 256).
struct PyrRecord {
  std::uint32_t width = 1, height = 1;  // the render region in full-resolution pixels
  std::uint32_t level = 0;
  std::uint32_t pad = 0;
};
static_assert(sizeof(PyrRecord) == 16);

// `Cull`, the one record of "hiz cull" (144 bytes).
struct CullRecord {
  Mat4 view_proj{};
  Vec4 right{}, up{}, fwd{};  // unit xyz of rows 0, 1 and 3 of `view_proj`, w 0
  Vec4 size{};                // region width and height in pixels, levels used, margin 2 pixels
  // x the last level used (levels − 1, 0 without levels); y and z the chunk counts of the model and card
  // sets, so the workgroups of a folded dispatch's last row past the list stop (the chunk buffers keep
  // stale entries beyond it); w 0.
  std::array<std::uint32_t, 4> dims{};
};
static_assert(sizeof(CullRecord) == 144);

// The unit vectors `right`, `up` and `fwd` of a matrix: rows 0, 1 and 3 with w 0, normalised; a row whose
// length gives no finite reciprocal is the zero vector.
std::array<Vec4, 3> cull_axes(const Mat4& view_proj);

// One culled draw.
struct DrawMeta {
  std::uint32_t first = 0;  // the draw's first instance in the source list
  std::uint32_t count = 0;
  std::uint32_t args = 0;   // its argument record, the draw's own index
  std::uint32_t pad = 0;
  // Models: the mesh's bounding sphere (centre, radius) in model space; cards: radius, bottom, top, 0.
  Vec4 shape{};
};
static_assert(sizeof(DrawMeta) == 32);

// 64 instances of one draw, from `start`.
struct ChunkMeta {
  std::uint32_t draw = 0;
  std::uint32_t start = 0;
};
static_assert(sizeof(ChunkMeta) == 8);

// Indirect arguments: indexed (index count, instances, first index, base vertex, first instance) for models,
// (6, instances, 0, 0, 0) for cards, whose draw reads the first four words. Instances start at 0 and are
// counted by the cull shader.
using DrawArgs = std::array<std::uint32_t, 5>;
static_assert(sizeof(DrawArgs) == 20);

// A readback of "hiz tally": state 0 free, 1 copy recorded and mapping asked for, 2 mapped. The state is
// shared with the mapping's completion, which runs in a later device poll on this thread or the GPU layer's.
struct TallyReadback {
  ov_gpu::Buffer buffer;  // "hiz tally readback", 16 bytes
  std::shared_ptr<std::atomic<std::uint8_t>> state = std::make_shared<std::atomic<std::uint8_t>>(0);
};

// Whether culling pays and when it measures while it does not.
struct CullGate {
  std::uint32_t occluded = 0;  // the last measured occluded triangles
  bool worthwhile = false;
  std::uint32_t sampling = 0;  // frames with something to cull since the last measuring one, while off
};

// What a frame does: run the pyramid and cull passes, and whether the draws use their packed lists (on a
// measuring frame they run but the draws use the plain lists).
struct CullDecision {
  bool run = false;
  bool use_culled = false;
  friend bool operator==(const CullDecision&, const CullDecision&) = default;
};

// The hysteresis: on turns off below 300000 occluded triangles, off turns on at 500000 or more.
bool next_worthwhile(bool worthwhile, std::uint32_t occluded);
// The occluded triangles of one tally: tested − kept, 0 when kept ≥ tested.
std::uint32_t occluded_of(std::uint32_t kept, std::uint32_t tested);
// The decision of a frame after the tallies were read: nothing without work; with culling worthwhile, culled
// draws; otherwise the sampling counter counts and every 16th frame measures.
CullDecision decide(CullGate& gate, bool has_work);

// The hi-Z record, one per renderer.
struct HiZ {
  // Layouts "hiz first", "hiz down", "hiz cull" and the pipelines "cs_first", "cs_down", "cs_models",
  // "cs_cards".
  ov_gpu::BindGroupLayout first_layout, down_layout, cull_layout;
  ov_gpu::ComputePipeline first, down, models, cards;
  ov_gpu::Buffer levels_buffer;  // "hiz levels", 4096 bytes
  ov_gpu::Buffer cull_buffer;    // "hiz cull", 144 bytes
  ov_gpu::Buffer tally;          // "hiz tally": [0] triangles kept, [1] tested, [2], [3] 0
  std::array<TallyReadback, kReadbacks> readbacks;

  // The pyramid "hiz" (none before the first `build`), its whole view, one view a level, and the build
  // groups: [0] the depth into level 0, [L] level L − 1 into level L.
  ov_gpu::Texture pyramid;
  ov_gpu::TextureView whole;
  std::vector<ov_gpu::TextureView> level_views;
  std::vector<ov_gpu::BindGroup> build_groups;
  std::uint32_t source_width = 1, source_height = 1;
  std::uint32_t levels = 0;
  std::uint64_t generation = 0;  // raised by every build; cull sets rebuild their group when it moves

  // This frame's region and levels (`record_pyramid`), and the gate.
  std::uint32_t region_width = 1, region_height = 1;
  std::uint32_t levels_used = 0;
  CullGate gate;

  bool has_pyramid() const { return pyramid.valid(); }
};

// The layouts, pipelines, buffers and readbacks; no pyramid.
HiZ create(const ov_gpu::Device& device);

// (Re)makes the pyramid for a source depth of width × height (0 taken as 1), its views and build groups,
// and raises the generation. `depth` is the scene depth the depth prepass writes.
void build(HiZ& hiz, const ov_gpu::Device& device, const ov_gpu::TextureView& depth, std::uint32_t width,
           std::uint32_t height);

// Reads every mapped tally (state 2) into the gate's occluded count, frees the slots, then applies the
// hysteresis once. Nothing while no pyramid exists.
void read_tallies(HiZ& hiz);

// `read_tallies`, then `decide`: the cull decision of a frame.
CullDecision decide_cull(HiZ& hiz, bool has_work);

// A cull set: models (5 vectors an instance) or impostor cards (3).
struct CullSet {
  std::uint32_t vectors = kModelVectors;
  std::vector<DrawMeta> draws;
  std::vector<ChunkMeta> chunks;
  std::vector<DrawArgs> args;
  // "cull draws", "cull chunks", "cull args", "cull packed", "cull flags" and their capacities (draws,
  // chunks, instances), powers of two that never shrink.
  ov_gpu::Buffer draws_buffer, chunks_buffer, args_buffer, packed, flags;
  std::uint64_t draw_capacity = 1, chunk_capacity = 1, instance_capacity = 1;
  // "hiz cull" over the pyramid and these buffers, with what it was built for.
  ov_gpu::BindGroup group;
  const void* source_identity = nullptr;
  std::uint64_t pyramid_generation = 0;
  bool has_group = false;

  // The five buffers with room for one draw, one chunk and one instance, empty lists, no bind group.
  static CullSet create(const ov_gpu::Device& device, std::uint32_t vectors);
  // Empties the lists, keeping their storage.
  void clear();
  // Appends a draw (its argument index the current draw count), its arguments and ceil(count / 64) chunks.
  void push_draw(std::uint32_t first, std::uint32_t count, const Vec4& shape, const DrawArgs& arguments);
  // Grows the buffers as needed, writes the lists (nothing without draws) and keeps the bind group current
  // over `source` (whose identity is its GPU object); no group while `hiz` has no pyramid.
  void upload(const ov_gpu::Device& device, const ov_gpu::Queue& queue, const HiZ& hiz, const ov_gpu::Buffer& source,
              std::uint64_t instance_count);
};

// The next power of two at least `n` (1 for 0).
std::uint64_t grown_capacity(std::uint64_t n);

// The compute pass "hiz": the region (the scene viewport, each side in 1 .. the source size), its "hiz
// levels" records in one queue write, "cs_first" and a "cs_down" a further level. Nothing without a pyramid.
void record_pyramid(HiZ& hiz, const ov_gpu::Queue& queue, ov_gpu::CommandEncoder& encoder, timing::GpuTimer* timer,
                    std::uint32_t width, std::uint32_t height);

// Writes "hiz cull" for the main view's matrix and this frame's region, and clears "hiz tally".
void write_cull(HiZ& hiz, const ov_gpu::Queue& queue, const Mat4& view_proj, const CullSet& models,
                const CullSet& cards);

// The compute pass "hiz cull" ("cs_models", then "cs_cards", each only with a bind group and chunks), then
// the tally's copy into the first free readback, mapped once the frame is submitted; none free: no copy.
void record_cull(HiZ& hiz, ov_gpu::CommandEncoder& encoder, timing::GpuTimer* timer, const CullSet& models,
                 const CullSet& cards);

}  // namespace ov_render::hiz
