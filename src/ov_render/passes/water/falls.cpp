/*
 * Draws waterfalls and foam as blended triangles over the scene, with one shader and one pipeline
 * for both meshes. A caller fills a slot with upload_mesh when its mesh changes and sets
 * `pending`; record_falls and then record_foam bring the uniform block up to date and open a scene
 * pass for each slot that has something to draw. In the shader `fall.w` picks the kind of
 * geometry: 0 a sheet, 1 spray leaning with the wind, 2 a far ribbon, 3 a foam collar. It is
 * compared at the half values between them, so all corners of a triangle must carry the same kind.
 */
#include "ov_render/passes/water/falls.hpp"

#include "ov_render/core/scene_pass.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/core/timing.hpp"

#include <bit>
#include <string>

namespace ov_render::falls {
namespace {

// GLSL's smoothstep is undefined with its first edge above the second: the falling ones are written as
// 1 − smoothstep of the edges swapped, which is the same curve.
constexpr std::string_view kFallsText = R"(
layout(set = 1, binding = 0) uniform FallsBlock { vec4 wind; vec4 far; vec4 foam; } falls;
#ifdef OV_VERTEX
layout(location = 0) in vec4 pos;
layout(location = 1) in vec4 fall;
layout(location = 2) in vec4 wide;
layout(location = 3) in vec4 mid;
layout(location = 0) out vec3 fall_world;
layout(location = 1) out vec4 fall_coord;
layout(location = 2) out vec2 fall_foam;
void main() {
  vec3 p = pos.xyz;
  fall_coord = fall;
  fall_foam = wide.xy;
  bool far_side = distance(view.eye.xyz, mid.xyz) >= falls.far.w;
  if (far_side != (pos.w > 0.5)) {
    gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
    fall_world = p;
    return;
  }
  float t = view.params.x;
  if (fall.w > 0.5 && fall.w < 1.5) {
    p += vec3(falls.wind.x, 0.0, falls.wind.y) * fall.y * (0.22 + 1.1 * falls.wind.z + 0.12 * sin(0.7 * t + 0.6 * fall.x));
  } else if (fall.w > 1.5 && fall.w < 2.5) {
    float half_w = length(wide.xyz);
    float away = distance(view.eye.xyz, p);
    float gain = mix(1.0, falls.far.z, smoothstep(falls.far.w, 4.0 * falls.far.w, away));
    float want = max(max(half_w * gain, away * falls.far.y * 0.5), 1e-6);
    if (half_w > 0.0) p += wide.xyz / half_w * (want - half_w);
    fall_foam = vec2(min(1.0, half_w * gain / want), 0.0);
    vec3 to_eye = view.eye.xyz - p;
    float reach = length(to_eye);
    if (reach > 0.0) p += to_eye / reach * min(90.0, 0.04 * away);
  }
  fall_world = p;
  gl_Position = view.view_proj * vec4(p, 1.0);
}
#endif
#ifdef OV_FRAGMENT
layout(location = 0) in vec3 fall_world;
layout(location = 1) in vec4 fall_coord;
layout(location = 2) in vec2 fall_foam;
layout(location = 0) out vec4 fall_out;
float fall_hash(vec2 p) {
  vec3 q = fract(vec3(p.x, p.y, p.x) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}
float fall_noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(fall_hash(i), fall_hash(i + vec2(1.0, 0.0)), u.x),
             mix(fall_hash(i + vec2(0.0, 1.0)), fall_hash(i + vec2(1.0, 1.0)), u.x), u.y);
}
void main() {
  float t = view.params.x;
  vec4 fall = fall_coord;
  vec3 colour;
  float a;
  if (fall.w > 2.5) {
    vec2 p = fall.xy;
    float r = max(fall.z, 0.001);
    float speed = fall_foam.x;
    float seed = 7.31 * fall_foam.y;
    float d = length(p) - r;
    float x = p.x / r;
    float run = t * (0.35 + 1.4 * speed);
    float up = 1.0 - smoothstep(-0.8, 0.6, x);
    float band = r * (0.1 + 0.32 * up) * (0.6 + 0.4 * speed) + 0.04;
    float churn = fall_noise(vec2(1.6 * p.y / r + seed, 9.0 * d - 1.3 * t));
    float collar = smoothstep(-0.03, 0.015, d) * (1.0 - smoothstep(0.25 * band, band * (0.7 + 0.6 * churn), d)) *
                   (0.35 + 0.65 * up);
    float along = max(p.x, 0.0);
    float reach = min(r * (1.4 + 2.4 * speed), 1.8);
    float arm = (1.0 - smoothstep(0.0, 0.08 + 0.2 * along, abs(abs(p.y) - (0.9 * r + 0.2 * p.x)))) *
                smoothstep(-0.2 * r, 0.5 * r, p.x) * (1.0 - smoothstep(0.3 * reach, reach, along));
    vec2 q = vec2(p.x - run, p.y + 0.35 * (p.x - run));
    float streak = 0.6 * fall_noise(vec2(1.7 * q.x + seed, 5.5 * q.y)) +
                   0.4 * fall_noise(vec2(3.1 * q.x - 1.3 * q.y + 3.7, 9.0 * q.y + 0.9 * q.x + 3.7));
    float wake = arm * smoothstep(0.3, 0.75, streak + 0.12 - 0.25 * along / reach);
    float broken = smoothstep(0.3, 0.62, fall_noise(vec2(4.0 * (p.x - run) * (1.0 + 0.5 / r) + seed,
                                                        4.0 * p.y * (1.0 + 0.5 / r) + seed)) + 0.25 * up);
    float inside = (1.0 - smoothstep(0.7, 0.97, abs(p.y))) * (1.0 - smoothstep(1.4, 1.95, p.x));
    a = 0.85 * clamp(max(collar * broken, wake), 0.0, 1.0) * inside;
    if (a < 0.02) discard;
    colour = falls.foam.rgb * (0.9 + 0.12 * churn);
  } else if (fall.w > 1.5) {
    float away = smoothstep(500.0, 2200.0, distance(fall_world, view.eye.xyz));
    float water = mix(0.5, 1.0, fall_foam.x);
    float across = 2.0 * fall.z;
    if (fall.x > 1.0) {
      float lift = fall.x - 1.0;
      float rr = length(vec2(across, 1.8 * (lift - 0.25)));
      float puff = fall_hash(vec2(floor(3.0 * across), floor(4.0 * lift - 0.8 * t)));
      a = 0.5 * (1.0 - smoothstep(0.35, 1.0, rr)) * (0.6 + 0.4 * puff) * water;
      colour = mix(vec3(0.62, 0.7, 0.78), vec3(0.95, 0.97, 1.0), 0.6 + 0.4 * puff);
    } else {
      float wander = fall_noise(vec2(0.06 * fall.y - 1.4 * t, 5.0 + sign(across)));
      float edge = 0.55 + 0.35 * wander;
      float side = 1.0 - smoothstep(edge - 0.3, edge, abs(across));
      float run = fall_noise(vec2(3.5 * across + 8.0, 0.045 * fall.y - 1.9 * t));
      float lip = smoothstep(0.0, 0.06, fall.x);
      a = 0.95 * side * (0.65 + 0.35 * run) * lip * water;
      colour = mix(vec3(0.56, 0.65, 0.75), vec3(0.95, 0.97, 1.0), 0.4 + 0.6 * run) * (1.0 + 0.1 * away);
    }
    if (a < 0.02) discard;
  } else if (fall.w < 0.5) {
    float s1 = fall_noise(vec2(1.6 * fall.x, 0.08 * (fall.y - 7.0 * t)));
    float s2 = fall_noise(vec2(4.3 * fall.x + 3.7, 0.17 * (fall.y - 9.5 * t) + 11.0));
    float streak = 0.6 * s1 + 0.4 * s2;
    float edge = 1.0 - smoothstep(0.5, 1.0, abs(fall.z));
    float broken = 0.01 * min(fall.y, 30.0);
    float white = smoothstep(0.42, 0.72, streak + 0.12 * edge - broken);
    a = edge * (0.38 + 0.52 * white) * (1.0 - 0.5 * broken);
    if (a < 0.02) discard;
    colour = mix(vec3(0.66, 0.78, 0.88), vec3(0.93, 0.97, 1.0), white);
  } else {
    vec2 q = vec2(0.9 * fall.x, 0.9 * (fall.y - 0.8 * t));
    float billow = 0.65 * fall_noise(q) + 0.35 * fall_noise(2.3 * q + 5.1);
    float thin = clamp(1.0 - fall.y / max(fall.z, 0.01), 0.0, 1.0);
    float side = 1.0 - smoothstep(0.3, 1.0, abs(fall_foam.x));
    a = 0.34 * thin * side * (0.45 + 0.55 * smoothstep(0.15, 0.95, billow + 0.3 * thin));
    if (a < 0.01) discard;
    colour = vec3(0.96, 0.98, 1.0);
  }
  fall_out = vec4(ov_air(colour, fall_world), a);
}
#endif
)";

}  // namespace

// The text uses `view` and `ov_air` without declaring them, so it is not a whole shader by itself
// and goes through compose_shader. Its vertex stage drops a vertex of the wrong half by placing it
// at (2, 2, 2, 1), outside the clip volume: with a far reach of 420, a near vertex (`pos.w` 0)
// whose `mid` is exactly 420 m from the eye already counts as far and goes. The choice is made per
// vertex, so a triangle's corners must share `mid` and `pos.w`, or the triangle would be stretched
// towards that point.
std::string_view falls_text() { return kFallsText; }

// Builds everything but the meshes, whose slots start empty. The order of the layouts matters: the
// view's is group 0 and the block's is group 1, matching `set = 1` in the shader and the index
// used in draw_mesh.
FallsPass falls_pass(const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& view_layout,
                     ov_gpu::TextureFormat scene_format) {
  FallsPass p;
  // Both stages read the block: the vertex stage takes the wind and the far values, the fragment
  // stage the foam colour.
  p.layout = device.create_bind_group_layout(
      {"falls",
       {{.binding = 0,
         .visibility = ov_gpu::ShaderStage::Vertex | ov_gpu::ShaderStage::Fragment,
         .type = ov_gpu::BindingType::UniformBuffer}}});
  p.block = device.create_buffer({"falls", sizeof(FallsBlock), ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
  // The group holds on to this very buffer, so later changes are written into it; a new buffer
  // would need a new group.
  p.group = device.create_bind_group({"falls", p.layout, {{.binding = 0, .buffer = p.block}}});
  // The shader's colour is not multiplied by its alpha, so the blend does it: 1.0 at alpha 0.5
  // over 0.2 gives 0.6.
  const ov_gpu::BlendComponent colour{ov_gpu::BlendFactor::SrcAlpha, ov_gpu::BlendFactor::OneMinusSrcAlpha,
                                      ov_gpu::BlendOperation::Add};
  const ov_gpu::BlendComponent alpha{ov_gpu::BlendFactor::One, ov_gpu::BlendFactor::OneMinusSrcAlpha,
                                     ov_gpu::BlendOperation::Add};
  const auto f4 = ov_gpu::VertexFormat::Float32x4;
  // The four attributes must follow the member order of FallVertex, 16 bytes each, and the
  // shader's locations 0 to 3. Depth is reversed, nearer being greater, hence GreaterEqual.
  // Nothing is written to depth, so overlapping layers of water blend instead of hiding one
  // another, in the order of their indices. The write mask leaves out alpha, so the target keeps
  // its own.
  p.pipeline = device.create_render_pipeline(
      {.label = "falls",
       .layout = device.create_pipeline_layout({"falls", {view_layout, p.layout}}),
       .module = device.create_shader_module("falls.wgsl", compose_shader({kFallsText})),
       .buffers = {{sizeof(FallVertex), ov_gpu::VertexStepMode::Vertex, {{f4, 0, 0}, {f4, 16, 1}, {f4, 32, 2}, {f4, 48, 3}}}},
       .depth_stencil = ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, false,
                                                  ov_gpu::CompareFunction::GreaterEqual},
       .targets = {{scene_format, false, ov_gpu::BlendState{colour, alpha},
                    ov_gpu::ColorWrites::Red | ov_gpu::ColorWrites::Green | ov_gpu::ColorWrites::Blue}}});
  return p;
}

// Indices must stay below the number of vertices given in the same call: a kept buffer may hold
// vertices of an earlier, larger mesh past the new ones.
void upload_mesh(MeshSlot& slot, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                 std::span<const FallVertex> vertices, std::span<const std::uint32_t> indices) {
  if (vertices.empty() || indices.empty()) {
    // Resetting the whole slot also zeroes the capacities and the count, so empty() holds and the
    // next real mesh makes new buffers.
    slot = MeshSlot{};
    return;
  }
  const std::uint64_t vertex_bytes = vertices.size_bytes();
  const std::uint64_t index_bytes = indices.size_bytes();
  // One buffer being too small replaces both, so the two are always made together.
  if (!slot.vertices.valid() || !slot.indices.valid() || slot.vertex_capacity < vertex_bytes ||
      slot.index_capacity < index_bytes) {
    // Rounding up leaves room for a mesh to grow without new buffers: 5 vertices of 64 bytes are
    // 320 bytes and get 512, 6 indices are 24 bytes and get 32. The sizes are never 0 here because
    // empty lists have returned above.
    slot.vertex_capacity = std::bit_ceil(vertex_bytes);
    slot.index_capacity = std::bit_ceil(index_bytes);
    slot.vertices = device.create_buffer(
        {"falls", slot.vertex_capacity, ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst});
    slot.indices = device.create_buffer(
        {"falls indices", slot.index_capacity, ov_gpu::BufferUsage::Index | ov_gpu::BufferUsage::CopyDst});
  }
  timing::write_buffer(queue, slot.vertices, 0, std::as_bytes(vertices));
  timing::write_buffer(queue, slot.indices, 0, std::as_bytes(indices));
  // The count comes from this mesh and not from the capacity, so old indices left in the rest of
  // the buffer are not drawn.
  slot.index_count = static_cast<std::uint32_t>(indices.size());
}

// Binds only group 1. The pipeline also needs the view's group 0, which has to be bound in the
// pass already.
void draw_mesh(const FallsPass& pass, ov_gpu::RenderPass& render_pass, const MeshSlot& slot) {
  if (slot.empty()) return;
  timing::set_pipeline(render_pass, pass.pipeline);
  timing::set_bind_group(render_pass, 1, pass.group);
  render_pass.set_vertex_buffer(0, slot.vertices);
  render_pass.set_index_buffer(slot.indices, ov_gpu::IndexFormat::Uint32);
  timing::draw_indexed(render_pass, 0, slot.index_count, 0, 0, 1);
}

void upload_block(FallsPass& pass, const ov_gpu::Queue& queue) {
  // `pending` and `uploaded` start with equal default values, so comparing them alone would skip
  // the very first write and leave the GPU buffer without the defaults. `any_uploaded` forces that
  // write.
  if (pass.any_uploaded && pass.pending == pass.uploaded) return;
  // A queue write takes effect before command buffers submitted after it, wherever in the
  // recording it is called. Falls and foam recorded for one submission therefore see the same
  // block, the last one written.
  timing::write_buffer(queue, pass.block, 0, std::as_bytes(std::span(&pass.pending, 1)));
  pass.uploaded = pass.pending;
  pass.any_uploaded = true;
}

namespace {

void record_slot(FallsPass& pass, const SceneContext& scene, ov_gpu::CommandEncoder& encoder, const char* label,
                 const MeshSlot& slot) {
  // The pass loads the picture instead of clearing it, since the water is blended over what the
  // scene already holds.
  ov_gpu::RenderPass rp = begin_scene_pass(scene, label, encoder, scene.hdr_scene, {.clear = false});
  draw_mesh(pass, rp, slot);
  // The pass must end before the encoder can open the next one.
  rp.end();
}

}  // namespace

bool record_falls(FallsPass& pass, const SceneContext& scene, ov_gpu::CommandEncoder& encoder) {
  // Returns before the upload too, so without a falls mesh a changed block stays pending;
  // record_foam relies on knowing this.
  if (pass.falls.empty()) return false;
  upload_block(pass, scene.queue);
  record_slot(pass, scene, encoder, "falls", pass.falls);
  return true;
}

bool record_foam(FallsPass& pass, const SceneContext& scene, ov_gpu::CommandEncoder& encoder) {
  if (pass.foam.empty()) return false;
  // With a falls mesh, record_falls has already written the block, so this needs it to be called
  // earlier in the frame and `pending` to stay unchanged in between. Without one, record_falls
  // returned early and the foam has to write the block itself, or it would be drawn with old wind
  // and colour.
  if (pass.falls.empty()) upload_block(pass, scene.queue);
  record_slot(pass, scene, encoder, "foam", pass.foam);
  return true;
}

}  // namespace ov_render::falls
