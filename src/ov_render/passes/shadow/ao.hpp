// This file defines the size-dependent side of the ambient occlusion: the targets and bind groups
// (`AoTargets`, made by `new_targets` at construction and whenever the render targets are made again), the
// five layouts those groups are made on, the AO size of a render size and the `Gtao` uniform block's bytes.
//
// The compute pipelines (prefilter, mip 4, main, smooth, denoise) are made by the renderer beside the
// shader, over these layouts. Bindings as the shader declares them: 0 the `Gtao` block; 1 the scene depth
// (read with texel loads); 2..5 pyramid levels 0..3 (written); 6 level 3, 7 level 4 (written); 8 the whole
// pyramid; 9 a term (written); 10 a term (read); 11 "ao" (written).
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ov_render::ao {

using Size = std::pair<std::uint32_t, std::uint32_t>;

inline constexpr std::uint32_t kMips = 5;
inline constexpr std::uint32_t kLeastPyramidSide = 16;
inline constexpr std::uint64_t kGtaoBytes = 64;
inline constexpr float kFarDistance = 65000.0f;
inline constexpr float kEffectRadius = 1.2f;

// The AO size of a render size: per side max(side × scale rounded half away from zero, 1).
Size ao_size(Size render, float scale);

struct Layouts {
  ov_gpu::BindGroupLayout prefilter;  // "ao prefilter": 0..5
  ov_gpu::BindGroupLayout mip4;       // "ao mip 4": 0, 6, 7
  ov_gpu::BindGroupLayout main;       // "ao main": 0, 8, 9
  ov_gpu::BindGroupLayout denoise;    // "ao denoise": 0, 1, 8, 10, 11
  ov_gpu::BindGroupLayout smooth;     // "ao smooth": 0, 9, 10
};
Layouts make_layouts(const ov_gpu::Device& device);

// The `Gtao` uniform buffer "ao" (64 bytes, uniform and copy destination).
ov_gpu::Buffer make_uniform(const ov_gpu::Device& device);

struct AoTargets {
  ov_gpu::Texture depths;  // "ao depths": R32Float, max(A, 16) × max(B, 16), five mips: view distances
  std::array<ov_gpu::TextureView, kMips> depth_mips;  // one view per mip
  ov_gpu::TextureView depths_all;                     // all mips
  ov_gpu::Texture term;  // "ao term": Rgba8Unorm A × B: visibility / 1.5 (r), packed edges (g)
  ov_gpu::TextureView term_view;
  std::optional<ov_gpu::Texture> smoothed;  // "ao smoothed": like the term, only when A × B ≠ W × H
  ov_gpu::TextureView smoothed_view;
  ov_gpu::Texture ao;  // "ao": Rgba16Float W × H: occlusion factor (r), view distance (g); copy destination
  ov_gpu::TextureView ao_view;
  std::uint32_t width = 1, height = 1;  // W × H at creation
  float scale = 1.0f;
  // All labelled "ao": 0 prefilter, 1 mip 4, 2 main, 3 denoise, 4 smooth (only with "ao smoothed").
  std::array<ov_gpu::BindGroup, 4> groups;
  std::optional<ov_gpu::BindGroup> smooth_group;
  Size ao_size() const;
};

// Makes the targets for the scene depth at width × height (each at least 1) and the AO scale, with their
// groups over `uniform`, replacing what `state` held. "ao" starts as open sky everywhere (1, 65000), so the
// scene read before the first occlusion pass finds nothing occluded; `fill` is the texel list of that write,
// kept by the caller and reused (it only grows).
void new_targets(std::optional<AoTargets>& state, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                 std::vector<std::uint16_t>& fill, const Layouts& layouts,
                 const ov_gpu::Buffer& uniform, const ov_gpu::TextureView& scene_depth, std::uint32_t width,
                 std::uint32_t height, float scale);

// What the `Gtao` block is made from for one frame.
struct Frame {
  Size render;        // the current render size (not above the targets')
  float scale = 1.0f; // the AO scale the targets were made with
  Mat4 view_proj{};   // column-major, without the jitter
  std::array<float, 2> jitter{0.0f, 0.0f};  // in normalised device units; 0 without jitter
  float near = 0.1f;  // the projection's depth term
  std::uint32_t slices = 2;
  bool jitter_period = false;  // a jitter period is set: the noise index follows the frame counter
  std::uint32_t frame_counter = 0;
};

// The noise frame index: the frame counter mod 64 while a jitter period is set, else 0.
std::uint32_t noise_index(const Frame& frame);

// The `Gtao` block: render (W, H, 1/W, 1/H), ao (A, B, W/A, H/B), unproject (2/p00, −2/p11, −(1 + jx)/p00,
// (1 − jy)/p11), reach (near, 1.2, slices, noise index); p00 and p11 the lengths (at least 1e−6) of the
// matrix's first two rows over its first three columns.
std::array<std::byte, kGtaoBytes> gtao_bytes(const Frame& frame);

}  // namespace ov_render::ao
