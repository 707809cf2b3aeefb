/*
 * Turns the scene depth into a per-pixel visibility value through a chain of compute dispatches,
 * and holds both the shader text and its recording. record_ao drives the chain: frame_values
 * gathers the clamped sizes, slices and jitter, the resulting uniform block is written once for
 * all dispatches, and dispatch_pass records each timed pass. The data fixes the order, because the
 * horizon search reads the depth pyramid and the final filter reads the visibility and edges that
 * the search packed. The caller owns the pipelines, which make_pipelines builds on the first call
 * that has targets.
 */
#include "ov_render/passes/shadow/gtao.hpp"

#include "ov_render/core/timing.hpp"
#include "ov_render/core/view.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <tuple>

namespace ov_render::gtao {

namespace {

// Each main stands behind its own OV_ENTRY_ macro, so a compile needs just the macro of its entry.
// view_depth floors the depth it divides by: with reach.x at 0.1, a depth of 0.05 gives 2 and a
// depth of 0 gives 65000, not infinity. In mip_filter the farthest sample weighs 1 for a positive
// radius, so the divisor cannot be zero. cs_prefilter needs a barrier before each coarser level,
// because it reads level1 entries that other invocations wrote. Four edges of two bits each share
// one byte: 3, 3, 3, 3 pack to 255.
constexpr std::string_view kText = R"(#extension GL_EXT_samplerless_texture_functions : require
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 0) uniform Gtao {
  vec4 render;
  vec4 ao;
  vec4 unproject;
  vec4 reach;
} g;
const float PI = 3.14159265358979;
const float HALF_PI = 1.57079632679490;
const float FAR_DEPTH = 65000.0;
const float RADIUS_MULTIPLIER = 1.457;
const float FALLOFF_RANGE = 0.615;
const float FINAL_VALUE_POWER = 2.2;
const float MIP_SAMPLING_OFFSET = 3.3;
const float DENOISE_BLUR_BETA = 1.2;
const float OCCLUSION_SCALE = 1.5;
const float THIN_OCCLUDER = 0.3;
const uint STEPS = 3u;
const float LEAST_RADIUS_PX = 1.5;
const float FULL_RADIUS_PX = 4.0;
const float TOO_CLOSE_PX = 1.3;

#define STORE(img, at, v) \
  if (all(lessThan(at, imageSize(img)))) imageStore(img, at, vec4(v))

float view_depth(float d) { return g.reach.x / max(d, g.reach.x / FAR_DEPTH); }
ivec2 ao_size() { return ivec2(g.ao.xy); }
ivec2 render_size() { return ivec2(g.render.xy); }

float mip_filter(vec4 d) {
  float far = max(max(d.x, d.y), max(d.z, d.w));
  float radius = 0.75 * g.reach.y * RADIUS_MULTIPLIER;
  float range = FALLOFF_RANGE * radius;
  float near = radius * (1.0 - FALLOFF_RANGE);
  vec4 w = clamp((vec4(far) - d) * (-1.0 / range) + near / range + 1.0, 0.0, 1.0);
  return dot(w, d) / (w.x + w.y + w.z + w.w);
}

#ifdef OV_ENTRY_cs_prefilter
layout(set = 0, binding = 1) uniform texture2D scene_depth;
layout(set = 0, binding = 2, r32f) uniform writeonly image2D out_mip0;
layout(set = 0, binding = 3, r32f) uniform writeonly image2D out_mip1;
layout(set = 0, binding = 4, r32f) uniform writeonly image2D out_mip2;
layout(set = 0, binding = 5, r32f) uniform writeonly image2D out_mip3;
shared float level1[64];
void main() {
  ivec2 id = ivec2(gl_GlobalInvocationID.xy);
  ivec2 local = ivec2(gl_LocalInvocationID.xy);
  vec4 d;
  for (int k = 0; k < 4; ++k) {
    ivec2 t = id * 2 + ivec2(k & 1, k >> 1);
    ivec2 px = clamp(ivec2(floor((vec2(t) + 0.5) * g.ao.zw)), ivec2(0), render_size() - 1);
    d[k] = view_depth(texelFetch(scene_depth, px, 0).r);
    STORE(out_mip0, t, d[k]);
  }
  float m1 = mip_filter(d);
  STORE(out_mip1, id, m1);
  int i = local.y * 8 + local.x;
  level1[i] = m1;
  barrier();
  if ((local.x & 1) == 0 && (local.y & 1) == 0) {
    float m2 = mip_filter(vec4(level1[i], level1[i + 1], level1[i + 8], level1[i + 9]));
    STORE(out_mip2, id / 2, m2);
    level1[i] = m2;
  }
  barrier();
  if ((local.x & 3) == 0 && (local.y & 3) == 0) {
    float m3 = mip_filter(vec4(level1[i], level1[i + 2], level1[i + 16], level1[i + 18]));
    STORE(out_mip3, id / 4, m3);
  }
}
#endif

#ifdef OV_ENTRY_cs_mip4
layout(set = 0, binding = 6) uniform texture2D in_mip3;
layout(set = 0, binding = 7, r32f) uniform writeonly image2D out_mip4;
void main() {
  ivec2 id = ivec2(gl_GlobalInvocationID.xy);
  ivec2 cap = min(max((ao_size() + 7) / 8, ivec2(1)) - 1, textureSize(in_mip3, 0) - 1);
  vec4 d;
  for (int k = 0; k < 4; ++k) d[k] = texelFetch(in_mip3, min(id * 2 + ivec2(k & 1, k >> 1), cap), 0).r;
  STORE(out_mip4, id, mip_filter(d));
}
#endif

#if defined(OV_ENTRY_cs_main) || defined(OV_ENTRY_cs_denoise)
layout(set = 0, binding = 8) uniform texture2D depths;
float depth_at(ivec2 t, int level) {
  ivec2 last = max(ao_size() >> level, ivec2(1)) - 1;
  return texelFetch(depths, clamp(t >> level, ivec2(0), last), level).r;
}
#endif

#ifdef OV_ENTRY_cs_main
layout(set = 0, binding = 9, rgba8) uniform writeonly image2D out_term;
float fast_acos(float x) {
  float a = abs(x);
  float r = (-0.156583 * a + HALF_PI) * sqrt(max(1.0 - a, 0.0));
  return x >= 0.0 ? r : PI - r;
}
uint hilbert(uvec2 p) {
  uint index = 0u;
  uint x = p.x, y = p.y;
  for (uint level = 32u; level >= 1u; level /= 2u) {
    uint rx = (x & level) > 0u ? 1u : 0u;
    uint ry = (y & level) > 0u ? 1u : 0u;
    index += level * level * ((3u * rx) ^ ry);
    if (ry == 0u) {
      if (rx == 1u) {
        x = 63u - x;
        y = 63u - y;
      }
      uint swap = x;
      x = y;
      y = swap;
    }
  }
  return index;
}
vec2 texel_uv(ivec2 t) { return (floor((vec2(t) + 0.5) * g.ao.zw) + 0.5) * g.render.zw; }
vec3 view_point(vec2 uv, float z) { return vec3((g.unproject.xy * uv + g.unproject.zw) * z, z); }
float edge_strength(float e, float adjusted, float zc) {
  return clamp(1.25 - min(abs(e), abs(adjusted)) / (zc * 0.011), 0.0, 1.0);
}
void main() {
  ivec2 t = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(t, ao_size()))) return;
  float zc = depth_at(t, 0);
  vec4 z4 = vec4(depth_at(t + ivec2(-1, 0), 0), depth_at(t + ivec2(1, 0), 0), depth_at(t + ivec2(0, -1), 0),
                 depth_at(t + ivec2(0, 1), 0));
  vec4 e = z4 - zc;
  vec2 slope = vec2((e.y - e.x) / 2.0, (e.w - e.z) / 2.0);
  vec4 adjusted = e + vec4(slope.x, -slope.x, slope.y, -slope.y);
  vec4 edges = vec4(edge_strength(e.x, adjusted.x, zc), edge_strength(e.y, adjusted.y, zc),
                    edge_strength(e.z, adjusted.z, zc), edge_strength(e.w, adjusted.w, zc));
  uvec4 q = uvec4(roundEven(clamp(edges, 0.0, 1.0) * 2.9));
  float packed = float(q.x * 64u + q.y * 16u + q.z * 4u + q.w) / 255.0;
  float effect = g.reach.y * RADIUS_MULTIPLIER;
  float radius = effect / (zc * g.unproject.x * g.ao.z * g.render.z);
  if (zc >= 0.99 * FAR_DEPTH || radius < LEAST_RADIUS_PX) {
    imageStore(out_term, t, vec4(1.0 / OCCLUSION_SCALE, packed, 0.0, 1.0));
    return;
  }
  vec3 c = view_point(texel_uv(t), zc);
  vec3 a = normalize(view_point(texel_uv(t + ivec2(-1, 0)), z4.x) - c);
  vec3 d = normalize(view_point(texel_uv(t + ivec2(1, 0)), z4.y) - c);
  vec3 u = normalize(view_point(texel_uv(t + ivec2(0, -1)), z4.z) - c);
  vec3 v = normalize(view_point(texel_uv(t + ivec2(0, 1)), z4.w) - c);
  vec4 w = clamp(vec4(edges.x * edges.z, edges.z * edges.y, edges.y * edges.w, edges.w * edges.x) + 0.01, 0.0, 1.0);
  vec3 normal = normalize(cross(a, u) * w.x + cross(u, d) * w.y + cross(d, v) * w.z + cross(v, a) * w.w);
  vec3 centre = view_point(texel_uv(t), zc * 0.99999);
  vec3 toward = normalize(-centre);
  float falloff_mul = -1.0 / (FALLOFF_RANGE * effect);
  float falloff_add = effect * (1.0 - FALLOFF_RANGE) / (FALLOFF_RANGE * effect) + 1.0;
  float index = float(hilbert(uvec2(t) % 64u) + 288u * uint(g.reach.w));
  vec2 noise = fract(0.5 + index * vec2(0.75487766624669276, 0.56984029099805327));
  uint slices = uint(g.reach.z);
  float fslices = float(slices);
  float least = TOO_CLOSE_PX / radius;
  float visibility = clamp((10.0 - radius) / 100.0, 0.0, 1.0) * 0.5 * fslices;
  for (uint s = 0u; s < slices; ++s) {
    float phi = (float(s) + noise.x) / fslices * PI;
    vec2 omega = vec2(cos(phi), -sin(phi)) * radius;
    vec3 direction = vec3(cos(phi), sin(phi), 0.0);
    vec3 ortho = direction - dot(direction, toward) * toward;
    vec3 axis = normalize(cross(ortho, toward));
    vec3 projected = normal - axis * dot(normal, axis);
    float len = max(length(projected), 0.00001);
    float cos_n = clamp(dot(projected, toward) / len, 0.0, 1.0);
    float n = sign(dot(ortho, projected)) * fast_acos(cos_n);
    float start_plus = cos(n + HALF_PI);
    float start_minus = cos(n - HALF_PI);
    float horizon_plus = start_plus, horizon_minus = start_minus;
    for (uint i = 0u; i < STEPS; ++i) {
      float step_noise = fract(noise.y + float(s + 3u * i) * 0.6180339887498948);
      float along = (float(i) + step_noise) / 3.0;
      float distance = along * along + least;
      vec2 offset = omega * distance;
      int level = int(roundEven(clamp(log2(length(offset)) - MIP_SAMPLING_OFFSET, 0.0, 4.0)));
      ivec2 o = ivec2(roundEven(offset));
      for (int side = 0; side < 2; ++side) {
        ivec2 at = side == 0 ? t + o : t - o;
        vec3 delta = view_point(texel_uv(at), depth_at(at, level)) - centre;
        float weight = clamp(length(delta * vec3(1.0, 1.0, 1.0 + THIN_OCCLUDER)) * falloff_mul + falloff_add, 0.0, 1.0);
        float cosine = dot(delta / max(length(delta), 0.00001), toward);
        if (side == 0) {
          horizon_plus = max(horizon_plus, mix(start_plus, cosine, weight));
        } else {
          horizon_minus = max(horizon_minus, mix(start_minus, cosine, weight));
        }
      }
    }
    float h0 = -fast_acos(clamp(horizon_minus, -1.0, 1.0));
    float h1 = fast_acos(clamp(horizon_plus, -1.0, 1.0));
    float arc0 = (cos_n + 2.0 * h0 * sin(n) - cos(2.0 * h0 - n)) / 4.0;
    float arc1 = (cos_n + 2.0 * h1 * sin(n) - cos(2.0 * h1 - n)) / 4.0;
    visibility += mix(len, 1.0, 0.05) * (arc0 + arc1);
  }
  visibility = max(visibility / fslices, 0.0);
  visibility = max(pow(visibility, FINAL_VALUE_POWER), 0.03);
  visibility = mix(1.0, visibility, smoothstep(LEAST_RADIUS_PX, FULL_RADIUS_PX, radius));
  imageStore(out_term, t, vec4(clamp(visibility / OCCLUSION_SCALE, 0.0, 1.0), packed, 0.0, 1.0));
}
#endif

#if defined(OV_ENTRY_cs_smooth) || defined(OV_ENTRY_cs_denoise)
layout(set = 0, binding = 10) uniform texture2D in_term;
vec4 term_at(ivec2 t) { return texelFetch(in_term, clamp(t, ivec2(0), ao_size() - 1), 0); }
vec4 unpack_edges(float value) {
  uint u = uint(floor(value * 255.5));
  return vec4(float((u >> 6) & 3u), float((u >> 4) & 3u), float((u >> 2) & 3u), float(u & 3u)) / 3.0;
}
float filtered(ivec2 t, vec2 f, float beta) {
  vec4 c = term_at(t), l = term_at(t + ivec2(-1, 0)), r = term_at(t + ivec2(1, 0));
  vec4 tp = term_at(t + ivec2(0, -1)), b = term_at(t + ivec2(0, 1));
  vec4 tl = term_at(t + ivec2(-1, -1)), tr = term_at(t + ivec2(1, -1));
  vec4 bl = term_at(t + ivec2(-1, 1)), br = term_at(t + ivec2(1, 1));
  vec4 el = unpack_edges(l.y), er = unpack_edges(r.y), et = unpack_edges(tp.y), eb = unpack_edges(b.y);
  vec4 e = unpack_edges(c.y);
  e = vec4(e.x * el.y, e.y * er.x, e.z * et.w, e.w * eb.z);
  float edginess = clamp(1.5 - (e.x + e.y + e.z + e.w), 0.0, 1.0) / 1.5 * 0.5;
  e = clamp(e + edginess, 0.0, 1.0);
  float w_tl = 0.425 * (e.x * el.z + e.z * et.x);
  float w_tr = 0.425 * (e.z * et.y + e.y * er.z);
  float w_bl = 0.425 * (e.w * eb.x + e.x * el.w);
  float w_br = 0.425 * (e.y * er.w + e.w * eb.y);
  vec3 sx = vec3(1.0 - 2.0 * f.x, 1.0, 1.0 + 2.0 * f.x);
  vec3 sy = vec3(1.0 - 2.0 * f.y, 1.0, 1.0 + 2.0 * f.y);
  vec4 side = vec4(e.x * sx.x, e.y * sx.z, e.z * sy.x, e.w * sy.z);
  vec4 corner = vec4(w_tl * sx.x * sy.x, w_tr * sx.z * sy.x, w_bl * sx.x * sy.z, w_br * sx.z * sy.z);
  float sum = beta * c.x + dot(side, vec4(l.x, r.x, tp.x, b.x)) + dot(corner, vec4(tl.x, tr.x, bl.x, br.x));
  float total = beta + side.x + side.y + side.z + side.w + corner.x + corner.y + corner.z + corner.w;
  return sum / total;
}
#endif

#ifdef OV_ENTRY_cs_smooth
layout(set = 0, binding = 9, rgba8) uniform writeonly image2D out_term;
void main() {
  ivec2 t = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(t, ao_size()))) return;
  imageStore(out_term, t, vec4(filtered(t, vec2(0.0), DENOISE_BLUR_BETA / 5.0), term_at(t).y, 0.0, 1.0));
}
#endif

#ifdef OV_ENTRY_cs_denoise
layout(set = 0, binding = 1) uniform texture2D scene_depth;
layout(set = 0, binding = 11, rgba16f) uniform writeonly image2D out_ao;
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(p, render_size()))) return;
  float z = view_depth(texelFetch(scene_depth, p, 0).r);
  if (z >= 0.99 * FAR_DEPTH) {
    imageStore(out_ao, p, vec4(1.0, FAR_DEPTH, 0.0, 1.0));
    return;
  }
  vec2 ratio = g.ao.zw;
  vec2 q = (vec2(p) + 0.5) / ratio - 0.5 - ((floor(0.5 * ratio) + 0.5) / ratio - 0.5);
  ivec2 base = ivec2(floor(q + 0.001));
  ivec2 chosen = base;
  float best = 1.0 / 0.0;
  for (int k = 0; k < 4; ++k) {
    ivec2 c = base + ivec2(k & 1, k >> 1);
    float cost = abs(depth_at(c, 0) - z) / z + 0.001 * distance(vec2(c), q);
    if (cost < best) {
      best = cost;
      chosen = c;
    }
  }
  vec2 f = clamp(q - vec2(chosen), -0.5, 0.5);
  imageStore(out_ao, p, vec4(clamp(filtered(chosen, f, DENOISE_BLUR_BETA) * OCCLUSION_SCALE, 0.0, 1.0), z, 0.0, 1.0));
}
#endif
)";

// Rounds up so that a partial group still covers the last texels: 1081 texels at 8 per group give
// 136 groups, not 135. The overshoot is harmless to the images because the shaders skip texels
// outside them. A count of 0 gives 0 groups, and per must not be 0.
std::uint32_t groups(std::uint32_t n, std::uint32_t per) { return (n + per - 1) / per; }

// Records the steps in list order inside one compute pass and one timer scope, so a label such as
// "ao depth" measures all its dispatches together. Pipelines and groups come as pointers because
// an initializer list copies its elements; each pointer is dereferenced without a check and must
// outlive the call.
void dispatch_pass(ov_gpu::CommandEncoder& encoder, timing::GpuTimer* timer, std::string_view label,
                   std::initializer_list<std::tuple<const ov_gpu::ComputePipeline*, const ov_gpu::BindGroup*,
                                                    std::uint32_t, std::uint32_t>> steps) {
  // The scope's timestamp writes are part of the pass descriptor, so they have to exist before the
  // pass begins.
  auto writes = timing::scope_begin(timer, label);
  ov_gpu::ComputePass pass = encoder.begin_compute_pass({std::string(label), writes});
  // The order of the steps matters where a later one reads what an earlier one wrote, as cs_mip4
  // does with the third mip of cs_prefilter.
  for (const auto& [pipeline, group, x, y] : steps) {
    timing::compute_set_pipeline(pass, *pipeline);
    timing::compute_set_bind_group(pass, *group);
    timing::dispatch(pass, x, y);
  }
  // Ended here so that the caller can begin the next pass on the same encoder.
  pass.end();
}

}  // namespace

// The view points at a string literal, so it stays valid for the whole run and callers may keep
// it.
std::string_view gtao_shader_text() { return kText; }

// Builds the five pipelines from one module, each with its own entry name and bind group layout.
// Nothing is cached here; record_ao keeps the result in the caller's optional.
Pipelines make_pipelines(const ov_gpu::Device& device, const ao::Layouts& layouts) {
  const ov_gpu::ShaderModule module = device.create_shader_module("gtao.wgsl", std::string(kText));
  // The entry name serves as pipeline label, pipeline layout label and entry point at once. Each
  // pipeline layout has a single bind group layout, which matches the shader's use of set 0 for
  // every binding.
  const auto make = [&](std::string entry, const ov_gpu::BindGroupLayout& layout) {
    return device.create_compute_pipeline(
        {.label = entry, .layout = device.create_pipeline_layout({entry, {layout}}), .module = module, .entry = entry});
  };
  // The order must follow the fields of Pipelines. All five have the same type, so two swapped
  // entries would still compile and then run with the wrong bind group.
  return {make("cs_prefilter", layouts.prefilter), make("cs_mip4", layouts.mip4), make("cs_main", layouts.main),
          make("cs_smooth", layouts.smooth), make("cs_denoise", layouts.denoise)};
}

// Derives the values without touching the GPU. The targets are dereferenced unchecked, so the
// caller tests for null first, as record_ao does.
ao::Frame frame_values(const AoContext& c, const FrameInput& input) {
  const ao::AoTargets& t = *c.targets;
  const auto [w, h] = c.scene_size;
  ao::Frame f;
  // Keeps the region inside the allocated textures and at least one texel wide and high. A scene
  // of 2560 x 1440 with targets of 1920 x 1080 gives 1920 x 1080, and a width of 0 becomes 1.
  // std::clamp needs its bounds in order, so the targets must measure at least 1 x 1.
  f.render = {std::clamp(w, 1u, t.width), std::clamp(h, 1u, t.height)};
  f.scale = t.scale;
  // The projection goes in alone, with no view matrix: the shader rebuilds its points and normals
  // in view space from depth.
  f.view_proj = input.camera.projection;
  // The shader recovers view distance by dividing a near term by the stored depth, which holds
  // only for a projection whose depth is that term over distance.
  f.near = input.camera.projection[14];
  // The shader divides by the slice count, so 0 must not reach it. The upper bound limits the
  // cost: 8 slices with 3 steps on 2 sides make 48 horizon samples per texel.
  f.slices = std::clamp(c.slices, 1u, 8u);
  const std::uint32_t phases = c.jitter_phases;
  // Stores only whether there is jitter, not the number of phases: 8 phases and 16 phases give the
  // same value here.
  f.jitter_period = phases > 0;
  f.frame_counter = c.frame_counter;
  // Uses the clamped render size, so it has to come after the clamp above. With zero phases the
  // call is skipped and the jitter keeps its default.
  if (phases > 0) f.jitter = view::jitter(c.frame_counter, phases, f.render.first, f.render.second);
  return f;
}

// Records the whole chain into the caller's encoder and submits nothing itself. Depth, search and
// filter passes must stay in this order.
void record_ao(const AoContext& c, std::optional<Pipelines>& pipelines, ov_gpu::CommandEncoder& encoder,
               const FrameInput& input) {
  // Returns before the pipelines are made, so a frame without targets costs no shader compilation.
  if (c.targets == nullptr) return;
  // Later calls reuse these pipelines, which stay tied to the device and layouts of the first
  // call. A caller that changes either has to reset the optional.
  if (!pipelines) pipelines = make_pipelines(c.device, c.layouts);
  const ao::AoTargets& t = *c.targets;
  const ao::Frame f = frame_values(c, input);
  // The block goes through the queue, not the encoder, and one write serves every dispatch below.
  timing::write_buffer(c.queue, c.uniform, 0, ao::gtao_bytes(f));
  // Computed from the same frame values as the uniform block, so the group counts and the size the
  // shader tests against describe the same region.
  const ao::Size a = ao::ao_size(f.render, f.scale);
  timing::GpuTimer* timer = c.timer;
  const Pipelines& p = *pipelines;
  // A prefilter invocation covers 2 x 2 AO texels, so its 8 x 8 group spans 16 x 16, hence the
  // divisor 16. At an AO size of 960 x 540 that is 60 x 34 groups. The fifth level then measures
  // 60 x 33 texels and takes 8 x 5 groups; the maximum with 1 keeps a dispatch for AO sizes below
  // 16.
  dispatch_pass(encoder, timer, "ao depth",
                {{&p.prefilter, &t.groups[0], groups(a.first, 16), groups(a.second, 16)},
                 {&p.mip4, &t.groups[1], groups(std::max(a.first / 16, 1u), 8), groups(std::max(a.second / 16, 1u), 8)}});
  // One invocation per AO texel. The result is stored divided by 1.5, so an open texel holds about
  // 0.667 and the 8-bit format keeps headroom above it; cs_denoise multiplies it back to 1.
  dispatch_pass(encoder, timer, "ao", {{&p.main, &t.groups[2], groups(a.first, 8), groups(a.second, 8)}});
  // With a smoothing group, cs_smooth runs first at the AO size. It copies the packed edges
  // unchanged, and its centre weight of 1.2 / 5 = 0.24 blurs more strongly than the 1.2 of
  // cs_denoise.
  if (t.smooth_group) {
    dispatch_pass(encoder, timer, "ao denoise",
                  {{&p.smooth, &*t.smooth_group, groups(a.first, 8), groups(a.second, 8)},
                   {&p.denoise, &t.groups[3], groups(f.render.first, 8), groups(f.render.second, 8)}});
  } else {
    // cs_denoise runs at the render size, so its groups come from f.render and not from the AO
    // size. The label matches the other branch, so the timing keeps one name in both cases.
    dispatch_pass(encoder, timer, "ao denoise",
                  {{&p.denoise, &t.groups[3], groups(f.render.first, 8), groups(f.render.second, 8)}});
  }
}

}  // namespace ov_render::gtao
