// This file defines the overlay's GPU state and its pass: the "overlay atlas" texture, the "overlay layers"
// array (a 1 × 1 × 5 placeholder until a layer is first touched, then 1024 × 1024 × 5), the two samplers, the
// "overlay screen" uniform, the "overlay" bind group and pipeline (shader text "overlay") and the growing
// "overlay quads" vertex buffer; and the operations on them: the queued pictures' and layer pieces' writes
// (`write_pictures`) and `draw_quads`, one instanced draw of six vertices per quad at the end of the frame.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/face/overlay/hand_over.hpp"
#include "ov_render/face/overlay/quads.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace ov_render::overlay {

inline constexpr std::uint32_t kLayerSide = 1024;
inline constexpr std::uint32_t kLayerCount = 5;
inline constexpr std::uint32_t kFirstQuadCapacity = 1024;

// The overlay shader's GLSL text: `vs_main` and `fs_main` in one text, stage by stage.
std::string_view overlay_shader_text();

struct OverlayState {
  ov_gpu::Texture atlas;  // "overlay atlas", Rgba8Unorm at the atlas tables' size
  ov_gpu::TextureView atlas_view;
  ov_gpu::Sampler smooth;  // clamp to edge, linear
  ov_gpu::Sampler sharp;   // clamp to edge, nearest
  ov_gpu::Buffer screen;   // "overlay screen", 16 bytes
  ov_gpu::Texture layers;  // "overlay layers"
  ov_gpu::TextureView layers_view;
  ov_gpu::BindGroupLayout layout;
  ov_gpu::BindGroup group;
  ov_gpu::RenderPipeline pipeline;
  ov_gpu::Buffer quad_buffer;  // "overlay quads"
  std::uint32_t quad_capacity = 0;
  std::array<float, 2> screen_written{-1.0f, -1.0f};  // the size last written into the uniform
  std::array<bool, 2> loaded{};  // the atlas picture (kind 0) and the layer picture (any other kind)
};

// The state for targets of `target_format` (the linear form of the surface format) and an atlas of
// `atlas_width` × `atlas_height`: every object above, the layers as their placeholder and room for 1,024 quads.
OverlayState new_overlay(const ov_gpu::Device& device, ov_gpu::TextureFormat target_format,
                         std::uint32_t atlas_width, std::uint32_t atlas_height);

// Makes the full-size layers the first time, then rebuilds the bind group over them; later calls do nothing.
void ensure_layers(OverlayState& state, const ov_gpu::Device& device);

// Writes what the presenters queued (`hand_over.hpp`) into the state, in the order it was queued, marks the
// pictures those writes load, and empties the queue. The queue checked each write as it took it (its layer
// and its pixels' length); a layer piece is clipped to the layer here, and the layers are made full size by
// the first. This is the one way pixels reach the overlay: a tool or test that keeps an overlay of its own
// queues them through a hand-over over its own lists too.
void write_pictures(OverlayState& state, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                    PictureUploads& uploads);

// Uploads the list's quads and records the render pass "overlay" over `target` (contents kept); with no
// quads nothing is recorded. The screen uniform is written only when the size changed.
void draw_quads(OverlayState& state, QuadList& list, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                ov_gpu::CommandEncoder& encoder, const ov_gpu::TextureView& target, float width, float height,
                timing::GpuTimer* timer = nullptr);

}  // namespace ov_render::overlay
