// This file defines the frame generation's picture scene, for its tests and for `tools/render_shots`
// ("framegen"): two real frames of a textured ground with a 32 × 32 square that moves 16 pixels to the right
// between them, with matching motion vectors and depth, and an interface layer with an opaque and a half-clear
// rectangle; and the readback of a texture level.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/passes/post/framegen/resources.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ov_render::framegen {

// The ground's display-encoded colour at a pixel (any integer coordinates).
std::array<float, 3> ground_colour(std::int32_t x, std::int32_t y);

inline constexpr std::array<float, 3> kSquareColour = {0.9f, 0.25f, 0.1f};
inline constexpr float kGroundDepth = 0.01f;  // reversed depth: 10 m with the default near plane
inline constexpr float kSquareDepth = 0.05f;  // 2 m
inline constexpr std::int32_t kSquareSide = 32;
inline constexpr std::int32_t kSquareMove = 16;

// One real frame: pictures as RGBA8 rows from the top, the scene depth and the velocity at the render size.
struct ShotFrame {
  std::vector<std::uint8_t> picture, interface_layer;
  std::vector<float> depth;
  std::vector<std::array<float, 4>> velocity;
};

// Frame 0 has the square's corner at (w / 2 − 32, h / 2 − 16), frame 1 16 pixels further right; the velocity
// of frame 1's square is (−16 / w, 0) (towards where it was), the rest 0. Display and render size are equal.
ShotFrame shot_frame(std::uint32_t width, std::uint32_t height, std::int32_t frame, bool with_interface);
// The square's left edge in frame 0.
std::int32_t square_left(std::uint32_t width);
std::int32_t square_top(std::uint32_t height);

// The scene depth (R32Float) and velocity (Rgba32Float) targets the prepare pass reads.
struct ShotTargets {
  ov_gpu::Texture depth, velocity;
  ov_gpu::TextureView depth_view, velocity_view;
};
ShotTargets shot_targets(const ov_gpu::Device& device, std::uint32_t width, std::uint32_t height);

// Writes a frame into slot s (its hud-less and interface pictures) and the targets, then records and submits
// the prepare pass for the slot.
void load_frame(const ov_gpu::Device& device, const ov_gpu::Queue& queue, const FramegenResources& resources,
                const ShotTargets& targets, std::uint32_t slot, const ShotFrame& frame);

// Waits for the GPU and reads mip `mip` of a texture (a copy source), rows packed tightly; empty when the map
// fails.
std::vector<std::byte> read_level(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                                  const ov_gpu::Texture& texture, std::uint32_t mip = 0);

// The scene's three pictures as the present blit draws them (RGBA8): frame 0's real picture, the made frame
// at t = 0.5 and frame 1's real picture.
struct ShotPictures {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> previous{}, made{}, next{};
};
ShotPictures shot_pictures(const ov_gpu::Device& device, const ov_gpu::Queue& queue, std::uint32_t width,
                           std::uint32_t height);

}  // namespace ov_render::framegen
