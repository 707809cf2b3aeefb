// This file defines the size-dependent side of the post chain (bloom, grade and the morphological
// anti-aliasing): the two lookup pictures loaded once at construction (`load_lookup`), the render-size
// targets and their bind groups (`PostTargets`, made by `new_targets` whenever the render targets are made
// again), the layouts those groups are made on, and the byte forms of the chain's uniform blocks (`Bloom`,
// `Post`, `Haze`) with the writer that uploads a block only when its bytes changed. The frame's look and haze
// they are made from are `post_look.hpp`'s.
//
// The pipelines that read these (the bloom, grade and three anti-aliasing passes) are made by the renderer
// beside the shaders; the one layout of the grade and anti-aliasing groups serves all four passes, the slots a
// pass does not read holding the lookups.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/face/renderer/post_look.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ov_render::post {

using Size = std::pair<std::uint32_t, std::uint32_t>;

inline constexpr std::uint32_t kBloomLevels = 6;
inline constexpr std::uint32_t kBloomUniforms = 7;  // one per bloom group: "hdr scene", then levels 0..5
inline constexpr std::uint64_t kPostBytes = 112;
inline constexpr std::uint64_t kBloomBytes = 32;
inline constexpr std::uint64_t kHazeBytes = 160;

// A texture with its default view.
struct Target {
  ov_gpu::Texture texture;
  ov_gpu::TextureView view;
};

// The render-size targets of the chain (W × H, each at least 1) and their groups. All targets have usage copy
// source, texture binding and render attachment.
struct PostTargets {
  Target hdr_scene;                       // "hdr scene", Rgba16Float: the lit scene
  std::array<Target, kBloomLevels> bloom; // "bloom level", Rgba16Float: level 0 half the size, rounding up
  Target graded;                          // "graded", Rgba8Unorm: graded, sRGB-encoded
  Target smaa_edges;                      // "smaa edges", Rg8Unorm: left and top edge flags
  Target smaa_weights;                    // "smaa weights", Rgba8Unorm: blending weights
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  // "bloom": group 0 reads "hdr scene" with uniform 0, group k level k − 1 with uniform k.
  std::vector<ov_gpu::BindGroup> bloom_groups;
  // "post": {tex_a, tex_b, tex_c} = grade {"hdr scene", level 0, search}, edges {"graded", area, search},
  // weights {"smaa edges", area, search}, blend {"graded", "smaa weights", search}.
  ov_gpu::BindGroup grade, edges, weights, blend;
};

// The groups' layouts. bloom: 0 uniform `Bloom`, 1 source picture, 2 linear sampler; post: 0 uniform
// `Post`, 1..3 tex_a..tex_c, 4 linear sampler, 5 point sampler; haze: 0 uniform `Haze`, 1 the scene depth.
// Each is visible to the vertex and fragment stages.
struct Layouts {
  ov_gpu::BindGroupLayout bloom;
  ov_gpu::BindGroupLayout post;
  ov_gpu::BindGroupLayout haze;
};
Layouts make_layouts(const ov_gpu::Device& device);

// The chain's samplers, clamping at the edges: "post linear" and "post point".
struct Samplers {
  ov_gpu::Sampler linear;
  ov_gpu::Sampler point;
};
Samplers make_samplers(const ov_gpu::Device& device);

// The sizes of the six bloom levels for a render size: level 0 ceil(W / 2) × ceil(H / 2), each next level
// the ceiling of half the one before, at least 1.
std::array<Size, kBloomLevels> bloom_sizes(Size render);

// Decodes a lookup picture (PNG) to RGBA8, makes its Rgba8Unorm texture (one mip; copy destination and
// texture binding) labelled `label`, writes the pixels and makes its default view into `lookup`. A picture
// that does not decode stops the program with "SMAA lookup picture: " and the decoder's error.
void load_lookup(Target& lookup, const ov_gpu::Device& device, const ov_gpu::Queue& queue, std::string label,
                 std::span<const std::uint8_t> png);

// The embedded lookup pictures (160 × 560 RGB and 66 × 33 grey PNG files).
std::span<const std::uint8_t> area_png();
std::span<const std::uint8_t> search_png();

// What `new_targets` reads besides the size: the layouts, the buffers and samplers, the lookups' views.
struct TargetInputs {
  const ov_gpu::BindGroupLayout& post_layout;
  const ov_gpu::Buffer& post_uniform;
  const Samplers& samplers;
  const ov_gpu::TextureView& area;
  const ov_gpu::TextureView& search;
  const ov_gpu::BindGroupLayout& bloom_layout;
  std::span<const ov_gpu::Buffer> bloom_uniforms;
};

// Makes the targets at width × height (each at least 1) and their groups, replacing what `state` held.
// There are min(u − 1, 6) + 1 bloom groups for u bloom uniform buffers (none without buffers).
void new_targets(std::optional<PostTargets>& state, const ov_gpu::Device& device, const TargetInputs& inputs,
                 std::uint32_t width, std::uint32_t height);

// The `Post` block (112 bytes) for a render size this frame (not above the targets').
std::array<std::byte, kPostBytes> post_bytes(const Look& look, Size render, const PostTargets& targets);
// The `Bloom` block of group k (0..6): shape (1, 0, 0, 0), then the source's used and allocated sizes.
std::array<std::byte, kBloomBytes> bloom_bytes(std::uint32_t k, Size render, const PostTargets& targets);
// The `Haze` block (160 bytes).
std::array<std::byte, kHazeBytes> haze_bytes(const Haze& haze);

// The chain's uniform buffers ("post", "post bloom" × 7, "post haze"; uniform and copy destination) with the
// bytes last written to each, so an unchanged block costs no queue write.
struct Uniforms {
  ov_gpu::Buffer post;
  std::array<ov_gpu::Buffer, kBloomUniforms> bloom;
  ov_gpu::Buffer haze;
  std::optional<std::array<std::byte, kPostBytes>> post_written;
  std::array<std::optional<std::array<std::byte, kBloomBytes>>, kBloomUniforms> bloom_written;
  std::optional<std::array<std::byte, kHazeBytes>> haze_written;
};
Uniforms make_uniforms(const ov_gpu::Device& device);

// Writes the haze block, the post block and bloom blocks 0..6, in this order, each through the counted upload
// and only when its bytes differ from the last written. Gives the number of blocks written.
std::uint32_t write_uniforms(Uniforms& uniforms, const ov_gpu::Queue& queue, const Look& look, const Haze& haze,
                             Size render, const PostTargets& targets);

}  // namespace ov_render::post
