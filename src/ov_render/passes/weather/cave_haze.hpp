// This file defines the cave haze: a full-screen pass that adds the glow of daylight spilling into caves
// and under overhangs. Each pixel's view ray is marched (12 taps over at most 40 m) through a 256 × 256 m
// light map around the player, one texel a metre of (spill light in the air, rock ceiling height), and the
// light found is added to the scene colour. Open ground seen from outside a cave gets nothing.
//
//   cave_haze::CaveHazePass haze = cave_haze::cave_haze_pass(device);
//   cave_haze::upload_light(haze, queue, texels);           // 65536 texels, or refused with a warning
//   cave_haze::bind(haze, device, depth_view);              // after every resize of the scene depth
//   cave_haze::record_cave_haze(haze, queue, encoder, view, sky_hidden, timer, scene, width, height);
//
// `haze_at` is the shader's processor twin, for tests and tools. The light map's texels, which the cave
// haze presenter fills, are plain data (`cave_haze_light.hpp`).
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/face/weather/cave_haze_light.hpp"

#include <array>
#include <span>
#include <string_view>

namespace ov_render::cave_haze {

// The shader's uniform block.
struct Haze {
  Mat4 inv_view_proj{};
  Vec4 eye{};      // render space, w 0
  Vec4 rect{};     // x, z of the map's corner (render space), 256, 1
  Vec4 fill{};     // the ambient colour
  Vec4 sun{};      // the sun colour
  Vec4 sun_dir{};  // towards the sun
  Vec4 size{};     // render width, height
};
static_assert(sizeof(Haze) == 160);

struct CaveHazePass {
  ov_gpu::BindGroupLayout layout;
  ov_gpu::RenderPipeline pipeline;
  ov_gpu::Buffer haze;  // 160 bytes
  ov_gpu::Texture light;
  ov_gpu::TextureView light_view;
  ov_gpu::BindGroup group;  // over the scene depth: made by `bind`
  std::array<float, 2> corner{};
  bool active = false;
  std::uint64_t bound_to = 0;  // the scene depth's make count the group was made over (0: none)
};

CaveHazePass cave_haze_pass(const ov_gpu::Device& device);
std::string_view cave_haze_text();

// Writes the light map. A map of any other size than 65536 texels is refused with a warning (false).
bool upload_light(CaveHazePass& pass, const ov_gpu::Queue& queue, std::span<const LightTexel> texels);

// (Re)makes the group over the scene depth.
void bind(CaveHazePass& pass, const ov_gpu::Device& device, const ov_gpu::TextureView& scene_depth);

Haze haze_block(const View& view, std::array<float, 2> corner, std::uint32_t width, std::uint32_t height);

// Records the pass when it is active, bound and the sky shows this frame.
void record_cave_haze(CaveHazePass& pass, const ov_gpu::Queue& queue, ov_gpu::CommandEncoder& encoder,
                      const View& view, bool sky_hidden, timing::GpuTimer* timer, const ov_gpu::TextureView& scene,
                      std::uint32_t width, std::uint32_t height);

// The colour the pass adds at pixel (x, y) (pixel centres at + 0.5) over scene depth `depth`.
Vec3 haze_at(const Haze& haze, std::span<const LightTexel> light, float x, float y, float depth);

}  // namespace ov_render::cave_haze
