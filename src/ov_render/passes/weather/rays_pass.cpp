/*
 * Draws light shafts by marching the view rays through the sun's shadow maps into a reduced
 * target, blurring the result three times and adding it to the scene. The pipelines and buffers
 * are made once; the bind groups hold views of the targets, so they are made separately and again
 * whenever the targets change. Each frame then writes the uniform blocks and records five
 * full-screen passes. Two targets take turns as source and destination, so the order of the passes
 * and the sources bound for them must be changed together.
 */
#include "ov_render/passes/weather/rays_pass.hpp"

#include "ov_render/core/shader.hpp"

#include <span>
#include <string>

namespace ov_render::rays {
namespace {

// One triangle covers the whole target without a vertex buffer: indices 0, 1 and 2 give (-1, -1),
// (3, -1) and (-1, 3), and what lies outside is clipped. The v coordinate is flipped so that 0 is
// the top row.
constexpr std::string_view kFullScreen = R"(
#ifdef OV_VERTEX
layout(location = 0) out vec2 rays_uv;
void main() {
  int i = gl_VertexIndex;
  vec2 xy = vec2(float((i << 1) & 2), float(i & 2)) * 2.0 - 1.0;
  rays_uv = vec2(0.5 * xy.x + 0.5, 0.5 - 0.5 * xy.y);
  gl_Position = vec4(xy, 0.0, 1.0);
}
#endif
)";

constexpr std::string_view kMarchText = R"(
layout(std140, set = 1, binding = 0) uniform RaysBlock { vec4 color; vec4 blur; vec4 size; } rays;
layout(set = 1, binding = 1) uniform texture2D rays_depth;
#ifdef OV_FRAGMENT
const float WOOD_ACROSS = 1.0;
const float BAYER[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0, 3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
layout(location = 0) in vec2 rays_uv;
layout(location = 0) out vec4 rays_out;
float cascade_edge(int i, vec3 p, out vec3 s, out vec2 uv) {
  s = (view.cascade_mats[i] * vec4(p, 1.0)).xyz;
  uv = vec2(0.5 * s.x + 0.5, 0.5 - 0.5 * s.y);
  return min(min(min(uv.x, uv.y), min(1.0 - uv.x, 1.0 - uv.y)), min(s.z, 1.0 - s.z));
}
// (lit, inside) at p over the first two sun-shadow cascades.
vec2 sunlit(vec3 p) {
  vec3 s;
  vec2 uv;
  int i = 0;
  float edge = cascade_edge(0, p, s, uv);
  if (!(edge > 0.02)) {
    i = 1;
    edge = cascade_edge(1, p, s, uv);
  }
  float inside = smoothstep(0.0, 0.06, edge);
  if (inside <= 0.0) return vec2(0.0);
  float lit = ov_shadow_compare(vec3(uv, float(i)), s.z - 0.0004) * land_sun(p, distance(p, view.eye.xyz));
  return vec2(lit, inside);
}
void main() {
  vec2 at = min(rays_uv * rays.size.xy, rays.size.xy - 1.0);
  float d = texelFetch(rays_depth, ivec2(at), 0).r;
  bool sky = d <= 0.0;
  vec4 w = view.inv_view_proj * vec4(2.0 * rays_uv.x - 1.0, 1.0 - 2.0 * rays_uv.y, max(d, 1e-7), 1.0);
  vec3 eye = view.eye.xyz;
  vec3 ray = w.xyz / w.w - eye;
  float dist = sky ? 1000000.0 : length(ray);
  vec3 dir = normalize(ray);
  float reach = rays.color.w;
  float len = min(dist, reach);
  ivec2 px = ivec2(gl_FragCoord.xy);
  float jitter = (BAYER[(px.y & 3) * 4 + (px.x & 3)] + 0.5) / 16.0;
  int steps = int(rays.blur.w);
  float light = 0.0, known = 0.0, before = 0.0;
  for (int i = 0; i < steps; ++i) {
    float f = (float(i) + jitter) / float(steps);
    float t = f * f * len;
    float dt = t - before;
    before = t;
    float fog = view.fog_color.w * t;
    vec2 s = sunlit(eye + dir * t);
    light += s.x * s.y * dt * exp(-fog * fog);
    known += s.y * dt;
  }
  float share = light / max(known, 0.001);
  light *= mix(1.0, view.sun_rays.y, share * share);
  light *= 1.0 - 0.5 * smoothstep(0.7 * reach, reach, len);
  // The lit share of the reach, not lit metres: summed in metres the shafts added tens of times the sunlit
  // ground's light wherever the air was lit, and a low sun in or near the view turned the picture white.
  light /= reach;
  float c = dot(dir, view.sun_dir.xyz);
  float g = 0.6;
  float hg = (1.0 - g * g) / pow(max(1.0 + g * g - 2.0 * g * c, 1e-6), 1.5);
  float phase = 0.15 + 0.25 * hg + WOOD_ACROSS * view.sun_rays.w * (1.0 - c * c);
  rays_out = vec4(light * phase * view.sun_rays.x, sky ? 10000.0 : dist, 0.0, 1.0);
}
#endif
)";

// Holds two fragment stages over the same bindings, chosen by the entry's define. The blur takes
// 16 taps at -1.5, -0.5, 0.5 and 1.5 spacings each way, none on the centre, so all of them can
// weigh nothing at a thin object; the centre's own light is the fallback. The distance is passed
// on unblurred because the next blur weighs its taps by it.
constexpr std::string_view kBlurText = R"(
layout(std140, set = 0, binding = 0) uniform RaysBlock { vec4 color; vec4 blur; vec4 size; } pass_u;
layout(set = 0, binding = 1) uniform texture2D src_tex;
layout(set = 0, binding = 2) uniform sampler samp;
#ifdef OV_FRAGMENT
layout(location = 0) in vec2 rays_uv;
layout(location = 0) out vec4 rays_out;
#ifdef OV_ENTRY_fs_blur
void main() {
  vec2 c = textureLod(sampler2D(src_tex, samp), rays_uv, 0.0).rg;
  float tolerance = 0.15 * c.g + 0.3;
  float sum = 0.0, weights = 0.0;
  for (int y = -2; y < 2; ++y) {
    for (int x = -2; x < 2; ++x) {
      vec2 o = (vec2(float(x), float(y)) + 0.5) * pass_u.blur.xy * pass_u.blur.z;
      vec2 s = textureLod(sampler2D(src_tex, samp), rays_uv + o, 0.0).rg;
      float w = max(0.0, 1.0 - abs(s.g - c.g) / tolerance);
      sum += s.r * w;
      weights += w;
    }
  }
  rays_out = vec4(weights > 0.0 ? sum / weights : c.r, c.g, 0.0, 1.0);
}
#endif
#ifdef OV_ENTRY_fs_apply
void main() { rays_out = vec4(pass_u.color.rgb * textureLod(sampler2D(src_tex, samp), rays_uv, 0.0).r, 1.0); }
#endif
#endif
)";

}  // namespace

// Both texts come without the vertex stage, which `rays_pass` puts in front.
std::string_view march_text() { return kMarchText; }
std::string_view blur_text() { return kBlurText; }

// Makes what does not depend on the size of the targets; nothing can be recorded until
// `bind_targets` has added the groups.
RaysPass rays_pass(const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& frame_view_layout) {
  using ov_gpu::BindingType;
  using ov_gpu::ShaderStage;
  RaysPass p;
  // The march reads depth with `texelFetch` and no sampler, so the texture can be declared
  // unfilterable.
  p.depth_layout = device.create_bind_group_layout(
      {"rays depth",
       {{.binding = 0, .visibility = ShaderStage::Fragment, .type = BindingType::UniformBuffer},
        {.binding = 1, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture,
         .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat}}});
  p.blur_layout = device.create_bind_group_layout(
      {"rays blur",
       {{.binding = 0, .visibility = ShaderStage::Fragment, .type = BindingType::UniformBuffer},
        {.binding = 1, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture},
        {.binding = 2, .visibility = ShaderStage::Fragment, .type = BindingType::Sampler}}});
  // One buffer per block, since the three blurs of a frame sit in one encoder and each needs its
  // own tap spacing.
  for (ov_gpu::Buffer& b : p.buffers) {
    b = device.create_buffer({"rays", sizeof(RaysBlock), ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
  }
  p.sampler = device.create_sampler({.label = "rays",
                                     .mag_filter = ov_gpu::FilterMode::Linear,
                                     .min_filter = ov_gpu::FilterMode::Linear});
  // Goes through `compose_shader` because the march uses `view`, `ov_shadow_compare` and
  // `land_sun`, which its own text does not declare. The blur text declares all it uses and is
  // simply joined.
  const ov_gpu::ShaderModule march =
      device.create_shader_module("rays.wgsl", compose_shader({kFullScreen, kMarchText}));
  const ov_gpu::ShaderModule blur =
      device.create_shader_module("rays_blur.wgsl", std::string(kFullScreen) + std::string(kBlurText));
  const ov_gpu::PipelineLayout blur_layout = device.create_pipeline_layout({"rays blur", {p.blur_layout}});
  // The order of the layouts gives the set numbers: the frame view is set 0, the block and depth
  // are set 1, as the march text declares them.
  p.march = device.create_render_pipeline(
      {.label = "rays march",
       .layout = device.create_pipeline_layout({"rays march", {frame_view_layout, p.depth_layout}}),
       .module = march,
       .targets = {{ov_gpu::TextureFormat::Rg16Float}}});
  p.blur = device.create_render_pipeline({.label = "rays blur",
                                          .layout = blur_layout,
                                          .module = blur,
                                          .entry = "fs_blur",
                                          .targets = {{ov_gpu::TextureFormat::Rg16Float}}});
  // Source and destination are both taken whole, so shafts only ever brighten the scene.
  const ov_gpu::BlendComponent add{ov_gpu::BlendFactor::One, ov_gpu::BlendFactor::One, ov_gpu::BlendOperation::Add};
  // `fs_apply` writes alpha 1, which this blend would add to the scene's; the write mask leaves
  // alpha as it was.
  p.apply = device.create_render_pipeline(
      {.label = "rays apply",
       .layout = blur_layout,
       .module = blur,
       .entry = "fs_apply",
       .targets = {{ov_gpu::TextureFormat::Rgba16Float, false, ov_gpu::BlendState{add, add},
                    ov_gpu::ColorWrites::Red | ov_gpu::ColorWrites::Green | ov_gpu::ColorWrites::Blue}}});
  return p;
}

// Call it after `rays_pass` and again each time the targets are made anew, as the old groups would
// still point at the old views. `made` must not be 0, which `record_rays` reads as not bound.
void bind_targets(RaysPass& pass, const ov_gpu::Device& device, const ov_gpu::TextureView& scene_depth,
                  const ov_gpu::TextureView& raw, const ov_gpu::TextureView& blurred, std::uint64_t made) {
  // A world built without its rays has no layouts to bind the targets through.
  if (pass.depth_layout.impl() == nullptr) return;
  pass.march_group = device.create_bind_group(
      {"rays march", pass.depth_layout, {{.binding = 0, .buffer = pass.buffers[0]}, {.binding = 1, .view = scene_depth}}});
  const auto group = [&](const ov_gpu::Buffer& buffer, const ov_gpu::TextureView& source) {
    return device.create_bind_group({"rays",
                                     pass.blur_layout,
                                     {{.binding = 0, .buffer = buffer},
                                      {.binding = 1, .view = source},
                                      {.binding = 2, .sampler = pass.sampler}}});
  };
  // The sources are raw, blurred, raw, and `record_rays` draws them into blurred, raw, blurred, so
  // no pass reads the target it writes. Buffers 1 to 3 carry the three spacings: 1, 2.5 and 1.25
  // texels at scale 0.5.
  pass.blur_groups = {group(pass.buffers[1], raw), group(pass.buffers[2], blurred), group(pass.buffers[3], raw)};
  // The third blur ends in the blurred target, so that is what gets applied. Block 0 is shared
  // with the march; only its colour is used here.
  pass.apply_group = group(pass.buffers[0], blurred);
  pass.bound_to = made;
}

// Draws one triangle with the given pipeline over the target, or over the viewport's part of it
// when one is given. The clear colour matters only when `load` is a clear.
void fullscreen_pass(timing::GpuTimer* timer, ov_gpu::CommandEncoder& encoder, const ov_gpu::TextureView& target,
                     const ov_gpu::RenderPipeline& pipeline, std::initializer_list<const ov_gpu::BindGroup*> groups,
                     ov_gpu::LoadOp load, std::optional<std::pair<std::uint32_t, std::uint32_t>> viewport) {
  ov_gpu::RenderPass rp = encoder.begin_render_pass({.label = "rays",
                                                     .color_attachments = {{target, load, ov_gpu::StoreOp::Store, {0, 0, 0, 0}}},
                                                     .timestamp_writes = timing::scope_begin(timer, "rays")});
  if (viewport) {
    rp.set_viewport(0.0f, 0.0f, static_cast<float>(viewport->first), static_cast<float>(viewport->second), 0.0f, 1.0f);
  }
  timing::set_pipeline(rp, pipeline);
  std::uint32_t index = 0;
  // The place in the list is the set number, so the march has to pass the view group first.
  for (const ov_gpu::BindGroup* g : groups) timing::set_bind_group(rp, index++, *g);
  timing::draw(rp, 0, 3, 0, 1);
  rp.end();
}

// Gives false before writing a buffer or opening a pass, so a frame without shafts leaves the
// scene as it was.
bool record_rays(RaysPass& pass, const ov_gpu::Queue& queue, ov_gpu::CommandEncoder& encoder,
                 timing::GpuTimer* timer, const RaysFrame& f) {
  // The pointers are checked here because the passes below dereference them without a further
  // test.
  const bool targets = pass.bound_to != 0 && f.raw != nullptr && f.blurred != nullptr && f.scene != nullptr &&
                       f.view_group != nullptr;
  if (!rays_wanted(f.world_ready, targets, f.shadows_drawn, f.sun_rays)) return false;
  const std::array<RaysBlock, 4> b = blocks(f.sun_rays, f.render, f.target, pass.scale);
  // Written every frame, as the sun's colour, the sizes and the scale may all have changed since
  // the last one.
  for (std::size_t i = 0; i < b.size(); ++i) {
    timing::write_buffer(queue, pass.buffers[i], 0, std::as_bytes(std::span(&b[i], 1)));
  }
  const ov_gpu::LoadOp clear = ov_gpu::LoadOp::Clear;
  // From here on the order is fixed: the second blur overwrites the march's result in the raw
  // target, which the first blur must have read by then.
  fullscreen_pass(timer, encoder, *f.raw, pass.march, {f.view_group, &pass.march_group}, clear, std::nullopt);
  fullscreen_pass(timer, encoder, *f.blurred, pass.blur, {&pass.blur_groups[0]}, clear, std::nullopt);
  fullscreen_pass(timer, encoder, *f.raw, pass.blur, {&pass.blur_groups[1]}, clear, std::nullopt);
  fullscreen_pass(timer, encoder, *f.blurred, pass.blur, {&pass.blur_groups[2]}, clear, std::nullopt);
  // Loads where the others clear, to keep the scene the shafts are added to. The viewport is the
  // render size, the one target here that is not drawn over its full extent by default.
  fullscreen_pass(timer, encoder, *f.scene, pass.apply, {&pass.apply_group}, ov_gpu::LoadOp::Load, f.render);
  return true;
}

}  // namespace ov_render::rays
