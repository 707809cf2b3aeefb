// This file defines the water pass: every visible body of water drawn as one lit surface over a copy of the
// scene ("water below"), which it refracts, with reflections from the mirror view, the screen and the
// reflection map, and spray sprites over running water near the eye.
//
//   water::WaterPass pass = water::water_pass(device, view_layout, sky_layout);
//   water::set_chunk(pass.state, device, key, version, &mesh, place, 64.0f, false);   // the water uploads
//   water::move_chunk(pass, queue, key, place);             // after the render origin moved
//   pass.look = ...;                                        // the water's hand-in, once a frame
//   water::record_water(pass, device, queue, encoder, frame);
//
// `visible_chunks`, `chunk_draws`, `spray_near` and `water_block` are the recording's processor steps, for
// tests and tools. The look and the waves block the presenters hand in are plain data (`water_look.hpp`).
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/face/water/water_look.hpp"
#include "ov_render/passes/water/water.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ov_render::water {

inline constexpr float kFineEnd = 28.0f;     // metres: cell ranges nearer than this are drawn finely
inline constexpr float kSprayReach = 45.0f;  // metres: spray is drawn for chunks nearer than this
inline constexpr std::uint32_t kCellVertices = 96;
inline constexpr std::uint32_t kSprayVertices = 540;  // 90 sprites of 6 vertices a spray point

// The shader's uniform block "water".
struct WaterBlock {
  Vec4 deep{}, shallow{}, foam{}, glint{}, glint_dir{}, reflect_light{}, reflect_box{}, misc{}, screen{}, mirror{};
  Mat4 mirror_proj{};
  Mat4 mirror_inv{};
};
static_assert(sizeof(WaterBlock) == 288);

// The mirror view of the frame, when the mirror plan made one.
struct MirrorFrame {
  bool present = false;
  Mat4 view_proj{};
  Mat4 inverse{};
  float level = 0.0f;               // the plane's height, render space
  std::array<float, 2> used{1, 1};  // used viewport over the target size
};

// The reflection map as uploaded: texels of (ground, top, bottom of crown, class + shelter × 0.45).
struct ReflectionMap {
  ov_gpu::Texture texture;  // "water reflection map", rgba32float
  ov_gpu::TextureView view;
  std::uint32_t side = 1;
  double corner_x = 0.0, corner_z = 0.0;
  bool present = false;
};

struct WaterPass {
  WaterState state;                  // the chunks and the "water chunk" layout
  ov_gpu::BindGroupLayout layout;    // "water", group 3
  ov_gpu::RenderPipeline main, fine, spray;
  ov_gpu::Buffer cell_mesh;          // "water fine cell": 96 × vec2
  ov_gpu::Buffer water;              // "water": `WaterBlock`
  ov_gpu::Buffer waves;              // "water waves": `WavesBlock`
  // The bytes `write_waves` last wrote into "water waves" (none in a new pass), so that a frame whose waves
  // are the last frame's writes nothing.
  std::optional<std::array<std::byte, sizeof(WavesBlock)>> waves_written;
  // Which write or hand-in put them there: a number taken from one count for every pass's writes and the
  // water hand-overs' numbers (`new_waves_number`), 0 in a new pass, so
  // that a writer who keeps the number of its own last write knows the pass still holds its bytes without
  // comparing them.
  std::uint64_t waves_serial = 0;
  ov_gpu::Buffer wind_stand_in;      // a still wind, bound until the ground cover's is handed in
  ov_gpu::Buffer mask_stand_in;      // nothing masked, bound until the far tiles' mask is handed in
  ov_gpu::Texture mask_texture_stand_in;
  ov_gpu::TextureView mask_view;           // over the far mask, or the stand-in
  const void* mask_source = nullptr;
  ov_gpu::Sampler below_sampler;     // "water below"
  ov_gpu::Sampler texel_sampler;     // "water texels": nearest, for the texel loads of depth and float32 maps
  ReflectionMap reflection;
  ov_gpu::BindGroup group;           // "water": made on the first frame that needs it
  std::array<const void*, 8> group_over{};  // what the group was made over (remade when any changes)
  WaterLook look;
  std::array<double, 3> origin{};    // the render origin, world metres
  std::vector<std::uint64_t> visible;
  // Of the last recorded frame: draws and triangles (index count / 3 of each visible chunk).
  std::uint64_t draws = 0;
  std::uint64_t triangles = 0;
};

// The 96 vertices of the fine cell: the unit square in 4 × 4 sub-squares, two triangles each.
std::vector<std::array<float, 2>> fine_cell_mesh();

std::string water_shader_text();

// Makes the layouts, the three pipelines (colour target Rgba16Float blended by source alpha, velocity
// Rgba16Float), the fine cell mesh, the blocks, the sampler and the 1 × 1 reflection map.
WaterPass water_pass(const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& view_layout,
                     const ov_gpu::BindGroupLayout& sky_layout);

// Moves a chunk uploaded before to a new place relative to the render origin; an absent key, or a place
// equal to the stored one, does nothing.
void move_chunk(WaterPass& pass, const ov_gpu::Queue& queue, std::uint64_t key, Vec3 place);

// Writes the waves block into "water waves" when its bytes differ from the last written; whether it wrote.
bool write_waves(WaterPass& pass, const ov_gpu::Queue& queue, const WavesBlock& waves);
// A number for `waves_serial` that no other write or hand-over in the process was given.
std::uint64_t new_waves_number();

// Hands over a reflection map of side × side texels with its world corner. A side of 0, above the device's
// 2D limit, or texels that do not number side² keep the old map (false). A new side makes a new texture
// and drops the "water" group.
bool set_reflection_map(WaterPass& pass, const ov_gpu::Device& device, const ov_gpu::Queue& queue, std::uint32_t side,
                        double corner_x, double corner_z, std::span<const Vec4> texels);

// The keys of the chunks whose boxes pass the five planes of `view_proj` (left, right, bottom, top, near),
// ascending.
std::vector<std::uint64_t> visible_chunks(const WaterState& state, const Mat4& view_proj);

// The draws of one chunk for an eye in render space: quads [first, end).
struct DrawRange {
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  friend bool operator==(const DrawRange&, const DrawRange&) = default;
};
struct ChunkDraws {
  std::vector<DrawRange> fine;    // fine cells nearer than 28 m
  std::vector<DrawRange> coarse;  // the coarse mesh
};
ChunkDraws chunk_draws(const WaterChunk& chunk, Vec3 eye);

// Whether the chunk's spray is drawn for this eye (its square nearer than 45 m).
bool spray_near(const WaterChunk& chunk, Vec3 eye);

// The frame's block.
struct BlockInput {
  std::uint32_t width = 1, height = 1;  // the render size
  const MirrorFrame* mirror = nullptr;
};
WaterBlock water_block(const WaterPass& pass, const BlockInput& input);

// What a frame's water needs of the renderer.
struct WaterFrame {
  Mat4 view_proj{};
  Vec3 eye{};
  std::uint32_t width = 1, height = 1;
  const ov_gpu::Texture* scene = nullptr;  // the scene colour, copied into "water below"
  ov_gpu::TextureView scene_view, depth_view, velocity_view;
  ov_gpu::BindGroup view_group, sky_group;
  const ov_gpu::Texture* below = nullptr;  // "water below"
  ov_gpu::TextureView below_view, mirror_view, mirror_depth_view;
  ov_gpu::Buffer wind;                     // "cover wind" when the cover made it
  ov_gpu::Buffer near_mask;                // "far mask place"
  ov_gpu::Texture near_chunks;             // the far tiles' "far mask" of near chunks
  const MirrorFrame* mirror = nullptr;
  timing::GpuTimer* timer = nullptr;
};

// Records the frame's water: the visible list, the group when missing, the block, the scene copy and the
// pass "water". Gives false, recording nothing, when no chunk is visible.
bool record_water(WaterPass& pass, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                  ov_gpu::CommandEncoder& encoder, const WaterFrame& frame);

}  // namespace ov_render::water
