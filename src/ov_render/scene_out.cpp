/*
 * Draws the renderer's HDR picture over a frame target with one three-vertex draw. The caller owns
 * the optional that keeps layout, sampler and pipeline between frames; the recorder fills it on
 * demand, then writes one timed pass into the caller's encoder and leaves submitting to the
 * caller.
 */
#include "ov_render/scene_out.hpp"

#include "ov_render/pictures.hpp"
#include "ov_render/renderer.hpp"
#include "ov_render/timing.hpp"
#include "ov_render/world/passes.hpp"

namespace ov_render {
namespace {

// Vertex indices 0, 1 and 2 give p = (0, 0), (2, 0) and (0, 2), so positions (−1, 1), (3, 1) and
// (−1, −3): one triangle that covers the whole target, with uv running from 0 to 1 across the
// visible part.
constexpr std::string_view kShader = R"(
#ifdef OV_VERTEX
layout(location = 0) out vec2 uv;
void main() {
  vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  uv = p;
  gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
}
#endif
#ifdef OV_FRAGMENT
layout(set = 0, binding = 0) uniform texture2D scene_tex;
layout(set = 0, binding = 1) uniform sampler scene_samp;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
void main() {
  vec3 c = texture(sampler2D(scene_tex, scene_samp), uv).rgb;
  colour = vec4(clamp(c, vec3(0.0), vec3(1.0)), 1.0);
}
#endif
)";

SceneOut make_scene_out(const ov_gpu::Device& device, ov_gpu::TextureFormat format) {
  SceneOut out;
  out.format = format;
  out.layout = world::picture_layout(device, "scene out");
  out.sampler = picture_sampler(device, "scene out");
  out.pipeline = device.create_render_pipeline(
      {.label = "scene out",
       .layout = device.create_pipeline_layout({"scene out", {out.layout}}),
       .module = device.create_shader_module("scene out", std::string(kShader)),
       .targets = {{format}}});
  return out;
}

}  // namespace

void record_scene_out(Renderer& renderer, std::optional<SceneOut>& held, ov_gpu::CommandEncoder& encoder,
                      const FrameTarget& target) {
  // A pipeline is tied to its target format, so a changed format replaces the whole set.
  if (!held || held->format != renderer.srgb_format()) held = make_scene_out(renderer.device, renderer.srgb_format());
  // Made on every call, so the pass reads the view the renderer holds now.
  const ov_gpu::BindGroup group = renderer.device.create_bind_group(
      {"scene out", held->layout, {{.binding = 0, .view = renderer.hdr_scene_view}, {.binding = 1, .sampler = held->sampler}}});
  auto writes = timing::scope_begin(renderer.timer ? &*renderer.timer : nullptr, "scene out");
  ov_gpu::RenderPass pass = encoder.begin_render_pass(
      {"scene out", {{target.view, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store, {0, 0, 0, 0}}}, {}, writes});
  timing::set_pipeline(pass, held->pipeline);
  timing::set_bind_group(pass, 0, group);
  timing::draw(pass, 0, 3, 0, 1);
  pass.end();
}

}  // namespace ov_render
