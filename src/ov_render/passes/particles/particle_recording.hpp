// This file defines the recording of the GPU particles each frame: the step block and the frame's bursts
// are uploaded, the emit and step compute passes run over the particle store, the live particles are drawn
// into the three order-independent transparency targets and blended over the scene. The particle system
// (its buffers, pipelines, groups and textures) is handed in as `ParticleGpu`, the frame sync's side of it
// (bursts and clocks) as `ParticleState`.
//
//   particle_recording::record(state, gpu, targets, queue, encoder, frame);
//
// Nothing is recorded while no burst arrived and no particle can still be alive, or while the system's
// groups or the targets are missing; the bursts of such a frame are dropped. Every call leaves the burst
// list empty and the emit count 0. With the flat draw the pass "particles draw" draws onto the scene and
// there is no "particles blend" (nor need of the targets).
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace ov_render::particle_recording {

inline constexpr std::uint32_t kMaxBursts = 2048;
inline constexpr std::uint32_t kMaxEmits = 8192;
inline constexpr std::uint32_t kCapacity = 32768;
inline constexpr std::uint32_t kWorkgroup = 64;
inline constexpr std::uint32_t kBurstBytes = 80;
inline constexpr std::uint32_t kFrameSeedStep = 2654435769u;

using Burst = std::array<std::byte, kBurstBytes>;

// The step shader's uniform block.
struct Step {
  Mat4 view_proj{};
  Vec4 eye{};     // xyz eye (render space); w step time since the last recording
  Vec4 shift{};   // xyz previous minus current render origin; w burst records
  Vec4 screen{};  // render width, height; the projection's near term view_proj[3][2]; emit count
  Vec4 wind{};    // xyz wind; w the frame seed's bits
};
static_assert(sizeof(Step) == 128);

// What the frame sync fills and the recording consumes.
struct ParticleState {
  std::vector<Burst> bursts;
  std::uint32_t emit_count = 0;
  double clock = 0.0;       // seconds
  float step_time = 0.0f;   // accumulated since the last recording
  double life_end = 0.0;    // the latest time an emitted particle can still live
  std::array<float, 3> wind{};
  DVec3 previous_origin{};
  bool has_previous = false;
  std::uint32_t counter = 0;  // recordings made
};

// The particle system's objects the recording drives.
struct ParticleGpu {
  ov_gpu::Buffer step;       // 128 bytes, uniform
  ov_gpu::Buffer bursts;     // room for 2048 bursts
  ov_gpu::Buffer arguments;  // 16 bytes of indirect draw arguments
  ov_gpu::BindGroup compute, draw, blend;
  ov_gpu::ComputePipeline emit, step_pipeline;
  ov_gpu::RenderPipeline draw_pipeline, blend_pipeline;
  // A software rasteriser's draw (set instead of the two above): the particles straight onto the scene
  // colour and the velocity target, with no weighted-blend targets to clear and no blend pass.
  ov_gpu::RenderPipeline flat_pipeline;
};

struct ParticleTargets {
  ov_gpu::TextureView accum, reveal, glow;
};

// The frame's side of a recording.
struct ParticleFrame {
  DVec3 origin{};  // render origin
  Vec3 eye{};      // render space
  Mat4 view_proj{};
  std::uint32_t width = 1, height = 1;
  ov_gpu::TextureView scene_color, velocity, scene_depth;
  ov_gpu::BindGroup view_group;
  timing::GpuTimer* timer = nullptr;
};

// The frame seed of recording n (counted from 0): 2654435769 (n + 1) modulo 2^32.
std::uint32_t frame_seed(std::uint32_t n);

// Records the frame's particle work; true when anything was recorded.
bool record(ParticleState& state, const ParticleGpu& gpu, const ParticleTargets& targets, const ov_gpu::Queue& queue,
            ov_gpu::CommandEncoder& encoder, const ParticleFrame& frame);

}  // namespace ov_render::particle_recording
