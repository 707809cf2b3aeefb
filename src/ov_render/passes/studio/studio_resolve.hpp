// This file defines the studio resolve: portraits are rendered into the 1024 × 1024 "studio picture" at twice
// their size on screen, and "studio resolve" brings each down into its rectangle of an overlay layer (a 2 × 2
// box with a soft ring of taps around it), graded like the world's frame and written through the layer's sRGB
// view as straight-alpha colour. Pixels outside the figure keep the colour of the figure nearby with alpha 0,
// so that the layer's filtering at the figure's edge fades towards the figure's colour rather than black.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/post.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ov_render::studio {

inline constexpr std::uint32_t kStudioSide = 1024;
inline constexpr std::uint64_t kResolveBytes = 64;

// The text of "studio": the colour grade piece, then the resolve.
std::string_view studio_shader_text();

struct StudioTargets {
  ov_gpu::Texture picture;  // "studio picture": Rgba16Float, premultiplied colour; copies may read it
  ov_gpu::TextureView picture_view;
  ov_gpu::Texture depth;    // "studio depth": Depth32Float
  ov_gpu::TextureView depth_view;
  ov_gpu::BindGroupLayout layout;  // "studio resolve": 0 uniform `Resolve`, 1 the picture, 2 filtering sampler
  ov_gpu::Sampler sampler;         // "studio resolve": clamped, linear
  ov_gpu::Buffer uniform;          // "studio resolve": `Resolve`, 64 bytes
  ov_gpu::BindGroup group;
  ov_gpu::RenderPipeline pipeline;  // "studio resolve": into Rgba8UnormSrgb
};

// The studio's objects; the picture can also be written by copies (the tests fill it by hand).
StudioTargets make_studio(const ov_gpu::Device& device);

// The `Resolve` block: the look's grade, tint and lift colour as in `Post`, then the destination's top-left
// pixel and 1 / the picture's size.
std::array<std::byte, kResolveBytes> resolve_bytes(const post::Look& look, std::uint32_t x, std::uint32_t y);

// Records "studio resolve" into `layer` (an sRGB view) over the w × h rectangle at (x, y).
void record_resolve(StudioTargets& studio, const ov_gpu::Queue& queue, ov_gpu::CommandEncoder& encoder,
                    const ov_gpu::TextureView& layer, const post::Look& look, std::uint32_t x, std::uint32_t y,
                    std::uint32_t w, std::uint32_t h);

}  // namespace ov_render::studio
