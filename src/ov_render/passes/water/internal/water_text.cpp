/*
 * Holds the GLSL source of the water shaders as two compile-time strings and hands out views of
 * them. The first string declares the wave block and its two functions. The second calls those
 * functions, so it has to stand after the first in the joined source. It also uses names that
 * neither string declares, such as `view`, `Wind`, `pcg_hash`, `wake_surface` and `ov_air`, which
 * have to come before it too. One body serves both stages and three vertex entries: the macros
 * OV_VERTEX, OV_FRAGMENT, OV_ENTRY_vs_spray and OV_ENTRY_vs_fine choose what is compiled.
 */
#include "ov_render/passes/water/internal/water_text.hpp"

// GLSL's smoothstep is undefined when the first edge is not below the second; every falling edge here is
// written 1 - smoothstep(lo, hi, x).

namespace ov_render::water::internal {

namespace {

// The block follows std140: four runs, the shares, misc and 32 lake vectors, 38 vec4 or 608 bytes,
// and the bytes written from the C++ side must keep that order. A run holds the direction in xy,
// the wave number in z and the phase in w. No time enters `wave_unit`, so the waves move only when
// new phases are written to the block. The slope is the exact derivative of the height: share *
// sin(ph) gives direction * share * wave number * cos(ph). A change to one sum must be made in the
// other, or the shading parts from the shape.
constexpr std::string_view kWaves = R"(struct Waves {
  vec4 runs[4];
  vec4 shares;
  vec4 misc;
  vec4 lakes[32];
};
layout(std140, set = 3, binding = 10) uniform WavesBlock { Waves v; } waves;
// Height (x) and slope (y, z) of the unit wave at p.
vec3 wave_unit(vec2 p) {
  vec3 r = vec3(0.0);
  for (int i = 0; i < 4; ++i) {
    vec4 run = waves.v.runs[i];
    float ph = dot(run.xy, p) * run.z + run.w;
    r.x += waves.v.shares[i] * sin(ph);
    r.yz += run.xy * (waves.v.shares[i] * run.z * cos(ph));
  }
  return r;
}
float wave_height_for(vec2 p, float level) {
  int n = clamp(int(waves.v.misc.y), 0, 16);
  for (int i = 0; i < n; ++i) {
    vec4 box = waves.v.lakes[2 * i];
    vec4 lake = waves.v.lakes[2 * i + 1];
    if (p.x >= box.x && p.y >= box.y && p.x <= box.z && p.y <= box.w && abs(lake.x - level) <= 0.5) return lake.y;
  }
  return waves.v.misc.x;
}
)";

// Both stages must be compiled with the same entry macro. With OV_ENTRY_vs_spray the stages pass
// three values at locations 0 to 2, otherwise eight at locations 0 to 7, and both halves switch on
// that macro. The fine and the plain entry share the second set, because both end in `surface`.
// The ray marches stand under OV_FRAGMENT alone, since they use the global `screen_hit_t` and only
// the fragment main calls them.
constexpr std::string_view kBody = R"(const float TAU = 6.2831853;
const float WHITE_FROM = 0.12;
const float WHITE_FULL = 0.5;
const float EDGE_SOFT = 0.035;
const float FINE_FADE = 19.0;
const float FINE_END = 28.0;
const float WAKE_SLOPE = 2.2;
const float SCALE_WIDE = 28000.0;
const float SCALE_BODY = 13000.0;
const float LIFE_CELL = 2300.0;
const float LIFE_MEAN = 0.34;
const float LIFE_SHAPE = 0.6;
const float LIFE_MAP = 64.0;
const uint SPRAY_PUFFS = 10u;
const float WATER_NO_HISTORY = 0.5;

layout(std140, set = 1, binding = 0) uniform ChunkBlock { vec4 offset; } chunk;
layout(std140, set = 2, binding = 0) uniform SkyBlock { mat4 inv_view_proj; } sky;
layout(set = 2, binding = 1) uniform texture2D noise_tex;
layout(set = 2, binding = 2) uniform sampler noise_samp;
layout(set = 2, binding = 3) uniform texture2D life_tex;
layout(std140, set = 3, binding = 0) uniform WaterBlock {
  vec4 deep; vec4 shallow; vec4 foam; vec4 glint; vec4 glint_dir; vec4 reflect_light; vec4 reflect_box; vec4 misc;
  vec4 screen; vec4 mirror; mat4 mirror_proj; mat4 mirror_inv;
} water;
layout(set = 3, binding = 1) uniform texture2D below_tex;
layout(set = 3, binding = 2) uniform texture2D scene_depth;
layout(set = 3, binding = 3) uniform sampler lin_samp;
layout(set = 3, binding = 4) uniform texture2D reflect_tex;
layout(std140, set = 3, binding = 5) uniform WindBlock { Wind w; } wind;
layout(std140, set = 3, binding = 6) uniform NearMaskBlock { vec4 place; vec4 tiles; } near_mask;
layout(set = 3, binding = 7) uniform texture2D near_chunks;
layout(set = 3, binding = 8) uniform texture2D mirror_tex;
layout(set = 3, binding = 9) uniform texture2D mirror_depth;
// Texel loads of depth and float32 textures go through a nearest sampler: such formats cannot filter.
layout(set = 3, binding = 11) uniform sampler texel_samp;

// Negative cells go through int, then uint.
float hash_cell(vec2 c) {
  uvec2 u = uvec2(ivec2(floor(c)) + ivec2(65536));
  return float(pcg_hash((u.x * 1597334677u) ^ pcg_hash(u.y))) / 4294967295.0;
}
float hash2(vec2 p) { return lhash(p); }
float vnoise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash_cell(i), hash_cell(i + vec2(1.0, 0.0)), u.x),
             mix(hash_cell(i + vec2(0.0, 1.0)), hash_cell(i + vec2(1.0, 1.0)), u.x), u.y);
}
vec2 vnoise_slope(vec2 p) {
  return vec2(vnoise(p + vec2(0.2, 0.0)) - vnoise(p - vec2(0.2, 0.0)),
              vnoise(p + vec2(0.0, 0.2)) - vnoise(p - vec2(0.0, 0.2))) / 0.4;
}
float luma_of(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
vec2 wxz_of(vec2 p) { return p + view.cloud_drift.xy; }
float wind_here(vec2 xz, float shelter) {
  return min(1.0, (wind.w.dir_base.z + wind_gust(wind.w, xz)) * (1.0 - 0.65 * shelter));
}
vec2 wind_dir() {
  vec2 d = wind.w.dir_base.xy;
  return dot(d, d) <= 1e-8 ? vec2(1.0, 0.0) : normalize(d);
}
// Height (x) and slope (y, z) of the wind's small ripples.
vec3 wind_ripple(vec2 wp, float t) {
  vec2 d = wind_dir();
  vec2 side = vec2(-d.y, d.x);
  vec2 q = wp + 0.5 * vec2(vnoise(0.45 * wp + 0.2 * t), vnoise(0.45 * wp + 7.3 - 0.17 * t));
  vec2 dirs[3] = vec2[3](d, normalize(d + 0.7 * side), normalize(d - 0.55 * side));
  vec4 trains[3] = vec4[3](vec4(0.032, 2.4, 4.85, 0.0), vec4(0.022, 3.7, 6.0, 1.9), vec4(0.013, 5.3, 7.2, 4.1));
  vec3 r = vec3(0.0);
  for (int i = 0; i < 3; ++i) {
    float ph = dot(dirs[i], q) * trains[i].y - t * trains[i].z + trains[i].w;
    r.x += trains[i].x * sin(ph);
    r.yz += dirs[i] * (trains[i].x * trains[i].y * cos(ph));
  }
  return r * (0.45 + 1.1 * wind.w.dir_base.z);
}
vec2 small_share(float depth, vec2 flow) {
  float open = smoothstep(0.02, 0.2, depth);
  float running = smoothstep(0.05, 0.5, length(flow));
  return vec2(open * (1.0 - 0.45 * running), open * running);
}
float carried_noise(vec2 p, vec2 v, float t, float px) {
  float sum = 0.0;
  for (int k = 0; k < 2; ++k) {
    float ph = fract(t / 0.7 + 0.5 * float(k));
    vec2 q = p - v * ph * 0.7 + float(k) * vec2(5.7, 11.3);
    float two = 0.65 * vnoise(2.6 * q) + 0.35 * vnoise(6.1 * q);
    sum += mix(0.5, two, 1.0 - smoothstep(0.05, 0.2, px)) * (1.0 - abs(1.0 - 2.0 * ph));
  }
  return sum;
}
float small_lift(vec2 wp, float depth, vec2 flow, float steep, float t) {
  vec2 share = small_share(depth, flow);
  float lift = wind_ripple(wp, t).x * share.x;
  if (share.y > 0.0) {
    vec2 v = 0.45 * 1.4 * flow / max(length(flow), 0.001);
    lift += (carried_noise(0.45 * wp, v, t, 0.0) - 0.5) * (0.13 + 0.12 * smoothstep(0.1, 0.6, steep)) * share.y;
  }
  return lift;
}
float streaks(vec2 p, vec2 down, float run, float t, float px) {
  float n = 0.0;
  for (int k = 0; k < 2; ++k) {
    float ph = fract(t / 1.1 + 0.5 * float(k));
    vec2 q = p - down * run * ph * 1.1 + float(k) * vec2(3.1, 8.7);
    float s = 0.0;
    for (int j = 0; j < 5; ++j) s += vnoise(3.2 * (q + 0.4 * float(j) * down));
    n += s / 5.0 * (1.0 - abs(1.0 - 2.0 * ph));
  }
  return clamp(0.5 + 2.6 * (n - 0.5), 0.0, 1.0);
}
float caustic(vec2 p, float t) {
  vec2 q0 = 1.5 * p;
  vec2 q = q0 + 0.4 * vec2(vnoise(0.7 * q0 + 0.25 * t), vnoise(0.7 * q0 + 9.0 - 0.22 * t));
  float a = abs(vnoise(q + vec2(0.3 * t, 0.0)) - 0.5);
  float b = abs(vnoise(1.7 * q + vec2(4.0, -0.35 * t)) - 0.5);
  return max(1.0 - smoothstep(0.0, 0.07, a), 0.6 * (1.0 - smoothstep(0.0, 0.08, b)));
}
vec2 ripples(vec2 p, float t, float px) {
  vec2 dirs[4] = vec2[4](vec2(0.8, 0.6), vec2(-0.5, 0.86), vec2(0.2, -0.98), vec2(-0.9, -0.3));
  vec2 ks[4] = vec2[4](vec2(1.3, 0.9), vec2(2.1, 1.4), vec2(3.4, 1.9), vec2(5.3, 2.6));
  vec2 slope = vec2(0.0);
  for (int i = 0; i < 4; ++i) {
    float k = ks[i].x;
    float a = 0.05 / k * (1.0 - smoothstep(1.0, 4.0, px * k));
    slope += dirs[i] * (k * a * cos(dot(dirs[i], p) * k + t * ks[i].y));
  }
  return slope;
}
vec2 wind_waves(vec2 p, float t, float px, vec2 w) {
  vec2 side = vec2(-w.y, w.x);
  vec2 d0 = normalize(w + 0.35 * side);
  vec2 d1 = normalize(w - 0.42 * side);
  float k0 = 1.9;
  float k1 = 3.7;
  return d0 * (0.05 * (1.0 - smoothstep(1.0, 4.0, px * k0)) * cos(dot(d0, p) * k0 - t * sqrt(9.8 * k0))) +
         d1 * (0.045 * (1.0 - smoothstep(1.0, 4.0, px * k1)) * cos(dot(d1, p) * k1 - t * sqrt(9.8 * k1) + 1.7));
}
void wake_look(vec2 xz, vec2 wp, float px, out vec2 slope, out float foam, out float crest) {
  vec4 w = wake_surface(xz);
  float sharp = 1.0 - smoothstep(0.25, 1.0, px);
  slope = w.yz * WAKE_SLOPE * sharp;
  float fleck = 0.6 * vnoise(4.3 * wp) + 0.4 * vnoise(11.0 * wp);
  foam = smoothstep(0.3, 0.85, w.w * (0.25 + 1.3 * mix(fleck, 0.5, smoothstep(0.05, 0.3, px))));
  crest = smoothstep(0.003, 0.012, w.x) * smoothstep(0.02, 0.08, length(w.yz)) * (1.0 - smoothstep(0.3, 1.5, px));
}
bool near_drawn(vec2 xz) {
  vec2 c = (xz - near_mask.place.xy) / near_mask.place.z;
  if (c.x < 0.0 || c.y < 0.0 || c.x >= near_mask.place.w || c.y >= near_mask.place.w) return false;
  return texelFetch(sampler2D(near_chunks, texel_samp), ivec2(floor(c)), 0).r > 0.5;
}
float near_plane() { return view.view_proj[3][2]; }
vec2 clip_uv(vec4 c) { return vec2(c.x / c.w * 0.5 + 0.5, 0.5 - c.y / c.w * 0.5); }
bool on_screen(vec2 uv) { return uv.x >= 0.0 && uv.x <= 1.0 && uv.y >= 0.0 && uv.y <= 1.0; }
float below_z(vec2 uv) {
  ivec2 last = max(ivec2(water.screen.zw) - 1, ivec2(0));
  ivec2 texel = clamp(ivec2(uv * water.screen.zw), ivec2(0), last);
  float d = texelFetch(sampler2D(scene_depth, texel_samp), texel, 0).r;
  return d > 0.0 ? min(near_plane() / d, 60000.0) : 60000.0;
}
vec3 below_rgb(vec2 uv) {
  vec2 at = clamp(uv * view.picture.xy, 0.5 / view.picture.zw, (water.screen.zw - 0.5) / view.picture.zw);
  return textureLod(sampler2D(below_tex, lin_samp), at, 0.0).rgb;
}
float stands_at(vec3 q) {
  vec4 c = view.view_proj * vec4(q, 1.0);
  if (c.w <= 0.1) return 0.0;
  vec2 uv = clip_uv(c);
  if (!on_screen(uv)) return 0.0;
  float z = below_z(uv);
  return z <= c.w - 0.05 && z >= c.w - 0.7 ? 1.0 : 0.0;
}
vec3 sky_at(vec3 d) { return mix(view.fog_color.rgb, view.sky_zenith.rgb, smoothstep(0.02, 0.55, d.y)); }
float cloud_shape_at(vec2 xz, float lod) {
  vec2 q = xz + view.cloud_drift.xy - view.cloud_drift.zw;
  vec2 c = q / LIFE_CELL - 0.5;
  vec2 f = fract(c);
  f = f * f * (3.0 - 2.0 * f);
  float life = textureLod(sampler2D(life_tex, noise_samp), (floor(c) + 0.5 + f) / LIFE_MAP, 0.0).r;
  float wide = textureLod(sampler2D(noise_tex, noise_samp), q / SCALE_WIDE, max(lod - 2.0, 0.0)).r;
  vec4 body = textureLod(sampler2D(noise_tex, noise_samp), q / SCALE_BODY, max(lod, 0.0));
  float n = 0.22 * wide + 0.78 * mix(body.r, body.g, view.cloud_form.z) +
            (life - LIFE_MEAN) * LIFE_SHAPE * view.cloud_form.z;
  return smoothstep(view.cloud_form.x, view.cloud_form.x + view.cloud_form.y, n);
}
vec3 cloud_mirror(vec3 sky_c, vec3 p, vec3 d) {
  if (view.cloud_form.x > 1.5 || view.cloud_slab.w <= 0.0 || p.y > view.cloud_slab.x) return sky_c;
  float t = (view.cloud_slab.x - p.y) / max(d.y, 0.03);
  float s = cloud_shape_at(p.xz + d.xz * t, clamp(log2(max(t, 1e-6) / 3000.0), 0.0, 4.0));
  float a = smoothstep(0.0, 0.35, s) * (1.0 - smoothstep(6000.0, 30000.0, t));
  vec3 veil = 1.2 * view.cloud_amb_base.rgb + 0.35 * view.cloud_light.rgb;
  return mix(sky_c, veil, 0.6 * a);
}
float edge_of(vec2 uv) { return min(min(uv.x, 1.0 - uv.x), min(uv.y, 1.0 - uv.y)); }
vec4 far_seen(vec3 dir) {
  vec4 c = view.view_proj * vec4(view.eye.xyz + 5000.0 * dir, 1.0);
  if (c.w <= 0.1) return vec4(0.0);
  vec2 uv = clip_uv(c);
  if (!on_screen(uv)) return vec4(0.0);
  float z = below_z(uv);
  float sure = smoothstep(180.0, 320.0, z) * (z < 59000.0 ? 1.0 : 0.0) * smoothstep(0.0, 0.04, edge_of(uv));
  return vec4(below_rgb(uv), sure);
}
vec3 beyond_reach(vec3 p, vec3 d, vec4 f) {
  vec3 s = cloud_mirror(sky_at(d), p, d);
  vec4 a = far_seen(normalize(f.xyz + vec3(0.0, f.w, 0.0)));
  vec4 b = far_seen(normalize(f.xyz - vec3(0.0, f.w, 0.0)));
  float w = a.a + b.a;
  if (w <= 0.0) return s;
  return mix(s, (a.rgb * a.a + b.rgb * b.a) / w, 0.5 * w);
}
#ifdef OV_FRAGMENT
float screen_hit_t = 0.0;
vec4 screen_mirror(vec3 p, vec3 d) {
  float t = 0.0;
  float stride = 0.35;
  float previous = 0.0;
  bool was_front = false;
  for (int i = 0; i < 28; ++i) {
    vec4 c = view.view_proj * vec4(p + d * t, 1.0);
    if (c.w <= 0.1) break;
    vec2 uv = clip_uv(c);
    if (!on_screen(uv)) break;
    bool behind = below_z(uv) < c.w;
    if (behind && was_front) {
      float a = previous;
      float b = t;
      for (int k = 0; k < 5; ++k) {
        float m = 0.5 * (a + b);
        vec4 cm = view.view_proj * vec4(p + d * m, 1.0);
        vec2 um = clip_uv(cm);
        if (cm.w > 0.1 && on_screen(um) && below_z(um) < cm.w) b = m; else a = m;
      }
      vec4 cb = view.view_proj * vec4(p + d * b, 1.0);
      vec2 ub = clamp(clip_uv(cb), vec2(0.0), vec2(1.0));
      float z = below_z(ub);
      if (cb.w - z < 0.4 + 0.03 * cb.w + 2.0 * (b - a)) {
        screen_hit_t = b;
        return vec4(below_rgb(ub), smoothstep(0.0, 0.06, edge_of(ub)));
      }
    }
    was_front = !behind;
    previous = t;
    t += stride;
    stride *= 1.22;
  }
  return vec4(0.0);
}
// -1: no answer; 0: the ray escapes to the sky; 1: a hit, its colour in rgb.
float mirror_at(vec3 p, vec3 d, out vec3 rgb, out float tt) {
  rgb = vec3(0.0);
  tt = 0.0;
  if (water.mirror.z < 0.5) return -1.0;
  ivec2 size = textureSize(sampler2D(mirror_depth, texel_samp), 0);
  float t = 2000.0;
  vec3 hit = p + d * t;
  vec2 uv = vec2(0.0);
  for (int r = 0; r < 4; ++r) {
    vec4 c = water.mirror_proj * vec4(p + d * t, 1.0);
    if (c.w <= 0.001) return -1.0;
    uv = clip_uv(c);
    if (!on_screen(uv)) return -1.0;
    ivec2 texel = clamp(ivec2(uv * water.mirror.xy * vec2(size)), ivec2(0), size - 1);
    float md = texelFetch(sampler2D(mirror_depth, texel_samp), texel, 0).r;
    if (md <= 0.0) {
      tt = 100000.0;
      return 0.0;
    }
    vec4 h = water.mirror_inv * vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, md, 1.0);
    hit = h.xyz / h.w;
    float along = dot(hit - p, d);
    if (along < 0.05) return -1.0;
    t = along;
  }
  if (distance(hit, p + d * dot(hit - p, d)) > 0.3 + 0.04 * t) return -1.0;
  rgb = textureLod(sampler2D(mirror_tex, lin_samp), uv * water.mirror.xy, 0.0).rgb;
  tt = t;
  return 1.0;
}
vec2 reflect_uv(vec3 q) { return (q.xz - water.reflect_box.xy) / water.reflect_box.z; }
vec4 reflect_texel(vec3 q) {
  ivec2 n = textureSize(sampler2D(reflect_tex, texel_samp), 0);
  ivec2 c = clamp(ivec2(floor(reflect_uv(q) * vec2(n))), ivec2(0), n - 1);
  return texelFetch(sampler2D(reflect_tex, texel_samp), c, 0);
}
bool reflect_hit(vec3 q, vec4 h) {
  float y = q.y + water.misc.x;
  return y < h.r || (h.b > 0.5 && y < h.g && (h.b > 2.5 || y > h.a));
}
vec3 reflection(vec3 p, vec3 d0, vec4 f) {
  vec3 d = vec3(d0.x, max(d0.y, 0.015), d0.z);
  if (water.reflect_box.w < 0.5) return beyond_reach(p, d, f);
  float t = 0.6;
  float previous = 0.0;
  for (int i = 0; i < 30; ++i) {
    vec3 q = p + d * t;
    if (!on_screen(reflect_uv(q))) break;
    vec4 h = reflect_texel(q);
    if (reflect_hit(q, h)) {
      float a = previous;
      float b = t;
      for (int k = 0; k < 5; ++k) {
        float m = 0.5 * (a + b);
        vec4 hm = reflect_texel(p + d * m);
        if (reflect_hit(p + d * m, hm)) {
          b = m;
          h = hm;
        } else {
          a = m;
        }
      }
      vec3 qb = p + d * b;
      float y = qb.y + water.misc.x;
      bool crown = !(y < h.r);
      vec3 albedo = h.b > 2.5 ? vec3(0.22, 0.2, 0.18)
                  : h.b > 1.5 ? vec3(0.07, 0.12, 0.05)
                  : h.b > 0.5 ? vec3(0.04, 0.08, 0.05) : vec3(0.08, 0.11, 0.05);
      vec2 wq = wxz_of(qb.xz);
      float up = 0.15 + 0.6 * clamp((qb.y - p.y) / 30.0, 0.0, 1.0);
      vec3 normal;
      if (crown) {
        up = clamp((y - h.a) / max(h.g - h.a, 0.5), 0.0, 1.0);
        vec2 cc = fract(wq / 3.2) - 0.5;
        normal = normalize(vec3(1.6 * cc.x, 0.6 + up, 1.6 * cc.y));
        float k = hash_cell(floor(wq / 3.2));
        albedo *= vec3(1.1 + 0.5 * k, 1.15 + 0.35 * k, 1.0 + 0.2 * (1.0 - k));
      } else {
        float hx = reflect_texel(qb + vec3(2.0, 0.0, 0.0)).r - reflect_texel(qb - vec3(2.0, 0.0, 0.0)).r;
        float hz = reflect_texel(qb + vec3(0.0, 0.0, 2.0)).r - reflect_texel(qb - vec3(0.0, 0.0, 2.0)).r;
        normal = normalize(vec3(-hx, 4.0, -hz));
        albedo = mix(albedo, vec3(0.13, 0.12, 0.11), smoothstep(0.25, 0.5, length(vec2(hx, hz)) / 4.0)) *
                 mix(0.55, 1.0, smoothstep(0.2, 1.6, qb.y - p.y));
      }
      float lit = 0.5 + 0.75 * max(dot(normal, normalize(water.glint_dir.xyz + vec3(0.0, 0.25, 0.0))), 0.0);
      vec3 c = albedo * water.reflect_light.rgb * (0.55 + 0.5 * up) * lit * (0.88 + 0.24 * hash_cell(floor(0.5 * wq)));
      c = mix(c, ov_haze_color(d, b), ov_haze_factor(qb, b + distance(p, view.eye.xyz)));
      float e = edge_of(reflect_uv(qb)) * water.reflect_box.z;
      return mix(beyond_reach(p, d, f), c, smoothstep(2.0, 28.0, e));
    }
    previous = t;
    t = 1.14 * t + 0.35;
  }
  return beyond_reach(p, d, f);
}
vec3 broken_mirror(vec3 p, vec3 d) {
  float shelter = water.reflect_box.w > 0.5 ? clamp(fract(reflect_texel(p).b) / 0.45, 0.0, 1.0) : 0.0;
  vec3 around = vec3(0.025, 0.05, 0.045) * luma_of(water.reflect_light.rgb);
  vec3 s = sky_at(vec3(d.x, max(d.y, 0.2), d.z));
  vec3 muted = mix(s, vec3(luma_of(s)), 0.3) * 0.8;
  float open = smoothstep(0.0, 1.0, d.y) * (1.0 - 0.7 * shelter);
  return mix(around, muted, 0.1 + 0.5 * open);
}
#endif

#ifdef OV_VERTEX
#ifdef OV_ENTRY_vs_spray
layout(location = 0) in vec4 spray_place;
layout(location = 1) in vec2 spray_flow;
layout(location = 0) out vec3 s_world;
layout(location = 1) out vec2 s_corner;
layout(location = 2) out float s_alpha;
const vec2 SPRAY_CORNERS[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, -1.0),
                                      vec2(1.0, 1.0), vec2(-1.0, 1.0));
void main() {
  uint i = uint(gl_VertexIndex);
  uint s = i / 6u;
  vec2 corner = SPRAY_CORNERS[i % 6u];
  vec3 base = chunk.offset.xyz + spray_place.xyz;
  uint seed = pcg_hash(s + 64u * pcg_hash(floatBitsToUint(spray_place.x + 131.0 * spray_place.z)));
  float r0 = float(pcg_hash(seed)) / 4294967295.0;
  float r1 = float(pcg_hash(seed + 1u)) / 4294967295.0;
  float r2 = float(pcg_hash(seed + 2u)) / 4294967295.0;
  float r3 = float(pcg_hash(seed + 3u)) / 4294967295.0;
  vec2 down = spray_flow / max(length(spray_flow), 0.001);
  vec2 side = vec2(-down.y, down.x);
  bool puff = s < SPRAY_PUFFS;
  float life = puff ? 1.1 + 0.7 * r0 : 0.35 + 0.3 * r0;
  float age = fract(view.params.x / life + r1);
  float t = age * life;
  vec2 start = side * (r2 - 0.5) * 1.1 + down * (r3 - 0.5) * 0.5;
  vec3 p = base + vec3(start.x, 0.03, start.y);
  float size;
  float alpha;
  if (puff) {
    p += vec3(0.35 * down.x * t, 0.05 + 0.12 * t, 0.35 * down.y * t);
    size = 0.1 + 0.16 * age;
    alpha = 0.09 * sin(3.14159 * age);
  } else {
    vec2 v = down * (0.3 + 0.9 * r3) + side * (r0 - 0.5);
    float up = (1.2 + 1.6 * r2) * (0.5 + 0.5 * spray_place.w);
    p += vec3(v.x * t, up * t - 4.9 * t * t, v.y * t);
    size = 0.016 + 0.022 * r1;
    alpha = p.y > base.y ? 1.0 - 0.7 * age : 0.0;
  }
  alpha *= spray_place.w * (1.0 - smoothstep(30.0, 44.0, distance(base, view.eye.xyz)));
  vec3 to_eye = normalize(view.eye.xyz - p);
  vec3 right = normalize(cross(vec3(0.0, 1.0, 0.0), to_eye));
  vec3 over = cross(to_eye, right);
  p += (right * corner.x + over * corner.y) * size;
  gl_Position = view.view_proj * vec4(p, 1.0);
  s_world = p;
  s_corner = corner;
  s_alpha = alpha;
}
#else
layout(location = 0) out vec3 v_world;
layout(location = 1) out float v_depth;
layout(location = 2) out vec2 v_flow;
layout(location = 3) out float v_along;
layout(location = 4) out float v_peat;
layout(location = 5) out float v_wave;
layout(location = 6) flat out float v_middle;
layout(location = 7) out vec2 v_slope;
void surface(vec3 pos, float depth, vec2 flow, float along, float peat, vec2 slope, bool fine) {
  vec3 p = chunk.offset.xyz + pos;
  float open = smoothstep(0.4, 4.5, depth) * (1.0 - smoothstep(0.05, 0.5, length(flow)));
  float wave = wave_height_for(p.xz, p.y) * open * (1.0 - smoothstep(110.0, 200.0, distance(p, view.eye.xyz)));
  p.y += wave_unit(p.xz).x * wave;
  p.y += wake_surface(p.xz).x * smoothstep(-0.02, 0.05, depth);
  if (fine) {
    p.y += small_lift(wxz_of(p.xz), depth, flow, length(slope), view.params.x) *
           (1.0 - smoothstep(FINE_FADE, FINE_END, distance(p.xz, view.eye.xz)));
  }
  gl_Position = view.view_proj * vec4(p, 1.0);
  v_world = p;
  v_depth = depth;
  v_flow = flow;
  v_along = along;
  v_peat = peat;
  v_wave = wave;
  v_middle = chunk.offset.w;
  v_slope = slope;
}
#ifdef OV_ENTRY_vs_fine
layout(location = 0) in vec2 cell_uv;
layout(location = 1) in vec2 fine_origin;
layout(location = 2) in vec4 fine_a0;
layout(location = 3) in vec4 fine_a1;
layout(location = 4) in vec4 fine_a2;
layout(location = 5) in vec4 fine_a3;
layout(location = 6) in vec4 fine_b0;
layout(location = 7) in vec4 fine_b1;
layout(location = 8) in vec4 fine_b2;
layout(location = 9) in vec4 fine_b3;
void main() {
  float u = cell_uv.x;
  float v = cell_uv.y;
  vec4 a;
  vec4 b;
  if (v <= u) {
    a = (1.0 - u) * fine_a0 + (u - v) * fine_a1 + v * fine_a2;
    b = (1.0 - u) * fine_b0 + (u - v) * fine_b1 + v * fine_b2;
  } else {
    a = (1.0 - v) * fine_a0 + u * fine_a2 + (v - u) * fine_a3;
    b = (1.0 - v) * fine_b0 + u * fine_b2 + (v - u) * fine_b3;
  }
  surface(vec3(fine_origin.x + u, a.x, fine_origin.y + v), a.y, a.zw, b.x, b.y, b.zw, true);
}
#else
layout(location = 0) in vec3 in_pos;
layout(location = 1) in float in_depth;
layout(location = 2) in vec2 in_flow;
layout(location = 3) in float in_along;
layout(location = 4) in float in_peat;
layout(location = 5) in vec2 in_slope;
void main() { surface(in_pos, in_depth, in_flow, in_along, in_peat, in_slope, false); }
#endif
#endif
#endif

#ifdef OV_FRAGMENT
layout(location = 0) out vec4 out_colour;
layout(location = 1) out vec4 out_velocity;
#ifdef OV_ENTRY_vs_spray
layout(location = 0) in vec3 s_world;
layout(location = 1) in vec2 s_corner;
layout(location = 2) in float s_alpha;
void main() {
  float disc = 1.0 - smoothstep(0.0, 1.0, length(s_corner));
  float a = s_alpha * min(1.4 * disc, 1.0);
  if (a < 0.004) discard;
  out_colour = vec4(ov_air(water.foam.rgb * mix(1.0, 0.85, water.shallow.w), s_world), a);
  out_velocity = vec4(ov_motion(s_world, s_world), WATER_NO_HISTORY, 0.0);
}
#else
layout(location = 0) in vec3 v_world;
layout(location = 1) in float v_depth;
layout(location = 2) in vec2 v_flow;
layout(location = 3) in float v_along;
layout(location = 4) in float v_peat;
layout(location = 5) in float v_wave;
layout(location = 6) flat in float v_middle;
layout(location = 7) in vec2 v_slope;
void main() {
  // 1. Footprint, discards and the look.
  vec3 world = v_world;
  vec3 dwx = dFdx(world);
  vec3 dwy = dFdy(world);
  float px = max(length(fwidth(world.xz)), 0.001);
  if (v_middle > 0.5 && near_drawn(world.xz)) discard;
  if (v_depth < 0.0) discard;
  float t = view.params.x;
  vec2 wp = wxz_of(world.xz);
  vec2 wd = wind_dir();
  float clear = water.deep.w;
  float day = water.shallow.w;
  float tint = water.glint_dir.w;
  float open_day = min(1.25 * view.valley_look.z, 1.0);
  float depth = max(v_depth, 0.0);
  vec3 eye = view.eye.xyz;
  float dist = distance(world, eye);
  float flat_dist = distance(world.xz, eye.xz);
  float steep = length(v_slope);

  vec2 slope = vec2(0.0);
  float rough = 0.6;
  float boil = 0.0;
  float fast = 0.0;
  vec2 flow = v_flow * smoothstep(0.0, 0.35, depth);
  float speed = length(flow);
  if (speed > 0.03) {
    // 2. Running water.
    vec2 al = flow / speed;
    fast = smoothstep(0.3, 2.0, speed);
    for (int k = 0; k < 2; ++k) {
      float ph = fract(t / 1.6 + 0.5 * float(k));
      float weight = 1.0 - abs(1.0 - 2.0 * ph);
      vec2 q = wp - flow * ph * 1.6 + float(k) * vec2(17.3, 9.1);
      slope += (vnoise_slope(1.7 * q) * 0.045 * (1.0 - smoothstep(0.15, 0.6, px)) +
                vnoise_slope(4.3 * q) * 0.018 * (1.0 - smoothstep(0.06, 0.25, px))) * weight;
      boil += (vnoise(0.32 * q + 7.0 * float(k)) - 0.5) * weight;
    }
    slope *= 0.6 + 1.8 * fast;
    float riffle = fast * (1.0 - smoothstep(0.35, 1.3, depth));
    slope += al * (cos(v_along * TAU / 0.9 + 1.6 * vnoise(0.5 * wp)) * 0.16 * riffle * (1.0 - smoothstep(0.2, 0.8, px)));
  } else {
    // 3. Still water.
    float w = wind.w.dir_base.z;
    if (water.reflect_box.w > 0.5) {
      w = mix(w, wind_here(wp, fract(reflect_texel(world).b) / 0.45), smoothstep(0.0, 0.15, edge_of(reflect_uv(world))));
    }
    vec2 drift = wp - 2.2 * wd * t;
    float paw = smoothstep(0.45, 0.8, 0.7 * vnoise(drift / 11.0) + 0.3 * vnoise(drift / 3.7));
    rough = clamp(w * (0.5 + 0.9 * paw), 0.0, 1.0);
    slope = ripples(wp, t, px) * (0.25 + 0.9 * rough) * 0.5 + wind_waves(wp, t, px, wd) * (0.2 + 1.6 * rough);
  }
  // 4. Fine ripples, wakes and big waves.
  float small = (1.0 - smoothstep(19.0, 28.0, flat_dist)) * (1.0 - smoothstep(0.08, 0.3, px));
  slope += wind_ripple(wp, t).yz * small_share(depth, v_flow).x * small;
  vec2 wake_slope;
  float wake_foam;
  float crest;
  wake_look(world.xz, wp, px, wake_slope, wake_foam, crest);
  slope += wake_slope;
  slope += wave_unit(world.xz).yz * v_wave * (1.0 - smoothstep(0.5, 2.0, px));
  // 5. Chop for the reflection normal.
  vec3 forward = vec3(view.view_proj[0].w, view.view_proj[1].w, view.view_proj[2].w);
  vec2 vd = normalize(forward.xz + vec2(0.00001, 0.0));
  vec2 vs = vec2(-vd.y, vd.x);
  float ca = dot(wp, vd);
  float cs = dot(wp, vs);
  float amp = (0.55 + 0.6 * rough + 0.8 * smoothstep(0.05, 0.6, speed)) * (1.0 - 0.3 * v_peat);
  float wob1 = vnoise(vec2(0.6 * cs + 3.1, 1.4 * ca - 0.12 * t)) + 0.6 * vnoise(vec2(1.7 * cs - 1.3, 3.1 * ca + 0.2 * t));
  float ph1 = 11.0 * ca + 3.0 * wob1 - 1.3 * t;
  float f1 = 1.0 - smoothstep(0.03, 0.1, px);
  float wob2 = vnoise(vec2(0.3 * cs - 7.4, 0.6 * ca + 0.05 * t));
  float ph2 = 4.2 * ca + 3.0 * wob2 - 0.7 * t;
  float f2 = 1.0 - smoothstep(0.08, 0.3, px);
  float brk1 = smoothstep(0.45, 0.7, vnoise(vec2(2.2 * cs + 17.0, 5.0 * ca + 17.0)));
  float brk2 = smoothstep(0.35, 0.65, vnoise(vec2(0.9 * cs - 5.0, 2.0 * ca - 5.0)));
  vec2 chop = amp * ((vs * sin(ph1) * 0.035 * (0.5 + 0.6 * wob1) + vd * cos(1.3 * ph1) * 0.02) * f1 * (0.4 + 0.6 * brk1) +
                     (vs * sin(ph2) * 0.022 + vd * cos(ph2) * 0.012) * f2 * (0.5 + 0.5 * brk2));
  // 6. The surface's own normal; obstacle wakes.
  vec3 lie_up = cross(dwx, dwy);
  lie_up = dot(lie_up, lie_up) > 0.0 ? normalize(lie_up) : vec3(0.0, 1.0, 0.0);
  if (lie_up.y < 0.0) lie_up = -lie_up;
  bool front = dot(eye - world, lie_up) > 0.0;
  float wake = 0.0;
  float bow = 0.0;
  if (front && speed > 0.12 && dist < 50.0) {
    vec2 al = flow / speed;
    vec2 side = vec2(-al.y, al.x);
    vec2 tilt = -lie_up.xz / max(lie_up.y, 0.2);
    for (int k = 0; k < 5; ++k) {
      float d = 0.15 + 0.135 * float(k * k);
      for (int j = -1; j <= 1; ++j) {
        vec2 q = world.xz - al * d + side * (0.28 * d * float(j));
        float y = world.y + dot(tilt, q - world.xz);
        wake += stands_at(vec3(q.x, y, q.y)) * (1.0 - d / 2.6) * (j == 0 ? 1.0 : 0.6);
      }
    }
    wake = clamp(0.3 * wake, 0.0, 1.0);
    float up = dot(tilt, al);
    vec3 ahead = vec3(al.x, up, al.y);
    bow = 0.45 * stands_at(world + ahead * 0.1) + 0.35 * stands_at(world + ahead * 0.2) +
          0.2 * stands_at(world + ahead * 0.32);
    float broke = carried_noise(wp, 1.2 * speed * al, t, px);
    slope += side * ((broke - 0.5) * 0.3 * wake) - al * (0.22 * bow);
    float run = smoothstep(0.12, 0.9, speed) * smoothstep(3.0, 9.0, dist);
    bow *= run;
    wake *= run * smoothstep(0.5, 0.85, broke + 0.35 * wake);
  }
  // 7. Normal and light.
  vec3 n = normalize(vec3(-slope.x, 1.0, -slope.y));
  vec3 v = normalize(eye - world);
  if (!front) n = -n;
  float sun = sun_shadow(world, vec3(0.0, 1.0, 0.0), dwx, dwy);
  float lit = mix(1.0, mix(0.42, 1.0, sun), day);
  // 8. Refraction.
  vec2 suv = gl_FragCoord.xy * water.screen.xy;
  float view_z = (view.view_proj * vec4(world, 1.0)).w;
  float per_z = dist / max(view_z, 0.001);
  float z0 = below_z(suv);
  vec3 right = normalize(vec3(view.view_proj[0][0], view.view_proj[1][0], view.view_proj[2][0]));
  vec3 upr = normalize(vec3(view.view_proj[0][1], view.view_proj[1][1], view.view_proj[2][1]));
  vec3 sd = vec3(-slope.x, 0.0, -slope.y);
  vec2 bend = vec2(dot(right, sd) * water.screen.x / water.screen.y, -dot(upr, sd));
  vec2 buv = suv + bend * (min(max(z0 - view_z, 0.0) * per_z, 2.0) * 0.6 / max(view_z, 0.5));
  float bz = below_z(buv);
  vec3 bed = below_rgb(buv);
  if (bz < view_z + 0.01) {
    buv = suv;
    bz = z0;
    bed = below_rgb(suv);
  }
  float thick = max(bz - view_z, 0.0) * per_z;
  float col = max(dot(world - eye, lie_up) * (1.0 - bz / max(view_z, 0.001)), 0.0);
  float col0 = max(dot(world - eye, lie_up) * (1.0 - z0 / max(view_z, 0.001)), 0.0);
  float edge = mix(depth, col0, 1.0 - smoothstep(30.0, 45.0, dist));
  float peat = v_peat * smoothstep(0.03, 0.3, depth);
  if (front) {
    bed *= mix(1.0, 0.82, smoothstep(0.0, 0.12, col));
    vec3 bed_point = eye + (world - eye) * (bz / max(view_z, 0.001));
    bed *= 1.0 + day * sun * 0.9 * caustic(wxz_of(bed_point.xz), t) * smoothstep(0.03, 0.3, col) * exp(-0.7 * col) *
                     (1.0 - v_peat) * (1.0 - smoothstep(0.02, 0.12, px));
  }
  // 9. Body colour.
  vec3 shallow = water.shallow.rgb;
  vec3 deep = water.deep.rgb;
  vec3 colour = mix(shallow, deep, smoothstep(0.0, 3.5, depth));
  colour = mix(colour, deep * vec3(0.3, 0.24, 0.16), peat);
  float tilted = smoothstep(0.03, 0.15, steep);
  float eff = min(thick, 1.7 * col) / (1.0 + 1.2 * tilted);
  vec3 take = mix(mix(vec3(0.7, 0.24, 0.22), vec3(0.62, 0.34, 0.4), tint), vec3(1.4, 0.4, 0.35), open_day);
  vec3 trans = front ? exp(-eff * take * (1.0 + 6.0 * peat) / max(clear, 0.05)) : vec3(0.65);
  vec3 body = mix(colour, mix(shallow, deep, smoothstep(0.0, 3.2, eff)), 1.0 - peat) * lit;
  colour = bed * trans + body * (1.0 - trans);
  // 10. Reflection.
  vec3 nr = normalize(vec3(-1.8 * slope.x - chop.x, 1.0, -1.8 * slope.y - chop.y));
  if (!front) nr = -nr;
  vec3 r = reflect(-v, n);
  vec3 rr = reflect(-v, nr);
  float fresnel = 0.02 + 0.98 * pow(1.0 - clamp(dot(n, v), 0.0, 1.0), 5.0);
  vec3 rf = reflect(-v, front ? vec3(0.0, 1.0, 0.0) : vec3(0.0, -1.0, 0.0));
  vec4 far = vec4(rr.x, mix(rf.y, rr.y, 0.3 + 0.4 * rough), rr.z, 0.006 + 0.012 * rough);
  vec3 rs = reflect(-v, normalize(vec3(-0.55 * slope.x - chop.x, 1.0, -0.55 * slope.y - chop.y)));
  vec3 rsd = vec3(rs.x, max(rs.y, 0.02), rs.z);
  vec3 mirrored;
  float mirror_t;
  vec3 m_rgb;
  float m_t;
  float found = mirror_at(world, rsd, m_rgb, m_t);
  if (front && found > 0.5) {
    mirrored = mix(m_rgb, shallow, 0.12) * 0.88;
    mirror_t = m_t;
  } else if (front && found > -0.5) {
    vec3 rd = vec3(rr.x, max(rr.y, 0.015), rr.z);
    mirrored = cloud_mirror(sky_at(rd), world, rd);
    mirror_t = 100000.0;
  } else {
    mirrored = reflection(world, rr, far);
    mirror_t = 0.0;
  }
  if (front) {
    vec4 seen = screen_mirror(world, rsd);
    float close = mirror_t <= 0.0 ? 1.0 : 1.0 - smoothstep(4.0, 10.0, screen_hit_t);
    float first = screen_hit_t <= mirror_t + 0.5 ? 1.0 : 0.0;
    mirrored = mix(mirrored, mix(seen.rgb, shallow, 0.12) * 0.88, seen.a * close * first);
  }
  mirrored = mix(mirrored, sky_at(vec3(rr.x, abs(rr.y) + 0.2, rr.z)) * 0.9, 0.3 * rough * rough * (1.0 - tilted));
  if (front && tilted > 0.0) mirrored = mix(mirrored, broken_mirror(world, reflect(-v, lie_up)), tilted);
  vec3 hue = shallow / max(luma_of(shallow), 0.0001);
  mirrored *= mix(vec3(1.0), clamp(hue, 0.3, 1.8), mix(mix(0.55, 0.85, open_day), 1.0, 1.0 - water.glint.w));
  float amount = clamp(mix(0.42, 0.1, clear) + 1.05 * fresnel, 0.0, mix(mix(0.75, 0.55, tint), 0.36, open_day)) *
                 (1.0 - 0.4 * v_peat) * (1.0 - 0.8 * tilted) * water.glint.w;
  colour = mix(colour, mirrored, amount);
  // 11. Glints.
  float breeze = clamp(wind.w.dir_base.z, 0.0, 1.0);
  float lobe = pow(max(dot(r, water.glint_dir.xyz), 0.0), mix(24.0, 14.0, open_day) / (1.0 + 0.9 * breeze));
  vec2 cell = floor(16.0 * wp);
  float twinkle = hash2(cell + 17.0 * floor(5.0 * t + 7.0 * hash2(cell)));
  float fine_px = smoothstep(0.04, 0.25, px);
  float sparkle = mix(step(1.0 - lobe * mix(0.45, 0.6, open_day) * (1.0 + 0.5 * breeze), twinkle), 0.3 * lobe, fine_px) *
                  mix(1.0 - smoothstep(0.2, 0.42, length(fract(16.0 * wp) - 0.5)), 1.0, fine_px);
  colour += water.glint.rgb * (2.4 * sparkle + 0.35 * lobe) * mix(1.0, sun, day);
  // 12. Rain rings.
  vec3 foam = water.foam.rgb;
  if (water.foam.w > 0.01) {
    float ring = ov_rain_rings(wp, t, water.foam.w) * (1.0 - smoothstep(0.06, 0.25, px)) *
                 (1.0 - smoothstep(WHITE_FROM, 0.35, steep));
    colour = mix(colour, mix(sky_at(vec3(rr.x, 0.3, rr.z)), foam * lit, 0.5) * 1.1 + 0.01, 0.5 * ring);
    colour += foam * lit * ring * 0.05;
  }
  // 13. Shore lapping.
  float wet = edge >= 0.003 ? 1.0 : 0.0;
  float lap = 0.03 + 0.015 * sin(1.3 * t + 0.7 * wp.x + 0.5 * wp.y);
  float lap_break = 0.45 + 0.55 * smoothstep(0.25, 0.65, vnoise(1.3 * wp + 0.05 * t));
  float shore = (1.0 - smoothstep(0.45 * lap, lap, edge)) * wet * lap_break;
  colour = mix(colour, 1.05 * colour + 0.3 * shallow * lit, (1.0 - smoothstep(0.0, 0.08, edge)) * wet * (1.0 - v_peat));
  colour = mix(colour, foam * lit, 0.5 * shore * (0.4 + 0.6 * clear) * (1.0 - 0.6 * v_peat));
  // 14. Foam of obstacles and wakes; boil.
  colour = mix(colour, 1.05 * foam * lit, 0.55 * clamp(wake + 0.5 * bow, 0.0, 1.0));
  colour = mix(colour, sky_at(vec3(rr.x, 0.35, rr.z)) * 1.1 + 0.02, 0.35 * crest);
  colour = mix(colour, 1.08 * foam * lit, 0.7 * wake_foam);
  colour = mix(colour, 1.18 * colour + 0.012, smoothstep(0.12, 0.32, boil) * (0.35 + 0.65 * fast));
  // 15. Chutes and falls.
  float chute = tilted;
  if (front && chute > 0.0) {
    float fall = smoothstep(WHITE_FROM, WHITE_FULL, steep);
    vec2 down = v_flow / max(length(v_flow), 0.001);
    float run = max(length(v_flow), 1.0 + 8.0 * steep);
    float s = streaks(1.7 * wp, down, 1.7 * run, t, 1.7 * px);
    vec2 across = vec2(-down.y, down.x);
    float ridge = (s - 0.5) * (1.0 - smoothstep(0.1, 0.4, px));
    colour = mix(colour, 1.35 * colour + 0.06 * foam * lit, 0.7 * chute * smoothstep(0.04, 0.16, ridge));
    colour *= 1.0 - 0.18 * chute * smoothstep(0.04, 0.16, -ridge);
    float glint2 = pow(max(dot(reflect(-v, normalize(n + 1.5 * ridge * vec3(across.x, 0.0, across.y))), water.glint_dir.xyz), 0.0), 40.0);
    float spark = step(0.86, hash2(floor(22.0 * wp) + 13.0 * floor(8.0 * t))) * smoothstep(0.08, 0.2, ridge);
    colour += water.glint.rgb * glint2 * (0.6 + 3.0 * spark) * chute * mix(1.0, sun, day);
    float broke = carried_noise(1.9 * wp, 1.9 * run * down, t, 1.9 * px);
    float white_from = mix(0.93, 0.56, fall);
    float lace = 0.5 * broke + 0.5 * s;
    float lift = smoothstep(0.0, 0.25, fall + 0.1 * chute);
    float white = smoothstep(white_from, white_from + 0.08, lace) * lift;
    float lumps = 0.78 + 0.3 * carried_noise(2.3 * wp, 2.3 * run * down, t, px);
    float halo = smoothstep(white_from - 0.12, white_from, lace) * (1.0 - white);
    colour = mix(colour, 0.7 * colour + 0.35 * foam * lit, 0.6 * halo * lift);
    colour = mix(colour, foam * lit * lumps, 0.95 * white);
  }
  // 16. Output.
  vec3 outc = ov_air(colour, world);
  float soft = front ? smoothstep(0.0, EDGE_SOFT, edge) : 1.0;
  outc = mix(below_rgb(suv), outc, soft);
  out_colour = vec4(outc, 1.0);
  out_velocity = vec4(ov_motion(world, world), WATER_NO_HISTORY, 0.0);
}
#endif
#endif
)";

}  // namespace

// The view points at static storage, so it stays valid for the whole run and nothing is copied.
// This text needs no other declaration ahead of it and can also serve a shader that wants only the
// waves.
std::string_view waves_text() { return kWaves; }
// Also a view of static storage. The text has no #version line, and its #ifdef lines are settled
// when the shader is compiled, so the stage and entry macros have to be defined ahead of it. With
// neither stage macro set, no main is left in it.
std::string_view water_body_text() { return kBody; }

}  // namespace ov_render::water::internal
