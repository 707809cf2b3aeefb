/*
 * Holds the GLSL for distant terrain as one text, with the stage and entry chosen by defines. The
 * vertex stage moves a tile into place and pushes steep dry land outward by a noise field, then
 * hands on position, normal, colour, snow line and a coarse flag. Both fragment entries discard by
 * the same mask, so depth and colour leave the same gaps for nearer ground. The colour entry
 * derives snow and stone shares from height, slope and distance, paints them over the vertex
 * colour, and ends with lighting, water and air. `view`, `mood_floor`, `shade_solid` and other
 * helpers must be declared by the text placed before it.
 */
#include "ov_render/passes/ground/internal/far_text.hpp"

namespace ov_render::far::internal {

namespace {

// The vertex lift starts at a slope of 1.0 (horizontal over vertical part of the normal) and is
// complete at 1.8; a slope of 1.4 gets half. `rock_forms` lies between 0 and 10.5, so with
// FORM_LIFT a vertex moves at most about 11.1, and only sideways along the normal's horizontal
// direction. Vertices with water in `color.a` stay where they are, as do nearly level ones, for
// which the division by `flat_share` would be unstable. `v_normal` remains the unlifted normal;
// the fragment stage finds the lifted faces from screen derivatives instead.
constexpr std::string_view kText = R"(
layout(std140, set = 1, binding = 0) uniform TileBlock { vec4 offset; } tile;
layout(std140, set = 2, binding = 0) uniform MaskBlock { vec4 place; vec4 tiles; } mask;
layout(set = 2, binding = 1) uniform texture2D near_chunks;
layout(set = 2, binding = 2) uniform texture2D fine_tiles;
layout(set = 3, binding = 0) uniform texture2D paint_tex;
layout(set = 3, binding = 1) uniform sampler paint_smp;

const vec2 FORM_SLOPE = vec2(1.0, 0.8);
const float FORM_LIFT = 0.6;
const float FORM_BULGE = 8.0;
const float FORM_GROOVE = 2.5;

// Wrapping 32-bit products; the shifts are logical, on the bits as unsigned.
float gen_hash2(int x, int z, int seed) {
  int h = (x * 374761393) ^ (z * 668265263) ^ (seed * 668265261);
  h = (h ^ int(uint(h) >> 13u)) * 1274126177;
  h = h ^ int(uint(h) >> 16u);
  return float(uint(h)) / 4294967296.0;
}

float gen_value_noise(float x, float z, int seed) {
  float fx = floor(x);
  float fz = floor(z);
  int ix = int(fx);
  int iz = int(fz);
  float tx = x - fx;
  float tz = z - fz;
  float wx = tx * tx * (3.0 - 2.0 * tx);
  float wz = tz * tz * (3.0 - 2.0 * tz);
  float a = mix(gen_hash2(ix, iz, seed), gen_hash2(ix + 1, iz, seed), wx);
  float b = mix(gen_hash2(ix, iz + 1, seed), gen_hash2(ix + 1, iz + 1, seed), wx);
  return mix(a, b, wz);
}

float rock_forms(float x, float y, float z) {
  float w = gen_value_noise(x / 70.0 + 3.1, z / 70.0 + y / 110.0, 9101) - 0.5;
  float b = 0.65 * gen_value_noise((x + 40.0 * w) / 46.0, (z - 40.0 * w) / 46.0, 9103) +
            0.35 * gen_value_noise((x + z) / 31.0 + 7.0, y / 38.0, 9105);
  float big = smoothstep(0.22, 0.78, b);
  float v = gen_value_noise(x / 36.0 - y / 52.0, z / 36.0 + y / 61.0, 9107) - 0.5;
  float nn = gen_value_noise((x + 16.0 * v) / 26.0, (z + 16.0 * v) / 26.0, 9109);
  float r = 1.0 - abs(2.0 * nn - 1.0);
  float rib = r * r * (3.0 - 2.0 * r);
  return FORM_BULGE * big + FORM_GROOVE * rib;
}

#ifdef OV_VERTEX
layout(location = 0) in vec3 pos;
layout(location = 1) in vec4 normal;
layout(location = 2) in vec4 color;
layout(location = 3) in float snow_line;
layout(location = 0) out vec3 v_world;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out vec4 v_color;
layout(location = 3) out float v_snow_line;
layout(location = 4) flat out float v_coarse;
void main() {
  vec3 p = tile.offset.xyz + pos;
  float flat_share = length(normal.xz);
  if (color.a < 0.01 && flat_share > 0.1) {
    float steep = smoothstep(0.0, 1.0, (flat_share / max(normal.y, 0.05) - FORM_SLOPE.x) / FORM_SLOPE.y);
    if (steep > 0.0) {
      vec2 w = p.xz + view.cloud_drift.xy;
      p += vec3(normal.x, 0.0, normal.z) / flat_share * steep * (FORM_LIFT + rock_forms(w.x, p.y, w.y));
    }
  }
  // The depth-only and equal-depth pipelines run this same text: precise keeps their depths identical.
  precise vec4 clip = view.view_proj * vec4(p, 1.0);
  gl_Position = clip;
  v_world = p;
  v_normal = normal.xyz;
  v_color = color;
  v_snow_line = snow_line;
  v_coarse = tile.offset.w;
}
#endif

#ifdef OV_FRAGMENT
layout(location = 0) in vec3 v_world;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in vec4 v_color;
layout(location = 3) in float v_snow_line;
layout(location = 4) flat in float v_coarse;
layout(location = 0) out vec4 out_colour;

bool mask_near(vec2 xz) {
  vec4 t = mask.place;
  vec2 c = (xz - t.xy) / t.z;
  if (c.x < 0.0 || c.y < 0.0 || c.x >= t.w || c.y >= t.w) return false;
  return texelFetch(near_chunks, ivec2(floor(c)), 0).r > 0.5;
}
bool mask_fine(vec2 xz) {
  vec4 t = mask.tiles;
  vec2 c = (xz - t.xy) / t.z;
  if (c.x < 0.0 || c.y < 0.0 || c.x >= t.w || c.y >= t.w) return false;
  return texelFetch(fine_tiles, ivec2(floor(c)), 0).r > 0.5;
}
bool far_masked(vec3 world) { return mask_near(world.xz) || (v_coarse > 0.5 && mask_fine(world.xz)); }

#ifdef OV_ENTRY_fs_depth
void main() {
  if (far_masked(v_world)) discard;
  out_colour = vec4(0.0);
}
#endif

#ifdef OV_ENTRY_fs_main
const vec3 FAR_PEAK = vec3(1200.0, 4500.0, 450.0);
const vec2 SNOW_EDGE = vec2(0.0, 30.0);
const vec2 ROCK_STEEP = vec2(0.5, 0.72);
const float ROCK_LOW_GREEN = 0.3;
const float NO_SNOW_FROM = 60000.0;
const vec3 REALM_ROCK = vec3(0.2, 0.197, 0.19);
const float REALM_HALF = 8192.0;
const vec3 FAR_SNOW = vec3(0.62, 0.65, 0.7);
const vec2 FAR_SNOW_LIT = vec2(1.1, 1.5);
const vec3 RED_ROCK = vec3(0.34, 0.18, 0.055);

float far_hash(vec2 p) {
  vec3 q = fract(p.xyx * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}
float far_noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = p - i;
  vec2 u = f * f * (3.0 - 2.0 * f);
  float a = mix(far_hash(i), far_hash(i + vec2(1.0, 0.0)), u.x);
  float b = mix(far_hash(i + vec2(0.0, 1.0)), far_hash(i + vec2(1.0, 1.0)), u.x);
  return mix(a, b, u.y);
}
vec3 far_hash3(vec3 p) {
  vec3 q = fract(p * vec3(0.1031, 0.1030, 0.0973));
  q += dot(q, q.yxz + 33.33);
  return fract((q.xxy + q.yxx) * q.zyx);
}
// Cell noise over the 2 × 2 × 2 cells nearest p: (2 id − 1 per axis, sqrt(d2) − sqrt(d1)).
vec4 far_cells(vec3 p) {
  vec3 base = floor(p) + mix(vec3(0.0), vec3(-1.0), lessThan(fract(p), vec3(0.5)));
  float d1 = 1e9;
  float d2 = 1e9;
  vec3 id = vec3(0.0);
  for (int k = 0; k < 8; ++k) {
    vec3 cell = base + vec3(float(k & 1), float((k >> 1) & 1), float((k >> 2) & 1));
    vec3 h = far_hash3(cell);
    vec3 d = cell + h - p;
    float dd = dot(d, d);
    if (dd < d1) {
      d2 = d1;
      d1 = dd;
      id = h;
    } else if (dd < d2) {
      d2 = dd;
    }
  }
  return vec4(2.0 * id - 1.0, sqrt(d2) - sqrt(d1));
}
vec4 far_ribs(vec3 p, float size, float seed, float fw) {
  float on = 1.0 - smoothstep(0.04, 0.09, fw / size);
  if (on <= 0.0) return vec4(1.0, 0.0, 0.0, 0.0);
  vec3 q = p / vec3(size, 4.5 * size, size) + vec3(0.25 * far_noise(p.xz / (3.0 * size) + seed), seed, 0.0);
  vec4 c = far_cells(q);
  return vec4(mix(1.0, smoothstep(0.0, 0.22, c.w), on), vec3(c.x, 0.15 * c.y, c.z) * 0.55 * on);
}
vec4 far_painted(vec3 at, vec3 dx0, vec3 dy0, vec3 w, float size, float shift) {
  float g = ov_grad_scale() / size;
  vec4 sum = vec4(0.0);
  float taken = 0.0;
  if (w.x > 0.04) {
    sum += w.x * textureGrad(sampler2D(paint_tex, paint_smp), vec2(at.z, -at.y) / size + shift,
                             vec2(dx0.z, -dx0.y) * g, vec2(dy0.z, -dy0.y) * g);
    taken += w.x;
  }
  if (w.y > 0.04) {
    sum += w.y * textureGrad(sampler2D(paint_tex, paint_smp), at.xz / size + shift, dx0.xz * g, dy0.xz * g);
    taken += w.y;
  }
  if (w.z > 0.04) {
    sum += w.z * textureGrad(sampler2D(paint_tex, paint_smp), vec2(at.x, -at.y) / size + shift,
                             vec2(dx0.x, -dx0.y) * g, vec2(dy0.x, -dy0.y) * g);
    taken += w.z;
  }
  return sum / max(taken, 1e-4);
}
vec3 quartic_weights(vec3 n) {
  vec3 a = abs(n);
  vec3 w = a * a * a * a;
  return w / max(w.x + w.y + w.z, 1e-6);
}
vec3 realm_rock_paint(vec3 c, vec3 at, vec3 dx, vec3 dy, vec3 n, float line, float fw) {
  vec3 w = quartic_weights(n);
  float close = 1.0 - smoothstep(1.5, 7.0, fw);
  float hand = 1.0 - smoothstep(0.15, 0.9, fw);
  float big = far_painted(at, dx, dy, w, 1100.0, 0.0).r;
  float crag = far_painted(at, dx, dy, w, 260.0, 0.37).r;
  c *= mix(1.0, 2.0 * big, 0.7) * mix(1.0, 2.0 * crag, 0.2 + 0.55 * close);
  if (hand > 0.0) c *= mix(1.0, 2.0 * far_painted(at, dx, dy, w, 34.0, 0.71).r, 0.6 * hand);
  vec4 far_m = far_painted(at, dx, dy, w, 1500.0, 0.0);
  vec4 near_m = far_painted(at, dx, dy, w, 390.0, 0.37);
  float stain = max(far_m.g, near_m.g * close);
  c *= mix(vec3(1.0), vec3(0.62, 0.6, 0.66), 0.8 * stain);
  float moss = max(far_m.b, near_m.b * close) * smoothstep(0.35, 0.75, n.y) *
               (1.0 - smoothstep(line - 500.0, line - 100.0, at.y));
  return mix(c, vec3(0.05, 0.1, 0.04) * (0.8 + 0.6 * big), 0.75 * moss);
}
vec3 realm_red_paint(vec3 at, vec3 dx, vec3 dy, vec3 n, float fw) {
  vec3 w = quartic_weights(n);
  float a = far_painted(at, dx, dy, w, 37.0, 0.0).a;
  float b = far_painted(at, dx, dy, w, 160.0, 0.31).a;
  float close = 1.0 - smoothstep(0.6, 3.0, fw);
  return RED_ROCK * mix(1.0, 2.0 * a, 0.8 * close) * mix(1.0, 2.0 * b, 0.4);
}
vec3 range_stone(vec2 xz, float half_side) {
  if (half_side < 4000.0) return vec3(1.0);
  vec2 a = xz / half_side;
  float rim = smoothstep(0.4, 0.75, max(abs(a.x), abs(a.y)) + 0.25 * (far_noise(xz / 900.0) - 0.5));
  float east = smoothstep(0.0, 0.3, a.x - abs(a.y));
  float west = smoothstep(0.0, 0.3, -a.x - abs(a.y));
  float south = smoothstep(0.0, 0.3, a.y - abs(a.x));
  float north = smoothstep(0.0, 0.3, -a.y - abs(a.x));
  vec3 t = vec3(1.0);
  t = mix(t, vec3(1.12, 1.07, 0.96), east);
  t = mix(t, vec3(1.08, 0.9, 0.78), south);
  t = mix(t, vec3(0.9, 0.96, 0.88), west);
  t = mix(t, vec3(0.58, 0.6, 0.66), north);
  return 1.0 + (t - 1.0) * rim;
}

void main() {
  // Derivatives before any branch or discard.
  vec3 dx = dFdx(v_world);
  vec3 dy = dFdy(v_world);
  if (far_masked(v_world)) discard;
  vec3 n = normalize(v_normal);
  float water = v_color.a;
  vec3 g0 = srgb_to_linear(v_color.rgb);
  vec2 wxz = v_world.xz + view.cloud_drift.xy;
  float y = v_world.y;
  vec3 at = vec3(wxz.x, y, wxz.y);
  float fw = length(abs(dx) + abs(dy));
  float dist = distance(v_world, view.eye.xyz);
  float up = n.y;

  float far_k = smoothstep(FAR_PEAK.x, FAR_PEAK.y, dist);
  float line = v_snow_line - FAR_PEAK.z * far_k;
  float high = smoothstep(line + 350.0, line + 900.0, y) * far_k;
  float wander = 2.0 * (far_noise(wxz / 110.0) - 0.5) + (far_noise(wxz / 37.0) - 0.5);
  float line_b = line + 430.0 * (0.55 + 0.45 * far_k) + wander * SNOW_EDGE.y;
  float chance = max(smoothstep(line_b - 80.0, line_b + 1300.0, y) * (0.3 + smoothstep(0.35, 0.8, up)), 0.62 * high);

  float steep = 1.0 - smoothstep(ROCK_STEEP.x, ROCK_STEEP.y, up);
  float cliff = steep;
  float low_band = 1.0 - smoothstep(line - 560.0, line - 200.0, y);
  float low = low_band * (0.6 + 0.4 * far_k);
  steep *= 1.0 - 0.8 * ROCK_LOW_GREEN * low_band;
  float stone = max(steep, smoothstep(line - 260.0, line + 40.0, y) * (1.0 - 0.85 * low)) * (1.0 - water);

  vec3 face = cross(dx, dy);
  float face_len = length(face);
  vec3 flat_n = face_len > 0.0 ? face / face_len : n;
  bool baked = v_snow_line > NO_SNOW_FROM;
  bool skirt = abs(flat_n.y) < 0.02;
  vec3 albedo;
  vec3 facet = vec3(0.0);
#ifdef OV_FLAT_RELIEF
  const float FLAT_RIBBED = 0.6;
  // A software rasteriser's far land: the rock and snow shares and the snow's edge field as above, without the
  // cells, ribs and painted rock (on such a rasteriser those were most of the far pass).
  if (!baked && !skirt && (stone > 0.0 || chance > 0.0)) {
    float field = 0.7 * (far_noise(wxz / 170.0) - 0.5) + 0.55 * (far_noise(vec2(wxz.x + y, wxz.y - 0.6 * y) / 75.0) - 0.5);
    float draw = 0.5 + field;
    float snow = smoothstep(draw - 0.03, draw + 0.03, 1.05 * chance) * smoothstep(0.02, 0.08, chance) * (1.0 - water);
    albedo = g0;
    if (stone > 0.0) {
      // Close by, the ribs' grooves and tilted facets darken the full rock to about FLAT_RIBBED of its tone.
      float ribbed = 1.0 - smoothstep(0.04, 0.09, fw / 95.0);
      vec3 rock = mix(REALM_ROCK, vec3(ov_luma(g0)), 0.15) * (0.85 + 0.3 * far_noise(wxz / 140.0)) *
                  range_stone(wxz, REALM_HALF) * mix(1.0, FLAT_RIBBED, ribbed);
      float red = smoothstep(1.5, 1.85, g0.r / max(g0.g, 0.001));
      albedo = mix(g0, mix(rock, RED_ROCK, red), stone);
    }
    albedo = mix(albedo, FAR_SNOW * mix(FAR_SNOW_LIT.x, FAR_SNOW_LIT.y, far_k), snow);
    albedo = mood_floor(albedo, 1.0 - max(snow, stone));
  } else {
    albedo = mood_floor(g0, 1.0);
  }
#else
  if (!baked && !skirt && (stone > 0.0 || chance > 0.0)) {
    float big_on = 1.0 - smoothstep(0.05, 0.12, fw / 120.0);
    vec4 big = big_on > 0.0 ? far_cells(at / vec3(120.0, 210.0, 120.0) + vec3(0.0, 0.0, 0.35 * far_noise(wxz / 60.0)))
                            : vec4(0.0, 0.0, 0.0, 1.0);
    vec4 rib_a = far_ribs(at, 95.0, 0.0, fw);
    vec4 rib_b = far_ribs(at, 34.0, 11.0, fw);
    float ribs = min(rib_a.x, 0.4 + 0.6 * rib_b.x);
    float field = 0.7 * (far_noise(wxz / 170.0) - 0.5) + 0.55 * (far_noise(vec2(wxz.x + y, wxz.y - 0.6 * y) / 75.0) - 0.5);
    float draw = 0.5 + field + 0.9 * min(0.0, ribs - 0.7) + 0.09 * big.y * big_on;
    float snow = smoothstep(draw - 0.03, draw + 0.03, 1.05 * chance) * smoothstep(0.02, 0.08, chance) * (1.0 - water);
    albedo = g0;
    if (stone > 0.0) {
      float lum = ov_luma(g0);
      vec3 rock = mix(REALM_ROCK, vec3(lum), 0.15) * (0.85 + 0.3 * far_noise(wxz / 140.0)) *
                  range_stone(wxz, REALM_HALF) * (1.0 + 0.1 * big.x * big_on) * (0.6 + 0.4 * ribs);
      float red = smoothstep(1.5, 1.85, g0.r / max(g0.g, 0.001));
      vec3 painted = red < 1.0 ? realm_rock_paint(rock, at, dx, dy, n, line, fw) * (1.0 - red) : vec3(0.0);
      if (red > 0.0) painted += realm_red_paint(at, dx, dy, n, fw) * red;
      albedo = mix(g0, painted, stone);
    }
    facet = big.xyz * 0.3 * big_on * (1.0 - 0.75 * cliff) * max(stone, 0.4 * snow) +
            (rib_a.yzw + 0.6 * rib_b.yzw) * max(stone, snow);
    albedo = mix(albedo, FAR_SNOW * mix(FAR_SNOW_LIT.x, FAR_SNOW_LIT.y, far_k), snow);
    albedo = mood_floor(albedo, 1.0 - max(snow, stone));
  } else {
    albedo = mood_floor(g0, 1.0);
  }
#endif
  albedo = far_dry(albedo, dist * (1.0 - water));
  albedo = mix(albedo, FAR_SNOW * 1.5, ov_snow_cover(v_world, n) * (1.0 - water));
  vec3 turned = dot(flat_n, n) < 0.0 ? -flat_n : flat_n;
  vec3 nf = normalize(mix(n, turned, cliff * (1.0 - water)) + facet * (1.0 - 0.8 * cliff));
  vec3 c = shade_solid(albedo, nf, v_world, terrain_sun(v_world));
  c = mix(c, mix(view.fog_color.rgb, view.mood_water.rgb, 0.3), 0.9 * water);
  out_colour = vec4(world_air(c, v_world), 1.0);
}
#endif
#endif
)";

}  // namespace

// Returns a view of static storage, so it can be kept without a copy.
std::string_view far_text() { return kText; }

}  // namespace ov_render::far::internal
