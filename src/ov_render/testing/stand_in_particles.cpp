/*
 * Builds a small set of GPU objects whose results can be worked out by hand, for driving the
 * particle recording in tests. One shader text serves the compute, draw and blend pipelines: the
 * compute entries count into the probe and the draw arguments, the draw adds a fixed colour into
 * three targets, and the blend resolves those targets over the scene and velocity.
 * `stand_in_particles` creates it all at the current render size, so it must be called again after
 * that size changes. `particle_frame` gives the matching frame input from the same renderer.
 */
#include "ov_render/testing/stand_in_particles.hpp"

#include <fmt/format.h>

#include <array>

namespace ov_render::testing {
namespace {

using ov_gpu::BindingType;
using ov_gpu::BufferUsage;
using ov_gpu::ShaderStage;
using ov_gpu::TextureFormat;

// The text goes through fmt, so doubled braces stand for single ones and only `set` and `listed`
// are filled in. `cs_step` counts at most one particle per invocation: with 64 to a group, listing
// 100 takes two groups, and one group lists only 64. Its probe is raised by invocation 0 alone, so
// once per dispatch. The draw's corner table has six entries, so its vertex count must not exceed
// 6. In the blend, the 1e-5 floor keeps an untouched pixel from dividing by zero; with revealage 1
// its cover is 0 and the destination stays as it was.
constexpr std::string_view kText = R"(
layout(std140, set = {set}, binding = 0) uniform Step {{
  mat4 view_proj; vec4 eye; vec4 shift; vec4 screen; vec4 wind;
}} step;
#ifdef OV_COMPUTE
layout(local_size_x = 64) in;
layout(std430, set = 0, binding = 1) buffer Bursts {{ vec4 bursts[]; }};
layout(std430, set = 0, binding = 2) buffer Args {{ uint args[4]; }};
layout(std430, set = 0, binding = 3) buffer Probe {{ uint probe[4]; }};
#ifdef OV_ENTRY_cs_emit
void main() {{
  if (gl_GlobalInvocationID.x < uint(step.screen.w)) atomicAdd(probe[0], 1u);
}}
#endif
#ifdef OV_ENTRY_cs_step
void main() {{
  if (gl_GlobalInvocationID.x < {listed}u) atomicAdd(args[1], 1u);
  if (gl_GlobalInvocationID.x == 0u) atomicAdd(probe[1], 1u);
}}
#endif
#endif
#ifdef OV_ENTRY_draw
#ifdef OV_VERTEX
void main() {{
  const vec2 corners[6] = vec2[6](vec2(-1, -1), vec2(1, -1), vec2(-1, 1), vec2(-1, 1), vec2(1, -1), vec2(1, 1));
  gl_Position = vec4(corners[gl_VertexIndex], 0.0, 1.0);
}}
#endif
#ifdef OV_FRAGMENT
layout(location = 0) out vec4 accum;
layout(location = 1) out vec4 reveal;
layout(location = 2) out vec4 glow;
void main() {{
  accum = vec4(vec3(0.8, 0.4, 0.2) * 0.5, 0.5);
  reveal = vec4(-0.25);
  glow = vec4(0.0);
}}
#endif
#endif
#ifdef OV_ENTRY_blend
#ifdef OV_VERTEX
void main() {{
  vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}}
#endif
#ifdef OV_FRAGMENT
layout(set = 0, binding = 1) uniform texture2D accum_tex;
layout(set = 0, binding = 2) uniform texture2D reveal_tex;
layout(set = 0, binding = 3) uniform texture2D glow_tex;
layout(set = 0, binding = 4) uniform sampler near;
layout(location = 0) out vec4 scene;
layout(location = 1) out vec4 velocity;
void main() {{
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec4 a = texelFetch(sampler2D(accum_tex, near), p, 0);
  float cover = 1.0 - texelFetch(sampler2D(reveal_tex, near), p, 0).r;
  vec3 g = texelFetch(sampler2D(glow_tex, near), p, 0).rgb;
  scene = vec4(a.rgb / max(a.a, 1e-5) * cover + g, cover);
  velocity = vec4(0.0, 0.0, clamp(cover + max(g.r, max(g.g, g.b)), 0.0, 1.0), cover);
}}
#endif
#endif
)";

// Colour and alpha both sum, so the order in which particles are drawn does not matter, and the
// negative revealage output works as a subtraction.
ov_gpu::BlendState adding() {
  const ov_gpu::BlendComponent c{ov_gpu::BlendFactor::One, ov_gpu::BlendFactor::One, ov_gpu::BlendOperation::Add};
  return {c, c};
}

// The blend fetches texels by its own pixel position, so these targets must have the size of the
// scene it draws into. They are both rendered to and sampled, hence the two usages.
ov_gpu::Texture target(const Renderer& r, std::string label, TextureFormat format) {
  return r.device.create_texture({std::move(label),
                                  {r.render_size.first, r.render_size.second, 1},
                                  1,
                                  1,
                                  format,
                                  ov_gpu::TextureUsage::RenderAttachment | ov_gpu::TextureUsage::TextureBinding});
}

}  // namespace

StandInParticles stand_in_particles(Renderer& r, std::uint32_t listed) {
  const ov_gpu::Device& d = r.device;
  StandInParticles s;
  auto& g = s.gpu;
  // 128 bytes hold the shader's `Step` block: 64 for the matrix and 16 for each of the four
  // vectors.
  g.step = d.create_buffer({"particle step", 128, BufferUsage::Uniform | BufferUsage::CopyDst | BufferUsage::CopySrc});
  g.bursts = d.create_buffer({"particle bursts", std::uint64_t{particle_recording::kMaxBursts} * 80,
                              BufferUsage::Storage | BufferUsage::CopyDst | BufferUsage::CopySrc});
  // Four 32-bit words of an indirect draw: vertex count, instance count, first vertex, first
  // instance. `cs_step` only adds to the second, so the words must be set before that pass runs,
  // or the instances of an earlier frame are counted again.
  g.arguments = d.create_buffer({"particle draw arguments", 16,
                                 BufferUsage::Storage | BufferUsage::Indirect | BufferUsage::CopyDst | BufferUsage::CopySrc});
  s.probe = d.create_buffer({"particle probe", 16, BufferUsage::Storage | BufferUsage::CopyDst | BufferUsage::CopySrc});
  constexpr std::array<std::uint32_t, 4> kZero{};
  // The shaders only ever add to the probe, so it has to start from zero; after this its counts
  // run on over successive frames.
  r.queue.write_buffer(s.probe, 0, std::as_bytes(std::span(kZero)));

  const ov_gpu::BindGroupLayout compute_layout = d.create_bind_group_layout(
      {"particle compute",
       {{.binding = 0, .visibility = ShaderStage::Compute, .type = BindingType::UniformBuffer},
        {.binding = 1, .visibility = ShaderStage::Compute, .type = BindingType::StorageBuffer},
        {.binding = 2, .visibility = ShaderStage::Compute, .type = BindingType::StorageBuffer},
        {.binding = 3, .visibility = ShaderStage::Compute, .type = BindingType::StorageBuffer}}});
  g.compute = d.create_bind_group({"particle compute",
                                   compute_layout,
                                   {{.binding = 0, .buffer = g.step},
                                    {.binding = 1, .buffer = g.bursts},
                                    {.binding = 2, .buffer = g.arguments},
                                    {.binding = 3, .buffer = s.probe}}});
  const ov_gpu::BindGroupLayout draw_layout = d.create_bind_group_layout(
      {"particle draw", {{.binding = 0, .visibility = ShaderStage::Vertex, .type = BindingType::UniformBuffer}}});
  g.draw = d.create_bind_group({"particle draw", draw_layout, {{.binding = 0, .buffer = g.step}}});

  s.accum = target(r, "particles accum", TextureFormat::Rgba16Float);
  s.reveal = target(r, "particles reveal", TextureFormat::R16Float);
  s.glow = target(r, "particles glow", TextureFormat::Rgba16Float);
  s.targets = {s.accum.create_view(), s.reveal.create_view(), s.glow.create_view()};
  // 32-bit-style filtering is not asked for: the shader reads with texelFetch, so unfilterable
  // textures and a non-filtering sampler are enough. The sampler is there because the shader pairs
  // each texture with one.
  const ov_gpu::BindGroupLayout blend_layout = d.create_bind_group_layout(
      {"particle blend",
       {{.binding = 0, .visibility = ShaderStage::Fragment, .type = BindingType::UniformBuffer},
        {.binding = 1, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture,
         .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat},
        {.binding = 2, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture,
         .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat},
        {.binding = 3, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture,
         .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat},
        {.binding = 4, .visibility = ShaderStage::Fragment, .type = BindingType::Sampler,
         .sampler_type = ov_gpu::SamplerBindingType::NonFiltering}}});
  g.blend = d.create_bind_group({"particle blend",
                                 blend_layout,
                                 {{.binding = 0, .buffer = g.step},
                                  {.binding = 1, .view = s.targets.accum},
                                  {.binding = 2, .view = s.targets.reveal},
                                  {.binding = 3, .view = s.targets.glow},
                                  {.binding = 4, .sampler = d.create_sampler({"particle blend"})}}});

  // `listed` is written into the shader as a constant, so another count needs a new set of
  // pipelines. Both names occur in the text, so each format call must supply both, even where the
  // chosen entry uses only one.
  const ov_gpu::ShaderModule compute_module =
      d.create_shader_module("particles compute", fmt::format(kText, fmt::arg("set", 0), fmt::arg("listed", listed)));
  const ov_gpu::PipelineLayout compute_pipeline_layout = d.create_pipeline_layout({"particle compute", {compute_layout}});
  g.emit = d.create_compute_pipeline({"cs_emit", compute_pipeline_layout, compute_module, "cs_emit"});
  g.step_pipeline = d.create_compute_pipeline({"cs_step", compute_pipeline_layout, compute_module, "cs_step"});

  ov_gpu::RenderPipelineDescriptor draw;
  draw.label = "particles draw";
  // The frame's view group takes set 0 in this pipeline, which moves the step block to set 1; the
  // shader text below is formatted with the same number. The compute and blend pipelines have a
  // single group and keep it at set 0.
  draw.layout = d.create_pipeline_layout({"particles draw", {r.frame_view_layout, draw_layout}});
  draw.module = d.create_shader_module("particles draw", fmt::format(kText, fmt::arg("set", 1), fmt::arg("listed", listed)));
  draw.entry = "draw";
  // The pipeline fits a pass with a depth attachment, but the test always passes and nothing is
  // written, so scene depth hides no particle and the cover depends on the listed count alone.
  draw.depth_stencil = ov_gpu::DepthStencilState{TextureFormat::Depth32Float, false, ov_gpu::CompareFunction::Always};
  // The device runs without independent blending, so every target adds; revealage falls by 0.25 a particle.
  draw.targets = {{TextureFormat::Rgba16Float, false, adding()},
                  {TextureFormat::R16Float, false, adding()},
                  {TextureFormat::Rgba16Float, false, adding()}};
  g.draw_pipeline = d.create_render_pipeline(draw);

  ov_gpu::RenderPipelineDescriptor blend;
  blend.label = "particles blend";
  blend.layout = d.create_pipeline_layout({"particles blend", {blend_layout}});
  blend.module = d.create_shader_module("particles blend", fmt::format(kText, fmt::arg("set", 0), fmt::arg("listed", listed)));
  blend.entry = "blend";
  // The shader's colour is already multiplied by its cover, so the source factor is One. Two
  // particles sum to (0.8, 0.4, 0.2, 1.0) and take revealage from 1 to 0.5: cover is 0.5, (0.4,
  // 0.2, 0.1) is added and half of the old scene stays. Four particles reach full cover; more
  // would push it above 1. Velocity uses the same factors, so its old value is scaled down too.
  const ov_gpu::BlendComponent over{ov_gpu::BlendFactor::One, ov_gpu::BlendFactor::OneMinusSrcAlpha,
                                    ov_gpu::BlendOperation::Add};
  blend.targets = {{TextureFormat::Rgba16Float, false, ov_gpu::BlendState{over, over}},
                   {TextureFormat::Rgba16Float, false, ov_gpu::BlendState{over, over}}};
  g.blend_pipeline = d.create_render_pipeline(blend);
  return s;
}

particle_recording::ParticleFrame particle_frame(Renderer& r, const DVec3& origin) {
  particle_recording::ParticleFrame f;
  f.origin = origin;
  f.eye = {1.0f, 2.0f, 3.0f};
  // Read by columns, this gives clip (x, y, 0.1 w, -z): a reversed depth without a far plane,
  // where z = -0.1 lands at depth 1 and z = -10 at 0.01.
  f.view_proj = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, -1, 0, 0, 0.1f, 0};
  f.width = r.render_size.first;
  f.height = r.render_size.second;
  // The views and the size come from the renderer as it is now, so a frame should be made afresh
  // after its targets are rebuilt.
  f.scene_color = r.hdr_scene_view;
  f.velocity = r.velocity_view;
  f.scene_depth = r.depth_view;
  f.view_group = r.views.frame_view_group;
  return f;
}

}  // namespace ov_render::testing
