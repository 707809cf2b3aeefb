/*
 * Three blocks of GLSL source are held as compile-time strings and handed out through one accessor
 * each. The first covers sky, haze, mist, cloud, motion, weather, ground trails, wakes and the
 * land-shadow grid; the second finds the building around a point and lights its inside; the third
 * does sun shadows, occlusion and surface shading, and calls into both others. GLSL needs a
 * function declared before it is called, so the texts belong in a shader in that order. They read
 * `view`, `indoors`, the textures and samplers, `INV_PI` and the `INDOOR_` limits without
 * declaring them, so those declarations must come ahead of the text that uses them.
 */
#include "ov_render/core/internal/prelude_functions.hpp"

namespace ov_render::internal {

namespace {

// GLSL's smoothstep is undefined for edges that meet or run backwards; falling edges are written
// 1 - smoothstep(lo, hi, x), and edges that may meet (a softness of 0) go through `ov_rise`, a step there.
constexpr std::string_view kViewFunctions = R"(const float AERIAL_FROM = 150.0;
const float AERIAL_OVER = 1200.0;
const vec3 DUSK_GOLD = vec3(1.3, 0.78, 0.3);
const vec3 DUSK_PEACH = vec3(1.08, 0.56, 0.33);
const vec3 DAWN_PEACH = vec3(1.2, 0.68, 0.48);
const vec3 DUSK_GLOW = vec3(1.0, 0.66, 0.26);
const vec3 DUSK_ROSE = vec3(0.33, 0.04, 0.16);
const vec3 DAWN_ROSE = vec3(1.0, 0.76, 0.86);
const vec3 DAWN_BLUE = vec3(0.7, 0.78, 1.0);
const float DAWN_VALUE = 0.9;
const float GROUND_MIST_NEAR = 6.0;
const float GROUND_MIST_REACH = 90.0;
const vec2 GROUND_MIST_WARM = vec2(14.0, 60.0);
const vec3 GROUND_MIST_FAR = vec3(1.24, 1.0, 0.8);
const float OV_VEIL_SOFT = 250.0;
const float MOTION_LIMIT = 4.0;
const vec3 OV_SNOW = vec3(0.84, 0.88, 0.94);

float ov_luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
vec3 ov_grey(vec3 c) { return vec3(ov_luma(c)); }
// smoothstep that stays defined when the edges meet: a step at the edge then.
float ov_rise(float e0, float e1, float x) {
  float t = clamp((x - e0) / max(e1 - e0, 1e-20), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

vec3 ov_sunward_glow(vec3 d) {
  if (view.sky_sun.w <= 0.0) return vec3(0.0);
  float c = max(dot(normalize(d), view.sky_sun.xyz), 0.0);
  return view.sunward.rgb * view.sky_sun.w * pow(c, view.sunward.w);
}
vec3 ov_twilight(vec3 d) {
  if (all(equal(view.sky_twilight.rgb, vec3(0.0)))) return vec3(0.0);
  float h = max(d.y, 0.0);
  float t = max(dot(normalize(vec3(d.x + 0.00001, 0.0, d.z)), vec3(view.sky_shape.x, 0.0, view.sky_shape.y)), 0.0);
  return view.sky_twilight.rgb * (t * t * t * t * exp(-5.0 * h) + 0.25 * t * t * exp(-2.0 * h));
}
vec3 ov_sunward_haze(vec3 d) { return ov_sunward_glow(d) + ov_twilight(d); }
vec3 ov_sunward_mist(vec3 d) {
  if (view.haze_lie.z <= 0.0) return vec3(0.0);
  float c = max(dot(normalize(d), view.sky_sun.xyz), 0.0);
  return view.sunward.rgb * view.haze_lie.z * pow(c, 0.5 * view.sunward.w);
}

vec3 ov_sky_gradient(vec3 dir) {
  float h = max(dir.y, 0.0);
  vec3 z = view.sky_zenith.rgb;
  float lz = ov_luma(z);
  vec3 zenith = max((vec3(lz) + (z - vec3(lz)) * (1.0 + view.sky_shape.z)) * view.valley_look.y, vec3(0.0));
  vec3 azure = mix(vec3(0.004, 0.36, 0.64), vec3(0.0, 0.76, 0.26), view.valley_look.w);
  zenith = mix(zenith, azure * ov_luma(zenith) / ov_luma(azure) * (1.0 + 0.12 * view.valley_look.w), view.valley_look.z);
  vec3 c = mix(view.sky_horizon.rgb, zenith, pow(h, view.sky_shape.w)) + ov_twilight(dir);
  float dusk = view.sky_glow.w;
  if (dusk > 0.0) {
    float s = max(dot(dir, view.sky_sun.xyz), 0.0);
    float near = s * s;
    float lum = ov_luma(view.sky_horizon.rgb);
    float dawn = view.mood_grade2.w;
    vec3 warm = mix(DUSK_GOLD, mix(DUSK_PEACH, DAWN_PEACH, dawn), smoothstep(0.0, mix(0.1, 0.3, near), h)) * lum;
    float rose_from = mix(mix(0.3, 0.5, near), mix(0.08, 0.34, near), dawn);
    vec3 rose_dusk = DUSK_ROSE * 0.6 * ov_luma(zenith) / ov_luma(DUSK_ROSE);
    vec3 pale = mix(DAWN_ROSE, DAWN_BLUE, smoothstep(rose_from, rose_from + 0.45, h));
    vec3 rose_dawn = pale * DAWN_VALUE * lum / ov_luma(pale);
    vec3 rose = mix(rose_dusk, rose_dawn, dawn);
    vec3 graded = mix(warm, rose, smoothstep(rose_from, rose_from + mix(0.42, 0.4, dawn), h));
    float s3 = s * s * s;
    c = mix(c, graded, dusk) +
        DUSK_GLOW * lum * dusk * (1.4 * s3 * s3 * s3 * s3 + 0.35 * s3) * (1.0 - 0.6 * smoothstep(0.0, 0.5, h));
  }
  return c;
}

vec3 ov_haze_cool(float d) {
  float k = smoothstep(0.6 * AERIAL_FROM, 2000.0, d);
  return vec3(0.6, 0.78, 1.02) * k + (1.0 - k);
}
float ov_haze_factor(vec3 p, float d) {
  float fd = view.fog_color.w * d;
  float f = 1.0 - exp(-fd * fd);
  f = 1.0 - (1.0 - view.haze.x * f) * exp(-d * view.haze.y);
  float up = max(p.y - view.eye.y, 0.0) / max(view.haze.z, 1.0);
  if (up > 0.01) f = 1.0 - pow(1.0 - f, (1.0 - exp(-up)) / up);
  f = pow(f, 1.0 + view.haze.w) *
      mix(1.0, view.haze_lie.x, smoothstep(view.haze_lie.y - 700.0, view.haze_lie.y + 100.0, p.y));
  return 1.0 - (1.0 - f) * (1.0 - view.mood_grade2.z * (1.0 - exp(-max(d - AERIAL_FROM, 0.0) / AERIAL_OVER)));
}
vec3 ov_haze_color(vec3 dir, float d) {
  return view.fog_color.rgb * mix(ov_haze_cool(d), vec3(1.0), smoothstep(1000.0, 5000.0, view.haze.z)) +
         ov_sunward_haze(dir);
}

float ov_valley_hash(vec2 p) {
  vec3 q = fract(vec3(p.x, p.y, p.x) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}
float ov_valley_noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(ov_valley_hash(i), ov_valley_hash(i + vec2(1.0, 0.0)), u.x),
             mix(ov_valley_hash(i + vec2(0.0, 1.0)), ov_valley_hash(i + vec2(1.0, 1.0)), u.x), u.y);
}

float ov_rain_rings(vec2 p, float t, float rain) {
  float sum = 0.0;
  for (int l = 0; l < 2; ++l) {
    vec2 q = p / 0.9 + vec2(0.37, 0.61) * float(l);
    vec2 cell = floor(q);
    for (int oy = -1; oy <= 1; ++oy) {
      for (int ox = -1; ox <= 1; ++ox) {
        vec2 o = vec2(float(ox), float(oy));
        vec2 id = cell + o + vec2(97.0, 41.0) * float(l);
        float h = ov_valley_hash(id);
        if (h >= 0.6 * rain) continue;
        vec2 centre = o + 0.15 + 0.7 * vec2(ov_valley_hash(id + 3.7), ov_valley_hash(id + 9.1));
        float age = fract(t / (1.1 + 0.8 * h) + ov_valley_hash(id + 5.3));
        float crest = 1.0 - smoothstep(0.0, 0.035 + 0.03 * age, abs(length(q - cell - centre) - 0.65 * age));
        sum += crest * (1.0 - age) * (1.0 - age);
      }
    }
  }
  return min(sum, 1.0);
}

vec4 ov_valley_mist(vec3 p, float d, vec3 haze_colour, vec3 dir) {
  if (view.valley.x <= 0.0 || d <= view.valley.w) return vec4(0.0);
  float soft = view.valley.z * (1.0 + d / 2500.0);
  float v = smoothstep(0.0, 1.0, 0.5 + (view.eye.y + view.valley.y - 0.5 * view.valley.z - p.y) / soft) *
            view.valley.x * smoothstep(view.valley.w, 2.5 * view.valley.w, d);
  v = min(1.0, v * view.valley_look.x * (0.75 + 0.5 * ov_valley_noise(p.xz / 400.0)));
  vec3 hz = 1.1 * haze_colour;
  vec3 sw = ov_sunward_mist(dir);
  float day = min(1.25 * view.valley_look.z, 1.0);
  vec3 colour = mix(hz, 0.33 * (hz.r + hz.g + hz.b) * vec3(1.17, 1.15, 1.1), mix(0.35, 0.6, day)) +
                mix(sw, vec3(0.33 * (sw.r + sw.g + sw.b) * 1.15), 0.35);
  return vec4(colour, v);
}

vec4 ov_ground_mist(vec3 p, float d, vec3 dir) {
  if (view.mist.w <= 0.0) return vec4(0.0);
  float t0 = min(d, GROUND_MIST_NEAR), t1 = min(d, GROUND_MIST_REACH);
  float h = max(view.mist_shape.y, 0.01);
  float y0 = max(view.eye.y + dir.y * t0 - view.mist_shape.x, 0.0) / h;
  float y1 = max(view.eye.y + dir.y * t1 - view.mist_shape.x, 0.0) / h;
  float mean = abs(y1 - y0) > 0.001 ? (exp(-min(y0, 40.0)) - exp(-min(y1, 40.0))) / (y1 - y0) : exp(-min(y0, 40.0));
  float opacity = view.mist_shape.w * (1.0 - exp(-view.mist.w * (t1 - t0) * clamp(mean, 0.0, 1.0)));
  float toward = pow(max(dot(dir, view.sky_sun.xyz), 0.0), 4.0);
  vec3 tint = mix(view.mist.rgb, ov_luma(view.mist.rgb) * GROUND_MIST_FAR, smoothstep(GROUND_MIST_WARM.x, GROUND_MIST_WARM.y, d));
  vec3 colour = tint * (1.0 + view.mist_shape.z * toward) + view.sunward.rgb * 0.08 * view.mist_shape.z * toward;
  return vec4(colour, opacity);
}

float ov_storm_over(vec2 xz) {
  if (view.storm.w <= 0.0) return 0.0;
  vec2 d = xz - view.storm.xy;
  vec2 u = view.storm_dir.xy;
  float a = dot(d, u), c = dot(d, vec2(-u.y, u.x));
  float core = 1.0 - smoothstep(0.75, 1.3, length(d) / view.storm.z);
  float an = view.storm_dir.z;
  float anvil = 1.0 - smoothstep(0.6, 1.0, length(vec2((a - 0.45 * an) / (view.storm.z + 0.55 * an), c / (view.storm.z + 0.32 * an))));
  return view.storm.w * max(core, 0.55 * anvil);
}

vec4 ov_cloud_veil(vec3 p, float d, vec3 dir) {
  float density = view.cloud_veil.w * view.cloud_veil_top.w;
  if (density <= 0.0 || view.cloud_slab.w <= 0.0) return vec4(0.0);
  float base = view.cloud_slab.x;
  float top = base + min(view.cloud_slab.y, 1400.0);
  float mid = 0.5 * (p.y + view.eye.y);
  float half_span = max(abs(p.y - view.eye.y) * 0.5, 0.5 * OV_VEIL_SOFT);
  float inside = max(min(mid + half_span, top) - max(mid - half_span, base), 0.0) / (2.0 * half_span);
  if (inside <= 0.0) return vec4(0.0);
  float a = 1.0 - exp(-0.35 * d * inside * density);
  float t_in = 0.0;
  if (view.eye.y < base) t_in = (base - view.eye.y) / max(dir.y, 0.0001);
  else if (view.eye.y > top) t_in = (view.eye.y - top) / max(-dir.y, 0.0001);
  t_in = min(t_in, d);
  float sd = 0.55 * t_in;
  float fd = 0.3 * view.fog_color.w * sd;
  float f = 1.0 - (1.0 - view.haze.x * (1.0 - exp(-fd * fd))) * exp(-sd * view.haze.y);
  f = max(f, view.cloud_light_dir.w * smoothstep(4000.0, 20000.0, t_in));
  vec3 seen = mix(view.cloud_veil.rgb, view.cloud_veil_top.rgb, ov_rise(base, top, view.eye.y));
  vec3 colour = mix(seen, view.fog_color.rgb * ov_haze_cool(sd) + ov_sunward_haze(dir), f);
  return vec4(colour, a * view.cloud_slab.w);
}

vec4 ov_air_terms(vec3 p) {
  vec3 to = p - view.eye.xyz;
  float d = length(to);
  vec3 dir = to / max(d, 0.0001);
  float f = ov_haze_factor(p, d);
  vec3 haze_colour = ov_haze_color(dir, d);
  vec4 t = vec4(haze_colour * f, 1.0 - f);
  vec4 layers[3] = vec4[](ov_valley_mist(p, d, haze_colour, dir), ov_ground_mist(p, d, dir), ov_cloud_veil(p, d, dir));
  for (int k = 0; k < 3; ++k) {
    t.rgb = t.rgb * (1.0 - layers[k].a) + layers[k].rgb * layers[k].a;
    t.a *= 1.0 - layers[k].a;
  }
  if (view.storm_dir.w > 0.0) t *= 1.0 - view.storm_dir.w * ov_storm_over(p.xz);
  return t;
}
vec3 ov_air_apply(vec3 c, vec4 t) {
  float grey = clamp(0.6 * (0.95 - t.a), 0.0, 0.22);
  return mix(c, ov_grey(c), grey) * t.a + t.rgb;
}
vec3 ov_air(vec3 c, vec3 p) { return ov_air_apply(c, ov_air_terms(p)); }
float ov_air_share(vec3 p) { return ov_haze_factor(p, distance(p, view.eye.xyz)); }

vec2 ov_motion(vec3 now, vec3 before) {
  vec4 c = view.view_proj * vec4(now, 1.0);
  vec4 q = view.prev_view_proj * vec4(before, 1.0);
  if (c.w <= 0.00001 || q.w <= 0.00001) return vec2(0.0);
  vec2 m = (q.xy / q.w - (c.xy / c.w - view.motion.xy)) * vec2(0.5, -0.5);
  return all(lessThan(abs(m), vec2(MOTION_LIMIT))) ? m : vec2(0.0);
}

float ov_sheltered(vec3 p) {
  int n = int(clamp(view.shelter_n.x, 0.0, 32.0));
  for (int i = 0; i < n; ++i) {
    vec4 r0 = view.shelter[2 * i], r1 = view.shelter[2 * i + 1];
    if (p.y < r1.z || p.y > r1.w) continue;
    vec2 d = p.xz - r0.xy;
    vec2 q = vec2(d.x * r0.z - d.y * r0.w, d.x * r0.w + d.y * r0.z);
    if (abs(q.x) <= r1.x && abs(q.y) <= r1.y) return 1.0;
  }
  return 0.0;
}
float ov_snow_falls(float y) { return ov_rise(view.snow.y - view.snow.z, view.snow.y + view.snow.z, y); }
float ov_snow_lying(float y) { return view.snow.x * ov_snow_falls(y); }
float ov_wet(vec3 p) {
  float wet = view.weather.x * (1.0 - ov_snow_falls(p.y));
  if (!(wet > 0.0)) return 0.0;
  return wet * (1.0 - ov_sheltered(p));
}
float ov_snow_cover(vec3 p, vec3 n) {
  if (view.snow.x <= 0.001) return 0.0;
  vec2 w = p.xz + view.cloud_drift.xy;
  float rag = 0.65 * ov_valley_noise(0.21 * w) + 0.35 * ov_valley_noise(0.9 * w) - 0.5;
  float depth = view.snow.x * ov_snow_falls(p.y + 60.0 * rag);
  float cover = smoothstep(0.3, 0.75, n.y + 0.2 * rag) * smoothstep(0.05, 0.45, 1.2 * depth + 0.5 * rag * (1.0 - depth));
  return cover * (1.0 - ov_sheltered(p));
}

// Texel coordinates wrap by AND with the side minus 1, as integers: texel -1 reads the last one.
float ov_trail_texel(vec2 t) {
  int mask = textureSize(trail_tex, 0).x - 1;
  vec2 c = clamp(t, vec2(-1048576.0), vec2(1048576.0));
  vec2 i = floor(c);
  vec2 f = c - i;
  ivec2 k = ivec2(i);
  float a = texelFetch(trail_tex, k & mask, 0).r;
  float b = texelFetch(trail_tex, (k + ivec2(1, 0)) & mask, 0).r;
  float e = texelFetch(trail_tex, (k + ivec2(0, 1)) & mask, 0).r;
  float g = texelFetch(trail_tex, (k + ivec2(1, 1)) & mask, 0).r;
  return mix(mix(a, b, f.x), mix(e, g, f.x), f.y);
}
vec3 ov_trail(vec3 p) {
  if (view.trail.w <= 0.0) return vec3(0.0);
  float half_side = 0.5 / view.trail.z;
  float fade = 1.0 - smoothstep(half_side - 10.0, half_side - 5.0, distance(p.xz, view.eye.xz));
  if (fade <= 0.0) return vec3(0.0);
  float width = float(textureSize(trail_tex, 0).x);
  vec2 t = fract((p.xz + view.trail.xy) * view.trail.z) * width - 0.5;
  float depth = ov_trail_texel(t);
  if (!(depth > 0.0)) return vec3(0.0);
  vec2 slope = vec2(ov_trail_texel(t + vec2(1.5, 0.0)) - ov_trail_texel(t - vec2(1.5, 0.0)),
                    ov_trail_texel(t + vec2(0.0, 1.5)) - ov_trail_texel(t - vec2(0.0, 1.5))) * width * view.trail.z / 3.0;
  return vec3(depth, slope) * fade;
}

vec3 wake_uv(vec2 xz) {
  vec2 uv = (xz - view.wake.xy) * view.wake.z;
  bool inside = uv.x > 0.0 && uv.x < 1.0 && uv.y > 0.0 && uv.y < 1.0;
  return vec3(uv, inside ? view.wake.w : 0.0);
}
vec4 wake_surface(vec2 xz) {
  vec3 w = wake_uv(xz);
  if (w.z == 0.0) return vec4(0.0);
  return textureLod(sampler2D(wake_surface_tex, cloud_mask_samp), w.xy, 0.0) * w.z;
}
vec3 wake_shore(vec2 xz) {
  vec3 w = wake_uv(xz);
  if (w.z == 0.0) return vec3(0.0);
  return textureLod(sampler2D(wake_shore_tex, cloud_mask_samp), w.xy, 0.0).rgb * w.z * vec3(0.1, 1.0, 1.0);
}

vec3 terrain_fill(vec3 n) {
  return max(view.terrain_fill[0].rgb + view.terrain_fill[1].rgb * n.x + view.terrain_fill[2].rgb * n.y +
             view.terrain_fill[3].rgb * n.z, vec3(0.0));
}

// The land-shadow height grid, read texel by texel: lit above the cell's height, softly over the softness.
float terrain_sun_on(vec3 p, int ch) {
  if (view.terrain_sun.w <= 0.0) return 1.0;
  vec2 g = (p.xz - view.terrain_sun.xy) * view.terrain_sun.z;
  vec2 size = view.terrain_sun2.xy;
  if (!(g.x >= 0.0 && g.y >= 0.0 && g.x <= size.x - 1.0 && g.y <= size.y - 1.0)) return 1.0;
  vec2 cell = clamp(floor(g), vec2(0.0), max(size - 2.0, vec2(0.0)));
  vec2 f = g - cell;
  ivec2 c = ivec2(cell);
  float h00 = texelFetch(terrain_sun_tex, c, 0)[ch];
  float h10 = texelFetch(terrain_sun_tex, c + ivec2(1, 0), 0)[ch];
  float h01 = texelFetch(terrain_sun_tex, c + ivec2(0, 1), 0)[ch];
  float h11 = texelFetch(terrain_sun_tex, c + ivec2(1, 1), 0)[ch];
  float height = mix(mix(h00, h10, f.x), mix(h01, h11, f.x), f.y);
  float soft = view.terrain_sun2.z;
  float lit = ov_rise(-soft, soft, p.y + view.origin.y - height + view.terrain_sun2.w);
  return mix(1.0, lit, view.terrain_sun.w);
}
float terrain_sun(vec3 p) { return terrain_sun_on(p, 0); }
float terrain_sun_past(vec3 p, float reach) { return terrain_sun_on(p + view.sun_dir.xyz * reach, 1); }
)";

// INV_PI is the lighting text's; the indoor text comes before it and spells the value out.
constexpr std::string_view kIndoorFunctions = R"(int indoor_slot(vec3 p) {
  uint n = min(indoors.count.x, INDOOR_BUILDINGS);
  for (uint b = 0u; b < n; ++b) {
    vec2 dr = p.xz - indoors.reach[b].xy;
    if (dot(dr, dr) > indoors.reach[b].z || p.y < indoors.span[b].x || p.y > indoors.span[b].y) continue;
    vec2 d = p.xz - indoors.place[b].xy;
    float c = indoors.place[b].z, s = indoors.place[b].w;
    vec2 q = vec2(d.x * c - d.y * s, d.x * s + d.y * c);
    uint first = min(indoors.index[b].x, INDOOR_ROOMS);
    uint end = first + min(indoors.index[b].y, INDOOR_ROOMS - first);
    for (uint r = first; r < end; ++r) {
      vec4 rect = indoors.room[r];
      if (q.x >= rect.x && q.x <= rect.z && q.y >= rect.y && q.y <= rect.w && p.y >= indoors.room_y[r].x &&
          p.y <= indoors.room_y[r].y) {
        return int(b);
      }
    }
  }
  return -1;
}

vec3 indoor_light(vec3 p, vec3 n, int b) {
  vec3 light = indoors.dim.rgb;
  uint packed = indoors.index[b].z;
  uint first = min(packed & 0xffffu, INDOOR_OPENINGS);
  uint end = first + min(packed >> 16u, INDOOR_OPENINGS - first);
  for (uint k = first; k < end; ++k) {
    vec3 w = indoors.open_at[k].xyz - p;
    float d = length(w);
    vec3 to = w / max(d, 0.001);
    vec3 facing = vec3(indoors.open_dir[k].x, 0.0, indoors.open_dir[k].y);
    float into = max(-dot(facing, to), 0.0);
    float on = 0.8 * max(dot(n, to), 0.0) + 0.2;
    light += indoors.day.rgb * min(indoors.open_at[k].w * (0.06 + 1.3 * into * into) * on / (1.0 + 0.6 * d * d), 0.7);
  }
  packed = indoors.index[b].w;
  first = min(packed & 0xffffu, INDOOR_FLAMES);
  end = first + min(packed >> 16u, INDOOR_FLAMES - first);
  for (uint k = first; k < end; ++k) {
    vec3 w = indoors.flame_at[k].xyz - p;
    float d = length(w);
    float near = clamp(1.0 - d / max(indoors.flame_at[k].w, 0.01), 0.0, 1.0);
    float fall = near * near / (1.0 + 0.35 * d * d);
    float lam = 0.8 * max(dot(n, w / max(d, 0.001)), 0.0) + 0.2;
    light += indoors.flame_col[k].rgb * fall * lam;
  }
  return min(light, vec3(2.4));
}

vec3 indoor_shade(vec3 albedo, vec3 n, vec3 p, vec3 sun_lit, vec3 ao, int b) {
  return albedo * 0.31830988 * sun_lit + albedo * indoor_light(p, n, b) * ao;
}
)";

// The shadow taps lie on a golden-angle spiral. `shadow_noise` turns the pixel's position into a
// unit vector, and `shadow_turn` by `SHADOW_GOLDEN` (the cosine and sine of the golden angle)
// steps from one tap to the next. The square root in the tap distance spreads the taps evenly over
// the disc's area: with 16 taps the first sits at sqrt(0.5/16) = 0.18 of the radius and the last
// at sqrt(15.5/16) = 0.98. `SHADOW_GOLDEN` must stay of unit length, or the repeated turns would
// shrink or grow the disc.
constexpr std::string_view kLightingFunctions = R"(const float AO_BLADE = 0.6;
const float AO_LEAF = 0.6;
const float AO_SAME_DEPTH = 0.02;
const vec3 FAR_DRY = vec3(200.0, 1200.0, 1.2);
const vec3 FAR_KHAKI = vec3(1.27, 0.98, 0.4);
const float LAMP_DECAY = 1.4;
const float CANOPY_BLOCKS = 0.55;
const vec3 CANOPY_LIGHT = vec3(0.94, 1.07, 0.6);
const float SHADE_HUE = 0.3;
const vec3 TREE_LIME = vec3(1.02, 1.16, 0.72);
const vec3 TREE_DEEP = vec3(0.74, 0.88, 0.94);
const float SHADOW_MAX_RADIUS = 1.5;
const float SHADOW_CASTER = 50.0;
const float SHADOW_FLOOR_PIXELS = 1.5;
const float SHADOW_FLOOR = 0.02;
const float SHADOW_BIAS = 0.0002;
const float SHADOW_FACING_BIAS = 0.02;
const float SHADOW_FACING_BIAS_PIXELS = 0.25;
const float SHADOW_GRAZED = 0.6;
const float SHADOW_FACING = 0.75;
const float SHADOW_SEARCH_BIAS = 0.00005;
const float SHADOW_SLOPE_CLAMP = 0.008;
const float SHADOW_SLOPE_STEEPEST = 8.0;
const float SHADOW_NORMAL_PER_RADIUS = 0.15;
const vec2 SHADOW_GOLDEN = vec2(-0.7373688, 0.6754903);

struct Leafy {
  float leaf;
  float crown;
  bool tree;
};

vec3 srgb_to_linear(vec3 c) {
  return mix(pow((c + 0.055) / 1.055, vec3(2.4)), c / 12.92, lessThan(c, vec3(0.04045)));
}

// Sun shadow. Screen derivatives are taken by the caller at its entry's top and handed in.
int shadow_taps() { return int(clamp(view.reach.w, 0.0, 64.0)); }
vec2 shadow_turn(vec2 v, vec2 by) { return vec2(v.x * by.x - v.y * by.y, v.x * by.y + v.y * by.x); }
vec2 shadow_noise(vec3 p) {
  vec4 c = view.view_proj * vec4(p, 1.0);
  vec2 ndc = c.xy / c.w;
  vec2 pix = floor((ndc * vec2(0.5, -0.5) + 0.5) * view.params.yz);
  float ign = fract(52.9829189 * fract(dot(pix, vec2(0.06711056, 0.00583715))));
  float angle = 6.2831853 * fract(ign + view.params.w);
  return vec2(cos(angle), sin(angle));
}
// The maps have one level: comparisons at level 0, which every stage may take (compute has no implicit level).
float ov_shadow_compare(vec3 at, float reference) {
  return textureGrad(sampler2DArrayShadow(shadow_map, shadow_cmp), vec4(at, reference), vec2(0.0), vec2(0.0));
}
vec2 shadow_blockers(int i, vec2 uv, float z, float radius, vec2 slope, float limit, vec2 first, float apart) {
  float slack = min((abs(slope.x) + abs(slope.y)) / view.shadow.w, limit);
  int gathers = max(shadow_taps() / 2, 4);
  vec2 dir = first;
  float sum = 0.0, count = 0.0, deep = 0.0;
  for (int j = 0; j < gathers; ++j) {
    vec2 offset = dir * radius * sqrt((float(j) + 0.5) / float(gathers));
    dir = shadow_turn(dir, SHADOW_GOLDEN);
    float reference = z + clamp(dot(slope, offset), -limit, limit);
    vec4 depths = textureGather(sampler2DArray(shadow_map, shadow_point), vec3(uv + offset, float(i)), 0);
    for (int k = 0; k < 4; ++k) {
      float gap = reference - depths[k];
      if (gap >= slack) {
        sum += gap;
        count += 1.0;
      }
      if (gap >= slack + apart) deep += 1.0;
    }
  }
  return vec2(count > 0.0 ? sum / count : -1.0, deep == 4.0 * float(gathers) ? 1.0 : 0.0);
}
float shadow_filter(int i, vec2 uv, float z, float radius, vec2 slope, float limit, vec2 first) {
  int taps = max(shadow_taps(), 1);
  vec2 dir = first;
  float sum = 0.0;
  for (int j = 0; j < taps; ++j) {
    vec2 offset = dir * radius * sqrt((float(j) + 0.5) / float(taps));
    dir = shadow_turn(dir, SHADOW_GOLDEN);
    float reference = z + clamp(dot(slope, offset), -limit, limit);
    sum += ov_shadow_compare(vec3(uv + offset, float(i)), reference);
  }
  return sum / float(taps);
}
float shadow_range(int i, vec3 p, vec3 n, vec3 dwx, vec3 dwy, vec2 first) {
  vec4 c = view.cascades[i];
  mat4 m = view.cascade_mats[i];
  vec3 s = (m * vec4(p + n * view.shadow.z * c.w, 1.0)).xyz;
  vec2 uv = vec2(s.x * 0.5 + 0.5, 0.5 - s.y * 0.5);
  if (!(uv.x > 0.0 && uv.x < 1.0 && uv.y > 0.0 && uv.y < 1.0) || s.z >= 1.0) return 1.0;
  vec3 ax = mat3(m) * dwx, ay = mat3(m) * dwy;
  vec3 dx = vec3(0.5 * ax.x, -0.5 * ax.y, ax.z), dy = vec3(0.5 * ay.x, -0.5 * ay.y, ay.z);
  float det = dx.x * dy.y - dx.y * dy.x;
  vec2 slope = abs(det) > 1e-14 ? vec2(dx.z * dy.y - dx.y * dy.z, dx.x * dy.z - dy.x * dx.z) / det : vec2(0.0);
  float depth_per_m = length(vec3(m[0].z, m[1].z, m[2].z));
  float uv_per_m = 1.0 / (c.w * view.shadow.w);
  float floor_m = max(SHADOW_FLOOR_PIXELS * c.w, SHADOW_FLOOR);
  float search_m = clamp(view.shadow.y * SHADOW_CASTER, floor_m, max(SHADOW_MAX_RADIUS, floor_m));
  float search_limit = max(SHADOW_SLOPE_CLAMP, SHADOW_SLOPE_STEEPEST * search_m * depth_per_m);
  vec3 face = cross(dwx, dwy);
  float facing = abs(dot(face, view.sun_dir.xyz)) / max(length(face), 1e-20);
  float near_bias = min(max(SHADOW_FACING_BIAS, SHADOW_FACING_BIAS_PIXELS * c.w) * depth_per_m, SHADOW_BIAS);
  float bias = mix(SHADOW_BIAS, near_bias, smoothstep(SHADOW_GRAZED, SHADOW_FACING, facing));
  float search_bias = min(SHADOW_SEARCH_BIAS, bias);
  vec2 blockers = shadow_blockers(i, uv, s.z - search_bias, search_m * uv_per_m, slope, search_limit, first,
                                  bias - search_bias);
  if (blockers.x < 0.0) return 1.0;
  if (blockers.y > 0.5) return 0.0;
  float radius_m = clamp(view.shadow.y * (blockers.x + search_bias) / depth_per_m, floor_m, search_m);
  float grazed = 1.0 - clamp(dot(n, view.sun_dir.xyz), 0.0, 1.0);
  vec3 f = s + (m * vec4(n * SHADOW_NORMAL_PER_RADIUS * (radius_m - floor_m) * grazed, 0.0)).xyz;
  float limit = max(SHADOW_SLOPE_CLAMP, SHADOW_SLOPE_STEEPEST * radius_m * depth_per_m);
  return shadow_filter(i, vec2(f.x * 0.5 + 0.5, 0.5 - f.y * 0.5), f.z - bias, radius_m * uv_per_m, slope, limit, first);
}
float shadow_tent(int layer, vec2 uv, float z, float radius) {
  float h = clamp(floor(0.75 * radius + 0.5), 1.0, 3.0);
  vec2 p = uv * view.shadow.w - 0.5;
  vec2 base = floor(p);
  vec2 f = p - base;
  vec3 wx, wy, ox, oy;
  for (int k = 0; k < 3; ++k) {
    float kk = float(2 * k - 2);
    vec2 w0 = max(vec2(0.0), h - abs(kk - f));
    vec2 w1 = max(vec2(0.0), h - abs(kk + 1.0 - f));
    vec2 w = w0 + w1;
    wx[k] = w.x;
    wy[k] = w.y;
    ox[k] = kk + (w.x <= 0.00001 ? 0.5 : w1.x / w.x);
    oy[k] = kk + (w.y <= 0.00001 ? 0.5 : w1.y / w.y);
  }
  float sum = 0.0, weights = 0.0;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      float w = wx[x] * wy[y];
      vec2 at = (base + vec2(ox[x], oy[y]) + 0.5) / view.shadow.w;
      sum += w * ov_shadow_compare(vec3(at, float(layer)), z);
      weights += w;
    }
  }
  return weights > 0.0 ? sum / weights : 1.0;
}

float land_sun(vec3 p, float dist) {
  vec4 c = view.cascades[1];
  if (dist > c.y) return terrain_sun(p);
  float past = terrain_sun_past(p, view.terrain_sun3.x);
  if (dist < c.z) return past;
  return mix(past, terrain_sun(p), smoothstep(c.z, c.y, dist));
}
vec2 sun_shadows(vec3 p, vec3 n, vec3 dwx, vec3 dwy) {
  float dist = distance(p, view.eye.xyz);
  if (view.shadow.x <= 0.0) return vec2(terrain_sun(p));
  float land = land_sun(p, dist);
  if (dist >= view.cascades[2].y) return vec2(land);
  float shadow = 1.0;
  vec2 first = shadow_noise(p);
  for (int i = 2; i >= 0; --i) {
    vec4 c = view.cascades[i];
    if (c.x <= dist && dist < c.y) {
      float soft = mix(1.0, shadow_range(i, p, n, dwx, dwy, first), view.shadow.x);
      shadow = mix(soft, shadow, smoothstep(c.z, c.y, dist));
    }
  }
  return vec2(min(shadow, land), land);
}
float sun_shadow(vec3 p, vec3 n, vec3 dwx, vec3 dwy) { return sun_shadows(p, n, dwx, dwy).x; }
float sun_shadow_tent(vec3 p, vec3 n) {
  float dist = distance(p, view.eye.xyz);
  if (view.shadow.x <= 0.0) return terrain_sun(p);
  float land = land_sun(p, dist);
  if (dist >= view.cascades[2].y) return land;
  float shadow = 1.0;
  for (int i = 2; i >= 0; --i) {
    vec4 c = view.cascades[i];
    if (c.x <= dist && dist < c.y) {
      vec3 s = (view.cascade_mats[i] * vec4(p + n * view.shadow.z * c.w, 1.0)).xyz;
      vec2 uv = vec2(s.x * 0.5 + 0.5, 0.5 - s.y * 0.5);
      float tent = (uv.x > 0.0 && uv.x < 1.0 && uv.y > 0.0 && uv.y < 1.0 && s.z < 1.0)
                       ? shadow_tent(i, uv, s.z - SHADOW_BIAS, 10.0 * view.shadow.y / (0.75 * c.w)) : 1.0;
      float soft = mix(1.0, tent, view.shadow.x);
      shadow = mix(soft, shadow, smoothstep(c.z, c.y, dist));
    }
  }
  return min(shadow, land);
}

float cloud_shadow(vec3 p) {
  if (view.reach.x <= 0.0) return 1.0;
  vec2 q = p.xz + view.reach.yz * (view.cloud_slab.x - p.y);
  float o = textureLod(sampler2D(cloud_mask_tex, cloud_mask_samp), (q - view.cloud_mask.xy) * view.cloud_mask.z, 0.0).r;
  o = max(o, ov_storm_over(p.xz + view.reach.yz * (view.cloud_slab.x + 3000.0 - p.y)));
  return 1.0 - view.reach.x * o;
}
float sun_reach(vec3 p) { return cloud_shadow(p); }

float ov_visibility(vec3 p) {
  vec4 c = view.view_proj * vec4(p, 1.0);
  if (c.w <= 0.0) return 1.0;
  vec2 uv = vec2(c.x / c.w * 0.5 + 0.5, 0.5 - c.y / c.w * 0.5);
  if (!(uv.x >= 0.0 && uv.x < 1.0 && uv.y >= 0.0 && uv.y < 1.0)) return 1.0;
  ivec2 last = textureSize(ao_tex, 0) - 1;
  ivec2 at = min(ivec2(clamp(uv * view.params.yz, vec2(0.0), vec2(65535.0))), last);
  vec4 texel = texelFetch(ao_tex, at, 0);
  if (abs(texel.g - c.w) > AO_SAME_DEPTH * c.w) return 1.0;
  return texel.r;
}
vec3 ov_ao(vec3 p, vec3 albedo, float strength) {
  float x = mix(1.0, ov_visibility(p), strength);
  vec3 a = 2.0404 * albedo - 0.3324, b = -4.7951 * albedo + 0.6417, c = 2.7552 * albedo + 0.6903;
  return max(vec3(x), ((x * a + b) * x + c) * x);
}

float ov_wrap(float nl) { return clamp((nl + view.light.x) / (1.0 + view.light.x), 0.0, 1.0); }
vec3 ov_fill(vec3 fill, vec3 shade_tint, float lit) { return fill * mix(shade_tint, vec3(1.0), lit); }
vec3 ov_bounce(vec3 sun, vec3 n, float shadow, float on) {
  return sun * view.bounce_tint.rgb * view.rim_tint.w * on * clamp(0.5 - 0.5 * n.y, 0.0, 1.0) *
         (0.35 + 0.65 * shadow) * max(view.sun_dir.y, 0.0);
}
// No rim without rim strength: pow(0, 0) would be undefined.
vec3 ov_rim(vec3 sun, vec3 albedo, vec3 n, vec3 v, float nl, float shadow) {
  if (view.light.y <= 0.0) return vec3(0.0);
  return sun * view.rim_tint.rgb * albedo * INV_PI * view.light.y *
         pow(max(1.0 - clamp(dot(n, v), 0.0, 1.0), 1e-8), view.light.z) * clamp(0.5 * nl + 0.5, 0.0, 1.0) * shadow;
}
vec3 sky_fill(vec3 n) { return mix(view.ground_light.rgb, view.ambient.rgb, 0.5 * n.y + 0.5); }
vec3 mood_leaf(vec3 c, float amount) {
  float green = smoothstep(0.0, 0.06, c.g - max(c.r, c.b)) * amount;
  vec3 moody = mix(ov_grey(c), c, view.foliage.w) * view.foliage.rgb;
  moody = mix(moody, ov_luma(c) * view.foliage_to.rgb, view.foliage_to.w);
  return mix(c, moody, green);
}
vec3 far_dry(vec3 c, float dist) {
  float k = view.mood_grade3.y * smoothstep(FAR_DRY.x, FAR_DRY.y, dist) * smoothstep(0.0, 0.05, c.g - max(c.r, c.b));
  return k > 0.0 ? mix(c, FAR_KHAKI * ov_luma(c) * FAR_DRY.z, k) : c;
}
vec3 mood_floor(vec3 c, float amount) {
  float green = smoothstep(0.0, 0.06, c.g - max(c.r, c.b)) * amount;
  return mix(c, mood_leaf(c, 1.0) * view.floor_green.rgb, green);
}
vec3 night_green(vec3 c) {
  float night = 1.0 - smoothstep(-0.05, 0.03, view.sky_sun.y);
  return mix(c, ov_luma(c) * vec3(0.84, 0.97, 1.06) * 0.85, 0.42 * night);
}
vec3 blade_through() { return mix(vec3(0.05, 0.07, 0.1), view.through_tint.rgb, smoothstep(-0.05, 0.03, view.sky_sun.y)); }
float under_canopy(float canopy) { return 1.0 - CANOPY_BLOCKS * clamp(canopy, 0.0, 1.0); }
float card_up(vec3 dwx, vec3 dwy) {
  vec3 c = cross(dwx, dwy);
  return abs(c.y) / max(length(c), 1e-20);
}

vec3 lamp_light(vec3 p, vec3 n) {
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 8; ++i) {
    vec4 colour = view.lamp_colors[i];
    if (colour.r + colour.g + colour.b <= 0.0) continue;
    vec3 to = view.lamps[i].xyz - p;
    float d = length(to);
    float r = view.lamps[i].w;
    if (d >= r) continue;
    float k = d / r;
    float ease = clamp(1.0 - k * k * k * k, 0.0, 1.0);
    float falloff = ease * ease / max(pow(d, LAMP_DECAY), 0.01);
    sum += colour.rgb * falloff * ov_wrap(dot(n, to / max(d, 0.0001)));
  }
  return sum;
}

vec3 shade_occluded(vec3 albedo, vec3 n, vec3 p, float shadow, float open, vec3 ao, float green_keep) {
  vec3 sun = view.sun_color.rgb * sun_reach(p);
  float nl = dot(n, view.sun_dir.xyz);
  float wrapped = ov_wrap(nl);
  float lit = wrapped * shadow;
  int slot = indoor_slot(p);
  if (slot >= 0) return indoor_shade(albedo, n, p, sun * lit, ao, slot);
  float top = max(max(albedo.r, albedo.g), 0.0001);
  float warm = smoothstep(0.55, 0.85, albedo.r / max(albedo.g, 0.0001)) * smoothstep(0.25, 0.55, (top - albedo.b) / top);
  float leafy = clamp((1.0 - open) / CANOPY_BLOCKS, 0.0, 1.0) * smoothstep(-0.05, 0.1, view.sky_sun.y);
  vec3 shade0 = mix(view.shade.rgb, ov_luma(view.shade.rgb) * CANOPY_LIGHT, 0.85 * leafy);
  float green = green_keep * smoothstep(1.05, 1.35, albedo.g / max(max(albedo.r, albedo.b), 0.0001));
  vec3 tint = mix(shade0, ov_grey(shade0), max(0.6 * warm, 0.55 * green));
  float shadow_sky = view.shade.w * wrapped * (1.0 - shadow);
  vec3 around = ov_fill(sky_fill(n) * open * mix(vec3(1.0), CANOPY_LIGHT, 0.6 * leafy), tint, lit) +
                ov_bounce(sun, n, shadow, 1.0) + sun * tint * shadow_sky + terrain_fill(n) * open;
  around = mix(around, ov_luma(around) * mix(vec3(0.95, 0.99, 1.06), vec3(0.88, 0.88, 1.14), 1.0 - lit),
               0.85 * ov_snow_lying(p.y));
  around = mix(around, ov_grey(around), 0.5 * green);
  vec3 cool = ov_luma(albedo) * mix(vec3(1.0), tint / max(ov_luma(tint), 0.0001), 0.7);
  float lean = SHADE_HUE * (1.0 - 0.8 * max(warm, green));
  vec3 albedo_fill = mix(albedo, cool, lean * (1.0 - lit) * smoothstep(0.2, 0.4, view.sky_sun.y));
  vec3 to_eye = view.eye.xyz - p;
  vec3 v = to_eye / max(length(to_eye), 0.0001);
  vec3 c = albedo * INV_PI * (sun * lit + lamp_light(p, n)) + albedo_fill * INV_PI * around * ao +
           sun * tint * tint * INV_PI * 0.035 * shadow_sky * ao + ov_rim(sun, albedo, n, v, nl, shadow) * ao;
  float wet = ov_wet(p);
  float snowy = smoothstep(0.55, 0.75, min(min(albedo.r, albedo.g), albedo.b));
  c *= 1.0 - 0.22 * wet * (1.0 - 0.8 * snowy);
  if (wet > 0.01) {
    vec3 r = reflect(-v, n);
    vec3 sky_seen = ov_sky_gradient(vec3(r.x, max(r.y, 0.05), r.z));
    vec3 sky = mix(sky_seen, ov_grey(sky_seen), 0.5) * ao;
    float dist = length(to_eye);
    float rim = 1.0 - clamp(dot(n, v), 0.0, 1.0);
    float fres = (0.03 + 0.97 * rim * rim * rim * rim * rim) * (1.0 - smoothstep(25.0, 90.0, dist));
    float up = smoothstep(0.45, 0.9, n.y) * (1.0 - 0.75 * green_keep) * (1.0 - 0.7 * snowy);
    vec2 w = p.xz + view.cloud_drift.xy;
    float pool = smoothstep(0.7, 0.82, 0.7 * ov_valley_noise(0.45 * w) + 0.3 * ov_valley_noise(1.7 * w)) *
                 smoothstep(0.82, 0.95, n.y) * (1.0 - green_keep) * (1.0 - snowy) * (1.0 - smoothstep(30.0, 70.0, dist));
    c = mix(c, 0.55 * c, pool * wet);
    c += sky * (wet * up * (0.05 * fres + 0.012) + wet * pool * (0.025 + 0.16 * fres));
    float raining = view.weather.z * (1.0 - ov_snow_falls(p.y));
    if (pool > 0.05 && raining > 0.01 && dist < 30.0) {
      c += 0.3 * sky * ov_rain_rings(w, view.params.x, raining) * pool * (1.0 - smoothstep(12.0, 30.0, dist));
    }
  }
  return c;
}
vec3 shade_under(vec3 albedo, vec3 n, vec3 p, float shadow, float open) {
  return shade_occluded(albedo, n, p, shadow, open, ov_ao(p, albedo, 1.0), 0.0);
}
vec3 shade_solid(vec3 albedo, vec3 n, vec3 p, float shadow) { return shade_under(albedo, n, p, shadow, 1.0); }
vec3 shade_blade(vec3 albedo, vec3 n, vec3 p, float shadow, float open) {
  vec3 c = shade_occluded(albedo, n, p, shadow, open, ov_ao(p, albedo, AO_BLADE), 1.0);
  vec3 to_eye = view.eye.xyz - p;
  vec3 v = to_eye / max(length(to_eye), 0.0001);
  float behind = clamp(-dot(n, view.sun_dir.xyz), 0.0, 1.0);
  float toward = pow(clamp(-dot(v, view.sun_dir.xyz), 0.0, 1.0), 3.0);
  return c + view.sun_color.rgb * blade_through() * albedo * INV_PI * view.light.w * (0.3 + 0.7 * toward) *
             (0.4 + 0.6 * behind) * shadow * sun_reach(p);
}
vec3 leaf_hue(float lit) {
  vec3 shade_hue = mix(vec3(1.0), view.shade.rgb / max(ov_luma(view.shade.rgb), 0.0001), 0.45);
  vec3 sun_hue = view.sun_color.rgb / max(ov_luma(view.sun_color.rgb), 0.0001);
  vec3 warm = mix(vec3(1.0), vec3(1.1, 1.01, 0.82), smoothstep(0.0, 0.12, sun_hue.r - sun_hue.b));
  return mix(shade_hue, warm, smoothstep(0.0, 0.55, lit));
}
vec3 shade_leaf(vec3 albedo, vec3 n, float card, vec3 p, vec2 shadows, Leafy s) {
  vec3 sun = view.sun_color.rgb * sun_reach(p);
  float nl = dot(n, view.sun_dir.xyz);
  float leaf = s.leaf;
  float leaf_up = smoothstep(0.25, 0.8, n.y) * leaf;
  float wrapped = mix(ov_wrap(nl),
                      mix(smoothstep(0.02, 0.72, clamp((nl + 0.05) / 1.05, 0.0, 1.0)), smoothstep(-0.12, 0.42, nl + 0.12), leaf_up),
                      leaf);
  wrapped = max(wrapped, 0.03 * leaf * ov_wrap(-nl));
  float shadow = min(mix(shadows.x, 1.0, mix(0.1, 0.45, leaf_up) * leaf), shadows.y);
  float crown = 1.0;
  vec3 tint = view.shade.rgb;
  float bounce_on = 1.0;
  if (s.tree) {
    shadow = min(mix(shadow, 1.0, 0.28 * (1.0 - leaf)), shadows.y);
    crown = mix(1.0, mix(pow(max(s.crown, 0.0), 1.5), 1.0, 0.55 + 0.35 * leaf_up), leaf);
    tint = mix(1.3 * mix(view.shade.rgb, vec3(1.0, 0.96, 0.9), 0.3), view.shade.rgb, leaf);
    bounce_on = mix(0.6, 0.25, leaf);
  }
  float lit = wrapped * shadow * crown;
  float shadow_sky = view.shade.w * wrapped * crown * (1.0 - shadow);
  vec3 ao = ov_ao(p, albedo, mix(1.0, AO_LEAF, leaf));
  vec3 around = sun * view.shade.rgb * shadow_sky +
                ov_fill(sky_fill(n), tint, lit) * mix(1.0, 0.75 + 0.35 * clamp(0.6 * n.y + 0.5, 0.0, 1.0), leaf) *
                    mix(1.0, 0.6 + 0.4 * crown, leaf) +
                ov_bounce(sun, n, shadow, bounce_on) + terrain_fill(n) * mix(1.0, 0.6 + 0.4 * crown, leaf);
  vec3 to_eye = view.eye.xyz - p;
  vec3 v = to_eye / max(length(to_eye), 0.0001);
  float behind = clamp(-nl, 0.0, 1.0);
  float toward = pow(clamp(-dot(v, view.sun_dir.xyz), 0.0, 1.0), 3.0);
  vec3 c = albedo * INV_PI * (sun * lit + around * ao + lamp_light(p, n)) +
           sun * view.shade.rgb * view.shade.rgb * INV_PI * 0.035 * shadow_sky * ao + ov_rim(sun, albedo, n, v, nl, shadow) * ao +
           sun * view.through_tint.rgb * albedo * INV_PI * view.light.w * (0.3 + 0.7 * toward) * (0.4 + 0.6 * behind) *
               shadow * leaf * crown;
  c *= mix(1.0, clamp(0.75 + 0.6 * card, 0.65, 1.5), leaf * (1.0 - lit));
  c *= mix(vec3(1.0), leaf_hue(lit), leaf);
  c += sky_fill(n) * INV_PI * 0.09 * leaf * crown * ao;
  c *= 1.0 - 0.22 * ov_wet(p);
  return c;
}
vec3 tree_green(vec3 albedo, vec3 root, float leaf, float turn) {
  float green = smoothstep(0.0, 0.06, albedo.g - max(albedo.r, albedo.b)) * leaf;
  float h = fract(sin(dot(floor(root.xz * 2.0), vec2(12.9898, 78.233))) * 43758.5453);
  float v = fract(17.31 * h + 0.37);
  float t = 2.0 * fract(5.13 * h + 0.71) - 1.0;
  vec3 hue = vec3(1.0 + 0.06 * t, 1.0 + 0.03 * t, 1.0 - 0.12 * t);
  if (h < 0.083) hue = TREE_LIME;
  if (h > 0.917) hue = TREE_DEEP;
  return mix(albedo, albedo * hue * mix(0.86, 1.1, v) * turn, green);
}
vec3 world_air(vec3 c, vec3 p) { return ov_air(c, p); }
)";

}  // namespace

// The returned views point at string literals, which live as long as the program, so callers may
// keep them without copying.
std::string_view view_functions() { return kViewFunctions; }
// `indoor_slot` rejects a building by circle and height first, then turns the point into the
// building's own axes and tests its rooms; the first room that holds it decides, and -1 means
// outdoors. `reach.z` is compared with a squared distance, so it must hold the radius squared.
// Start and count are both clamped to keep the loop inside the arrays: were `INDOOR_ROOMS` 64, a
// start of 60 with a count of 10 would visit rooms 60 to 63.
std::string_view indoor_functions() { return kIndoorFunctions; }
// This text calls functions from both others, among them `terrain_sun`, `ov_storm_over`, `ov_wet`
// and `indoor_slot`, so it has to follow them in the shader. `sun_shadow` and `sun_shadows` also
// expect the caller to supply the position's screen derivatives.
std::string_view lighting_functions() { return kLightingFunctions; }

}  // namespace ov_render::internal
