/*
 * Draws glowing discs as flat quads added over the scene, one instance for each pool. `pools_pass`
 * builds the GPU objects; `set_pools` then leaves the count, glow and instance data in the
 * `PoolsPass`, and `record_pools` reads them to decide whether to open a pass and what to draw.
 * The shader's locations and set number, the vertex layout and the bind index must change
 * together.
 */
#include "ov_render/passes/water/pools.hpp"

#include "ov_render/core/scene_pass.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/core/timing.hpp"

#include <bit>
#include <string>

namespace ov_render::pools {
namespace {

// The quad is spanned by two tangents of the normal, `at.w` being its half side. The second axis
// choice keeps the cross product from vanishing when the normal lies near x. Brightness falls to
// zero at radius 1, so the quad's corners are discarded: at r = 0.55 the smoothstep gives 0.5, and
// squaring leaves 0.25 before fog.
constexpr std::string_view kPoolsText = R"(
layout(set = 1, binding = 0) uniform PoolsBlock { vec4 color; } pools;
#ifdef OV_VERTEX
layout(location = 0) in vec4 at;
layout(location = 1) in vec4 normal;
layout(location = 0) out vec2 pool_local;
layout(location = 1) out float pool_depth;
void main() {
  vec2 corner = vec2(float(gl_VertexIndex & 1), float((gl_VertexIndex >> 1) & 1)) * 2.0 - 1.0;
  vec3 n = normalize(normal.xyz);
  vec3 t = normalize(cross(n, abs(n.x) < 0.9 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 0.0, 1.0)));
  vec3 b = cross(n, t);
  vec3 world = at.xyz + (t * corner.x + b * corner.y) * at.w;
  gl_Position = view.view_proj * vec4(world, 1.0);
  pool_local = corner;
  pool_depth = distance(world, view.eye.xyz);
}
#endif
#ifdef OV_FRAGMENT
layout(location = 0) in vec2 pool_local;
layout(location = 1) in float pool_depth;
layout(location = 0) out vec4 pool_out;
void main() {
  float r = length(pool_local);
  float a = 1.0 - smoothstep(0.1, 1.0, r);
  float fog = view.fog_color.w * pool_depth;
  a = a * a * exp(-fog * fog);
  if (a <= 0.0) discard;
  pool_out = vec4(pools.color.rgb * a, 1.0);
}
#endif
)";

}  // namespace

std::string_view pools_text() { return kPoolsText; }

PoolsPass pools_pass(const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& view_layout,
                     ov_gpu::TextureFormat scene_format) {
  PoolsPass p;
  p.layout = device.create_bind_group_layout(
      {"pools",
       {{.binding = 0, .visibility = ov_gpu::ShaderStage::Fragment, .type = ov_gpu::BindingType::UniformBuffer}}});
  p.block = device.create_buffer({"pools", sizeof(Vec4), ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
  p.group = device.create_bind_group({"pools", p.layout, {{.binding = 0, .buffer = p.block}}});
  const ov_gpu::BlendComponent add{ov_gpu::BlendFactor::One, ov_gpu::BlendFactor::One, ov_gpu::BlendOperation::Add};
  // `view_layout` takes set 0 and the pools layout set 1, as the shader text declares. The colour
  // block is visible to the fragment stage only, so the vertex stage cannot read it.
  p.pipeline = device.create_render_pipeline(
      {.label = "pools",
       .layout = device.create_pipeline_layout({"pools", {view_layout, p.layout}}),
       .module = device.create_shader_module("pools.wgsl", compose_shader({kPoolsText})),
       .buffers = {{sizeof(PoolInstance),
                    ov_gpu::VertexStepMode::Instance,
                    {{ov_gpu::VertexFormat::Float32x4, 0, 0}, {ov_gpu::VertexFormat::Float32x4, 16, 1}}}},
       .topology = ov_gpu::PrimitiveTopology::TriangleStrip,
       .depth_stencil = ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, false,
                                                  ov_gpu::CompareFunction::GreaterEqual},
       .targets = {{scene_format, false, ov_gpu::BlendState{add, add},
                    ov_gpu::ColorWrites::Red | ov_gpu::ColorWrites::Green | ov_gpu::ColorWrites::Blue}}});
  return p;
}

void set_pools(PoolsPass& pass, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
               std::span<const PoolInstance> instances, float glow) {
  pass.count = static_cast<std::uint32_t>(instances.size());
  pass.glow = glow;
  // An empty list keeps the old buffer; the zero count alone stops `record_pools` from drawing its
  // stale contents.
  if (instances.empty()) return;
  const std::uint64_t bytes = instances.size_bytes();
  if (!pass.instances.valid() || pass.capacity < bytes) {
    // Rounding up spares a new buffer for each small growth: 96 bytes make a buffer of 128, which
    // then serves until more than 128 are needed.
    pass.capacity = std::bit_ceil(bytes);
    pass.instances =
        device.create_buffer({"pools", pass.capacity, ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst});
  }
  timing::write_buffer(queue, pass.instances, 0, std::as_bytes(instances));
}

// A glow of 0.5 gives (0.0384, 0.12, 0.0936); the shader ignores the fourth value.
Vec4 pool_colour(float glow) { return {0.0768f * glow, 0.24f * glow, 0.1872f * glow, 0.0f}; }

bool record_pools(PoolsPass& pass, const SceneContext& scene, ov_gpu::CommandEncoder& encoder) {
  // Written as a negated comparison so that a NaN glow also draws nothing.
  if (pass.count == 0 || !(pass.glow > kLeastGlow)) return false;
  const Vec4 colour = pool_colour(pass.glow);
  // The flag forces the first write, since `uploaded` starts at zero without the block having been
  // written.
  if (!pass.any_uploaded || colour != pass.uploaded) {
    timing::write_buffer(scene.queue, pass.block, 0, std::as_bytes(std::span(&colour, 1)));
    pass.uploaded = colour;
    pass.any_uploaded = true;
  }
  ov_gpu::RenderPass rp = begin_scene_pass(scene, "pools", encoder, scene.hdr_scene, {.clear = false});
  if (pass.instances.valid()) {
    timing::set_pipeline(rp, pass.pipeline);
    timing::set_bind_group(rp, 1, pass.group);
    rp.set_vertex_buffer(0, pass.instances);
    timing::draw(rp, 0, 4, 0, pass.count);
  }
  rp.end();
  return true;
}

}  // namespace ov_render::pools
