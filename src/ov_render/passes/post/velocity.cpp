/*
 * Draws the camera's own motion as one triangle over the whole target, then lets the caller draw
 * moving things over it. The fragment shader turns each pixel's depth into a world point, projects
 * that with the previous matrix and stores the difference, halved and with y flipped to go from
 * device units to uv: (0.2, 0.2) becomes (0.1, -0.1). Where the unprojected w is almost 0 it is
 * set to 0, which makes the point a direction that the camera's translation cannot move.
 */
#include "ov_render/passes/post/velocity.hpp"

#include "ov_render/core/shader.hpp"
#include "ov_render/core/timing.hpp"

#include <string>

namespace ov_render::post {

namespace {

// `MOTION_LIMIT` (4 uv) comes with the view text.
constexpr std::string_view kCameraPiece = R"(
#ifdef OV_VERTEX
void main() {
  vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
}
#endif
#ifdef OV_FRAGMENT
layout(set = 1, binding = 0) uniform texture2D scene_depth;
layout(location = 0) out vec4 motion_out;
void main() {
  float d = texelFetch(scene_depth, ivec2(gl_FragCoord.xy), 0).r;
  vec2 uv = gl_FragCoord.xy / view.params.yz;
  vec2 ndc = vec2(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y);
  vec4 h = view.inv_view_proj * vec4(ndc, d, 1.0);
  bool point = abs(h.w) > 0.0000001;
  if (point) {
    h /= h.w;
  } else {
    h.w = 0.0;
  }
  vec4 p = view.prev_view_proj * h;
  if ((point && p.w <= 0.00001) || abs(p.w) <= 0.0000001) {
    motion_out = vec4(0.0);
    return;
  }
  vec2 motion = (p.xy / p.w - (ndc - view.motion.xy)) * vec2(0.5, -0.5);
  if (abs(motion.x) >= MOTION_LIMIT || abs(motion.y) >= MOTION_LIMIT) motion = vec2(0.0);
  motion_out = vec4(motion, 0.0, 0.0);
}
#endif
)";

}  // namespace

// The view text has to come first, since the camera piece uses its `view` block and
// `MOTION_LIMIT`.
std::string velocity_shader_text() { return std::string(view_text()) + std::string(kCameraPiece); }

ov_gpu::RenderPipeline velocity_pipeline(const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& frame_view,
                                         const ov_gpu::BindGroupLayout& velocity_depth) {
  return device.create_render_pipeline(
      {.label = "velocity camera",
       .layout = device.create_pipeline_layout({"velocity", {frame_view, velocity_depth}}),
       .module = device.create_shader_module("velocity.wgsl", velocity_shader_text()),
       .depth_stencil = ov_gpu::DepthStencilState{.depth_write_enabled = false,
                                                  .depth_compare = ov_gpu::CompareFunction::Always},
       .targets = {{ov_gpu::TextureFormat::Rgba16Float}}});
}

void record_velocity(const VelocityContext& c, std::optional<ov_gpu::RenderPipeline>& pipeline,
                     ov_gpu::CommandEncoder& encoder, const std::function<void(ov_gpu::RenderPass&)>& draw_own) {
  // The caller keeps the pipeline, and later calls reuse it without comparing layouts, so it must
  // be reset if the device or either layout is replaced.
  if (!pipeline) pipeline = velocity_pipeline(c.device, c.frame_view_layout, c.velocity_depth_layout);
  auto writes = timing::scope_begin(c.timer, "velocity");
  ov_gpu::RenderPass pass =
      encoder.begin_render_pass({"velocity",
                                 {{c.velocity, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 0}}},
                                 ov_gpu::RenderPassDepthStencilAttachment{.view = c.depth, .depth_read_only = true},
                                 writes});
  const auto [w, h] = c.scene_size;
  // The shader divides the pixel position by `view.params.yz`, so uv runs from 0 to 1 over this
  // viewport only while those hold the same size.
  pass.set_viewport(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 0.0f, 1.0f);
  timing::set_pipeline(pass, *pipeline);
  timing::set_bind_group(pass, 0, c.frame_view_group);
  timing::set_bind_group(pass, 1, c.velocity_depth);
  // Vertices 0, 1 and 2 land at (-1, 1), (3, 1) and (-1, -3), a triangle that covers the whole
  // viewport without a vertex buffer.
  timing::draw(pass, 0, 3, 0, 1);
  // This must follow the triangle, which passes the depth test everywhere and would overwrite the
  // motion drawn here. An empty function is allowed and leaves the camera's motion alone.
  if (draw_own) draw_own(pass);
  pass.end();
}

}  // namespace ov_render::post
