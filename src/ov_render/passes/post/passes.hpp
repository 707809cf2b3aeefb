// This file defines the post chain's passes: the bloom chain (one first down pass from "hdr scene", five
// more down passes, five additive up passes), the "grade" pass into "graded", the three morphological
// anti-aliasing passes ("smaa": edges, weights, blend) and the plain "upscale" from the scaled picture down to
// the display size; their shader texts (GLSL, one text per module, entry points chosen by `OV_ENTRY_*`), the
// pipelines over the layouts of `post.hpp` and the recording of each pass.
//
// The targets, groups and uniform blocks the passes read are the size-dependent side in `post.hpp`; which
// passes a frame records (the output path) is the frame graph's (`upscaler.hpp`).
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/post.hpp"
#include "ov_render/core/timing.hpp"

#include <cstdint>
#include <string_view>

namespace ov_render::post {

// The colour grade piece (`luma`, `grade_with`, `roll_off`) the grade and the studio resolve share.
std::string_view grade_shader_piece();
// The texts of the modules "post" (grade and anti-aliasing), "bloom" and "upscale".
std::string_view post_shader_text();
std::string_view bloom_shader_text();
std::string_view upscale_shader_text();

// The pipelines of the chain, made for the frame's sRGB view format (the blend's target) and its linear form
// (the upscale's target).
struct Passes {
  ov_gpu::TextureFormat srgb_format = ov_gpu::TextureFormat::Undefined;
  ov_gpu::RenderPipeline bloom_down_first;  // "bloom", `fs_down_first`
  ov_gpu::RenderPipeline bloom_down;        // "bloom", `fs_down`
  ov_gpu::RenderPipeline bloom_up;          // "bloom", `fs_up`, adding into its target
  ov_gpu::RenderPipeline grade;             // "grade": layouts "post" and "post haze", Rgba8Unorm
  ov_gpu::RenderPipeline smaa_edges;        // "smaa edges": Rg8Unorm
  ov_gpu::RenderPipeline smaa_weights;      // "smaa weights": Rgba8Unorm
  ov_gpu::RenderPipeline smaa_blend;        // "smaa blend": the sRGB view format
  ov_gpu::RenderPipeline upscale;           // "upscale": layout "upscale", the linear form
};

Passes make_passes(const ov_gpu::Device& device, const Layouts& layouts, const ov_gpu::BindGroupLayout& upscale_layout,
                   ov_gpu::TextureFormat srgb_format);

// The size the passes draw at this frame: per side the frame's render size clamped to the targets', at least 1.
Size pass_size(Size render, const PostTargets& targets);

// The bloom chain (only when `bloom_share` of the look is above 0; the caller checks): eleven render passes
// "bloom", each its own timing scope.
void record_bloom(ov_gpu::CommandEncoder& encoder, timing::GpuTimer* timer, const Passes& passes,
                  const PostTargets& targets, Size render);

// "grade": "graded" kept, the scene and the glow through the grade group, haze and depth through `haze`.
void record_grade(ov_gpu::CommandEncoder& encoder, timing::GpuTimer* timer, const Passes& passes,
                  const PostTargets& targets, const ov_gpu::BindGroup& haze, Size render);

// The three "smaa" passes; the blend writes into `out` (an sRGB view: the output's main view or the scaled
// picture), kept.
void record_smaa(ov_gpu::CommandEncoder& encoder, timing::GpuTimer* timer, const Passes& passes,
                 const PostTargets& targets, const ov_gpu::TextureView& out, Size render);

// "upscale": `out` (a linear view at the display size) cleared to opaque black, then the 2 × 2 box of the
// scaled picture through `group`.
void record_upscale(ov_gpu::CommandEncoder& encoder, timing::GpuTimer* timer, const Passes& passes,
                    const ov_gpu::BindGroup& group, const ov_gpu::TextureView& out);

}  // namespace ov_render::post
