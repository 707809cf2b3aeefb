// The sky piece: the sky gradient with sun, moon and stars, the cloud slab ray-marched through the noise and
// life textures, scud, cirrus, the storm cell and lightning glow (`fs_main`), and the clouds' shadow seen
// from above (`fs_mask`). Smoothsteps whose edges come from the view (a softness of 0) go through `ov_rise`.
#include "ov_render/passes/sky/sky_pass.hpp"

namespace ov_render::sky {
namespace {

// One text serves both entries: the `OV_ENTRY_` macros select a `main`, and `view` and the `ov_`
// helpers come from the prelude. The `set = 1` bindings must match `sky_resources`, and `SkyBlock`
// must match `Sky`. Weather layers are blended front to back with `tr`, the share of light still
// passing: each adds tr * a * colour, then scales tr by 1 - a, so their order matters. A storm hit
// nearer than the cloud base goes before the slab, otherwise after it. The slab march takes 40
// steps on steep rays and up to 80 near the horizon, and stops once tr falls below 0.03.
constexpr std::string_view kSkyText = R"(
layout(std140, set = 1, binding = 0) uniform SkyBlock { mat4 inv_view_proj; } sky;
layout(set = 1, binding = 1) uniform texture2D noise_tex;
layout(set = 1, binding = 2) uniform sampler noise_samp;
layout(set = 1, binding = 3) uniform texture2D life_tex;

const vec3 NIGHT_GLOW_DIR = vec3(0.6332, 0.0, -0.7740);
const float NOISE_SIZE = 128.0;
const float MOON_RADIUS = 0.055;
const float SCALE_WIDE = 28000.0;
const float SCALE_BODY = 13000.0;
const float SCALE_PUFF = 2000.0;
const float SCALE_BILLOW = 3600.0;
const float BILLOW = 0.26;
const float BILLOW_FLAT = 0.7;
const float MAX_SEGMENT = 9000.0;
const float MAX_DISTANCE = 42000.0;
const int STEPS = 40;
const float LIFE_CELL = 2300.0;
const float LIFE_MEAN = 0.34;
const float LIFE_SHAPE = 0.6;
const float LIFE_MAP = 64.0;
const float SCALE_SCUD = 1900.0;
const float CIRRUS_HEIGHT = 8200.0;
const float CIRRUS_ALONG = 36000.0;
const float CIRRUS_ACROSS = 7000.0;

#ifdef OV_VERTEX
#ifndef OV_ENTRY_fs_mask
layout(location = 0) out vec2 sky_clip;
#endif
void main() {
  int i = gl_VertexIndex;
  vec2 xy = vec2(float((i * 2) & 2), float(i & 2)) * 2.0 - 1.0;
#ifndef OV_ENTRY_fs_mask
  sky_clip = xy;
#endif
  gl_Position = vec4(xy, 0.0, 1.0);
}
#endif

#ifdef OV_FRAGMENT
layout(location = 0) out vec4 sky_out;

float hash3(vec3 p) {
  vec3 q = fract(p * 0.3183099 + 0.1) * 17.0;
  return fract(q.x * q.y * q.z * (q.x + q.y + q.z));
}
vec4 noise_at(vec2 uv, float lod) { return textureLod(sampler2D(noise_tex, noise_samp), uv, max(lod, 0.0)); }
vec2 wxz(vec2 p) { return p + view.cloud_drift.xy - view.cloud_drift.zw; }
vec2 life_at(vec2 xz) {
  vec2 c = wxz(xz) / LIFE_CELL - 0.5;
  vec2 f = fract(c);
  f = f * f * (3.0 - 2.0 * f);
  return textureLod(sampler2D(life_tex, noise_samp), (floor(c) + 0.5 + f) / LIFE_MAP, 0.0).rg;
}
float fair_paint() {
  return smoothstep(0.35, 0.8, view.cloud_form.z) * (1.0 - smoothstep(0.08, 0.4, view.cloud_form.w)) *
         (1.0 - smoothstep(0.0, 0.3, view.cloud_slab.z));
}
float cloud_wide(vec2 xz, float lod) {
  return noise_at((wxz(xz) + 0.2 * view.cloud_drift.zw) / SCALE_WIDE, lod - 2.0).r;
}
float cloud_noise_w(vec2 xz, float wide, float life, float lod) {
  vec4 body = noise_at(wxz(xz) / SCALE_BODY, lod);
  return 0.22 * wide + 0.78 * mix(body.r, body.g, view.cloud_form.z) +
         (life - LIFE_MEAN) * LIFE_SHAPE * view.cloud_form.z;
}
float billow(vec2 xz, float lod) {
  vec2 q = wxz(xz) / SCALE_BILLOW;
  float up = lod + log2(SCALE_BODY / SCALE_BILLOW);
  float b = noise_at(q + vec2(0.53, 0.29), up).b + 0.25 * noise_at(2.3 * q + vec2(0.17, 0.71), up + 1.2).b;
  return (b - 0.625) * BILLOW * fair_paint();
}
float mound(float n, float fair) {
  return ov_rise(view.cloud_form.x, view.cloud_form.x + view.cloud_form.y * (1.0 + 2.5 * fair), n);
}
float cloud_shape_w(vec2 xz, float wide, float life, float detail, float lod) {
  float n = cloud_noise_w(xz, wide, life, lod) + billow(xz, lod);
  if (detail > 0.0) {
    float puff = noise_at(1.12 * wxz(xz) / SCALE_PUFF + vec2(0.37, 0.11), lod + 1.8).a;
    n += (puff - 0.5) * detail * mix(0.1, 0.24, view.cloud_form.z);
  }
  return ov_rise(view.cloud_form.x, view.cloud_form.x + view.cloud_form.y, n);
}
float cloud_shape(vec2 xz, float life, float detail, float lod) {
  return cloud_shape_w(xz, cloud_wide(xz, lod), life, detail, lod);
}

#ifdef OV_ENTRY_fs_mask
void main() {
  vec2 xz = view.cloud_mask.xy + gl_FragCoord.xy / (1024.0 * view.cloud_mask.z);
  float s = cloud_shape(xz, life_at(xz).r, 1.0, 0.0);
  sky_out = vec4(smoothstep(0.015, 0.08, s), 0.0, 0.0, 1.0);
}
#endif

#ifdef OV_ENTRY_fs_main
layout(location = 0) in vec2 sky_clip;

float far_thin(float s, float t) { return max(s - 0.275 * smoothstep(6000.0, 20000.0, t), 0.0); }
float far_height(float sh, float t, float fair) { return mix(far_thin(sh, t), sh, fair); }
float column_top(float s) {
  float z = view.cloud_form.z;
  float t = mix(0.3 + 0.7 * s, pow(max(s, 0.0), 0.7), z);
  t = mix(t, 0.7 * s * (1.6 - 0.6 * s), z);
  t = mix(t, 0.7 * sqrt(max(s * (2.0 - s), 0.0)), fair_paint());
  float tower = smoothstep(0.55, 1.0, s);
  return mix(t, 0.22 * t + 0.78 * tower * tower, view.cloud_slab.z);
}
float cauliflower(vec2 xz, float lod) {
  vec2 w = wxz(xz);
  float big = noise_at(w / 3300.0, lod + 1.0).a;
  float small = noise_at(w / 1150.0 + 0.31, lod + 2.0).g;
  float plain = 1.0 + 0.22 * (big - 0.5) + 0.1 * (small - 0.5);
  float bb = smoothstep(0.28, 0.9, big);
  float sb = smoothstep(0.32, 0.92, small);
  float bulge = 0.74 + 0.4 * bb * (2.0 - bb) + 0.12 * sb * (2.0 - sb);
  return mix(plain, bulge, fair_paint());
}
vec3 hazed(vec3 c, float t, vec3 rd) {
  float d = 0.55 * t;
  float fd = view.fog_color.w * 0.3 * d;
  float f = 1.0 - exp(-fd * fd);
  f = 1.0 - (1.0 - view.haze.x * f) * exp(-d * view.haze.y);
  vec3 h = view.fog_color.rgb * ov_haze_cool(d) + ov_sunward_haze(rd);
  f = max(f, view.cloud_light_dir.w * smoothstep(4000.0, 20000.0, t));
  return mix(c, h, max(f, smoothstep(25200.0, 42000.0, t)));
}
vec3 painted(float lit) {
  vec3 lc = view.cloud_light.rgb;
  vec3 top = view.cloud_amb_top.rgb;
  float rose = view.cloud_amb_top.w;
  vec3 lit_colour = 1.32 * lc + 0.95 * top;
  vec3 tint = mix(vec3(0.97, 0.98, 1.03), vec3(1.12, 0.92, 0.86), rose);
  vec3 cool = mix(top, ov_luma(top) * tint, 0.95 - 0.75 * view.valley_look.w);
  vec3 shade = 1.32 * cool + lc * mix(vec3(0.22), vec3(0.32, 0.2, 0.16), rose);
  float l = clamp(lit, 0.0, 1.0);
  return mix(shade, lit_colour, l * l * (3.0 - 2.0 * l));
}
vec3 cloud_light(float hf, float above, float side, float ph) {
  float depth = min(above / max(view.cloud_light_dir.y, 0.06), side);
  float k = 0.006 + 0.014 * view.cloud_form.z + 0.006 * view.cloud_form.w;
  float sun = exp(-0.2 * k * depth) * (0.3 + 0.7 * exp(-0.02 * k * depth));
  vec3 ambient = mix(view.cloud_amb_base.rgb, view.cloud_amb_top.rgb, hf * hf * (3.0 - 2.0 * hf));
  return view.cloud_light.rgb * sun * ph + ambient;
}
float phase(float c, float g) { return (1.0 - g * g) / pow(max(1.0 + g * g - 2.0 * g * c, 1e-6), 1.5); }
float cloud_lod(float t, float slope, float scale) {
  return log2(max(t * view.cloud_light.w / slope, 1.0) / (scale / NOISE_SIZE));
}

// One sample of the slab: its shape, its column height and whether the point lies in a cloud.
struct SlabSample {
  float lod, s, sh, lump;
  vec2 life;
  bool inside;
};
SlabSample slab_sample(vec3 p, float t, float wide, float fair, float slope) {
  SlabSample o;
  o.lod = cloud_lod(t, slope, SCALE_BODY);
  o.life = life_at(p.xz);
  float bl = billow(p.xz, o.lod);
  float n = cloud_noise_w(p.xz, wide, o.life.r, o.lod) + bl;
  o.s = far_thin(ov_rise(view.cloud_form.x, view.cloud_form.x + view.cloud_form.y, n), t);
  o.sh = far_height(mound(n - BILLOW_FLAT * bl, fair), t, fair);
  o.lump = mix(1.0, 0.55 + 0.55 * o.life.g, view.cloud_form.z) * cauliflower(p.xz, o.lod);
  o.inside = o.s > 0.0 && (p.y - view.cloud_slab.x) / max(view.cloud_slab.y, 1.0) < column_top(o.sh) * o.lump;
  return o;
}

vec4 clouds(vec3 ro, vec3 rd, float jitter) {
  float b = view.cloud_slab.x;
  float thick = max(view.cloud_slab.y, 1.0);
  float top = b + view.cloud_slab.y;
  float t0 = 0.0, t1 = 0.0;
  if (ro.y < b) {
    if (rd.y <= 0.003) return vec4(0.0);
    t0 = (b - ro.y) / rd.y;
    t1 = (top - ro.y) / rd.y;
  } else if (ro.y > top) {
    if (rd.y >= -0.003) return vec4(0.0);
    t0 = (top - ro.y) / rd.y;
    t1 = (b - ro.y) / rd.y;
  } else {
    t0 = 0.0;
    t1 = rd.y > 0.003 ? (top - ro.y) / rd.y : (rd.y < -0.003 ? (b - ro.y) / rd.y : MAX_SEGMENT);
  }
  t1 = min(min(t1, t0 + MAX_SEGMENT), MAX_DISTANCE);
  if (t1 <= t0 || view.cloud_form.x > 1.5) return vec4(0.0);

  vec3 ld = view.cloud_light_dir.xyz;
  float ph = mix(1.0, phase(dot(rd, ld), 0.6), 0.2);
  vec2 lside = length(ld.xz) > 1e-6 ? normalize(ld.xz) : vec2(1.0, 0.0);
  float fair = fair_paint();
  float span = t1 - t0;
  float slope = max(abs(rd.y), 0.06);
  float wide = cloud_wide((ro + rd * (t0 + 0.3 * span)).xz, 0.0);
  vec3 colour = vec3(0.0);
  float tr = 1.0;
  float side = -1.0;
  bool was_inside = false;

  if (ro.y < b) {
    vec3 p = ro + rd * t0;
    float lod = cloud_lod(t0, slope, SCALE_BODY);
    float life = life_at(p.xz).r;
    float s = far_thin(cloud_shape(p.xz, life, 1.0, lod), t0);
    float o = 0.92 * smoothstep(0.06 * fair, 0.3, s);
    if (o > 0.0) {
      side = 900.0 * cloud_shape(p.xz + 500.0 * lside, life, 0.0, lod) + 30.0;
      vec2 w = wxz(p.xz);
      float roll = 0.42 * noise_at(w / 3400.0, lod).a + 0.58 * noise_at(w / 9000.0 + 0.4, lod).g;
      vec3 base = cloud_light(0.0, column_top(s) * view.cloud_slab.y, side, ph) * vec3(0.62, 0.66, 0.8) *
                  (0.85 + 0.3 * s) * mix(0.8, 1.17, smoothstep(0.22, 0.78, roll));
      vec3 paint = painted(0.3 * (1.0 - smoothstep(0.0, 0.35, s)) + 0.08 * roll);
      colour += o * hazed(mix(base, paint, fair), t0, rd);
      tr *= 1.0 - o;
      was_inside = true;
    }
  }

  int steps = int(float(STEPS) * (2.0 - smoothstep(0.06, 0.3, abs(rd.y))));
  float prev_t = t0;
  for (int i = 0; i < 80; ++i) {
    if (i >= steps || tr < 0.03) break;
    float u = (float(i) + jitter) / float(steps);
    float t = t0 + span * mix(u * u, u, 0.7);
    SlabSample q = slab_sample(ro + rd * t, t, wide, fair, slope);
    float sample_t = t;
    if (q.inside) {
      float ct, h, hf, o;
      vec3 p;
      if (!was_inside) {
        float lo = prev_t, hi = t;
        for (int k = 0; k < 4; ++k) {
          float m = 0.5 * (lo + hi);
          if (slab_sample(ro + rd * m, m, wide, fair, slope).inside) hi = m; else lo = m;
        }
        t = hi;
        p = ro + rd * t;
        q = slab_sample(p, t, wide, fair, slope);
        float s = max(q.s, far_thin(cloud_shape_w(p.xz, wide, q.life.r, 1.0, q.lod), t));
        ct = column_top(mix(s, q.sh, fair)) * q.lump;
        h = clamp((p.y - b) / thick, 0.0, ct);
        o = smoothstep(0.0, mix(0.07, mix(0.22, 0.07, smoothstep(0.1, 0.5, q.life.g)), view.cloud_form.z), s);
        if (side < 0.0) side = 900.0 * cloud_shape(p.xz + 500.0 * lside, q.life.r, 0.0, q.lod) + 30.0;
        hf = h / max(ct, 0.001);
        float to_sun = s - cloud_shape_w(p.xz + 260.0 * lside, wide, q.life.r, 0.0, q.lod);
        float lit = clamp(0.55 * smoothstep(-0.1, 0.14, to_sun) + 0.6 * smoothstep(0.1, 0.8, hf), 0.0, 1.0);
        vec3 lightc = cloud_light(hf, (ct - h) * view.cloud_slab.y, side, ph) *
                      mix(vec3(0.6, 0.65, 0.8), vec3(1.05, 1.01, 0.94), lit);
        float head = smoothstep(0.7, 0.98, hf);
        float lobe = noise_at(wxz(p.xz) / 900.0 + 0.17, q.lod + 1.0).a;
        float lit_p = clamp(mix(0.25, 0.45, head) * smoothstep(-0.12, 0.12, to_sun) + 0.9 * smoothstep(0.0, 0.62, hf) +
                                0.3 * head * (lobe - 0.5),
                            0.0, 1.0);
        colour += tr * o * hazed(mix(lightc, painted(lit_p), fair), t, rd);
      } else {
        p = ro + rd * t;
        ct = column_top(mix(q.s, q.sh, fair)) * q.lump;
        h = clamp((p.y - b) / thick, 0.0, ct);
        hf = h / max(ct, 0.001);
        o = 0.5 * smoothstep(0.0, 0.12, q.s);
        vec3 body = cloud_light(hf, (ct - h) * view.cloud_slab.y, max(side, 60.0), ph) *
                    mix(vec3(0.6, 0.65, 0.8), vec3(1.0), smoothstep(0.05, 0.75, hf));
        colour += tr * o * hazed(mix(body, painted(smoothstep(0.0, 0.45, hf)), fair), t, rd);
      }
      tr *= 1.0 - o;
    }
    was_inside = q.inside;
    prev_t = sample_t;
  }

  vec3 moon = view.sky_moon.xyz;
  colour += vec3(0.5, 0.6, 0.9) * (1.0 - tr) * pow(max(dot(rd, moon), 0.0), 6.0) * 0.7 * view.sky_moon.w;
  if (view.sky_glow.w > 0.0) {
    colour += DUSK_GLOW * (1.0 - tr) * view.sky_glow.w * pow(max(dot(rd, ld), 0.0), 5.0) * 1.1 *
              ov_luma(view.cloud_light.rgb + view.cloud_amb_top.rgb);
  }
  return vec4(colour, 1.0 - tr);
}

// The storm, in a frame along its drift: x along `storm_dir`.xy, z across it, y the height above its base
// as a share of its height.
vec2 storm_local(vec3 p) {
  vec2 d = p.xz - view.storm.xy;
  vec2 u = view.storm_dir.xy;
  return vec2(dot(d, u), dot(d, vec2(-u.y, u.x)));
}
float storm_height(float y) { return (y - view.storm_h.x) / max(view.storm_h.y - view.storm_h.x, 1.0); }
vec4 storm_skin(vec2 d, float h, float lod) {
  float angle = atan(d.y, d.x);
  return noise_at(vec2(angle * 0.6366198, h * 1.7) + view.storm_h.w, lod);
}
// A tower at (x, z, radius, height share): 1 inside, with the skin's noise in n.
bool storm_tower_of(vec2 q, float h, vec4 part, float lod, out float n) {
  float r = view.storm.z;
  vec2 d = q - part.xy * r;
  float dist = length(d);
  float th = h / part.w;
  n = 0.0;
  if (th < 0.0 || th > 1.12 || dist > 1.25 * r * part.z) return false;
  vec4 skin = storm_skin(d, th, lod);
  n = 0.65 * skin.g + 0.35 * skin.a;
  float r0 = r * part.z * (1.0 - 0.22 * smoothstep(0.3, 0.95, th)) * (0.82 + 0.36 * n) *
             (0.88 + 0.12 * smoothstep(0.0, 0.1, th));
  if (dist >= r0) return false;
  float e = dist / r0;
  return th < 0.99 + 0.11 * (1.0 - e * e) + 0.04 * n;
}
vec2 anvil_ellipse(vec2 q) {
  float r = view.storm.z, a = view.storm_dir.z;
  return vec2((q.x - 0.45 * a) / (r + 0.55 * a), q.y / (r + 0.32 * a));
}
// The anvil's reach e (0 at its middle, 1 at its rim) and pouch noise m; true inside it.
bool storm_anvil(vec2 q, float h, float lod, out float e, out float m) {
  e = 2.0;
  m = 0.0;
  if (view.storm_dir.z < 100.0 || h < 0.7) return false;
  vec2 el = anvil_ellipse(q);
  vec4 nz = noise_at(q / (view.storm.z + 0.55 * view.storm_dir.z) * 0.8 + view.storm_h.w + 0.23, lod);
  e = length(el) / (0.9 + 0.2 * nz.g);
  m = nz.a;
  if (e >= 1.0) return false;
  float lower = mix(0.76, 0.97, e * e) - 0.03 * smoothstep(0.5, 0.85, m) * (1.0 - e);
  return h >= lower && h <= 1.0 + 0.04 * (1.0 - e * e);
}
// 0 nothing, 1 a tower, 2 the anvil.
int storm_part(vec3 p, float lod) {
  vec2 q = storm_local(p);
  float h = storm_height(p.y);
  if (h < 0.0 || h > 1.12) return 0;
  float n, e, m;
  if (storm_tower_of(q, h, vec4(0.0, 0.0, 1.0, 1.0), lod, n)) return 1;
  if (h < 0.62) {
    if (storm_tower_of(q, h, vec4(-1.15, 0.5, 0.55, 0.6), lod, n)) return 1;
    if (storm_tower_of(q, h, vec4(-0.9, -0.85, 0.45, 0.42), lod, n)) return 1;
    if (storm_tower_of(q, h, vec4(-1.8, 0.05, 0.38, 0.3), lod, n)) return 1;
  }
  if (storm_anvil(q, h, lod, e, m)) return 2;
  return 0;
}
// The span [near, far] of the ray inside a vertical elliptic cylinder (local centre c, radii) between two
// height shares; empty when far < near.
vec2 storm_span(vec3 ro, vec3 rd, vec2 c, vec2 radii, float h0, float h1) {
  vec2 u = view.storm_dir.xy;
  vec2 o = (storm_local(ro) - c) / radii;
  vec2 d = vec2(dot(rd.xz, u), dot(rd.xz, vec2(-u.y, u.x))) / radii;
  float a = dot(d, d), bq = dot(o, d), cq = dot(o, o) - 1.0;
  float tn = 0.0, tf = 1e9;
  if (a < 1e-12) {
    if (cq > 0.0) return vec2(1.0, 0.0);
  } else {
    float disc = bq * bq - a * cq;
    if (disc < 0.0) return vec2(1.0, 0.0);
    float sq = sqrt(disc);
    tn = (-bq - sq) / a;
    tf = (-bq + sq) / a;
  }
  float height = max(view.storm_h.y - view.storm_h.x, 1.0);
  float y0 = view.storm_h.x + h0 * height, y1 = view.storm_h.x + h1 * height;
  if (abs(rd.y) < 1e-6) {
    if (ro.y < y0 || ro.y > y1) return vec2(1.0, 0.0);
  } else {
    float ta = (y0 - ro.y) / rd.y, tb = (y1 - ro.y) / rd.y;
    tn = max(tn, min(ta, tb));
    tf = min(tf, max(ta, tb));
  }
  tn = max(tn, 0.0);
  tf = min(tf, MAX_DISTANCE * 2.0);
  return vec2(tn, tf);
}
// The first hit of a span, marched in 18 even steps and refined by 5 bisections; 1e9 when none.
float storm_march(vec3 ro, vec3 rd, vec2 span, float jitter, float lod) {
  if (span.y <= span.x) return 1e9;
  float dt = (span.y - span.x) / 18.0;
  float prev = span.x;
  for (int i = 0; i < 18; ++i) {
    float t = span.x + (float(i) + jitter) * dt;
    if (storm_part(ro + rd * t, lod) != 0) {
      float lo = prev, hi = t;
      for (int k = 0; k < 5; ++k) {
        float m = 0.5 * (lo + hi);
        if (storm_part(ro + rd * m, lod) != 0) hi = m; else lo = m;
      }
      return hi;
    }
    prev = t;
  }
  return 1e9;
}
// (colour, opacity) of the storm along the ray, its hit distance in `hit` (1e9 when none).
vec4 storm_cell(vec3 ro, vec3 rd, float jitter, out float hit) {
  hit = 1e9;
  float r = view.storm.z, a = view.storm_dir.z;
  vec2 body = storm_span(ro, rd, vec2(-0.6 * r, 0.0), vec2(1.95 * r), 0.0, 1.12);
  vec2 anvil = a > 100.0 ? storm_span(ro, rd, vec2(0.45 * a, 0.0), 1.12 * vec2(r + 0.55 * a, r + 0.32 * a), 0.7, 1.05)
                         : vec2(1.0, 0.0);
  float entry = min(body.y > body.x ? body.x : 1e9, anvil.y > anvil.x ? anvil.x : 1e9);
  if (entry >= 1e9) return vec4(0.0);
  float lod = log2(max(entry * view.cloud_light.w, 1.0) / (5200.0 / NOISE_SIZE));
  float t = min(storm_march(ro, rd, body, jitter, lod), storm_march(ro, rd, anvil, jitter, lod));
  if (t >= 1e9) return vec4(0.0);
  hit = t;
  vec3 p = ro + rd * t;
  vec2 q = storm_local(p);
  float h = storm_height(p.y);
  vec3 ld = view.cloud_light_dir.xyz;
  vec3 light = view.cloud_light.rgb;
  vec3 dark = view.storm_dark.rgb;
  float e, m;
  vec3 colour;
  float edge = 1.0;
  if (storm_anvil(q, h, lod, e, m)) {
    if (h > 0.985) colour = 0.7 * view.cloud_amb_top.rgb + light * (0.15 + 0.45 * max(ld.y, 0.0));
    else colour = mix(0.9 * dark, 0.8 * view.cloud_amb_base.rgb, smoothstep(0.3, 1.0, e)) * (0.75 + 0.5 * m);
    edge = 1.0 - smoothstep(0.78, 1.0, e * (0.95 + 0.1 * m));
  } else {
    float n;
    storm_tower_of(q, h, vec4(0.0, 0.0, 1.0, 1.0), lod, n);
    vec2 d = q;
    float dist = max(length(d), 1e-3);
    vec2 radial_l = d / dist;
    vec2 u = view.storm_dir.xy;
    vec2 radial = radial_l.x * u + radial_l.y * vec2(-u.y, u.x);
    vec3 out_dir = vec3(radial.x, 0.0, radial.y);
    vec3 around = vec3(-radial.y, 0.0, radial.x);
    float da = storm_skin(d, h + 0.0, lod).a;
    float ga = storm_skin(vec2(d.x * 0.995 - d.y * 0.0998, d.x * 0.0998 + d.y * 0.995), h, lod).a - da;
    float gh = storm_skin(d, h + 0.04, lod).a - da;
    vec3 nrm = normalize(out_dir - 2.0 * ga * around - 2.0 * gh * vec3(0.0, 1.0, 0.0) + vec3(0.0, 0.25, 0.0));
    float diffuse = max(dot(nrm, ld), 0.0);
    float shade = (a >= 100.0 && h < 0.7 && length(anvil_ellipse(q)) < 1.0) ? 0.4 : 1.0;
    float ao = 0.55 + 0.7 * n;
    float up = smoothstep(0.3, 1.0, h);
    float rim = pow(1.0 - abs(dot(nrm, -rd)), 3.0) * smoothstep(0.3, 1.0, dot(rd, ld));
    colour = dark * ao * (0.75 + 0.6 * up) + 0.35 * view.cloud_amb_top.rgb * up * up * ao +
             light * (0.55 * diffuse * shade * ao * (0.06 + 0.94 * up * up * up) + 0.5 * rim * up);
    if (p.y - view.storm_h.x < 25.0) colour = dark * (0.7 + 0.5 * n);
  }
  colour += vec3(0.62, 0.68, 0.95) * view.storm_flash.w * (0.06 + 2.4 * exp(-distance(p, view.storm_flash.xyz) / 2400.0));
  colour = mix(colour, 0.5 * view.fog_color.rgb, 1.0 - exp(-t * view.storm_h.z * max(view.haze.y, 0.00006)));
  float under = smoothstep(0.7 * r, 1.3 * r, length(ro.xz - view.storm.xy));
  return vec4(colour, view.storm.w * edge * under);
}

vec4 weather_sky(vec3 ro, vec3 rd, float jitter) {
  vec3 colour = vec3(0.0);
  float tr = 1.0;
  float b = view.cloud_slab.x;
  vec3 ld = view.cloud_light_dir.xyz;
  float scud = view.cloud_weather.y;
  if (scud > 0.0 && rd.y > 0.01 && ro.y < b - 220.0) {
    float t = (b - 220.0 - ro.y) / rd.y;
    if (t < MAX_DISTANCE) {
      vec2 p = (ro + rd * t).xz;
      float lod = cloud_lod(t, max(abs(rd.y), 0.08), SCALE_SCUD);
      float n = noise_at((wxz(p) - 1.4 * view.cloud_drift.zw) / SCALE_SCUD, lod).b;
      float th = 1.0 - 0.42 * scud;
      float a = 0.85 * smoothstep(th - 0.2, th + 0.34, n);
      vec3 c = hazed(view.cloud_amb_base.rgb * mix(0.5, 0.72, n) + 0.03 * view.cloud_light.rgb, t, rd);
      colour += tr * a * c;
      tr *= 1.0 - a;
    }
  }
  vec4 storm = vec4(0.0);
  float hit = 1e9;
  if (view.storm.w > 0.0) storm = storm_cell(ro, rd, jitter, hit);
  bool storm_first = ro.y >= b || rd.y <= 0.0 || hit < (b - ro.y) / rd.y;
  if (storm.a > 0.0 && storm_first) {
    colour += tr * storm.a * storm.rgb;
    tr *= 1.0 - storm.a;
  }
  vec4 c = clouds(ro, rd, jitter);
  colour += tr * c.rgb;
  tr *= 1.0 - c.a;
  if (storm.a > 0.0 && !storm_first) {
    colour += tr * storm.a * storm.rgb;
    tr *= 1.0 - storm.a;
  }
  float cirrus = view.cloud_weather.x;
  if (cirrus > 0.0 && tr > 0.02 && rd.y > 0.02 && ro.y < CIRRUS_HEIGHT) {
    float t = (CIRRUS_HEIGHT - ro.y) / rd.y;
    vec2 w = wxz((ro + rd * t).xz) - 1.2 * view.cloud_drift.zw;
    vec2 u = length(view.cloud_weather.zw) > 1e-6 ? normalize(view.cloud_weather.zw) : vec2(1.0, 0.0);
    vec2 q = vec2(dot(w, u), dot(w, vec2(-u.y, u.x)));
    vec2 dq = vec2(dot(view.cloud_drift.zw, u), dot(view.cloud_drift.zw, vec2(-u.y, u.x)));
    vec2 scale = vec2(CIRRUS_ALONG, CIRRUS_ACROSS);
    float lod = cloud_lod(min(t, 20000.0), max(rd.y, 0.08), CIRRUS_ACROSS);
    float n = 0.6 * noise_at(q / scale, lod).b + 0.4 * noise_at((q + 2.2 * dq) * vec2(3.0, 4.0) / scale - 5.06 * dq / scale, lod).r;
    float th = 1.0 - 0.32 * cirrus;
    float a = 0.5 * smoothstep(th, th + 0.3, n) * smoothstep(0.02, 0.15, rd.y);
    vec3 cc = 0.7 * view.cloud_light.rgb * mix(1.0, phase(dot(rd, ld), 0.5), 0.06) + 0.9 * view.cloud_amb_top.rgb;
    colour += tr * a * hazed(cc, min(t, 20000.0), rd);
    tr *= 1.0 - a;
  }
  if (view.flash.w > 0.0) {
    float toward = pow(max(dot(rd, view.flash.xyz), 0.0), 6.0);
    vec2 pp = rd.xz / max(rd.y, 0.1) + 0.5 * view.flash.xz;
    float patch_n = 0.6 * noise_at(pp * 0.31, 0.0).r + 0.4 * noise_at(pp * 0.77 + 0.4, 0.0).b;
    colour += vec3(0.62, 0.68, 0.9) * view.flash.w * (1.0 - tr) * (0.1 + 1.5 * toward * (0.3 + patch_n));
  }
  return vec4(colour, 1.0 - tr);
}

void main() {
  vec4 far = sky.inv_view_proj * vec4(sky_clip, 0.5, 1.0);
  vec3 eye = view.eye.xyz;
  vec3 dir = normalize(far.xyz / far.w - eye);
  float h = max(dir.y, 0.0);
  vec3 flat_dir = vec3(dir.x, 0.0, dir.z);
  float g = length(flat_dir) > 1e-6 ? max(dot(normalize(flat_dir), NIGHT_GLOW_DIR), 0.0) : 0.0;
  vec3 colour = ov_sky_gradient(dir) + view.sky_glow.rgb * g * g * g * exp(-7.0 * h);

  if (view.sky_twilight.w > 0.0) {
    vec3 cell = floor(dir * 160.0);
    float s = hash3(cell);
    if (s >= 0.9965) {
      float shape = 1.6 * (1.0 - smoothstep(0.12, 0.3, length(fract(dir * 160.0) - 0.5)));
      float twinkle = 0.6 + 0.4 * sin(view.params.x * (1.0 + 3.0 * s) + 40.0 * s);
      colour += vec3(0.9, 0.92, 1.0) * shape * twinkle * smoothstep(0.12, 0.45, h) * 1.4 * view.sky_twilight.w;
    }
  }

  vec3 moon_light = vec3(0.0);
  float mw = view.sky_moon.w;
  if (mw > 0.0) {
    vec3 moon = view.sky_moon.xyz;
    if (dot(dir, moon) > 0.9) {
      vec3 side = cross(moon, vec3(0.0, 1.0, 0.0));
      side = length(side) > 1e-6 ? normalize(side) : vec3(1.0, 0.0, 0.0);
      vec3 up = cross(side, moon);
      vec2 face = vec2(dot(dir, side), dot(dir, up)) / MOON_RADIUS;
      float r = length(face);
      vec4 nz = noise_at(0.22 * face + vec2(0.31, 0.57), 0.0);
      float mottle = 0.82 + 0.18 * smoothstep(0.35, 0.65, nz.g) - 0.1 * smoothstep(0.45, 0.7, nz.a);
      float disc = (1.0 - smoothstep(0.96, 1.0, r)) * (1.0 - 0.12 * r * r);
      float glow = exp(-2.6 * max(r - 1.0, 0.0));
      colour = mix(colour, vec3(0.94, 0.96, 1.0) * 2.6 * mottle, disc * mw) +
               vec3(0.5, 0.6, 0.85) * glow * (1.0 - disc) * 0.55 * mw;
      moon_light = vec3(0.75, 0.82, 1.0) * (0.55 * (1.0 - smoothstep(0.6, 1.3, r)) + 0.3 * glow) * mw;
    }
    colour += vec3(0.22, 0.3, 0.55) * pow(max(dot(dir, moon), 0.0), 24.0) * 0.5 * mw;
  }

  float visible = view.sky_horizon.w;
  if (visible > 0.0) {
    vec3 sun = view.sky_sun.xyz;
    vec3 disc_colour = mix(vec3(1.0, 0.86, 0.5), vec3(1.0, 0.97, 0.86), smoothstep(0.0, 0.35, sun.y));
    float cs = dot(dir, sun);
    float in_disc = ov_rise(view.sky_disc.y, view.sky_disc.x, cs);
    float angle = acos(clamp(cs, -1.0, 1.0));
    vec3 corona = vec3(1.0, 0.78, 0.42) * view.sky_disc.w * exp(-22.0 * angle);
    vec3 wide = vec3(0.06, 0.042, 0.02) * 3.2 * pow(max(cs, 0.0), 10.0);
    colour = mix(colour + (corona + wide) * visible, disc_colour * view.sky_disc.z, in_disc * visible);
    float near = pow(max(cs, 0.0), 7.0);
    colour = mix(colour, vec3(1.0, 0.88, 0.68) * (0.98 + 0.3 * near), 0.55 * view.haze_lie.w * near * visible);
    colour += 0.6 * ov_sunward_glow(dir) * (1.0 - 0.75 * smoothstep(0.08, 0.45, h));
  } else {
    colour += ov_sunward_glow(dir);
  }

  float base = view.cloud_slab.x;
  float top = base + view.cloud_slab.y;
  if (view.cloud_slab.w > 0.0 && dir.y > 0.0) {
    float jitter = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    float fade = eye.y > base ? 1.0 - ov_rise(top - OV_VEIL_SOFT, top, eye.y) : 1.0;
    vec4 c = weather_sky(eye, dir, jitter) * view.cloud_slab.w * fade;
    colour = colour * (1.0 - c.a) + c.rgb + moon_light * c.a;
  }
  float veil_top = min(top, base + 1400.0);
  float inside = ov_rise(base - OV_VEIL_SOFT, base, eye.y) * (1.0 - ov_rise(veil_top, veil_top + OV_VEIL_SOFT, eye.y));
  if (inside > 0.0) {
    vec4 veil = ov_cloud_veil(eye + MAX_DISTANCE * dir, MAX_DISTANCE, dir);
    colour = mix(colour, veil.rgb, veil.w * inside);
  }
  sky_out = vec4(colour, 1.0);
}
#endif
#endif
)";

}  // namespace

// The view points at a string literal, so it stays valid for the whole run and callers need not
// copy it. The text does not compile by itself: it has to pass through `compose_shader`, as
// `sky_resources` does, to get the declarations it relies on.
std::string_view sky_text() { return kSkyText; }

}  // namespace ov_render::sky
