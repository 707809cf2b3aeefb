/*
 * Draws one flat list of triangles, instanced once a boat, into the depth the scene already holds,
 * with no colour output. `set_shape` and `set_hulls` fill the two vertex buffers and their counts,
 * and `record_hull_mask` later reads them, so both must have run before anything is drawn. A
 * boat's matrix travels as three rows, packed by `hull_rows` and multiplied out again in the
 * vertex shader.
 */
#include "ov_render/passes/water/hull_mask.hpp"

#include "ov_render/core/scene_pass.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/core/timing.hpp"

#include <algorithm>
#include <bit>
#include <vector>

namespace ov_render::hull_mask {
namespace {

// `view` is not declared here: it comes from `view_text()`, which has to stand in front of this
// text when it is compiled. The fourth matrix row is never sent and w is set to 1, so a model
// matrix must be affine.
constexpr std::string_view kHullText = R"(
#ifdef OV_VERTEX
layout(location = 0) in vec3 pos;
layout(location = 1) in vec4 r0;
layout(location = 2) in vec4 r1;
layout(location = 3) in vec4 r2;
void main() {
  vec4 p = vec4(pos, 1.0);
  gl_Position = view.view_proj * vec4(dot(r0, p), dot(r1, p), dot(r2, p), 1.0);
}
#endif
)";

}  // namespace

std::string_view hull_mask_text() { return kHullText; }

HullMaskPass hull_mask_pass(const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& view_layout) {
  HullMaskPass p;
  ov_gpu::RenderPipelineDescriptor d;
  d.label = "hull mask";
  d.layout = device.create_pipeline_layout({"hull mask", {view_layout}});
  d.module = device.create_shader_module("hull_mask.wgsl", std::string(view_text()).append(kHullText));
  // Strides, offsets and locations have to agree with the shader's inputs and with the order
  // `hull_rows` packs: row k lies at byte 16 * k and feeds location k + 1.
  d.buffers = {{12, ov_gpu::VertexStepMode::Vertex, {{ov_gpu::VertexFormat::Float32x3, 0, 0}}},
               {kInstanceBytes,
                ov_gpu::VertexStepMode::Instance,
                {{ov_gpu::VertexFormat::Float32x4, 0, 1},
                 {ov_gpu::VertexFormat::Float32x4, 16, 2},
                 {ov_gpu::VertexFormat::Float32x4, 32, 3}}}};
  // Depth runs reversed, greater being nearer, so the mask writes where it lies level with or in
  // front of what is there.
  d.depth_stencil = ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, true,
                                              ov_gpu::CompareFunction::GreaterEqual};
  d.fragment = false;
  p.pipeline = device.create_render_pipeline(d);
  return p;
}

std::array<float, 12> hull_rows(const Mat4& m) {
  std::array<float, 12> rows{};
  for (int k = 0; k < 3; ++k) {
    // Transposes while dropping the last row: for k = 0, c = 3 the x translation m[12] lands in
    // rows[3].
    for (int c = 0; c < 4; ++c) rows[4 * k + c] = m[4 * c + k];
  }
  return rows;
}

void set_shape(HullMaskPass& pass, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
               std::span<const std::array<float, 3>> positions) {
  const auto bytes = std::as_bytes(positions);
  // An empty shape still gets a buffer of 12 bytes; its vertex count of 0 is what keeps it from
  // being drawn.
  pass.shape = device.create_buffer({"hull mask shape", std::max<std::uint64_t>(bytes.size(), 12),
                                     ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst});
  if (!bytes.empty()) queue.write_buffer(pass.shape, 0, bytes);
  pass.shape_vertices = static_cast<std::uint32_t>(positions.size());
}

void set_hulls(HullMaskPass& pass, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
               std::span<const Mat4> models, std::uint32_t count) {
  count = static_cast<std::uint32_t>(std::min<std::size_t>(count, models.size()));
  pass.count = count;
  // Buffer and capacity stay as they are, so boats that come back need no new buffer if they fit.
  if (count == 0) return;
  if (count > pass.capacity) {
    // 3 boats give bit_ceil 4, raised to 8; 9 give 16. The old rows need no copying, as all of
    // them are written again below.
    pass.capacity = std::max(std::bit_ceil(count), kLeastCapacity);
    pass.boats = device.create_buffer({"hull mask boats", std::uint64_t{pass.capacity} * kInstanceBytes,
                                       ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst});
  }
  pass.rows.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) pass.rows[i] = hull_rows(models[i]);
  timing::write_buffer(queue, pass.boats, 0, std::as_bytes(std::span(pass.rows)));
}

void record_hull_mask(HullMaskPass& pass, const SceneContext& scene, ov_gpu::CommandEncoder& encoder, bool sky_hidden) {
  if (sky_hidden || pass.count == 0 || !pass.shape.valid() || !pass.boats.valid() || pass.shape_vertices == 0) return;
  // Load keeps the scene's depth for the test, and Store leaves the masked depth for the passes
  // that follow.
  ov_gpu::RenderPass rp = encoder.begin_render_pass(
      {.label = "hull mask",
       .depth_stencil_attachment =
           ov_gpu::RenderPassDepthStencilAttachment{scene.depth, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store},
       .timestamp_writes = timing::scope_begin(scene.timer, "hulls")});
  set_scene_viewport(scene, rp, 0.0f, 1.0f);
  timing::set_pipeline(rp, pass.pipeline);
  timing::set_bind_group(rp, 0, scene.frame_view_group);
  rp.set_vertex_buffer(0, pass.shape);
  rp.set_vertex_buffer(1, pass.boats);
  timing::draw(rp, 0, pass.shape_vertices, 0, pass.count);
  rp.end();
}

}  // namespace ov_render::hull_mask
