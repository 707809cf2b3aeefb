/*
 * Shrinks a finished portrait by half into a rectangle of an overlay layer, grading it on the way.
 * `make_studio` builds the picture, its depth and the resolve objects once, and `record_resolve`
 * then fills the uniform block through `resolve_bytes` and encodes one full-rectangle draw.
 * Portraits share the single picture, so each must be resolved before the next is drawn over it.
 */
#include "ov_render/passes/studio/studio_resolve.hpp"

#include "ov_render/passes/post/passes.hpp"
#include "ov_render/core/timing.hpp"

#include <cstring>
#include <string>

namespace ov_render::studio {

namespace {

// One oversized triangle covers the viewport. For a portrait at (16, 16), its first pixel has
// centre 16.5, so c is (1, 1), the corner shared by four texels: a linear tap there averages 2 × 2
// of them, and the four outer taps widen the reach to 4 × 4. The weights sum to 0.5 + 4 × 0.125 =
// 1. Colour arrives multiplied by alpha and leaves divided by it. Where alpha is under 0.002, the
// pixel borrows colour from taps 3 texels apart but keeps alpha 0, so later filtering of the layer
// does not pull a dark fringe into the edge.
constexpr std::string_view kResolvePiece = R"(
#ifdef OV_VERTEX
void main() {
  vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
}
#endif
#ifdef OV_FRAGMENT
layout(set = 0, binding = 0) uniform Resolve {
  vec4 grade;
  vec4 tint;
  vec4 lift_tint;
  vec4 at;
} rs;
layout(set = 0, binding = 1) uniform texture2D picture;
layout(set = 0, binding = 2) uniform sampler smooth_s;
layout(location = 0) out vec4 colour;
vec4 tap(vec2 c) { return textureLod(sampler2D(picture, smooth_s), c * rs.at.zw, 0.0); }
void main() {
  vec2 c = (gl_FragCoord.xy - rs.at.xy) * 2.0;
  vec4 p = 0.5 * tap(c) + 0.125 * (tap(c + vec2(-1.0, -1.0)) + tap(c + vec2(1.0, -1.0)) + tap(c + vec2(-1.0, 1.0)) +
                                   tap(c + vec2(1.0, 1.0)));
  vec3 col;
  float alpha;
  if (p.a < 0.002) {
    vec4 sum = vec4(0.0);
    for (int j = -1; j <= 1; ++j) {
      for (int i = -1; i <= 1; ++i) sum += tap(c + vec2(float(i), float(j)) * 3.0);
    }
    col = sum.rgb / max(sum.a, 0.0001);
    alpha = 0.0;
  } else {
    col = p.rgb / p.a;
    alpha = p.a;
  }
  col *= rs.grade.w;
  if (rs.grade.x > 0.0) col = mix(col, grade_with(col, rs.grade, rs.tint, rs.lift_tint.rgb), rs.grade.x);
  colour = vec4(roll_off(col), alpha);
}
#endif
)";

}  // namespace

std::string_view studio_shader_text() {
  // The grade piece goes first because the resolve piece calls `grade_with` and `roll_off` without
  // declaring them. The string is never freed, so the returned view stays valid until the program
  // ends.
  static const std::string& text =
      *new std::string(std::string(post::grade_shader_piece()) + std::string(kResolvePiece));
  return text;
}

StudioTargets make_studio(const ov_gpu::Device& device) {
  using ov_gpu::TextureUsage;
  StudioTargets s;
  // Half floats keep values above 1 until exposure and `roll_off` have been applied.
  s.picture = device.create_texture({"studio picture",
                                     {kStudioSide, kStudioSide, 1},
                                     1,
                                     1,
                                     ov_gpu::TextureFormat::Rgba16Float,
                                     TextureUsage::RenderAttachment | TextureUsage::TextureBinding |
                                         TextureUsage::CopyDst | TextureUsage::CopySrc});
  s.picture_view = s.picture.create_view();
  s.depth = device.create_texture({"studio depth", {kStudioSide, kStudioSide, 1}, 1, 1,
                                   ov_gpu::TextureFormat::Depth32Float, TextureUsage::RenderAttachment});
  s.depth_view = s.depth.create_view();
  constexpr ov_gpu::ShaderStage kStages = ov_gpu::ShaderStage::Vertex | ov_gpu::ShaderStage::Fragment;
  s.layout = device.create_bind_group_layout(
      {"studio resolve",
       {{.binding = 0, .visibility = kStages, .type = ov_gpu::BindingType::UniformBuffer},
        {.binding = 1, .visibility = kStages, .type = ov_gpu::BindingType::SampledTexture},
        {.binding = 2, .visibility = kStages, .type = ov_gpu::BindingType::Sampler}}});
  ov_gpu::SamplerDescriptor linear{.label = "studio resolve"};
  // The shader's taps land on texel corners, so without linear filtering each would read one texel
  // instead of averaging four.
  linear.mag_filter = ov_gpu::FilterMode::Linear;
  linear.min_filter = ov_gpu::FilterMode::Linear;
  s.sampler = device.create_sampler(linear);
  s.uniform = device.create_buffer(
      {"studio resolve", kResolveBytes, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
  // The group holds this picture's view, so a replaced picture needs a new group.
  s.group = device.create_bind_group({"studio resolve",
                                      s.layout,
                                      {{.binding = 0, .buffer = s.uniform},
                                       {.binding = 1, .view = s.picture_view},
                                       {.binding = 2, .sampler = s.sampler}}});
  s.pipeline = device.create_render_pipeline(
      {.label = "studio resolve",
       .layout = device.create_pipeline_layout({"studio resolve", {s.layout}}),
       .module = device.create_shader_module("studio.wgsl", std::string(studio_shader_text())),
       .targets = {{ov_gpu::TextureFormat::Rgba8UnormSrgb}}});
  return s;
}

// The order must match the shader's four vec4s: `grade` (exposure in w), `tint` (lift in w),
// `lift_tint`, then `at` with the layer corner and the size of one texel.
std::array<std::byte, kResolveBytes> resolve_bytes(const post::Look& look, std::uint32_t x, std::uint32_t y) {
  const float side = 1.0f / static_cast<float>(kStudioSide);
  const std::array<float, 16> v = {look.grading,          look.contrast,         look.saturation,       look.exposure,
                                   look.warm_cool,        look.shadow_tint[0],   look.shadow_tint[1],   look.lift,
                                   look.lift_colour[0],   look.lift_colour[1],   look.lift_colour[2],   0.0f,
                                   static_cast<float>(x), static_cast<float>(y), side,                  side};
  std::array<std::byte, kResolveBytes> bytes{};
  std::memcpy(bytes.data(), v.data(), bytes.size());
  return bytes;
}

void record_resolve(StudioTargets& studio, const ov_gpu::Queue& queue, ov_gpu::CommandEncoder& encoder,
                    const ov_gpu::TextureView& layer, const post::Look& look, std::uint32_t x, std::uint32_t y,
                    std::uint32_t w, std::uint32_t h) {
  // Queue writes take effect before the encoder's commands run, so two calls sharing this uniform
  // in one submission would both resolve with the last x and y.
  timing::write_buffer(queue, studio.uniform, 0, resolve_bytes(look, x, y));
  // Load keeps the portraits already in the layer outside this rectangle.
  ov_gpu::RenderPass pass =
      encoder.begin_render_pass({"studio resolve", {{layer, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store, {}}}});
  // The scale stays 2 to 1 whatever w and h are, because the shader works from the pixel position:
  // a narrower w cuts the portrait off rather than squeezing it.
  pass.set_viewport(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h), 0.0f,
                    1.0f);
  pass.set_scissor_rect(x, y, w, h);
  timing::set_pipeline(pass, studio.pipeline);
  timing::set_bind_group(pass, 0, studio.group);
  timing::draw(pass, 0, 3, 0, 1);
  pass.end();
}

}  // namespace ov_render::studio
