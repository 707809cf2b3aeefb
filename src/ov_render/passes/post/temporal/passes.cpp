/*
 * Holds the GLSL of the temporal upscaler and the GPU objects that run it. `make_resources` and
 * `make_pipelines` build what does not depend on picture sizes, `make_set` builds the sized
 * textures and their bind groups, and `record_temporal` records one frame with them. Data flows
 * from reconstruct through shading change, reactivity and accumulate to sharpen. Lumas, masks,
 * luma history and colour history exist twice: the parity picks the copy written this frame, and
 * the other copy is read as the previous frame. The parity must therefore alternate from frame to
 * frame.
 */
#include "ov_render/passes/post/temporal/passes.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace ov_render::temporal {

namespace {

using ov_gpu::BindGroupLayoutEntry;
using ov_gpu::BindingType;
using ov_gpu::ShaderStage;
using ov_gpu::TextureFormat;
using ov_gpu::TextureSampleType;
using ov_gpu::TextureUsage;

constexpr std::string_view kRcasLuma = R"(
float rcas_luma(vec3 c) { return c.g + 0.5 * (c.r + c.b); }
// The sharpened centre e of the cross b (above), d (left), f (right), h (below), `stops` of sharpness off the
// strongest (0 strongest): the lobe is held within `RCAS_LIMIT` and softened where the cross is noisy.
const float RCAS_LIMIT = 0.1875;
vec3 rcas(vec3 b, vec3 d, vec3 e, vec3 f, vec3 h, float stops) {
  float bl = rcas_luma(b), dl = rcas_luma(d), el = rcas_luma(e), fl = rcas_luma(f), hl = rcas_luma(h);
  float range = max(max(max(bl, dl), max(el, fl)), hl) - min(min(min(bl, dl), min(el, fl)), hl);
  float nz = 1.0 - 0.5 * clamp(abs(0.25 * (bl + dl + fl + hl) - el) / max(range, 1e-5), 0.0, 1.0);
  vec3 mn4 = min(min(b, d), min(f, h)), mx4 = max(max(b, d), max(f, h));
  vec3 hit_min = mn4 / max(4.0 * mx4, vec3(1e-5));
  vec3 hit_max = (1.0 - mx4) / min(4.0 * mn4 - 4.0, vec3(-1e-5));
  vec3 l = max(-hit_min, hit_max);
  float lobe = max(-RCAS_LIMIT, min(max(l.r, max(l.g, l.b)), 0.0)) * exp2(-stops) * nz;
  return (lobe * (b + d + f + h) + e) / (4.0 * lobe + 1.0);
}
)";

// GLSL wants `#extension` lines ahead of other code, so `text` puts this piece first. It allows
// `texelFetch` on a bare `texture2D` without a sampler.
constexpr std::string_view kExtension = R"(#extension GL_EXT_samplerless_texture_functions : require
)";

// The block's members must keep the order of the rows in `temporal_bytes`. Each `main` sits under
// a guard carrying an entry name that `make_pipelines` asks for. Larger depth is nearer: distance
// is near / depth, capped at 65504, so with near 0.1 a depth of 0.05 is at 2 and a cleared depth
// of 0 is at the cap. Motion is in uv units, and uv + motion is where the pixel was in the
// previous frame. A picture may fill only part of its texture, so `cuv` and `puv` rescale uv and
// clamp it half a texel inside the used part.
constexpr std::string_view kText = R"(
layout(set = 0, binding = 0) uniform Temporal {
  vec4 render;
  vec4 display;
  vec4 jitter;
  vec4 last;
  vec4 tune;
  vec4 alloc;
  vec4 prev;
} t;
const float EPSILON = 6.10e-05;
const float SCATTER_WEIGHT = EPSILON * 10.0;
const float KSEP = 1.37e-05;
const float ACCUMULATION_ADDED = 1.0 / 3.0;
const float ACCUMULATION_DISOCCLUDED = -1.0 / 3.0;
const float SAMPLE_WEIGHT = 0.74 / 16.0;
const float MOVING_HISTORY = 0.15;
const float SAMPLE_CURVE_STILL = -3.0;
const float SAMPLE_CURVE_MOVING = -2.29;
const float NEAR_BOX_M = 1.5;
const float BOX_STILL = 3.0;
const float BOX_MOVING = 1.0;
const float BOX_LUMA = 1.7;
const float LOCK_THRESHOLD = 1.0;
const float LOCK_MAX = 2.0;
const float LOCK_PRESENT = 0.02;
const float THIN_LIKE = 0.9;
const float BOX_FLOOR = 0.5 / 255.0;
const float SMALLEST_NORMAL = 1.17549435e-38;

float luma709(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
vec3 clean(vec3 c) {
  if (any(isnan(c)) || any(greaterThan(c, vec3(65504.0)))) return vec3(0.0);
  return max(c, vec3(0.0));
}
vec3 to_ycocg(vec3 c) {
  return vec3(0.25 * c.r + 0.5 * c.g + 0.25 * c.b, 0.5 * c.r - 0.5 * c.b, -0.25 * c.r + 0.5 * c.g - 0.25 * c.b);
}
vec3 from_ycocg(vec3 c) { return vec3(c.x + c.y - c.z, c.x + c.z, c.x - c.y - c.z); }
float distance_m(float d) { return min(t.last.z / max(d, 1e-7), 65504.0); }
float speed_4k(vec2 m) { return length(m * vec2(3840.0, 2160.0)); }
float still_below(float dist) { return mix(0.25, 0.75, clamp(dist / 100.0, 0.0, 1.0)); }
float min_over_max(float a, float b, float z) {
  float hi = max(a, b);
  return hi == 0.0 ? z : min(a, b) / hi;
}
bool inside(vec2 uv) { return all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0))); }
vec2 cuv(vec2 uv) { return clamp(uv * t.render.xy, vec2(0.5), t.render.xy - 0.5) * t.alloc.zw; }
vec2 puv(vec2 uv) { return clamp(uv * t.prev.xy, vec2(0.5), t.prev.xy - 0.5) * t.alloc.zw; }
ivec2 render_size() { return ivec2(t.render.xy); }
ivec2 clamp_render(ivec2 p) { return clamp(p, ivec2(0), render_size() - 1); }
// The four bilinear taps of uv over a picture of `size` texels: base texel and the weights of (0,0), (1,0),
// (0,1), (1,1).
void bilinear(vec2 uv, vec2 size, out ivec2 base, out vec4 w) {
  vec2 at = uv * size - 0.5;
  vec2 f = fract(at);
  base = ivec2(floor(at));
  w = vec4((1.0 - f.x) * (1.0 - f.y), f.x * (1.0 - f.y), (1.0 - f.x) * f.y, f.x * f.y);
}
const ivec2 TAPS[4] = ivec2[4](ivec2(0, 0), ivec2(1, 0), ivec2(0, 1), ivec2(1, 1));
vec2 still_motion(vec2 motion, float nearest) {
  return speed_4k(motion) <= still_below(distance_m(nearest)) ? vec2(0.0) : motion;
}

#ifdef OV_ENTRY_cs_prepare
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 1) uniform texture2D scene_depth;
layout(set = 0, binding = 2) uniform texture2D velocity;
layout(set = 0, binding = 3, rgba16f) uniform writeonly image2D dilated_out;
layout(set = 0, binding = 4, r32f) uniform writeonly image2D depth_out;
layout(set = 0, binding = 5, std430) buffer PrevDepth { uint words[]; } prev_depth_rw;
layout(set = 0, binding = 6, r32f) uniform writeonly image2D luma_out;
layout(set = 0, binding = 24) uniform texture2D color;
const ivec2 QUADS[4] = ivec2[4](ivec2(-1, -1), ivec2(1, -1), ivec2(-1, 1), ivec2(1, 1));
const ivec2 GATHER[4] = ivec2[4](ivec2(0, 1), ivec2(1, 1), ivec2(1, 0), ivec2(0, 0));
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  ivec2 size = render_size();
  if (any(greaterThanEqual(p, size))) return;
  ivec2 best = p;
  float best_depth = -1.0;
  for (int k = 0; k < 4; ++k) {
    for (int g = 0; g < 4; ++g) {
      ivec2 q = p + QUADS[k] + GATHER[g];
      if (any(lessThan(q, ivec2(0))) || any(greaterThanEqual(q, size))) continue;
      if (any(greaterThan(abs(q - p), ivec2(1)))) continue;
      float d = texelFetch(scene_depth, q, 0).r;
      if (d > best_depth) {
        best_depth = d;
        best = q;
      }
    }
  }
  float nearest = best_depth >= 0.0 ? best_depth : 0.0;
  vec2 motion = texelFetch(velocity, best, 0).xy;
  if (abs(motion.x) >= 4.0 || abs(motion.y) >= 4.0) motion = vec2(0.0);
  float own = texelFetch(scene_depth, p, 0).r;
  imageStore(dilated_out, p, vec4(motion, texelFetch(velocity, p, 0).z, distance_m(own)));
  imageStore(depth_out, p, vec4(nearest));
  imageStore(luma_out, p, vec4(min(luma709(clean(texelFetch(color, p, 0).rgb)), 65504.0)));
  vec2 m = still_motion(motion, nearest);
  ivec2 base;
  vec4 w;
  bilinear((vec2(p) + 0.5) / t.render.xy + m, t.render.xy, base, w);
  uint bits = floatBitsToUint(nearest);
  for (int k = 0; k < 4; ++k) {
    ivec2 q = base + TAPS[k];
    if (w[k] <= SCATTER_WEIGHT || any(lessThan(q, ivec2(0))) || any(greaterThanEqual(q, size))) continue;
    uint at = uint(q.y) * uint(size.x) + uint(q.x);
    if (prev_depth_rw.words[at] < bits) atomicMax(prev_depth_rw.words[at], bits);
  }
}
#endif

#ifdef OV_ENTRY_cs_shading
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 7) uniform texture2D dilated;
layout(set = 0, binding = 8) uniform texture2D luma_now;
layout(set = 0, binding = 9) uniform texture2D luma_last;
layout(set = 0, binding = 10, rgba16f) uniform writeonly image2D change0_out;
layout(set = 0, binding = 11, rgba16f) uniform writeonly image2D change1_out;
layout(set = 0, binding = 12, rgba16f) uniform writeonly image2D change2_out;
shared vec2 level[64];
const ivec2 CROSS[5] = ivec2[5](ivec2(0, 0), ivec2(-1, 0), ivec2(1, 0), ivec2(0, -1), ivec2(0, 1));
void sort5(inout float v[5]) {
  const ivec2 PAIRS[9] = ivec2[9](ivec2(0, 3), ivec2(1, 4), ivec2(0, 2), ivec2(1, 3), ivec2(0, 1), ivec2(2, 4),
                                  ivec2(1, 2), ivec2(3, 4), ivec2(2, 3));
  for (int k = 0; k < 9; ++k) {
    float a = v[PAIRS[k].x], b = v[PAIRS[k].y];
    v[PAIRS[k].x] = min(a, b);
    v[PAIRS[k].y] = max(a, b);
  }
}
float luma_change(ivec2 q) {
  if (t.jitter.z != 0.0) return 0.0;
  vec2 uv = (vec2(q) + 0.5) / t.render.xy;
  vec2 then = uv + t.last.xy * t.prev.zw + texelFetch(dilated, q, 0).xy;
  if (!inside(then)) return 0.0;
  ivec2 now_at = ivec2(floor(uv * t.render.xy + t.jitter.xy));
  ivec2 then_at = ivec2(floor(then * t.prev.xy));
  ivec2 prev_last = ivec2(t.prev.xy) - 1;
  float a[5], b[5];
  for (int k = 0; k < 5; ++k) {
    a[k] = max(texelFetch(luma_now, clamp_render(now_at + CROSS[k]), 0).r, EPSILON);
    b[k] = max(texelFetch(luma_last, clamp(then_at + CROSS[k], ivec2(0), prev_last), 0).r, EPSILON);
  }
  sort5(a);
  sort5(b);
  if (!(a[4] > SMALLEST_NORMAL && b[4] > SMALLEST_NORMAL)) return 0.0;
  int i = 0, j = 0;
  bool found = false;
  float result = 0.0;
  for (int step = 0; step < 5; ++step) {
    float x = a[i], y = b[j];
    if (abs(x - y) <= EPSILON) return 0.0;
    float candidate = sign(x - y) * (1.0 - min_over_max(x, y, 1.0));
    if (!found || abs(candidate) < abs(result)) result = candidate;
    found = true;
    if (a[i] < b[j]) i = min(i + 1, 4);
    if (!(a[i] < b[j])) j = min(j + 1, 4);
  }
  return found ? result : 0.0;
}
void main() {
  ivec2 h = ivec2(gl_GlobalInvocationID.xy);
  ivec2 local = ivec2(gl_LocalInvocationID.xy);
  vec2 sum = vec2(0.0);
  for (int k = 0; k < 4; ++k) {
    float d = luma_change(clamp_render(2 * h + TAPS[k]));
    sum += vec2(d, sign(d));
  }
  vec2 mean = sum * 0.25;
  if (all(lessThan(h, imageSize(change0_out)))) imageStore(change0_out, h, vec4(mean, 0.0, 0.0));
  int i = local.y * 8 + local.x;
  level[i] = mean;
  barrier();
  ivec2 group = ivec2(gl_WorkGroupID.xy);
  vec2 m1 = vec2(0.0);
  if (local.x < 4 && local.y < 4) {
    int s = local.y * 16 + local.x * 2;
    m1 = 0.25 * (level[s] + level[s + 1] + level[s + 8] + level[s + 9]);
    ivec2 at = group * 4 + local;
    if (all(lessThan(at, imageSize(change1_out)))) imageStore(change1_out, at, vec4(m1, 0.0, 0.0));
  }
  barrier();
  if (local.x < 4 && local.y < 4) level[local.y * 8 + local.x] = m1;
  barrier();
  if (local.x < 2 && local.y < 2) {
    int s = local.y * 16 + local.x * 2;
    vec2 m2 = 0.25 * (level[s] + level[s + 1] + level[s + 8] + level[s + 9]);
    ivec2 at = group * 2 + local;
    if (all(lessThan(at, imageSize(change2_out)))) imageStore(change2_out, at, vec4(m2, 0.0, 0.0));
  }
}
#endif

#ifdef OV_ENTRY_cs_reactivity
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 7) uniform texture2D dilated;
layout(set = 0, binding = 8) uniform texture2D luma_now;
layout(set = 0, binding = 13) uniform texture2D dilated_depth;
layout(set = 0, binding = 14, std430) readonly buffer PrevDepth { uint words[]; } prev_depth;
layout(set = 0, binding = 15) uniform texture2D change;
layout(set = 0, binding = 16) uniform texture2D mask_last;
layout(set = 0, binding = 17) uniform texture2D lumas_last;
layout(set = 0, binding = 19, rgba16f) uniform writeonly image2D mask_out;
layout(set = 0, binding = 21, rgba16f) uniform writeonly image2D lumas_out;
layout(set = 0, binding = 22, rgba8) uniform writeonly image2D flicker_out;
layout(set = 0, binding = 23) uniform sampler samp;
const ivec2 NINE[9] = ivec2[9](ivec2(0, 0), ivec2(-1, -1), ivec2(0, -1), ivec2(1, -1), ivec2(-1, 0), ivec2(1, 0),
                               ivec2(-1, 1), ivec2(0, 1), ivec2(1, 1));
const int CORNERS[4] = int[4](0x17, 0x2d, 0xd1, 0x1a1);
float luma_bilinear(vec2 uv) {
  ivec2 base;
  vec4 w;
  bilinear(uv, t.render.xy, base, w);
  float sum = 0.0;
  for (int k = 0; k < 4; ++k) sum += w[k] * texelFetch(luma_now, clamp_render(base + TAPS[k]), 0).r;
  return sum;
}
float lock_candidate(ivec2 p) {
  float l[9];
  float lo = 1e30, hi = -1e30;
  for (int k = 0; k < 9; ++k) {
    l[k] = texelFetch(luma_now, clamp_render(p + NINE[k]), 0).r;
    lo = min(lo, l[k]);
    hi = max(hi, l[k]);
  }
  float range = max(hi - lo, 1e-9);
  int alike = 1;
  float ulo = 1e30, uhi = -1e30;
  for (int k = 1; k < 9; ++k) {
    if (abs(l[k] - l[0]) / range < THIN_LIKE) {
      alike |= 1 << k;
    } else {
      ulo = min(ulo, l[k]);
      uhi = max(uhi, l[k]);
    }
  }
  if (!(l[0] < ulo || l[0] > uhi)) return 0.0;
  for (int c = 0; c < 4; ++c) {
    if ((alike & CORNERS[c]) == CORNERS[c]) return 0.0;
  }
  float v = 1.0 - min_over_max(lo, hi, 1.0);
  return v <= 0.01 ? 0.0 : v;
}
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  ivec2 size = render_size();
  if (any(greaterThanEqual(p, size))) return;
  bool reset = t.jitter.z != 0.0;
  vec2 uv = (vec2(p) + 0.5) / t.render.xy;
  vec4 own = texelFetch(dilated, p, 0);
  vec2 motion = own.xy;
  float nearest = texelFetch(dilated_depth, p, 0).r;
  float z = distance_m(nearest);
  // Disocclusion against the previous frame's reconstructed depth.
  float disoccluded = 0.0;
  if (!reset) {
    ivec2 base;
    vec4 w;
    bilinear(uv + still_motion(motion, nearest), t.render.xy, base, w);
    float half_diagonal = 0.5 * length(t.render.xy);
    float sum = 0.0, total = 0.0;
    bool open = true;
    for (int k = 0; k < 4; ++k) {
      if (w[k] <= SCATTER_WEIGHT) continue;
      ivec2 q = clamp_render(base + TAPS[k]);
      float before = distance_m(uintBitsToFloat(prev_depth.words[uint(q.y) * uint(size.x) + uint(q.x)]));
      float diff = z - before;
      if (!(diff > SMALLEST_NORMAL)) {
        open = false;
        break;
      }
      sum += clamp(KSEP * half_diagonal * max(z, before) / diff, 0.0, 1.0) * w[k];
      total += w[k];
    }
    disoccluded = open && total > 0.0 ? clamp(1.0 - sum / total, 0.0, 1.0) : 0.0;
  }
  // Shading: the velocity's keep-none weight around, and the luma change at three scales.
  float shading = 0.0;
  for (int k = 0; k < 9; ++k) shading = max(shading, texelFetch(dilated, clamp_render(p + NINE[k]), 0).z);
  vec2 at = uv * t.render.xy * t.alloc.zw;
  float change_most = 0.0;
  for (int level = 0; level < 3; ++level) {
    vec4 c = textureLod(sampler2D(change, samp), at, float(level));
    change_most = max(change_most, abs(c.x * c.y));
  }
  shading = max(shading, clamp(change_most, 0.0, 1.0));
  // Divergence of the motion found where this pixel came from.
  ivec2 q = clamp_render(ivec2(floor((uv + motion) * t.render.xy)));
  vec2 there = texelFetch(dilated, q, 0).xy;
  float there_distance = distance_m(texelFetch(dilated_depth, q, 0).r);
  float speed = speed_4k(motion);
  float reactive = (1.0 - clamp(speed_4k(there) / max(speed, 0.000001), 0.0, 1.0)) *
                   min_over_max(there_distance, z, 1.0) * clamp(speed / 10.0, 0.0, 1.0);
  // The gathered history.
  vec2 then = uv + motion;
  float gathered = 0.0;
  if (inside(then) && !reset) {
    gathered = clamp(textureLod(sampler2D(mask_last, samp), puv(then), 0.0).w + ACCUMULATION_ADDED, 0.0, 1.0);
  }
  gathered = mix(gathered, 0.0, shading);
  gathered = mix(gathered, min(ACCUMULATION_DISOCCLUDED, gathered), disoccluded);
  // GLSL's round leaves halves to the driver; the cut rounds them to even (1.5 keeps the weight).
  if (roundEven(gathered * 100.0) <= 1.0) gathered = 0.0;
  imageStore(mask_out, p, vec4(reactive, disoccluded, shading, gathered));
  float lock = lock_candidate(p);
  // Flicker from the luma history.
  float now = luma_bilinear(uv + t.jitter.xy * t.render.zw);
  vec4 history = vec4(now, 0.0, 0.0, 0.0);
  float flicker = 0.0;
  vec2 then_jittered = uv + t.last.xy * t.prev.zw + motion;
  if (inside(then_jittered) && !reset && clamp(gathered, 0.0, 1.0) > 0.9) {
    vec4 before = textureLod(sampler2D(lumas_last, samp), puv(then_jittered), 0.0);
    float like0 = min_over_max(now, before.x, 1.0);
    if (like0 < 1.0) {
      float side = sign(now - before.x);
      for (int k = 1; k < 4; ++k) {
        if (sign(now - before[k]) == side && min_over_max(now, before[k], 1.0) > like0) flicker = 1.0;
      }
    }
    history = vec4(now, before.x, before.y, before.z);
    if (before.z == 0.0) flicker = 0.0;
    flicker *= (1.0 - clamp(speed / 20.0, 0.0, 1.0)) * (1.0 - disoccluded) * (1.0 - reactive) * (1.0 - shading);
  }
  imageStore(lumas_out, p, history);
  imageStore(flicker_out, p, vec4(flicker, lock, 0.0, 0.0));
}
#endif

#ifdef OV_ENTRY_cs_accumulate
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 7) uniform texture2D dilated;
layout(set = 0, binding = 23) uniform sampler samp;
layout(set = 0, binding = 24) uniform texture2D color;
layout(set = 0, binding = 25) uniform texture2D mask;
layout(set = 0, binding = 26) uniform texture2D flicker;
layout(set = 0, binding = 27) uniform texture2D history;
layout(set = 0, binding = 29, rgba16f) uniform writeonly image2D history_out;
vec4 history_tap(vec2 at) { return textureLod(sampler2D(history, samp), at * t.display.zw, 0.0); }
// Five-tap Catmull-Rom at uv over the previous history.
vec4 catmull_rom(vec2 uv) {
  vec2 tp = floor(uv * t.display.xy - 0.5) + 0.5;
  vec2 f = uv * t.display.xy - tp;
  vec2 w0 = f * (-0.5 + f * (1.0 - 0.5 * f));
  vec2 w1 = 1.0 + f * f * (-2.5 + 1.5 * f);
  vec2 w2 = f * (0.5 + f * (2.0 - 1.5 * f));
  vec2 w3 = f * f * (-0.5 + 0.5 * f);
  vec2 w12 = w1 + w2;
  vec2 t0 = tp - 1.0, t3 = tp + 2.0, t12 = tp + w2 / w12;
  float a = w12.x * w0.y, b = w0.x * w12.y, c = w12.x * w12.y, d = w3.x * w12.y, e = w12.x * w3.y;
  vec4 sum = history_tap(vec2(t12.x, t0.y)) * a + history_tap(vec2(t0.x, t12.y)) * b + history_tap(t12) * c +
             history_tap(vec2(t3.x, t12.y)) * d + history_tap(vec2(t12.x, t3.y)) * e;
  return sum / (a + b + c + d + e);
}
void main() {
  ivec2 o = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(o, ivec2(t.display.xy)))) return;
  bool reset = t.jitter.z != 0.0;
  vec2 uv = (vec2(o) + 0.5) / t.display.xy;
  vec2 rp = uv * t.render.xy;
  ivec2 ip = clamp_render(ivec2(floor(rp + t.jitter.xy)));
  vec2 motion = texelFetch(dilated, ip, 0).xy;
  vec2 then = uv + motion;
  bool fresh = !inside(then) || reset;
  float flicker_at = textureLod(sampler2D(flicker, samp), cuv(uv), 0.0).x;
  vec2 uv_j = uv + t.jitter.xy * t.render.zw;
  float dist = textureLod(sampler2D(dilated, samp), cuv(uv_j), 0.0).w;
  vec4 m = textureLod(sampler2D(mask, samp), cuv(uv_j), 0.0);
  float reactive = m.x, disoccluded = m.y, shading = m.z;
  float gathered = fresh ? 0.0 : m.w;
  if (roundEven(gathered * 100.0) <= 1.0) gathered = 0.0;
  vec3 hist = vec3(0.0);
  float lock = 0.0;
  if (!fresh) {
    vec4 h = catmull_rom(then);
    hist = to_ycocg(clean(h.rgb));
    lock = isnan(h.a) ? 0.0 : max(h.a, 0.0);
  }
  // Locks on thin features.
  float wear = max(shading, max(reactive, disoccluded));
  lock = max(0.0, lock - wear * LOCK_MAX);
  float strength = clamp(lock - LOCK_THRESHOLD, 0.0, 1.0);
  vec2 sample_at = vec2(ip) + 0.5 - t.jitter.xy;
  if (all(equal(ivec2(floor(sample_at * t.jitter.w)), o))) {
    lock = clamp(lock + texelFetch(flicker, ip, 0).y * (1.0 - reactive), 0.0, LOCK_MAX);
  }
  lock = max(0.0, lock - 0.1 / max(t.last.w, 1.0) * (1.0 - wear));
  if (!inside(uv - motion)) lock = 0.0;
  // The weights.
  float speed = speed_4k(motion);
  float moving = clamp(speed / 0.5, 0.0, 1.0);
  float history_weight = min(gathered, mix(gathered, MOVING_HISTORY, moving));
  float curve = mix(SAMPLE_CURVE_STILL, SAMPLE_CURVE_MOVING, moving);
  vec2 off = (sample_at - rp) * t.jitter.w;
  float own_weight = exp(curve * dot(off, off));
  // This frame's colour from the 3 × 3 render texels around ip.
  ivec2 size = render_size();
  vec3 sum = vec3(0.0), lo = vec3(1e30), hi = vec3(-1e30), first = vec3(0.0), second = vec3(0.0);
  float weights = 0.0, count = 0.0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      ivec2 q = ip + ivec2(dx, dy);
      bool in_range = all(greaterThanEqual(q, ivec2(0))) && all(lessThan(q, size));
      vec3 c = to_ycocg(clean(texelFetch(color, clamp_render(q), 0).rgb));
      vec2 d = vec2(q) + 0.5 - t.jitter.xy - rp;
      float s = min(dot(d, d), 4.0);
      float a = 0.4 * s - 1.0, b = 0.25 * s - 1.0;
      float w = in_range ? (1.5625 * a * a - 0.5625) * b * b : 0.0;
      sum += c * w;
      weights += w;
      if (in_range) {
        lo = min(lo, c);
        hi = max(hi, c);
        first += c;
        second += c * c;
        count += 1.0;
      }
    }
  }
  vec3 current = clamp(sum / max(weights, 1e-6), lo, hi);
  vec3 mean = first / count;
  vec3 deviation = sqrt(max(second / count - mean * mean, vec3(0.0)));
  float current_weight = max(own_weight, 0.001) * SAMPLE_WEIGHT;
  if (gathered == 0.0) {
    current_weight = 1.0;
    history_weight = 0.0;
  }
  // The history clipped to the box around this frame's colours.
  float box = max(max(clamp(speed / 20.0, 0.0, 1.0), 0.75 * clamp(1.0 - dist / NEAR_BOX_M, 0.0, 1.0)),
                  max(max(1.0 - gathered, sqrt(max(reactive, 0.0))), shading));
  // A side of the box is never thinner than half a step of the 8-bit input: on a patch of one chroma the
  // deviation there is 0, and the history's f16 noise would otherwise count as outside and be pulled to the
  // neighbourhood's mean, blurring grey pictures.
  vec3 half_size = max(deviation * vec3(BOX_LUMA, 1.0, 1.0) * mix(BOX_STILL, BOX_MOVING, box), vec3(BOX_FLOOR));
  vec3 from_mean = (hist - mean) / half_size;
  float reach = max(abs(from_mean.x), max(abs(from_mean.y), abs(from_mean.z)));
  if (reach > 1.0) {
    vec3 clipped = mean + (hist - mean) / reach;
    float overshoot = max(0.0, max(hist.x - hi.x, lo.x - hist.x));
    float present = 1.0 - clamp(overshoot / LOCK_PRESENT, 0.0, 1.0);
    hist = mix(clipped, hist, clamp(max(flicker_at, strength) * gathered * (1.0 - disoccluded) * present, 0.0, 1.0));
  }
  if (history_weight <= EPSILON) history_weight = 0.0;
  vec3 result = mix(hist, current, clamp(current_weight / max(EPSILON, history_weight + current_weight), 0.0, 1.0));
  imageStore(history_out, o, vec4(clamp(clean(from_ycocg(result)), 0.0, 1.0), lock));
}
#endif

#ifdef OV_VERTEX
void main() {
  vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
}
#endif

#if defined(OV_FRAGMENT) && defined(OV_ENTRY_fs_rcas)
layout(set = 0, binding = 30) uniform texture2D finished;
layout(location = 0) out vec4 colour;
vec3 load(ivec2 p) { return texelFetch(finished, clamp(p, ivec2(0), ivec2(t.display.xy) - 1), 0).rgb; }
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec3 b = load(p + ivec2(0, -1)), d = load(p + ivec2(-1, 0)), e = load(p), f = load(p + ivec2(1, 0));
  vec3 h = load(p + ivec2(0, 1));
  colour = vec4(rcas(b, d, e, f, h, t.tune.x), 1.0);
}
#endif
)";

// The pieces are joined once, on the first call. The string is never freed, so the views that
// `temporal_shader_text` returns stay valid to the end of the program, even while other statics
// are being destroyed.
const std::string& text() {
  static const std::string& all = *new std::string(std::string(kExtension) + std::string(kRcasLuma) + std::string(kText));
  return all;
}

BindGroupLayoutEntry uniform_entry(ShaderStage stage = ShaderStage::Compute) {
  return {.binding = 0, .visibility = stage, .type = BindingType::UniformBuffer};
}
// `Float` is the filterable kind, needed for textures read through the linear sampler. Textures
// read by `texelFetch` alone can take `UnfilterableFloat`, which 32-bit float textures need unless
// the device can filter them.
BindGroupLayoutEntry read(std::uint32_t binding, TextureSampleType sample = TextureSampleType::Float) {
  return {.binding = binding, .visibility = ShaderStage::Compute, .type = BindingType::SampledTexture,
          .sample_type = sample};
}
BindGroupLayoutEntry write(std::uint32_t binding, TextureFormat format) {
  return {.binding = binding, .visibility = ShaderStage::Compute, .type = BindingType::StorageTexture,
          .storage_format = format, .storage_access = ov_gpu::StorageTextureAccess::WriteOnly};
}
BindGroupLayoutEntry buffer(std::uint32_t binding, BindingType type) {
  return {.binding = binding, .visibility = ShaderStage::Compute, .type = type};
}
BindGroupLayoutEntry sampler(std::uint32_t binding) {
  return {.binding = binding, .visibility = ShaderStage::Compute, .type = BindingType::Sampler};
}

// Both binding usages are needed: each of these textures is written as a storage image by one pass
// and read as a sampled texture by a later pass or the next frame.
ov_gpu::Texture texture(const ov_gpu::Device& device, const TargetSpec& spec) {
  return device.create_texture({std::string(spec.label),
                                {spec.width, spec.height, 1},
                                spec.mips,
                                1,
                                spec.format,
                                TextureUsage::TextureBinding | TextureUsage::StorageBinding | TextureUsage::CopySrc});
}

// A storage binding takes a single mip level, so the shading change pass gets three of these
// views, while reactivity reads the levels through one full view.
ov_gpu::TextureView mip(const ov_gpu::Texture& t, std::uint32_t level) {
  return t.create_view({.label = "temporal shading change", .base_mip_level = level, .mip_level_count = 1});
}

// Rounds up so that a partial group at the edge still runs: 450 rows in groups of 8 give 57, not
// 56. The size tests in the shaders drop the surplus invocations.
std::uint32_t groups(std::uint32_t n, std::uint32_t per) { return (n + per - 1) / per; }

// Gives the work a compute pass of its own, timed under `label`. `x` and `y` count workgroups, not
// pixels. The result of `scope_begin` goes into the pass descriptor, so it has to be taken before
// the pass begins.
void dispatch(ov_gpu::CommandEncoder& encoder, timing::GpuTimer* timer, std::string_view label,
              const ov_gpu::ComputePipeline& pipeline, const ov_gpu::BindGroup& group, std::uint32_t x,
              std::uint32_t y) {
  auto writes = timing::scope_begin(timer, label);
  ov_gpu::ComputePass pass = encoder.begin_compute_pass({std::string(label), writes});
  timing::compute_set_pipeline(pass, pipeline);
  timing::compute_set_bind_group(pass, group);
  timing::dispatch(pass, x, y);
  pass.end();
}

}  // namespace

std::string_view temporal_shader_text() { return text(); }
// This piece uses neither the uniform block nor a binding, so it can be placed in another shader
// as it stands.
std::string_view rcas_luma_piece() { return kRcasLuma; }

// Nothing made here depends on a picture size, so one `Resources` can serve set after set. The
// binding numbers, types and formats repeat the `layout` lines in `kText` and have to change
// together with them.
Resources make_resources(const ov_gpu::Device& device) {
  constexpr TextureSampleType kPlain = TextureSampleType::UnfilterableFloat;
  Resources r;
  r.uniform = device.create_buffer({"temporal", kTemporalBytes, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
  ov_gpu::SamplerDescriptor linear{.label = "temporal"};
  linear.mag_filter = ov_gpu::FilterMode::Linear;
  linear.min_filter = ov_gpu::FilterMode::Linear;
  r.sampler = device.create_sampler(linear);
  // For each render pixel the pass searches the 3 × 3 texels around it for the largest depth and
  // takes the motion found there, so the outline of a near object moves with the object. Four 2 ×
  // 2 blocks cover the square, and their texels that lie 2 away are skipped. A motion of 4 or more
  // on either axis becomes zero. Binding 5 is writable because the pixels scatter their depth into
  // it.
  r.reconstruct = device.create_bind_group_layout(
      {"temporal reconstruct",
       {uniform_entry(), read(1, kPlain), read(2, kPlain), write(3, TextureFormat::Rgba16Float),
        write(4, TextureFormat::R32Float), buffer(5, BindingType::StorageBuffer), write(6, TextureFormat::R32Float),
        read(24, kPlain)}});
  // The pass compares a cross of five lumas with five from the previous frame, both sorted, so
  // where in the cross a value sits does not matter. A pair within 6.1e-5 met on the walk means no
  // change. Otherwise the smallest relative difference is kept with its sign: 0.5 now against 0.4
  // before gives 1 − 0.4 / 0.5 = 0.2. Each half-size texel stores the mean change and mean sign of
  // four results, so opposite changes cancel out.
  r.shading = device.create_bind_group_layout(
      {"temporal shading change",
       {uniform_entry(), read(7, kPlain), read(8, kPlain), read(9, kPlain), write(10, TextureFormat::Rgba16Float),
        write(11, TextureFormat::Rgba16Float), write(12, TextureFormat::Rgba16Float)}});
  // The mask written at 19 holds reactive, disoccluded, shading and gathered history. After a
  // reset, gathered grows by a third each frame: 0, 1/3, 2/3, 1. Shading scales it down, and full
  // disocclusion takes it to −1/3 or lower, which the rounding test turns into 0. Bindings 15 to
  // 17 go through the linear sampler and so must be filterable; the other textures are fetched by
  // texel.
  r.reactivity = device.create_bind_group_layout(
      {"temporal reactivity",
       {uniform_entry(), read(7, kPlain), read(8, kPlain), read(13, kPlain),
        buffer(14, BindingType::ReadOnlyStorageBuffer), read(15), read(16), read(17),
        write(19, TextureFormat::Rgba16Float), write(21, TextureFormat::Rgba16Float),
        write(22, TextureFormat::Rgba8Unorm), sampler(23)}});
  // `dilated` is filterable here, unlike in the layouts above, because its distance in w is
  // sampled while its motion is still fetched by texel. The alpha of the history carries the lock
  // of thin features, from 0 to 2. It fades by 0.1 over one jitter period when nothing else wears
  // it down, and above 1 it lets the old colour escape part of the clipping.
  r.accumulate = device.create_bind_group_layout(
      {"temporal accumulate",
       {uniform_entry(), read(7), sampler(23), read(24), read(25), read(26), read(27),
        write(29, TextureFormat::Rgba16Float)}});
  constexpr ShaderStage kDraw = ShaderStage::Vertex | ShaderStage::Fragment;
  r.sharpen = device.create_bind_group_layout(
      {"temporal sharpen",
       {uniform_entry(kDraw),
        {.binding = 30, .visibility = kDraw, .type = BindingType::SampledTexture, .sample_type = kPlain}}});
  return r;
}

// The pass labels and shader entries are not always alike: reconstruct runs `cs_prepare` and
// sharpen runs `fs_rcas`. `linear_format` is built into the sharpen pipeline, so the output view
// given to `record_temporal` must have that format.
Pipelines make_pipelines(const ov_gpu::Device& device, const Resources& resources, TextureFormat linear_format) {
  const ov_gpu::ShaderModule module = device.create_shader_module("temporal.wgsl", text());
  const auto compute = [&](std::string label, std::string entry, const ov_gpu::BindGroupLayout& layout) {
    return device.create_compute_pipeline({.label = label,
                                           .layout = device.create_pipeline_layout({label, {layout}}),
                                           .module = module,
                                           .entry = std::move(entry)});
  };
  Pipelines p;
  p.linear_format = linear_format;
  p.reconstruct = compute("temporal reconstruct", "cs_prepare", resources.reconstruct);
  p.shading = compute("temporal shading change", "cs_shading", resources.shading);
  p.reactivity = compute("temporal reactivity", "cs_reactivity", resources.reactivity);
  p.accumulate = compute("temporal accumulate", "cs_accumulate", resources.accumulate);
  // There are no vertex buffers. The vertex `main` turns indices 0, 1 and 2 into (−1, 1), (3, 1)
  // and (−1, −3), one triangle that covers the whole target.
  p.sharpen = device.create_render_pipeline(
      {.label = "temporal sharpen",
       .layout = device.create_pipeline_layout({"temporal sharpen", {resources.sharpen}}),
       .module = module,
       .entry = "fs_rcas",
       .targets = {{.format = linear_format}}});
  return p;
}

// Returns nothing when the state is not present or lists fewer than nine targets. The bind groups
// hold the views in `inputs`, so a new set is needed when the depth, velocity or graded texture is
// replaced, as well as when the targets change size.
std::optional<TemporalSet> make_set(const ov_gpu::Device& device, const Resources& resources,
                                    const TemporalState& state, const Inputs& inputs) {
  if (!state.present || state.targets.size() < 9) return std::nullopt;
  const std::vector<TargetSpec>& specs = state.targets;
  TemporalSet s;
  s.render = state.render;
  s.display = state.display;
  // The positions in `targets` are fixed: 0 dilated, 1 depth, 2 luma, 3 masks, 4 luma history, 5
  // flicker, 6 colour history, 7 shading change, 8 the previous depth buffer. The format at each
  // position has to agree with the storage format in the layouts.
  s.dilated = texture(device, specs[0]);
  s.depth = texture(device, specs[1]);
  // These four are read again in the next frame, so each has two copies. The textures outside the
  // loop are written and used up within one frame.
  for (std::size_t i = 0; i < 2; ++i) {
    s.luma[i] = texture(device, specs[2]);
    s.masks[i] = texture(device, specs[3]);
    s.luma_history[i] = texture(device, specs[4]);
    s.history[i] = texture(device, specs[6]);
  }
  s.flicker = texture(device, specs[5]);
  s.shading_change = texture(device, specs[7]);
  // Holds one depth per render pixel as the bits of a float. Floats from 0 up keep their order
  // when compared as uints, so `atomicMax` leaves the nearest surface where several pixels land on
  // one word. One buffer serves both parities, since it is filled and read within the same frame.
  // The minimum of 4 bytes is one word, as a storage binding cannot be empty.
  s.previous_depth = device.create_buffer({"temporal previous depth", std::max<std::uint64_t>(specs[8].buffer_bytes, 4),
                                           // copy source: the passes' picture tests read the scatter back
                                           ov_gpu::BufferUsage::Storage | ov_gpu::BufferUsage::CopyDst |
                                               ov_gpu::BufferUsage::CopySrc});
  const ov_gpu::TextureView dilated = s.dilated.create_view();
  const ov_gpu::TextureView depth = s.depth.create_view();
  const ov_gpu::TextureView flicker = s.flicker.create_view();
  const ov_gpu::TextureView change = s.shading_change.create_view({.label = "temporal shading change"});
  // Levels 0 to 2 are bound below, so target 7 must have at least three mips.
  const std::array<ov_gpu::TextureView, 3> change_mips = {mip(s.shading_change, 0), mip(s.shading_change, 1),
                                                          mip(s.shading_change, 2)};
  // The uniform is put in front here to match binding 0 in each layout, so the entry lists below
  // leave it out.
  const auto group = [&](const char* label, const ov_gpu::BindGroupLayout& layout,
                         std::vector<ov_gpu::BindGroupEntry> entries) {
    entries.insert(entries.begin(), ov_gpu::BindGroupEntry{.binding = 0, .buffer = resources.uniform});
    return device.create_bind_group({label, layout, std::move(entries)});
  };
  // Index i belongs to frames of parity i, which write copy i and read the other. At i = 0
  // accumulate writes history[0] and reads history[1]; the next frame, at i = 1, reads back what
  // this one wrote.
  for (std::size_t i = 0; i < 2; ++i) {
    const std::size_t other = 1 - i;
    const ov_gpu::TextureView luma = s.luma[i].create_view(), luma_last = s.luma[other].create_view();
    const ov_gpu::TextureView masks = s.masks[i].create_view(), masks_last = s.masks[other].create_view();
    const ov_gpu::TextureView lumas = s.luma_history[i].create_view();
    const ov_gpu::TextureView lumas_last = s.luma_history[other].create_view();
    const ov_gpu::TextureView history = s.history[i].create_view(), history_last = s.history[other].create_view();
    s.groups[i][0] = group("temporal reconstruct", resources.reconstruct,
                           {{.binding = 1, .view = inputs.depth},
                            {.binding = 2, .view = inputs.velocity},
                            {.binding = 3, .view = dilated},
                            {.binding = 4, .view = depth},
                            {.binding = 5, .buffer = s.previous_depth},
                            {.binding = 6, .view = luma},
                            {.binding = 24, .view = inputs.graded}});
    // The pass writes three mips in one dispatch: a workgroup fills 8 × 8 texels of level 0, 4 × 4
    // of level 1 and 2 × 2 of level 2. Barriers part the steps, because level 1 is put back into
    // the shared array that level 0 was read from.
    s.groups[i][1] = group("temporal shading change", resources.shading,
                           {{.binding = 7, .view = dilated},
                            {.binding = 8, .view = luma},
                            {.binding = 9, .view = luma_last},
                            {.binding = 10, .view = change_mips[0]},
                            {.binding = 11, .view = change_mips[1]},
                            {.binding = 12, .view = change_mips[2]}});
    // `lumas` holds this frame's luma and the three before it, shifted along by one each frame.
    // Flicker is raised when an older luma is closer to the current one than the last frame's is,
    // on the same side: 0.5 now, 0.2 last frame and 0.45 before that. It needs gathered above 0.9
    // and a luma from three frames ago that is not 0, and motion, disocclusion, reactivity and
    // shading weaken it.
    s.groups[i][2] = group("temporal reactivity", resources.reactivity,
                           {{.binding = 7, .view = dilated},
                            {.binding = 8, .view = luma},
                            {.binding = 13, .view = depth},
                            {.binding = 14, .buffer = s.previous_depth},
                            {.binding = 15, .view = change},
                            {.binding = 16, .view = masks_last},
                            {.binding = 17, .view = lumas_last},
                            {.binding = 19, .view = masks},
                            {.binding = 21, .view = lumas},
                            {.binding = 22, .view = flicker},
                            {.binding = 23, .sampler = resources.sampler}});
    s.groups[i][3] = group("temporal accumulate", resources.accumulate,
                           {{.binding = 7, .view = dilated},
                            {.binding = 23, .sampler = resources.sampler},
                            {.binding = 24, .view = inputs.graded},
                            {.binding = 25, .view = masks},
                            {.binding = 26, .view = flicker},
                            {.binding = 27, .view = history_last},
                            {.binding = 29, .view = history}});
    // Sharpening reads the history just written and draws to the output, so the sharpened picture
    // never feeds back into the next frame.
    s.groups[i][4] = group("temporal sharpen", resources.sharpen, {{.binding = 30, .view = history}});
  }
  return s;
}

// The order of the passes follows the data: reconstruct supplies motion, depth and luma,
// reactivity needs the shading change as well, accumulate needs the mask and flicker, and sharpen
// needs the new history.
void record_temporal(ov_gpu::CommandEncoder& encoder, const ov_gpu::Queue& queue, timing::GpuTimer* timer,
                     const Resources& resources, const Pipelines& pipelines, const TemporalSet& set,
                     TemporalState& state, const FrameInputs& frame, const ov_gpu::TextureView& output) {
  FrameInputs in = frame;
  // A render size beyond the set's would index past the depth buffer and the textures, so it is
  // held to the size they were made for. `std::clamp` needs that size to be at least 1 on both
  // sides.
  in.render = {std::clamp(frame.render.first, 1u, set.render.first),
               std::clamp(frame.render.second, 1u, set.render.second)};
  // Taken before `frame_block` is handed the state, so the groups go by the parity on entry.
  const std::uint32_t index = state.parity & 1u;
  timing::write_buffer(queue, resources.uniform, 0, frame_block(state, in));
  const auto [w, h] = in.render;
  // `atomicMax` can only raise a word, so depths left from the last frame would stay without this.
  // Zero counts as farthest. The shader packs its rows by the current render width, so only w × h
  // words are in use: 800 × 450 × 4 = 1440000 bytes. The cast makes the product 64-bit.
  encoder.clear_buffer(set.previous_depth, 0, std::uint64_t{w} * h * 4);
  const auto& g = set.groups[index];
  dispatch(encoder, timer, "reconstruct", pipelines.reconstruct, g[0], groups(w, 8), groups(h, 8));
  // A workgroup has 8 × 8 invocations and each covers 2 × 2 render texels, hence 16: a width of
  // 800 takes 50 groups.
  dispatch(encoder, timer, "shading change", pipelines.shading, g[1], groups(w, 16), groups(h, 16));
  // A pixel is disoccluded when it lies behind the depths scattered to its old position. At 1600 ×
  // 900 the tolerance factor is 1.37e-5 × 918, about 0.0126. A distance of 10 against 2 gives
  // 0.0126 × 10 / 8, about 0.016, so it is 98 % disoccluded; 10 against 9.9 gives more than 1 and
  // counts as the same surface. One tap that is no nearer than the pixel settles it as not
  // disoccluded.
  dispatch(encoder, timer, "reactivity", pipelines.reactivity, g[2], groups(w, 8), groups(h, 8));
  // Runs at display size, unlike the passes before it. The new colour's share is current /
  // (history + current). With full history, no motion and a sample right on the pixel centre, that
  // is 0.04625 / 1.04625, about 4 %. From a speed of 0.5 pixels at 3840 × 2160 the history weight
  // falls to 0.15 and the share becomes 0.04625 / 0.19625, about 24 %. With no gathered history
  // the share is 1.
  dispatch(encoder, timer, "accumulate", pipelines.accumulate, g[3], groups(set.display.first, 8),
           groups(set.display.second, 8));
  auto writes = timing::scope_begin(timer, "sharpen");
  ov_gpu::RenderPass pass = encoder.begin_render_pass(
      {"sharpen", {{output, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 1}}}, {}, writes});
  timing::set_pipeline(pass, pipelines.sharpen);
  timing::set_bind_group(pass, 0, g[4]);
  timing::draw(pass, 0, 3, 0, 1);
  pass.end();
}

}  // namespace ov_render::temporal
