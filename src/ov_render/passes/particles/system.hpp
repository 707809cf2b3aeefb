// This file defines the GPU particle system: a ring of 32,768 particles simulated on the GPU. The CPU keeps
// the emitter table and, each frame, the bursts (n particles of one emitter at a place); the compute shader
// "particle_step" spawns them (`cs_emit`), moves every living particle and lists the visible ones
// (`cs_step`); "particles" draws the list into three weighted-blend targets and "particle_blend" lays the
// result over the scene and marks the covered pixels in the velocity target's blue channel.
//
// `new_particles` makes the buffers, the two carried pictures with their mip levels and the pipelines; the
// size-dependent targets come from whoever makes the frame's targets, through `attach_targets`. The emitter
// records of the table are plain data (`emitter.hpp`).
//
// On a software rasteriser (the `Flat` ground detail) the system draws the other way: the listed particles go
// straight onto the scene, premultiplied over it with their glow added, and mark the velocity target's blue
// by maximum in the same pass. The three weighted-blend targets are neither cleared nor blended back: on
// lavapipe clearing them and the full-screen blend were most of the particles' time, paid even for a frame
// whose particles cover a few hundred pixels. One layer of particles looks the same either way; where
// particles overlap, the later one in ring order lies on top instead of the nearer one weighing more.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/ground_detail.hpp"
#include "ov_render/face/particles/emitter.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_render::particles {

inline constexpr std::uint32_t kCapacity = 32768;
inline constexpr std::uint32_t kMaxEmitters = 128;
inline constexpr std::uint32_t kMaxBursts = 2048;
inline constexpr std::uint32_t kMaxEmitted = 8192;  // particles started in one frame
inline constexpr std::uint32_t kPictureSide = 256;
inline constexpr std::uint32_t kPictureLevels = 6;

// The step uniform; `view_proj` column by column.
struct Step {
  std::array<float, 16> view_proj{};
  Vec4 eye{};     // xyz eye, w the time step
  Vec4 shift{};   // xyz previous origin − current origin, w the burst count
  Vec4 screen{};  // width, height, depth-to-distance constant, emit count
  Vec4 wind{};    // xyz wind, w the frame seed's bits
};
static_assert(sizeof(Step) == 128);

struct Particle {
  Vec4 a{};  // position, age
  Vec4 b{};  // velocity, lifetime
  Vec4 c{};  // colour, alpha
  Vec4 d{};  // start size, end size, vertical acceleration, drag
  Vec4 e{};  // flutter, blink frequency, seed, bits of (kind + flags × 16)
};
static_assert(sizeof(Particle) == 80);

struct Burst {
  Vec4 at{};    // start, relative to the render origin
  Vec4 dir{};   // direction, w the scale of the vertical offset
  Vec4 to{};    // end point of line bursts, w the speed multiplier
  Vec4 tint{};  // colour multiplier, w the multiplier of the extra upward speed
  std::array<std::uint32_t, 4> ids{};  // emitter, ring start, count, first emitting thread
};
static_assert(sizeof(Burst) == 80);

// The frame's weighted-blend targets at the render size, and the scene depth the step and draw read.
struct ParticleTargets {
  ov_gpu::Texture accum, reveal, glow;  // "particles accum" and "particles glow" Rgba16Float, "particles reveal" R16Float
  ov_gpu::TextureView accum_view, reveal_view, glow_view;
  ov_gpu::TextureView depth_view;
};
// Makes the three targets at width × height beside the given scene depth.
ParticleTargets make_targets(const ov_gpu::Device& device, std::uint32_t width, std::uint32_t height,
                             const ov_gpu::TextureView& depth_view);
// The upscale chain's step whenever the render size changes: the targets made anew at `render_size` (each
// side at least 1) beside the scene depth; the system's groups follow through `attach_targets`.
void resize_targets(ParticleTargets& targets, const ov_gpu::Device& device, const ov_gpu::TextureView& depth_view,
                    std::pair<std::uint32_t, std::uint32_t> render_size);

struct ParticleSystem {
  ov_gpu::Buffer step;       // "particles step"
  ov_gpu::Buffer particles;  // "particles"
  ov_gpu::Buffer emitters;   // "particle emitters"
  ov_gpu::Buffer bursts;     // "particle bursts"
  ov_gpu::Buffer listed;     // "particles listed"
  ov_gpu::Buffer draw_args;  // "particles draw"
  ov_gpu::TextureView puffs, flames;
  ov_gpu::Sampler sampler;
  ov_gpu::BindGroupLayout step_layout, draw_layout, blend_layout;
  ov_gpu::ComputePipeline emit_pipeline, step_pipeline;
  ov_gpu::RenderPipeline draw_pipeline, blend_pipeline;  // the weighted-blend draw and its blend (`Full`)
  ov_gpu::RenderPipeline flat_pipeline;                  // the draw onto the scene (`Flat`)
  // Made again with the targets.
  ov_gpu::BindGroup step_group, draw_group, blend_group;
  bool targets_attached = false;

  // CPU side: the emitter table, this frame's bursts and emit count, the ring position, the time step
  // gathered since the last run, the run counter, the last render origin and the wind.
  std::vector<Emitter> emitter_table;
  std::vector<Burst> burst_list;
  std::uint32_t emit_count = 0;
  std::uint32_t ring = 0;
  float dt = 0;
  std::uint32_t runs = 0;
  std::array<double, 3> last_origin{};
  bool has_origin = false;
  std::array<float, 3> wind{};
};

// The shader texts: the step's compute shader, the draw's and the blend's.
std::string step_shader_text();
std::string_view blend_shader_text();

// One 256 × 256 picture of six levels in `format` (R8Unorm or Rg8Unorm), level 0 the given pixels and each
// further level the rounded average of 2 × 2 texels; sampled and copied into. Its default view.
ov_gpu::TextureView noise_texture(const ov_gpu::Device& device, const ov_gpu::Queue& queue, std::string label,
                                  std::span<const std::byte> level0, ov_gpu::TextureFormat format);
// The next smaller level of `texels` (side × side, `channels` bytes each): (a + b + c + d + 2) / 4.
std::vector<std::byte> half_level(std::span<const std::byte> texels, std::uint32_t side, std::uint32_t channels);
// The carried level-0 pixels: four soft round puffs in 128 × 128 cells (one channel) and tileable flame noise
// (red tongues, green wisps).
const std::vector<std::byte>& puff_pixels();
const std::vector<std::byte>& flame_pixels();

// The system with its buffers, pictures and pipelines. The draw pipeline's group 0 is `frame_view_layout`;
// it draws into `scene_format` and the blend also into `velocity_format`. At the `Flat` detail only the
// flat draw is made (into `scene_format` and `velocity_format`); the weighted-blend draw and the blend are
// left empty.
ParticleSystem new_particles(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                             const ov_gpu::BindGroupLayout& frame_view_layout, ov_gpu::TextureFormat scene_format,
                             ov_gpu::TextureFormat velocity_format,
                             terrain::GroundDetail detail = terrain::GroundDetail::Full);
// Makes the groups that read the targets again; called whenever the frame's targets are made.
void attach_targets(ParticleSystem& system, const ov_gpu::Device& device, const ParticleTargets& targets);

// Queues `count` particles of emitter `emitter` (an index into the table) for this frame: the ring slots
// from the current ring position, threads after those queued before. Bursts past the 2,048 the buffer
// holds, and particles past the frame's 8,192, are dropped.
void queue_burst(ParticleSystem& system, std::uint32_t emitter, std::uint32_t count, const Vec4& at, const Vec4& dir,
                 const Vec4& to, const Vec4& tint);

// This run's step block: the view, the time step gathered since the last run, the shift from the render
// origin of the last run (previous − current; 0 on the first), the screen, the depth-to-distance constant
// (element [3][2] of the view-projection), the emit count, the wind and the seed of the run counter. Starts
// the next run: the time step and emit count go back to 0 and the counter rises.
Step take_step(ParticleSystem& system, const std::array<float, 16>& view_proj, const std::array<float, 3>& eye,
               const std::array<double, 3>& origin, std::uint32_t width, std::uint32_t height);

// The frame seed of run `n` (0 for the first): 0x9E3779B9 × (n + 1), wrapping.
constexpr std::uint32_t frame_seed(std::uint32_t n) { return 0x9E3779B9u * (n + 1u); }

}  // namespace ov_render::particles
