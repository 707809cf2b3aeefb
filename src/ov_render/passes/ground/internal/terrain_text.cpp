/*
 * Holds the terrain's shader in two strings: `kVertex`, which places a height grid and unpacks its
 * attributes, and `kBody`, which holds the material bindings and the fragment entries. The colour
 * entry paints a pixel in numbered steps, from grass up to snow, and then lights it. The steps
 * share a running colour and height as locals, while position, gradients, relief tilt, sun
 * visibility and the current relief material live in shader globals that `main` must set before it
 * calls a helper. The accessors hand out the vertex text alone, the body alone, or both behind the
 * hash snippets they are joined with.
 */
#include "ov_render/passes/ground/internal/terrain_text.hpp"

#include "ov_render/core/shader_snippets.hpp"

namespace ov_render::terrain::internal {

namespace {

// Declarations and the vertex stage, shared by the ground and the shadow texts.
constexpr std::string_view kVertex = R"(
layout(std140, set = 1, binding = 0) uniform ChunkBlock { vec4 offset; } chunk;
const uint GRID = 65u;
#ifdef OV_VERTEX
layout(location = 0) in float height;
layout(location = 1) in vec4 normal;
layout(location = 2) in vec4 color;
layout(location = 3) in vec4 tint;
layout(location = 4) in vec4 attrs;
layout(location = 5) in vec4 floor_in;
layout(location = 6) in vec4 cobble;
layout(location = 7) in vec4 mats;
layout(location = 8) in vec4 rock;
layout(location = 0) out vec3 v_world;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out vec4 v_tint;
layout(location = 3) out vec4 v_attrs;
layout(location = 4) out vec4 v_floor;
layout(location = 5) out vec4 v_cobble;
layout(location = 6) out vec4 v_more;
layout(location = 7) out vec4 v_mats;
void main() {
  uint i = uint(gl_VertexIndex);
  vec3 p = chunk.offset.xyz + vec3(float(i % GRID), height, float(i / GRID));
  // The depth-only and equal-depth pipelines run this same text: precise keeps their depths identical.
  precise vec4 clip = view.view_proj * vec4(p, 1.0);
  gl_Position = clip;
  v_world = p;
  v_normal = normal.xyz;
  v_tint = tint * 8.0;
  v_attrs = attrs;
  v_floor = vec4(floor_in.xyz, floor_in.w * 2.0);
  v_cobble = vec4(cobble.x * 4.0 - 2.0, cobble.y * 2.0 - 1.0, cobble.z * 2.0 - 1.0, cobble.w * 5.0);
  v_more = vec4(max(normal.w, 0.0), color.a, rock.x, rock.y);
  v_mats = mats;
}
#endif
)";

// The bindings stand outside the `OV_FRAGMENT` guard and everything else inside it. The stage
// inputs are declared once for both entries, so the depth entry and the colour entry take the same
// outputs from the vertex stage. A new varying therefore has to be added in `kVertex` and in this
// list with the same location and type. Names such as `view`, `gnoise`, `lhash` and `sun_shadow`
// are used but not declared here, so the text that declares them has to come first.
constexpr std::string_view kBody = R"(
layout(set = 2, binding = 0) uniform texture2D cobble_color;
layout(set = 2, binding = 1) uniform texture2D cobble_relief;
layout(set = 2, binding = 2) uniform sampler gsamp;
layout(set = 2, binding = 3) uniform texture2DArray layers;
layout(set = 2, binding = 4) uniform texture2D snow_tex;
layout(std140, set = 2, binding = 5) uniform GroundBlock { ivec4 seeds; } ground;
layout(set = 3, binding = 0) uniform texture2D cliff_tex;
layout(set = 3, binding = 1) uniform sampler cliff_smp;
#ifdef OV_FRAGMENT

const int L_GRASS = 0; const int L_EARTH = 1; const int L_MOSS = 2; const int L_LEAVES = 3; const int L_NEEDLES = 4;
const int L_SHRUB = 5; const int L_HEATH = 6; const int L_JUNIPER = 7; const int L_CAMPION = 8; const int L_LICHEN = 9;
const int L_SPHAGNUM = 10; const int L_DIRT = 11; const int L_GRAVEL = 12; const int L_ROCKY = 13;
const float LAYER_TILE[14] = float[](4.05, 4.05, 4.05, 3.4, 5.4, 5.4, 5.4, 2.0, 1.75, 1.5, 3.25, 3.5, 3.25, 3.0);

const vec3 EARTH_MEAN = vec3(0.2747, 0.1500, 0.0612);
const vec3 TRAIL_DUST = vec3(0.4969, 0.2874, 0.1070);
const vec3 TRAIL_RED = vec3(0.3916, 0.1441, 0.0423);
const vec3 TRAIL_PACKED = vec3(0.2384, 0.1170, 0.0452);
const vec3 TRAIL_DAMP = vec3(0.0482, 0.0296, 0.0176);
const vec3 TRAIL_HUMUS = vec3(0.1022, 0.0497, 0.0194);
const vec3 TRAIL_SAND = vec3(0.5271, 0.3613, 0.1746);
const vec3 HEATHER_FAR = vec3(0.3916, 0.0452, 0.2542);
const vec3 HEATHER_FAR_DEEP = vec3(0.1559, 0.0252, 0.1329);
const vec3 G_REALM_ROCK = vec3(0.2, 0.197, 0.19);
const vec3 G_RED_ROCK = vec3(0.34, 0.18, 0.055);
const vec3 GROWTH_DARK = vec3(0.0144, 0.0343, 0.0116);
const vec3 GROWTH_BODY = vec3(0.0331, 0.0802, 0.0262);
const vec3 GROWTH_TIP = vec3(0.0685, 0.1500, 0.0395);
const vec3 PAVE_GREY = vec3(0.3613, 0.3663, 0.3712);
const vec3 PAVE_WARM = vec3(0.7913, 0.6584, 0.4564);
const vec3 PAVE_WORN = vec3(0.6867, 0.6105, 0.4793);
const vec3 JOINT = vec3(0.0467, 0.0343, 0.0242);
const vec3 GRASS_LIFT = vec3(1.1, 1.2, 0.9);
const vec3 MOSS_LIFT = vec3(1.12, 1.18, 0.86);
const vec3 MOSS_UNDER = vec3(1.42, 1.26, 0.62);
const vec3 BED_STONES = vec3(0.6, 0.6, 0.58);
const float GROUND_ALBEDO = 1.0;
const float LEAF_KEPT = 0.12;
const vec2 G_ROCK_STEEP = vec2(0.5, 0.72);
const float ROCK_RELIEF_SHARE = 0.9;
const float ROCK_RELIEF_PATCH = 0.25;
const float BED_HUE = 0.5;
const float ROCKY_ON_STEEP = 0.8;
const float LAYER_DETAIL = 0.7;
const float LAYER_MEAN_LOD = 7.0;
const float COBBLE_TILE = 3.3;
const float POM_DEPTH = 0.03;
const float POM_MAX_LEAN = 6.0;
// The lean ground of a software rasteriser: a text defining OV_FLAT_RELIEF marches no relief (moss, mats,
// road stones, rock, stream beds and paving show their flat record: the ground point, no tilt, full sun) and
// grows no grass in the paving's joints. Everything else is drawn as on a graphics card.
// It also skips the mats, the road stones, the sown fields and the snow where their share is 0 (they would
// mix in by 0): a software rasteriser runs every pixel of a quad through a branch any of them takes, so
// the skipped steps' screen derivatives stay defined there.
#ifdef OV_FLAT_RELIEF
const float RELIEF_ON = 0.0;
bool shut(float share) { return share <= 0.0; }
#else
const float RELIEF_ON = 1.0;
bool shut(float share) { return false; }
#endif
const vec3 PAVE_STONES[6] = vec3[](vec3(1.0, 1.0, 1.0), vec3(0.9764, 0.7826, 0.5257), vec3(0.7176, 0.7558, 0.8650),
                                   vec3(1.0485, 1.0039, 0.7781), vec3(0.8009, 0.6015, 0.4507), vec3(0.5719, 0.5866, 0.5946));
const vec3 SOWN_FAR[8] = vec3[](vec3(0.42, 0.31, 0.08), vec3(0.35, 0.34, 0.11), vec3(0.37, 0.32, 0.14),
                                vec3(0.3, 0.34, 0.085), vec3(0.1, 0.18, 0.045), vec3(0.37, 0.3, 0.13),
                                vec3(0.17, 0.27, 0.22), vec3(0.13, 0.22, 0.15));
const float SOWN_SHARE[8] = float[](0.3, 0.16, 0.14, 0.16, 0.08, 0.08, 0.05, 0.03);
const vec2 SOWN_RUNS[4] = vec2[](vec2(0.98, 0.199), vec2(-0.199, 0.98), vec2(0.891, 0.454), vec2(-0.454, 0.891));
const float MOSS_TILE = 3.0;
const float MOSS_DEPTH = 0.07;
const float MOSS_MEAN_H = 0.62;
const int MOSS_STEPS = 8;
const vec2 MOSS_FOOT = vec2(0.007, 0.014);
const vec2 MOSS_REACH = vec2(7.0, 10.0);
const float MOSS_MAX_LEAN = 4.0;
const float MOSS_FINE_TILE = 0.35;
const float MOSS_FINE_DEPTH = 0.01;
const float MOUND_TILE = 11.0;
const float MOUND_DEPTH = 0.24;
const float MOSS_LEAN_GAIN = 1.6;
const int MAT_LAYER[4] = int[](L_JUNIPER, L_CAMPION, L_LICHEN, L_SPHAGNUM);
const float MAT_TILE[4] = float[](1.5, 1.3, 1.1, 2.4);
const float MAT_DEPTH[4] = float[](0.06, 0.05, 0.03, 0.06);
const float MAT_PATCH[4] = float[](0.32, 0.4, 0.9, 0.25);
const float MAT_FINE = 0.29;
const float MAT_FINE_GAIN = 0.55;
const float MAT_EDGE = 0.09;
const float MAT_EDGE_BY_H = 0.35;
const int ROAD_LAYER[3] = int[](L_DIRT, L_GRAVEL, L_ROCKY);
const float ROAD_TILE[3] = float[](2.6, 2.4, 2.2);
const float ROAD_DEPTH[3] = float[](0.025, 0.035, 0.05);
const float ROAD_PATCH[3] = float[](0.28, 0.36, 0.3);
const float ROAD_SHARE[3] = float[](0.5, 0.42, 0.34);
const float ROAD_KEEP[3] = float[](0.35, 0.45, 0.55);

// Per-fragment state, set by fs_main before any call.
vec3 gb_world; vec3 gb_n;  // the fragment's world position and geometric normal
vec2 gb_m; vec2 gb_dx; vec2 gb_dy; vec2 gb_gx; vec2 gb_gy;
vec2 gb_px;  // fwidth(gb_m), taken once in uniform control flow
vec2 gb_tilt; float gb_snowy; float gb_sun_vis;
vec2 gb_moss_tilt; float gb_moss_shade;
int mm_layer; float mm_tile; float mm_depth; float mm_mean;
float open_moss_h; float low_mat_h; vec2 road_tilt; float road_shade; float road_h;

// Weight gates. A gated step runs for the whole 2 x 2 quad with its gate folded into its weight, so the
// screen derivatives it takes stay defined where a gate's edge crosses a quad. A text defining
// OV_GATES_TAKEN takes the trail's and bare earth's gates everywhere (the pictures' test of that edge).
#ifdef OV_GATES_TAKEN
float weight_gate(float edge, float x) { return 1.0; }
#else
float weight_gate(float edge, float x) { return step(edge, x); }
#endif
float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
float luma601(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec2 gb_turn(vec2 v) { return vec2(0.7986 * v.x + 0.6018 * v.y, -0.6018 * v.x + 0.7986 * v.y) / 1.13; }
vec2 ct_rot(vec2 v) { return vec2(0.6018 * v.x + 0.7986 * v.y, -0.7986 * v.x + 0.6018 * v.y); }
vec2 ct_rot_left(vec2 v) { return vec2(0.6018 * v.x - 0.7986 * v.y, 0.7986 * v.x + 0.6018 * v.y); }
void material_moss() { mm_layer = L_MOSS; mm_tile = MOSS_TILE; mm_depth = MOSS_DEPTH; mm_mean = MOSS_MEAN_H; }

vec4 layer_at(int l, vec2 uv, vec2 gx, vec2 gy) { return textureGrad(sampler2DArray(layers, gsamp), vec3(uv, float(l)), gx, gy); }
vec4 layer_lod(int l, vec2 uv, float lod) { return textureLod(sampler2DArray(layers, gsamp), vec3(uv, float(l)), lod); }

vec4 gb_layer(int l) {
  float t = LAYER_TILE[l];
  vec2 a = gb_m / t;
  vec2 b = gb_turn(gb_m) / t + vec2(0.37, 0.71);
  vec4 ca = layer_at(l, a, gb_gx / t, gb_gy / t);
  vec4 cb = layer_at(l, b, gb_turn(gb_gx) / t, gb_turn(gb_gy) / t);
  float pick = 0.75 * gnoise(0.21 * gb_m + 7.13 * float(l)) + 0.25 * gnoise(0.83 * gb_m + 3.1 * float(l)) - 0.5;
  float x = 3.0 * pick + 0.8 * (cb.a - ca.a);
  float w = fwidth(x) + 0.08;
  vec4 c = mix(ca, cb, smoothstep(-w, w, x));
  vec3 mean = layer_lod(l, a, LAYER_MEAN_LOD).rgb;
  return vec4(mix(mean, c.rgb, LAYER_DETAIL), c.a);
}
float soft_warp(float s) { return 0.22 * (gnoise(1.9 * gb_m + s) - 0.5) + 0.1 * (gnoise(6.1 * gb_m + 0.2 * s) - 0.5); }
vec3 muted_needles(vec3 c) { float l = luma(c); return 0.85 * mix(c, l * vec3(1.15, 1.0, 0.78), 0.6); }
float gb_fade(float t, float h_grass, float h_earth) {
  float x = 1.7 * t - 0.35 + 0.9 * (h_earth - h_grass);
  float w = 0.75 * fwidth(x) + 0.03;
  return mix(smoothstep(0.5 - w, 0.5 + w, x), smoothstep(0.08, 0.92, t), 0.4) * smoothstep(0.0, 0.06, t);
}
float gb_over(float t, float ha, float hb) {
  float x = 1.5 * t - 0.25 + 0.5 * (hb - ha);
  float w = 0.75 * fwidth(x) + 0.015;
  return smoothstep(0.5 - w, 0.5 + w, x);
}
float g_red_rock(vec3 c) { return smoothstep(1.5, 1.85, c.r / max(c.g, 0.001)); }
vec4 g_layer_side(int l, vec3 p, vec3 dx0, vec3 dy0, vec3 w) {
  float t = LAYER_TILE[l];
  vec3 dx = dx0 * ov_grad_scale() / t;
  vec3 dy = dy0 * ov_grad_scale() / t;
  vec3 q = p / t;
  vec4 a = layer_at(l, vec2(q.z, -q.y), vec2(dx.z, -dx.y), vec2(dy.z, -dy.y));
  vec4 b = layer_at(l, q.xz, dx.xz, dy.xz);
  vec4 c = layer_at(l, vec2(q.x, -q.y) + 0.5, vec2(dx.x, -dx.y), vec2(dy.x, -dy.y));
  return a * w.x + b * w.y + c * w.z;
}
vec4 g_cliff_side(vec3 p, vec3 dx0, vec3 dy0, vec3 w, float size, float shift) {
  float s = ov_grad_scale() / size;
  vec3 dx = dx0 * s, dy = dy0 * s;
  vec4 a = textureGrad(sampler2D(cliff_tex, cliff_smp), vec2(p.z, -p.y) / size + shift, vec2(dx.z, -dx.y), vec2(dy.z, -dy.y));
  vec4 b = textureGrad(sampler2D(cliff_tex, cliff_smp), p.xz / size + shift, dx.xz, dy.xz);
  vec4 c = textureGrad(sampler2D(cliff_tex, cliff_smp), vec2(p.x, -p.y) / size + shift, vec2(dx.x, -dx.y), vec2(dy.x, -dy.y));
  return a * w.x + b * w.y + c * w.z;
}

vec3 mood_turf(vec3 c, float wide, float fine, float stroke, float far) {
  vec3 u = view.mood_turf.rgb;
  float green = smoothstep(0.0, 0.03, c.g - max(c.r, c.b));
  float lum = luma(c);
  float detail = 0.6 * clamp(lum / 0.081, 0.3, 2.4);
  vec3 turf = u * detail * (mix(0.56, 0.84, far) + mix(0.74, 0.26, far) * wide + 0.34 * fine) * (0.66 + 0.68 * stroke);
  turf *= mix(vec3(1.0), vec3(1.75, 1.5, 0.95), far);
  turf *= mix(vec3(0.92, 1.0, 1.12), vec3(1.12, 1.03, 0.82), wide);
  turf *= mix(vec3(1.0), clamp(c / max(lum, 1e-4) / vec3(0.43, 1.25, 0.21), 0.6, 1.6), 0.5);
  float bare = smoothstep(0.44, 0.58, 0.6 * wide + 0.4 * fine) * (1.0 - 0.85 * far);
  turf = mix(turf, vec3(1.25, 0.92, 0.42) * u.g * detail * (0.8 + 0.4 * stroke), 0.75 * bare);
  return mix(c, turf, green);
}
vec3 far_turf(vec2 m, vec3 turf) {
  vec3 c = far_turf_base(m, turf);
  vec2 cell = floor(m / 0.4);
  float px = length(gb_px) / 0.4;
  float speck = step(0.93, ft_hash(cell + 71.3)) * (1.0 - smoothstep(0.6, 2.0, px));
  float speck_mean = 0.07 * smoothstep(0.6, 2.0, px);
  float kind = ft_hash(cell + 13.1);
  vec3 bloom = kind < 0.45 ? vec3(1.9, 1.8, 0.7) : kind < 0.7 ? vec3(1.9, 1.9, 1.7) : kind < 0.85 ? vec3(1.2, 0.8, 1.6)
                                                                                                  : vec3(1.9, 1.3, 0.25);
  return mix(c, bloom * turf.g, 0.8 * speck + 0.5 * speck_mean);
}

vec2 shortened(vec2 v, float most) {
  float l = length(v);
  return l > most ? v * (most / l) : v;
}
float moss_pick(vec2 p) { return 0.75 * gnoise(0.21 * p + 14.26) + 0.25 * gnoise(0.83 * p + 6.2) - 0.5; }
vec4 moss_layer_at(vec2 p) {
  vec2 a = p / mm_tile;
  vec2 b = gb_turn(p) / mm_tile + vec2(0.37, 0.71);
  vec4 ca = layer_at(mm_layer, a, gb_gx / mm_tile, gb_gy / mm_tile);
  vec4 cb = layer_at(mm_layer, b, gb_turn(gb_gx) / mm_tile, gb_turn(gb_gy) / mm_tile);
  float x = 3.0 * moss_pick(p) + 0.8 * (cb.a - ca.a);
  float w = fwidth(x) + 0.08;
  return mix(ca, cb, smoothstep(-w, w, x));
}
// Relief of the current material (its layer's alpha a height field): where the eye sees it through a
// parallax march, the tilt and the self-shadow. Only near the eye and for small pixels; elsewhere the flat
// record (the ground point, no tilt, full sun). The loops take no screen derivatives.
struct Relief { vec2 at; vec2 tilt; float sun; float fine; float mound_h; float mound; };
float layer_alpha(vec2 uv, vec2 gx, vec2 gy) { return layer_at(mm_layer, uv, gx, gy).a; }
float cushion_height(vec2 p, float pick) {
  vec2 gx = gb_gx / mm_tile, gy = gb_gy / mm_tile;
  float x = 3.0 * pick;
  if (x < -0.9) return layer_alpha(p / mm_tile, gx, gy);
  float hb = layer_alpha(gb_turn(p) / mm_tile + vec2(0.37, 0.71), gb_turn(gb_gx) / mm_tile, gb_turn(gb_gy) / mm_tile);
  if (x > 0.9) return hb;
  float ha = layer_alpha(p / mm_tile, gx, gy);
  return mix(ha, hb, smoothstep(-0.1, 0.1, x + 0.8 * (hb - ha)));
}
vec2 mound_turn(vec2 v) { return vec2(0.83 * v.x + 0.56 * v.y, -0.56 * v.x + 0.83 * v.y); }
float mound_height(vec2 p) {
  float a = layer_alpha(mound_turn(p) / MOUND_TILE + vec2(0.23, 0.47), mound_turn(gb_gx) * 4.0 / MOUND_TILE,
                        mound_turn(gb_gy) * 4.0 / MOUND_TILE);
  return smoothstep(0.3, 0.9, a);
}
vec2 fine_turn(vec2 v) { return vec2(0.28 * v.x + 0.96 * v.y, -0.96 * v.x + 0.28 * v.y); }
float moss_fine(vec2 p) {
  return layer_alpha(fine_turn(p) / MOSS_FINE_TILE + vec2(0.61, 0.13), fine_turn(gb_gx) / MOSS_FINE_TILE,
                     fine_turn(gb_gy) / MOSS_FINE_TILE);
}
float moss_height(vec2 p, float pick, float mound) {
  float c = cushion_height(p, pick);
  if (mound <= 0.001) return c;
  return (mm_depth * c + MOUND_DEPTH * mound * mound_height(p)) / (mm_depth + MOUND_DEPTH * mound);
}
// The first meeting of the ray from gb_m to gb_m + step_ with the relief, 0 to 1 (1 without a hit): n
// linear steps, then two secant refinements and a last secant step.
float moss_march(vec2 step_, int n, float pick, float mound) {
  float f_prev = 1.0 - moss_height(gb_m, pick, mound);
  if (f_prev <= 0.0) return 0.0;
  float t_prev = 0.0, t_cur = 1.0, f_cur = 0.0;
  bool hit = false;
  float dt = 1.0 / float(n);
  for (int i = 1; i <= 2 * MOSS_STEPS; ++i) {
    if (i > n) break;
    float tt = float(i) * dt;
    float f = 1.0 - moss_height(gb_m + step_ * tt, pick, mound) - tt;
    if (f <= 0.0) { hit = true; t_cur = tt; f_cur = f; break; }
    t_prev = tt; f_prev = f;
  }
  if (!hit) return 1.0;
  for (int k = 0; k < 2; ++k) {
    float t = t_prev + (t_cur - t_prev) * f_prev / max(f_prev - f_cur, 1e-5);
    float f = 1.0 - moss_height(gb_m + step_ * t, pick, mound) - t;
    if (f <= 0.0) { t_cur = t; f_cur = f; } else { t_prev = t; f_prev = f; }
  }
  return t_prev + (t_cur - t_prev) * f_prev / max(f_prev - f_cur, 1e-5);
}
Relief moss_relief(float share, float mound) {
  Relief r = Relief(gb_m, vec2(0.0), 1.0, mm_mean, 0.0, mound);
  vec3 to_eye = view.eye.xyz - gb_world;
  float dist = max(length(to_eye), 1e-4);
  float foot = sqrt(length(gb_dx) * length(gb_dy)) / (1.0 + 0.5 * mound);
  float k = RELIEF_ON * share * (1.0 - smoothstep(MOSS_FOOT.x, MOSS_FOOT.y, foot)) * (1.0 - smoothstep(MOSS_REACH.x, MOSS_REACH.y, dist));
  if (k <= 0.002) {
    if (mound > 0.001) r.mound_h = mound_height(gb_m);
    return r;
  }
  float depth = (mm_depth + MOUND_DEPTH * mound) * k;
  vec3 v = to_eye / dist;
  float nv = max(dot(gb_n, v), 0.12);
  vec2 step_ = shortened(-(v - dot(v, gb_n) * gb_n).xz / nv, MOSS_MAX_LEAN) * depth;
  float pick = moss_pick(gb_m);
  int n = int(mix(float(MOSS_STEPS) * (1.0 + 0.75 * mound), 4.0, nv));
  float t_hit = moss_march(step_, n, pick, mound);
  vec2 at = gb_m + step_ * t_hit;
  float e = 0.015;
  float h0 = 1.0 - t_hit;
  float hx = moss_height(at + vec2(e, 0.0), pick, mound), hz = moss_height(at + vec2(0.0, e), pick, mound);
  r.fine = moss_fine(at);
  if (mound > 0.001) r.mound_h = mound_height(at);
  float fx = moss_fine(at + vec2(0.004, 0.0)), fz = moss_fine(at + vec2(0.0, 0.004));
  r.tilt = shortened(-vec2(hx - h0, hz - h0) / e * depth * MOSS_LEAN_GAIN -
                         vec2(fx - r.fine, fz - r.fine) / 0.004 * MOSS_FINE_DEPTH * k, 1.5);
  r.at = at;
  vec3 l = view.sun_dir.xyz;
  float nl = dot(gb_n, l);
  if (l.y > 0.02 && nl > 0.05 && t_hit > 0.04) {
    vec2 sun_lean = shortened((l - nl * gb_n).xz / max(nl, 0.15), MOSS_MAX_LEAN);
    float occ = 0.0;
    for (int i = 1; i <= 3; ++i) {
      float tt = t_hit * (1.0 - float(i) / 4.0);
      occ = max(occ, -((1.0 - moss_height(at + sun_lean * depth * (t_hit - tt), pick, mound)) - tt));
    }
    r.sun = 1.0 - 0.8 * smoothstep(0.0, 0.15, occ) * smoothstep(0.05, 0.2, nl) * k;
  }
  return r;
}
vec3 moss_tone(vec4 m, Relief r) {
  float h = m.a - mm_mean;
  vec3 c = m.rgb * (1.0 + 1.1 * h) * (1.0 + (r.fine - mm_mean));
  c *= mix(1.0, 0.7 + 0.55 * r.mound_h, r.mound);
  if (mm_layer == L_MOSS) c *= mix(vec3(1.0), vec3(1.12, 1.08, 0.78), smoothstep(0.1, 0.36, h));
  return c;
}
float mat_edge(float share, float scale, float seed) {
  float fnz = 0.62 * gnoise(scale * gb_m + 11.3 + 7.7 * seed) + 0.38 * gnoise(3.6 * scale * gb_m + 4.7 + 3.1 * seed);
  float fu = clamp((fnz - 0.5) * 2.4 + 0.5, 0.0, 1.0);
  float warp = 0.22 * (gnoise(1.9 * gb_m + 23.1 + 5.3 * seed) - 0.5) + 0.1 * (gnoise(6.1 * gb_m + 2.9 * seed) - 0.5);
  return share - fu + warp;
}
float mat_fine_light(vec2 p) {
  float t = mm_tile * MAT_FINE;
  vec2 q = vec2(0.62 * p.x + 0.78 * p.y, -0.78 * p.x + 0.62 * p.y);
  vec2 qx = vec2(0.62 * gb_gx.x + 0.78 * gb_gx.y, -0.78 * gb_gx.x + 0.62 * gb_gx.y);
  vec2 qy = vec2(0.62 * gb_gy.x + 0.78 * gb_gy.y, -0.78 * gb_gy.x + 0.62 * gb_gy.y);
  vec2 uv = q / t + vec2(0.29, 0.83);
  vec3 f = layer_at(mm_layer, uv, qx / t, qy / t).rgb;
  vec3 mean = layer_lod(mm_layer, uv, 5.0).rgb;
  return clamp(luma(f) / max(luma(mean), 0.001), 0.45, 1.7);
}
struct Hit { vec3 col; float h; float k; vec2 tilt; float shade; };
// `on` 0 where the caller's gate is not taken: no relief is marched for it.
Hit mat_hit(float edge, float hh, float on) {
  Relief r = moss_relief(smoothstep(-0.2, 0.2, edge) * on, 0.0);
  vec4 mo = moss_layer_at(r.at);
  float w = 0.75 * fwidth(edge) + MAT_EDGE;
  float k = smoothstep(-w, w, edge + MAT_EDGE_BY_H * (mo.a - hh));
  vec3 col = moss_tone(mo, r) * mix(1.0, mat_fine_light(r.at), MAT_FINE_GAIN);
  return Hit(col, mo.a, k, r.tilt, 1.0 - r.sun);
}
vec4 open_moss(vec3 gcol, float gh, vec2 moss, float canopy, float on) {
  float fu = clamp((0.62 * gnoise(0.32 * gb_m + 11.3) + 0.38 * gnoise(1.15 * gb_m + 4.7) - 0.5) * 2.4 + 0.5, 0.0, 1.0);
  float ws = 0.75 * fwidth(fu) + 0.012;
  float edge = moss.x - fu;
  float mound = clamp(moss.y, 0.0, 1.0) * smoothstep(0.02, 0.3, edge);
  Relief r = moss_relief(smoothstep(-0.08, 0.12, edge) * on, mound);
  vec4 mo = moss_layer_at(r.at);
  float k = smoothstep(-ws, ws, edge + 0.08 * (mo.a - gh)) * step(-0.2, edge);
  open_moss_h = mo.a;
  gb_moss_tilt = r.tilt * k;
  gb_moss_shade = (1.0 - r.sun) * k;
  return vec4(mix(gcol, moss_tone(mo, r) * MOSS_LIFT * mix(vec3(1.0), MOSS_UNDER, canopy), k), k);
}
vec4 low_mats(vec3 gcol, float gh, vec4 mats) {
  vec3 col = gcol;
  float h = gh;
  float cover = 0.0;
  for (int i = 0; i < 4; ++i) {
    float edge = mat_edge(mats[i], MAT_PATCH[i], float(i));
    mm_layer = MAT_LAYER[i]; mm_tile = MAT_TILE[i]; mm_depth = MAT_DEPTH[i];
    float on = step(0.005, mats[i]) * step(-0.35, edge);
    if (shut(on)) continue;
    Hit hit = mat_hit(edge, h, on);
    float k = hit.k * on;
    col = mix(col, hit.col, k);
    h = mix(h, hit.h, k);
    gb_moss_tilt = mix(gb_moss_tilt, hit.tilt, k);
    gb_moss_shade = mix(gb_moss_shade, hit.shade, k);
    cover = max(cover, k);
  }
  material_moss();
  low_mat_h = h;
  return vec4(col, cover);
}

struct TrailEarth { vec3 earth; float eh; float crown; };
TrailEarth trail_earth(float trail, float trail_in) {
  vec4 e = gb_layer(L_EARTH);
  vec3 earth = e.rgb;
  float patches = 0.6 * gnoise(0.45 * gb_m) + 0.4 * gnoise(1.7 * gb_m + 9.1);
  vec3 tone = mix(TRAIL_DUST, EARTH_MEAN, smoothstep(0.3, 0.7, patches));
  tone = mix(tone, TRAIL_RED, 0.5 * smoothstep(0.55, 0.8, gnoise(0.31 * gb_m + 3.7)));
  tone = mix(tone, TRAIL_HUMUS, 0.55 * smoothstep(0.58, 0.75, gnoise(0.62 * gb_m + 27.1)));
  tone = mix(tone, TRAIL_SAND, 0.45 * smoothstep(0.62, 0.78, gnoise(0.5 * gb_m + 44.6)));
  tone = mix(tone, TRAIL_PACKED, 0.6 * smoothstep(0.72, 0.95, trail));
  earth *= tone / EARTH_MEAN;
  float dapple = 0.65 * gnoise(2.2 * gb_m + 13.1) + 0.35 * gnoise(5.3 * gb_m + 1.7);
  earth *= 0.9 + 0.22 * smoothstep(0.3, 0.75, dapple);
  float track = smoothstep(0.42, 0.55, gnoise(0.11 * gb_m + 21.3));
  float track_in = trail + 0.03 * (gnoise(2.2 * gb_m + 17.9) - 0.5);
  float rut = (1.0 - smoothstep(0.01, 0.035, abs(track_in - 0.585))) * track;
  earth *= 1.0 - 0.28 * rut;
  float crown = (smoothstep(0.6, 0.64, track_in) * (1.0 - smoothstep(0.66, 0.7, track_in)) + smoothstep(0.86, 0.9, track_in)) *
                track * smoothstep(0.45, 0.75, gnoise(3.3 * gb_m + 5.1));
  float wet_n = gnoise(1.2 * gb_m + 31.7) + 0.1 * rut;
  float damp = smoothstep(0.68, 0.76, wet_n) * smoothstep(0.5, 0.62, trail);
  earth = mix(earth, TRAIL_DAMP * (0.8 + 0.4 * e.a), 0.7 * damp);
  float eh = e.a;
  vec4 mo = gb_layer(L_MOSS);
  float creep = (1.0 - smoothstep(0.38, 0.62, trail_in)) * (0.4 + 0.8 * gnoise(2.6 * gb_m + 91.3)) * (1.0 - damp);
  earth = mix(earth, 1.05 * mo.rgb, gb_over(clamp(creep, 0.0, 1.0), eh, mo.a));
  float leafy = (1.0 - smoothstep(0.5, 0.85, trail)) * smoothstep(0.45, 0.8, gnoise(0.7 * gb_m + 88.1));
  vec4 l = gb_layer(L_LEAVES);
  earth = mix(earth, l.rgb, gb_over(0.8 * leafy, eh, l.a) * step(0.01, leafy));
  return TrailEarth(earth, eh, crown);
}
vec4 road_ground(vec3 earth, float eh, float trail_in) {
  road_tilt = vec2(0.0);
  road_shade = 0.0;
  road_h = eh;
  float along = smoothstep(0.08, 0.45, trail_in);
  float el = max(luma(earth), 0.001);
  vec3 hue = earth / el;
  vec3 col = earth;
  float cover = 0.0;
  for (int i = 0; i < 3; ++i) {
    float edge = mat_edge(ROAD_SHARE[i] * along, ROAD_PATCH[i], 4.0 + float(i));
    mm_layer = ROAD_LAYER[i]; mm_tile = ROAD_TILE[i]; mm_depth = ROAD_DEPTH[i];
    float on = step(-0.35, edge) * weight_gate(0.08, trail_in);
    if (shut(on)) continue;
    Hit h = mat_hit(edge, road_h, on);
    float ml = luma(h.col);
    float mean = luma(layer_lod(mm_layer, vec2(0.5), 9.0).rgb);
    float lit = ml * sqrt(el / max(mean, 0.001));
    vec3 c = mix(lit * hue, h.col * lit / max(ml, 0.001), ROAD_KEEP[i]);
    float k = h.k * on;
    col = mix(col, c, k);
    road_h = mix(road_h, h.h, k);
    road_tilt = mix(road_tilt, h.tilt, k);
    road_shade = mix(road_shade, h.shade, k);
    cover = max(cover, k);
  }
  material_moss();
  return vec4(col, cover);
}

// The snow's kind: x ice, y glacier. Below mark 3.5 the tint's blue-to-red ratio decides; from 3.5 the mark
// makes glacier, from 4.5 ice as well.
vec2 snow_kind(vec3 tint, float mark) {
  float blue_k = tint.b / max(tint.r, 0.001);
  if (mark < 3.5) return vec2(smoothstep(1.6, 1.72, blue_k), smoothstep(1.3, 1.42, blue_k));
  return vec2(step(4.5, mark), 1.0);
}
// The paving stone's tint index: cobble.z over the paving weight, rounded down from a half up, 0 .. 5.
int stone_index(vec4 cobble) { return clamp(int(cobble.z / max(cobble.x, 0.001) + 0.5), 0, 5); }
float cobble_height(vec2 p, float pick, float pw) {
  float t = COBBLE_TILE;
  vec2 ua = p / t; ua.y = -ua.y;
  vec2 ub = ct_rot(p) / (1.09 * t) + vec2(0.31, 0.57); ub.y = -ub.y;
  float ha = textureLod(sampler2D(cobble_relief, gsamp), ua, 0.0).b;
  float hb = textureLod(sampler2D(cobble_relief, gsamp), ub, 0.0).b;
  return mix(ha, hb, smoothstep(-pw, pw, 2.5 * pick + 2.5 * (hb - ha)));
}
// Where the view ray, entering the stones' relief at gb_m and leaving it at gb_m + step, first meets it: 0 to
// 1 along the ray, 1 without a hit. Linear steps, then three secant refinements and a last secant step.
float cobble_march(vec2 step_, int n, float pick, float pw) {
  float f_prev = 1.0 - cobble_height(gb_m, pick, pw);
  if (f_prev <= 0.0) return 0.0;
  float t_prev = 0.0, t_cur = 1.0, f_cur = 0.0;
  bool hit = false;
  for (int i = 1; i <= 24; ++i) {
    if (i > n) break;
    float tt = float(i) / float(n);
    float f = 1.0 - cobble_height(gb_m + step_ * tt, pick, pw) - tt;
    if (f <= 0.0) { hit = true; t_cur = tt; f_cur = f; break; }
    t_prev = tt; f_prev = f;
  }
  if (!hit) return 1.0;
  for (int k = 0; k < 3; ++k) {
    float t = t_prev + (t_cur - t_prev) * f_prev / max(f_prev - f_cur, 1e-5);
    float f = 1.0 - cobble_height(gb_m + step_ * t, pick, pw) - t;
    if (f <= 0.0) { t_cur = t; f_cur = f; } else { t_prev = t; f_prev = f; }
  }
  return t_prev + (t_cur - t_prev) * f_prev / max(f_prev - f_cur, 1e-5);
}
// Grass blades growing in the joints, near the eye only: rgb their colour, a their cover. Cells of 11 cm
// around cm each root a tuft of six bent blades unless the root sits on a stone's top.
vec4 joint_blades(vec2 cm, vec3 world, float grow, float near_b, float pick, float pw) {
  vec3 b_v = normalize(world - view.eye.xyz);
  vec2 fwd = length(b_v.xz) < 0.001 ? vec2(0.0, 1.0) : normalize(b_v.xz);
  float lift = 1.0 - smoothstep(0.45, 0.95, -b_v.y);
  float px_m = max(max(length(gb_dx), length(gb_dy)), 1e-6);
  vec2 base = floor(cm / 0.11);
  vec3 colour = vec3(0.0);
  float coverage = 0.0;
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      vec2 c = base + vec2(float(i), float(j));
      if (lhash(c + 301.7) > 1.2 * grow) continue;
      vec2 root = (c + 0.15 + 0.7 * vec2(lhash(c + 303.1), lhash(c + 305.9))) * 0.11;
      vec2 rel = cm - root;
      if (dot(rel, rel) > 0.03 || cobble_height(root, pick, pw) > 0.5) continue;
      float size = (0.45 + 0.55 * lhash(c + 307.3)) * (0.7 + 0.5 * grow);
      for (int b = 0; b < 6; ++b) {
        float fb = float(b);
        float a = 6.2832 * lhash(c + 13.7 * fb + 311.1);
        vec2 d = normalize(mix(vec2(cos(a), sin(a)), fwd, 0.7 * lift) + 1e-4);
        vec2 side = vec2(-d.y, d.x);
        float l = (0.04 + 0.07 * lhash(c + 7.1 * fb + 313.3)) * size * (1.0 + 0.5 * lift);
        float bend = 0.5 * (lhash(c + 3.9 * fb + 317.9) - 0.5);
        float tt = clamp(dot(rel, d) / l, 0.0, 1.0);
        float dist = length(rel - d * l * tt - side * bend * l * tt * tt);
        float width = 0.0075 * (1.0 - 0.8 * tt) * (0.7 + 0.5 * size);
        float cov = 1.0 - smoothstep(width - 0.5 * px_m, width + 0.5 * px_m, dist);
        if (cov > 0.01) {
          vec3 bc = mix(GROWTH_DARK, GROWTH_BODY, smoothstep(0.0, 0.45, tt));
          bc = mix(bc, GROWTH_TIP, smoothstep(0.45, 1.0, tt)) * (0.85 + 0.3 * lhash(c + 5.3 * fb + 319.1));
          colour = mix(colour, bc, cov * (coverage > 0.0 ? 0.6 : 1.0));
          coverage = max(coverage, cov);
        }
      }
    }
  }
  return vec4(colour, coverage * near_b);
}
// Paving: the stones seen through their relief (a parallax march near the eye, with the sun's self-shadow),
// joints, tone, moss, grass in the joints and the paving's edge along the stones' outlines. Runs for every
// pixel, its share folded into the edge; the loops take no screen derivatives.
vec3 paving(vec3 surface, vec4 cobble, vec3 tint, vec3 world, vec3 n_geo) {
  float pave = clamp(cobble.x, 0.0, 1.0);
  float wear = clamp(cobble.x - 1.0, 0.0, 1.0);
  float c_moss = clamp(cobble.y, 0.0, 1.0);
  float t = COBBLE_TILE;
  vec2 flip = vec2(1.0, -1.0);
  vec2 dxa = gb_gx / t * flip, dya = gb_gy / t * flip;
  vec2 dxb = ct_rot(gb_gx) / (1.09 * t) * flip, dyb = ct_rot(gb_gy) / (1.09 * t) * flip;
  float foot = 512.0 * max(length(gb_dx), length(gb_dy)) / t;
  float c_far = smoothstep(0.8, 3.5, foot);
  float pick = 0.75 * gnoise(0.12 * gb_m + 33.1) + 0.25 * gnoise(0.45 * gb_m + 8.3) - 0.5;
  float pw = 0.04 + 0.4 * c_far;
  float gate = step(0.02, cobble.x);
  vec3 to_eye = view.eye.xyz - world;
  float dist = max(length(to_eye), 1e-4);
  float pom_d = RELIEF_ON * POM_DEPTH * (1.0 - smoothstep(18.0, 28.0, dist)) * smoothstep(0.62, 0.95, pave) * (1.0 - c_far) * gate;
  vec2 offset = vec2(0.0);
  float sun_vis = gb_sun_vis;
  if (pom_d > 1e-4) {
    vec3 v = to_eye / dist;
    float nv = max(dot(n_geo, v), 0.15);
    vec2 step_ = shortened(-(v - dot(v, n_geo) * n_geo).xz / nv, POM_MAX_LEAN) * pom_d;
    float t_hit = cobble_march(step_, int(mix(24.0, 12.0, nv)), pick, pw);
    offset = step_ * t_hit;
    vec3 l = view.sun_dir.xyz;
    float nl = dot(n_geo, l);
    if (l.y > 0.02 && nl > 0.05 && t_hit > 0.02) {
      vec2 sun_lean = shortened((l - nl * n_geo).xz / max(nl, 0.12), POM_MAX_LEAN);
      float occ = 0.0;
      for (int i = 1; i <= 8; ++i) {
        float tt = t_hit * (1.0 - float(i) / 9.0);
        occ = max(occ, -((1.0 - cobble_height(gb_m + offset + sun_lean * pom_d * (t_hit - tt), pick, pw)) - tt));
      }
      sun_vis = 1.0 - 0.85 * smoothstep(0.0, 0.12, occ) * smoothstep(0.05, 0.2, nl) * smoothstep(0.02, 0.1, l.y);
    }
  }
  vec2 cm = gb_m + offset;
  vec2 ua = cm / t * flip;
  vec2 ub = (ct_rot(cm) / (1.09 * t) + vec2(0.31, 0.57)) * flip;
  vec3 col_a = textureGrad(sampler2D(cobble_color, gsamp), ua, dxa, dya).rgb;
  vec3 col_b = textureGrad(sampler2D(cobble_color, gsamp), ub, dxb, dyb).rgb;
  vec4 rel_a = textureGrad(sampler2D(cobble_relief, gsamp), ua, dxa, dya);
  vec4 rel_b = textureGrad(sampler2D(cobble_relief, gsamp), ub, dxb, dyb);
  float px = 2.5 * pick + 2.5 * (rel_b.b - rel_a.b);
  float k = smoothstep(-pw, pw, px);
  vec3 stone = mix(col_a, col_b, k);
  int si = stone_index(cobble);
  stone *= vec3(0.937, 1.005, 1.25) * PAVE_STONES[si];
  float h = mix(rel_a.b, rel_b.b, k);
  float seam_w = max(1.2 * fwidth(px), 0.004);
  h = mix(h, 0.36, (1.0 - smoothstep(0.0, seam_w, abs(px))) * smoothstep(0.44, 0.56, min(rel_a.b, rel_b.b)) * (1.0 - c_far));
  vec2 lean_n = mix(rel_a.rg * 2.0 - 1.0, ct_rot_left(rel_b.rg * 2.0 - 1.0), k);
  float jw = 0.05 + 0.12 * c_far;
  float joint = 1.0 - smoothstep(0.44 - jw, 0.51 + jw, h);
  joint = mix(joint, 0.33, c_far * c_far);
  stone = 0.68 * mix(stone, vec3(luma601(stone)) * PAVE_GREY * 2.25, 0.86);
  float tn = 0.6 * gnoise(0.35 * cm + 17.3) + 0.4 * gnoise(2.7 * cm + 5.9);
  stone *= 0.86 + 0.28 * tn;
  stone = mix(stone, stone * PAVE_WARM * 1.25, 0.22 * smoothstep(0.55, 0.8, gnoise(0.6 * cm + 81.7)));
  stone *= mix(0.55, 1.05, smoothstep(0.36, 0.8, h));
  stone = mix(stone, vec3(dot(stone, vec3(0.333))) * 1.18 * PAVE_WORN * 1.7, 0.45 * wear);
  float edge = 1.0 - smoothstep(0.55, 1.0, cobble.x);
  float m_n = 0.6 * gnoise(1.7 * cm + 12.3) + 0.4 * gnoise(5.1 * cm + 3.3);
  float mossy = clamp((1.1 * c_moss + 0.8 * edge) * (0.4 + 0.9 * m_n) - 0.3 * wear, 0.0, 1.0);
  float g_patch = smoothstep(0.45, 0.75, 0.7 * gnoise(0.22 * cm + 61.3) + 0.3 * gnoise(0.9 * cm + 14.1));
  float grow = clamp(0.9 * smoothstep(0.15, 0.75, 1.0 - wear) + c_moss + edge + 0.7 * (g_patch - 0.45), 0.0, 1.0);
  mossy = max(mossy, grow * (0.5 + 0.6 * m_n));
  float g_stroke = 0.5 * gnoise(vec2(9.0 * dot(cm, vec2(0.8, 0.6)), 55.0 * dot(cm, vec2(-0.6, 0.8))) + 7.0) +
                   0.5 * gnoise(vec2(9.0 * dot(cm, vec2(0.3, -0.95)), 55.0 * dot(cm, vec2(0.95, 0.3))) + 3.0);
  vec3 green = mix(GROWTH_DARK, GROWTH_BODY, smoothstep(0.3, 0.65, g_stroke));
  green = mix(green, GROWTH_TIP, 0.6 * smoothstep(0.68, 0.85, g_stroke));
  vec3 joint_col = mix(JOINT * (0.8 + 0.3 * h), green, smoothstep(0.25, 0.6, mossy));
  joint_col = mix(joint_col, 0.62 * stone, 0.55 * wear);
  stone = mix(stone, green * (0.9 + 0.2 * tn), smoothstep(0.62, 0.9, mossy) * (1.0 - smoothstep(0.42, 0.62, h)) * (1.0 - c_far));
  vec3 cob = mix(stone, joint_col, joint);
  float near_b = RELIEF_ON * (1.0 - smoothstep(0.5, 1.6, foot)) * gate;
  float coverage = 0.0;
  if (near_b > 0.0 && grow > 0.05) {
    vec4 blades = joint_blades(cm, world, grow, near_b, pick, pw);
    coverage = blades.a;
    cob = mix(cob, blades.rgb, coverage);
  }
  float en = 0.6 * gnoise(1.3 * cm + 71.0) + 0.4 * gnoise(4.1 * cm + 5.0);
  float ex = pave + 0.7 * (h - 0.45) + 0.45 * (en - 0.5);
  float ew = 0.03 + 0.15 * c_far;
  float on = smoothstep(0.62 - ew, 0.62 + ew, ex) * gate;
  cob /= max(tint, vec3(0.05));
  gb_sun_vis = mix(gb_sun_vis, mix(1.0, mix(sun_vis, 1.0, coverage), on), gate);
  gb_tilt = mix(gb_tilt, 1.1 * lean_n * (1.0 - 0.45 * wear) * (1.0 - c_far) * (1.0 - coverage), on);
  return mix(surface, cob, on);
}

float d_drift(vec2 p) { return 0.65 * gnoise(0.09 * p + 3.1) + 0.35 * gnoise(0.31 * p + 8.7); }
// The ripple height of the two snow samples at ua and ub, with their gradients.
float snow_rip(vec2 ua, vec2 ub, vec4 ga, vec4 gb) {
  return 0.6 * textureGrad(sampler2D(snow_tex, gsamp), ua, ga.xy, ga.zw).a +
         0.4 * textureGrad(sampler2D(snow_tex, gsamp), ub, gb.xy, gb.zw).a;
}
// Snow and ice, with the glaciers' ice falls, crevasses and dirt bands. Runs for every pixel (its share
// folded into `snowy`), so the crevasses' screen widths are taken in uniform control flow.
vec3 snow_ice(vec3 surface, vec3 tint, float bare, float mark, vec3 world, vec3 n_geo, float rock_face) {
  float snowy = smoothstep(2.2, 3.4, tint.g) * clamp(bare, 0.0, 1.0);
  float rag = 0.9 * (gnoise(0.4 * gb_m + 47.3) - 0.5) + 0.45 * (gnoise(1.7 * gb_m + 2.9) - 0.5);
  snowy = clamp(snowy + rag * 4.0 * snowy * (1.0 - snowy) * 1.3, 0.0, 1.0) * (1.0 - rock_face);
  snowy = max(snowy, ov_snow_cover(world, n_geo) * (1.0 - 0.4 * rock_face));
  gb_snowy = snowy;
  if (shut(snowy)) return surface;
  vec2 kind = snow_kind(tint, mark);
  float ice_k = kind.x, glacier_k = kind.y;
  float s_near = 1.0 - smoothstep(25.0, 70.0, distance(world, view.eye.xyz));
  float s_flat = smoothstep(0.6, 0.88, n_geo.y);
  float d0 = d_drift(gb_m);
  vec2 tilt = -vec2(d_drift(gb_m + vec2(0.5, 0.0)) - d0, d_drift(gb_m + vec2(0.0, 0.5)) - d0) / 0.5 * 1.4;
  vec2 flip = vec2(1.0, -1.0);
  vec2 ua = gb_m / 5.0 * flip;
  vec2 ub = (gb_turn(gb_m) / 11.0 + vec2(0.3, 0.6)) * flip;
  vec4 ga = vec4(gb_gx / 5.0 * flip, gb_gy / 5.0 * flip);
  vec4 gbt = vec4(gb_turn(gb_gx) / 11.0 * flip, gb_turn(gb_gy) / 11.0 * flip);
  vec4 t_a = textureGrad(sampler2D(snow_tex, gsamp), ua, ga.xy, ga.zw);
  vec4 t_b = textureGrad(sampler2D(snow_tex, gsamp), ub, gbt.xy, gbt.zw);
  float rip = 0.6 * t_a.a + 0.4 * t_b.a;
  float r_x = snow_rip(ua + vec2(0.008, 0.0), ub + gb_turn(vec2(0.04, 0.0)) / 11.0 * flip, ga, gbt);
  float r_z = snow_rip(ua + vec2(0.0, -0.008), ub + gb_turn(vec2(0.0, 0.04)) / 11.0 * flip, ga, gbt);
  tilt += -vec2(r_x - rip, r_z - rip) / 0.04 * 0.014 * s_near;
  vec3 tone = (0.6 * t_a.rgb + 0.4 * t_b.rgb) / vec3(0.768, 0.928, 1.0);
  float low = (1.0 - smoothstep(0.25, 0.7, 0.75 * d0 + 0.25 * rip)) * s_flat;
  vec3 snow = mix(vec3(0.84, 0.88, 0.94), vec3(0.68, 0.78, 0.92), 0.7 * low) * mix(vec3(1.0), tone, 0.25 * s_flat) *
              (0.98 + 0.04 * smoothstep(0.55, 0.8, rip) * s_flat);
  vec3 tr = ov_trail(world);
  snow = mix(snow, snow * vec3(0.5, 0.6, 0.88), 0.8 * smoothstep(0.0, 1.0, tr.x) * step(0.002, tr.x));
  tilt += 0.4 * tr.yz * step(0.002, tr.x);
  // Ice falls and crevasses.
  float slope = length(n_geo.xz);
  float fall = smoothstep(0.08, 0.22, slope) * (1.0 - smoothstep(0.6, 0.8, slope)) * glacier_k;
  vec3 ice = vec3(0.6, 0.76, 0.88) * (0.9 + 0.2 * gnoise(gb_m / 23.0 + 5.0));
  ice = mix(ice, vec3(0.42, 0.62, 0.82), 0.6 * smoothstep(0.55, 0.8, gnoise(gb_m / 17.0 + 9.0)));
  float field = smoothstep(0.22, 0.42, gnoise(gb_m / 70.0 + 13.0)) * fall;
  float cv = world.y / 4.5 + 1.4 * (gnoise(gb_m / 14.0 + 1.3) - 0.5);
  float row = floor(cv);
  float c_d = abs(fract(cv) - 0.5);
  float run = smoothstep(0.25, 0.45, gnoise(gb_m / 11.0 + vec2(3.7 * row, 21.0))) * field;
  float c_w = (0.05 + 0.17 * gnoise(gb_m / 5.0 + vec2(5.1 * row, 2.0))) * run;
  float aa = fwidth(c_d) + 0.004;
  float c_in = 1.0 - smoothstep(c_w - aa, c_w + aa, c_d);
  float c_lip = (1.0 - smoothstep(c_w, c_w + 0.12, c_d)) * step(0.004, c_w);
  float blur = smoothstep(0.25, 1.2, aa / max(c_w, 0.01));
  c_in = mix(c_in, 0.3 * field, blur);
  c_lip = mix(c_lip, 0.3 * field, blur);
  vec3 crevasse = mix(vec3(0.03, 0.16, 0.38), vec3(0.2, 0.46, 0.74), mix(smoothstep(0.0, c_w + 0.001, c_d), 0.5, blur));
  ice = mix(ice, vec3(0.78, 0.88, 0.96), 0.5 * c_lip);
  // Dirt bands.
  float dirt = smoothstep(0.62, 0.74, gnoise(gb_m / vec2(9.0, 40.0) + 41.0)) * (0.6 + 0.4 * gnoise(0.7 * gb_m + 3.0));
  ice = mix(ice, vec3(0.36, 0.34, 0.31) * (0.85 + 0.3 * gnoise(2.1 * gb_m)), 0.75 * dirt);
  ice = mix(ice, crevasse, c_in);
  // Snow on the ice, and firn.
  float on_ice = smoothstep(0.62, 0.74, d0 + 0.3 * (rip - 0.5)) * (1.0 - c_lip) * (1.0 - 0.8 * field);
  ice = mix(ice, snow, on_ice);
  vec3 firn = mix(snow, vec3(0.7, 0.82, 0.94), 0.35 * c_lip);
  firn = mix(firn, 1.15 * crevasse, 0.9 * c_in);
  vec3 sc = mix(mix(snow, firn, glacier_k), ice, ice_k);
  gb_tilt = mix(gb_tilt, tilt * s_flat * mix(1.0, 0.2 + 0.8 * on_ice, ice_k) * (1.0 - c_in), snowy);
  return mix(surface, sc / max(tint, vec3(0.004)), snowy);
}

uint sown_hash(int x, int z, int seed) {
  uint h = (uint(x) * 374761393u) ^ (uint(z) * 668265263u) ^ (uint(seed) * 668265261u);
  h = (h ^ (h >> 13u)) * 1274126177u;
  return h ^ (h >> 16u);
}
// The crop a pick in [0, 1) falls on: the first whose share takes the rest to 0 or below; 0 when none does.
int sown_crop(float pick) {
  int crop = 0;
  bool found = false;
  for (int i = 0; i < 8; ++i) {
    pick -= SOWN_SHARE[i];
    if (!found && pick <= 0.0) { crop = i; found = true; }
  }
  return crop;
}
vec3 sown(vec3 surface, vec3 tint, float share, float turf_dist) {
  if (shut(step(0.002, share))) return surface;
  float s_px = max(length(gb_dx), length(gb_dy));
  vec2 blk = floor(gb_m / 72.0);
  int bx = int(blk.x), bz = int(blk.y);
  vec2 run = SOWN_RUNS[sown_hash(bx, bz, ground.seeds.x) >> 30u];
  float u = (-gb_m.x * run.y + gb_m.y * run.x) / 9.0;
  float strip = floor(u);
  float across = u - strip;
  vec2 in_blk = gb_m - 72.0 * blk;
  float edge = min((min(across, 1.0 - across) - 0.06) * 9.0, min(in_blk.x, in_blk.y) - 2.0);
  float pick = float(sown_hash(int(strip), 131 * bx + bz, ground.seeds.y)) / 4294967296.0;
  int crop = sown_crop(pick);
  float rag = 0.45 * (gnoise(0.9 * gb_m + 17.3) - 0.5) + 0.2 * (gnoise(3.1 * gb_m + 5.7) - 0.5);
  float w = max(0.15, 1.5 * s_px);
  float on = smoothstep(-w, w, edge + rag);
  float site = smoothstep(0.3, 0.7, share + 0.5 * (gnoise(0.21 * gb_m + 3.1) - 0.5) + 0.2 * (gnoise(0.83 * gb_m + 9.4) - 0.5));
  float mask = on * site * step(0.002, share);
  bool dug = crop == 4 || crop == 7;
  bool hay = crop == 3;
  vec2 a = vec2(-run.y, run.x);
  float far_k = smoothstep(18.0, 40.0, turf_dist);
  vec4 e = gb_layer(L_EARTH);
  vec3 near = vec3(luma601(e.rgb)) * 0.55 * view.mood_earth.rgb * (0.85 + 0.3 * gnoise(0.45 * gb_m + 51.7));
  near *= hay ? vec3(1.8, 2.1, 0.52) * (0.86 + 0.28 * gnoise(gb_m / 4.0 + 6.1))
         : dug ? vec3(0.459, 0.328, 0.23) * (0.9 + 0.2 * gnoise(gb_m / 1.3 + 8.1))
               : vec3(2.834, 2.17, 0.725) * (0.88 + 0.22 * gnoise(gb_m / 6.0 + 2.3));
  float ph = fract(dot(gb_m, a) / 0.6 + 0.25 * (gnoise(0.7 * gb_m + 4.1) - 0.5));
  float f_h = 0.5 - 0.5 * cos(6.2832 * ph);
  float f_far = smoothstep(0.03, 0.12, s_px / 0.6);
  float f_k = (hay ? 0.0 : 0.55) * (1.0 - f_far);
  float clod = smoothstep(0.62, 0.8, gnoise(9.0 * gb_m + 3.3)) * f_h;
  vec3 fc = near * mix(0.62, 1.12, f_h) * (1.0 + 0.12 * clod);
  fc = mix(fc, fc * vec3(0.78, 0.74, 0.7), 0.5 * (1.0 - f_h));
  near = mix(near, fc, f_k) * mix(1.0, 0.95, f_far);
  gb_tilt += a * sin(6.2832 * ph) * 0.55 * f_k * mask * (1.0 - far_k);
  vec3 colour = near;
  vec3 far = SOWN_FAR[crop] * (0.9 + 0.2 * fract(113.0 * pick));
  float p = 0.6 * gnoise(gb_m * vec2(0.13, 0.11) + 7.3) + 0.4 * gnoise(0.47 * gb_m + 1.7);
  far *= 0.84 + 0.32 * p;
  float stroke = gnoise(vec2(0.12 * dot(gb_m, run), 0.8 * dot(gb_m, a)) + 23.0);
  far *= mix(vec3(0.86, 0.88, 0.95), vec3(1.1, 1.07, 0.96), stroke);
  float spacing = crop == 4 ? 0.6 : crop == 7 ? 0.7 : 0.3;
  float row_see = hay ? 0.0 : 1.0 - smoothstep(0.25, 0.7, s_px / spacing);
  float row_h = smoothstep(0.25, 0.65, 0.5 - 0.5 * cos(6.2832 * fract(dot(gb_m, a) / spacing)));
  vec3 rows = dug ? mix(vec3(0.2, 0.13, 0.08), 1.45 * far, row_h) : far * mix(0.88, 1.08, row_h);
  far = mix(far, rows, row_see);
  colour = mix(colour, far, far_k);
  return mix(surface, colour / max(tint, vec3(0.05)), mask);
}

vec3 wake_wet(vec3 albedo, vec3 shore, vec2 m) {
  float dry = 0.35 * gnoise(2.7 * m + 7.1);
  float wet = smoothstep(0.05, 0.55, shore.y - dry * (1.0 - shore.y));
  vec3 a = albedo * mix(1.0, 0.58, wet);
  float froth = smoothstep(0.3, 0.8, shore.z * (0.5 + gnoise(9.0 * m + 2.3)));
  vec3 r = mix(a, vec3(0.62, 0.66, 0.66), 0.75 * froth);
  return shore.y <= 0.001 && shore.z <= 0.001 ? albedo : r;
}
vec3 wake_sheet(vec3 c, vec3 shore, vec3 world) {
  float sheet = smoothstep(0.0004, 0.006, shore.x);
  vec3 v = normalize(view.eye.xyz - world);
  float fresnel = 0.04 + 0.96 * pow(1.0 - max(v.y, 0.0), 5.0);
  vec3 sky = mix(view.sky_horizon.rgb, view.sky_zenith.rgb, 0.35);
  return sheet <= 0.0 ? c : mix(0.86 * c, sky, clamp(0.9 * fresnel + 0.06, 0.0, 0.6) * sheet);
}

#if defined(OV_ENTRY_fs_main) || defined(OV_ENTRY_fs_depth)
layout(location = 0) in vec3 v_world;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in vec4 v_tint;
layout(location = 3) in vec4 v_attrs;
layout(location = 4) in vec4 v_floor;
layout(location = 5) in vec4 v_cobble;
layout(location = 6) in vec4 v_more;
layout(location = 7) in vec4 v_mats;
layout(location = 0) out vec4 out_colour;
#endif
#ifdef OV_ENTRY_fs_depth
void main() { out_colour = vec4(0.0); }
#endif
#ifdef OV_ENTRY_fs_main
void main() {
  // 1. Per-fragment state.
  vec3 world = v_world;
  vec3 dwx = dFdx(world), dwy = dFdy(world);
  vec2 m = world.xz + view.cloud_drift.xy;
  gb_world = world;
  gb_n = normalize(v_normal);
  gb_m = m; gb_dx = dwx.xz; gb_dy = dwy.xz;
  gb_gx = gb_dx * ov_grad_scale(); gb_gy = gb_dy * ov_grad_scale();
  gb_px = fwidth(m);
  gb_tilt = vec2(0.0); gb_snowy = 0.0; gb_sun_vis = 1.0; gb_moss_tilt = vec2(0.0); gb_moss_shade = 0.0;
  material_moss();
  vec3 n_geo = normalize(v_normal);
  vec3 tint = v_tint.rgb;
  float bare_in = v_attrs.x, v_trail = v_attrs.y;
  vec2 litter = v_attrs.zw;
  vec4 fl = v_floor;
  vec4 cobble = v_cobble;
  vec4 more = v_more;
  float canopy = more.x;
  float f_mossy = 0.0;
  bool wood = fl.w > 1.0;
  float dist = distance(world, view.eye.xyz);

  // 2. Grass.
  vec4 gb = gb_layer(L_GRASS);
  vec3 gcol = gb.rgb * GRASS_LIFT;
  float gh = gb.a;
  float amount = wood ? 0.0 : litter.x + litter.y;

  // 3. Red ground.
  float red_flat = g_red_rock(tint) * smoothstep(0.8, 0.93, n_geo.y);
  float red_grass = red_flat * smoothstep(0.36, 0.56, 0.6 * gnoise(0.11 * m + 7.7) + 0.4 * gnoise(0.43 * m + 2.1));

  // 4. Bare earth.
  {
    vec4 e = gb_layer(L_EARTH);
    vec3 bare = vec3(luma601(e.rgb)) * 0.55 * view.mood_earth.rgb * (0.85 + 0.3 * gnoise(0.45 * m + 51.7));
    bare *= 1.0 + 0.45 * red_flat;
    float bt = clamp(bare_in - amount - red_grass, 0.0, 1.0);
    float rag = 0.9 * (gnoise(0.55 * m + 33.1) - 0.5) + 0.45 * (gnoise(2.1 * m + 8.9) - 0.5);
    bt = clamp(bt + rag * 4.0 * bt * (1.0 - bt) * 1.3, 0.0, 1.0);
    float k = gb_fade(bt, gh, e.a) * weight_gate(0.01, bare_in);
    bare *= 1.0 - 0.3 * 4.0 * bt * (1.0 - bt);
    gcol = mix(gcol, bare, k);
    gh = mix(gh, e.a, k);
  }
  // 5. Litter.
  {
    float lt = litter.x / max(amount, 1e-6);
    vec4 l = gb_layer(L_LEAVES) * step(0.01, lt);
    vec4 nd = gb_layer(L_NEEDLES) * step(lt, 0.99);
    vec4 ln = mix(nd, l, lt);
    float lx = 1.5 * clamp(1.15 * amount - 0.08, 0.0, 1.0) - 0.25 + 0.5 * (ln.a - gh) + soft_warp(41.7);
    float lw = 0.75 * fwidth(lx) + 0.08;
    float k = smoothstep(0.5 - lw, 0.5 + lw, lx) * step(0.01, amount);
    gcol = mix(gcol, mix(muted_needles(nd.rgb), l.rgb, lt), k);
    gh = mix(gh, ln.a, k);
  }
  // 6. Forest floor, and open ground with moss.
  {
    float on_wood = wood ? 1.0 : 0.0;
    float fu = clamp((0.62 * gnoise(0.32 * m + 11.3) + 0.38 * gnoise(1.15 * m + 4.7) - 0.5) * 2.4 + 0.5, 0.0, 1.0);
    float c0 = litter.y, c1 = c0 + fl.x, c2 = c1 + fl.y, c3 = c2 + fl.z;
    float ws = 0.75 * fwidth(fu) + 0.012;
    float wsoft = 0.75 * fwidth(fu) + 0.07;
    float fwarp = soft_warp(41.7);
    // leaves
    float patch_ = smoothstep(0.5, 0.72, 0.7 * gnoise(0.09 * m + 57.1) + 0.3 * gnoise(0.37 * m + 23.3));
    float share = litter.x * mix(LEAF_KEPT, 1.0, smoothstep(0.45, 0.85, canopy) * patch_);
    float lu = 0.65 * gnoise(0.55 * m + 71.3) + 0.35 * gnoise(1.9 * m + 5.1);
    vec4 l = gb_layer(L_LEAVES);
    float wl = 0.75 * fwidth(lu) + 0.012;
    float k = smoothstep(-wl, wl, share - lu + 0.06 * (l.a - gh)) * smoothstep(-ws, ws, fu - c3) * step(0.005, litter.x) * on_wood;
    gcol = mix(gcol, 0.95 * l.rgb, k); gh = mix(gh, l.a, k);
    // heath
    vec4 h = gb_layer(L_HEATH);
    k = smoothstep(-wsoft, wsoft, c3 - fu + fwarp + 0.3 * (h.a - gh)) * step(0.005, fl.z) * on_wood;
    gcol = mix(gcol, h.rgb, k); gh = mix(gh, h.a, k);
    // shrub
    vec4 s = gb_layer(L_SHRUB);
    k = smoothstep(-wsoft, wsoft, c2 - fu + fwarp + 0.3 * (s.a - gh)) * step(0.005, fl.y) * on_wood;
    gcol = mix(gcol, s.rgb * mix(vec3(1.0), MOSS_UNDER, 0.5 * canopy), k); gh = mix(gh, s.a, k);
    f_mossy = mix(f_mossy, 0.5, k);
    // moss
    float mound = clamp(2.0 * (fl.w - 1.5), 0.0, 1.0) * smoothstep(0.02, 0.3, c1 - fu);
    float moss_on = step(0.005, fl.x) * on_wood;
    Relief r = moss_relief(smoothstep(-0.08, 0.12, c1 - fu) * moss_on, mound);
    vec4 mm = moss_layer_at(r.at);
    k = smoothstep(-ws, ws, c1 - fu + 0.08 * (mm.a - gh)) * moss_on;
    gcol = mix(gcol, moss_tone(mm, r) * MOSS_LIFT * mix(vec3(1.0), MOSS_UNDER, canopy), k); gh = mix(gh, mm.a, k);
    f_mossy = mix(f_mossy, 1.0, k);
    gb_moss_tilt = r.tilt * k;
    gb_moss_shade = (1.0 - r.sun) * k;
    // needles
    vec4 nd = gb_layer(L_NEEDLES);
    k = smoothstep(-wsoft, wsoft, c0 - fu + fwarp + 0.3 * (nd.a - gh)) * step(0.005, litter.y) * on_wood;
    gcol = mix(gcol, muted_needles(nd.rgb), k); gh = mix(gh, nd.a, k);
    gb_moss_tilt *= 1.0 - k; gb_moss_shade *= 1.0 - k;
    // open ground
    vec2 keep_tilt = gb_moss_tilt;
    float keep_shade = gb_moss_shade;
    float open_on = (1.0 - on_wood) * step(0.005, fl.x);
    vec4 o = open_moss(gcol, gh, fl.xy, canopy, open_on);
    gcol = mix(gcol, o.rgb, open_on);
    f_mossy = mix(f_mossy, o.a, open_on);
    gh = mix(gh, mix(gh, open_moss_h, o.a), open_on);
    gb_moss_tilt = mix(keep_tilt, gb_moss_tilt, open_on);
    gb_moss_shade = mix(keep_shade, gb_moss_shade, open_on);
  }
  // 7. Low mats.
  vec3 mat_colour = vec3(0.0);
  float mat_k = 0.0;
  {
    vec4 lm = low_mats(gcol, gh, v_mats);
    float on = step(0.005, v_mats.x + v_mats.y + v_mats.z + v_mats.w);
    gcol = mix(gcol, lm.rgb, on);
    gh = mix(gh, low_mat_h, on);
    f_mossy *= 1.0 - lm.a * on;
    mat_colour = lm.rgb * on;
    mat_k = lm.a * on;
  }
  // 8. Canopy shade.
  {
    float gl = max(luma(gcol), 1e-4);
    float pale = smoothstep(0.08, 0.2, gl) * smoothstep(0.05, 0.4, canopy) * step(0.05, canopy);
    vec3 toned = mix(gcol / gl, vec3(0.86, 1.0, 0.5), 0.5) * (0.08 + 0.35 * (gl - 0.08));
    gcol = mix(gcol, toned, pale);
    mat_colour = mix(mat_colour, toned, pale * mat_k);
  }
  // 9. Rock relief.
  {
    float edge = mat_edge(more.z * ROCK_RELIEF_SHARE, ROCK_RELIEF_PATCH, 9.0);
    mm_layer = L_ROCKY; mm_tile = ROAD_TILE[2]; mm_depth = ROAD_DEPTH[2];
    float on = step(0.01, more.z) * step(-0.35, edge);
    Hit h = mat_hit(edge, gh, on);
    float el = max(luma(gcol), 0.001);
    float ml = luma(h.col);
    float mean = luma(layer_lod(L_ROCKY, vec2(0.5), 9.0).rgb);
    float lit = ml * sqrt(el / max(mean, 0.001));
    vec3 c = mix(lit * gcol / el, h.col * lit / max(ml, 0.001), ROAD_KEEP[2]);
    float k = h.k * on;
    gcol = mix(gcol, c, k);
    gh = mix(gh, h.h, k);
    gb_moss_tilt = mix(gb_moss_tilt, h.tilt, k);
    gb_moss_shade = mix(gb_moss_shade, h.shade, k);
    f_mossy *= 1.0 - k;
    material_moss();
  }
  // 10. Stream bed.
  for (int b = 1; b <= 2; ++b) {
    float edge = mat_edge(more.w * (b == 1 ? 1.1 : 0.55), 1.4 * ROAD_PATCH[b], 21.0 + float(b));
    mm_layer = ROAD_LAYER[b]; mm_tile = 0.7 * ROAD_TILE[b]; mm_depth = ROAD_DEPTH[b];
    float on = step(0.01, more.w) * step(-0.35, edge);
    Hit h = mat_hit(edge, gh, on);
    vec3 c = mix(vec3(luma(h.col)), h.col, BED_HUE) * BED_STONES / max(tint, vec3(0.05));
    float k = h.k * on;
    gcol = mix(gcol, c, k);
    gh = mix(gh, h.h, k);
    gb_moss_tilt = mix(gb_moss_tilt, h.tilt, k);
    gb_moss_shade = mix(gb_moss_shade, h.shade, k);
    f_mossy *= 1.0 - k;
    material_moss();
  }
  // 11. Trails.
  vec2 tilt = vec2(0.0);
  float sun_vis = 1.0;
  {
    float ragged = gnoise(1.4 * m) - 0.5 + 0.5 * (gnoise(4.3 * m + 6.1) - 0.5);
    float trail_in = v_trail + 0.22 * ragged;
    float gate = weight_gate(0.08, trail_in);
    TrailEarth te = trail_earth(v_trail, trail_in);
    float t = smoothstep(0.2, 0.75, trail_in) * (1.0 - 0.55 * te.crown);
    float k = gb_fade(t, gh, 0.8 * te.eh + 0.1);
    vec3 earth = te.earth * (1.0 - 0.3 * 4.0 * t * (1.0 - t));
    vec4 rg = road_ground(earth, te.eh, trail_in);
    earth = rg.rgb;
    k = max(k, rg.a) * gate;
    gcol = mix(gcol, earth, k);
    float trail_k = k;
    tilt = road_tilt * k;
    sun_vis *= 1.0 - road_shade * k;
    mat_k *= 1.0 - trail_k;
    tilt += gb_moss_tilt * (1.0 - trail_k);
    sun_vis *= 1.0 - gb_moss_shade * (1.0 - trail_k);
  }
  gb_tilt = tilt;
  gb_sun_vis = sun_vis;
  // 12. Turf and grading.
  vec3 surface;
  float green;
  {
    float turf_a = gnoise(vec2(1.3 * dot(m, vec2(0.92, 0.39)), 7.5 * dot(m, vec2(-0.39, 0.92))));
    float turf_b = gnoise(vec2(1.3 * dot(m, vec2(0.5, -0.87)) + 7.0, 7.5 * dot(m, vec2(0.87, 0.5))));
    float stroke = mix(turf_a, turf_b, smoothstep(0.4, 0.6, gnoise(0.3 * m + 5.0)));
    float far = smoothstep(18.0, 110.0, dist);
    float turf_c = gnoise(vec2(0.16 * dot(m, vec2(0.92, 0.39)), 0.9 * dot(m, vec2(-0.39, 0.92))) + 31.0);
    float turf_d = gnoise(vec2(0.05 * dot(m, vec2(0.5, -0.87)) + 3.0, 0.28 * dot(m, vec2(0.87, 0.5))));
    stroke = mix(stroke, 0.5 * (turf_c + turf_d), far);
    green = smoothstep(0.0, 0.03, gcol.g - max(gcol.r, gcol.b));
    surface = mood_floor(mood_turf(gcol, gnoise(0.16 * m + 3.7), gnoise(1.1 * m + 9.1), stroke, far), 1.0);
    surface = mix(surface, far_turf(m, view.mood_turf.rgb), far * green);
    vec3 under = mood_floor(canopy_mid(m, view.mood_turf.rgb), 1.0) *
                 mix(vec3(0.34, 0.42, 0.36) * (0.75 + 0.5 * stroke), vec3(1.0), smoothstep(8.0, 70.0, dist));
    float open_sky = wood ? 0.0 : 1.0 - smoothstep(0.05, 0.5, canopy);
    surface = mix(surface, under, 0.95 * green * (1.0 - f_mossy) * open_sky);
    surface = mix(surface, night_green(surface), green * (1.0 - f_mossy));
    surface = mix(surface, mood_floor(mat_colour, 1.0), mat_k);
  }
  // 13. Heather far off.
  {
    float open_heath = fl.w < 1.0 ? clamp(fl.z, 0.0, 1.0) * (1.0 - fl.w) : 0.0;
    float gate = step(0.01, open_heath);
    float drift = smoothstep(0.46, 0.66, 0.6 * gnoise(0.035 * m + 91.7) + 0.4 * gnoise(0.13 * m + 17.3));
    float clump = smoothstep(0.35, 0.65, 0.7 * gnoise(0.6 * m + 7.1) + 0.3 * gnoise(1.9 * m + 3.9));
    float h_in = smoothstep(22.0, 60.0, dist) * green * open_heath;
    surface *= mix(vec3(1.0), vec3(1.12, 0.92, 1.06), 0.8 * drift * open_heath * (1.0 - h_in) * gate);
    vec3 heather = mix(HEATHER_FAR_DEEP, HEATHER_FAR, gnoise(0.9 * m + 44.4)) / max(tint, vec3(0.05));
    float px = length(gb_px);
    vec2 cell = floor(m / 0.5);
    float speck = step(0.42, fract(sin(dot(cell, vec2(127.1, 311.7))) * 43758.5453));
    float near = mix(speck, 0.5, smoothstep(0.15, 0.6, px));
    float share = (drift * mix(0.55, 1.0, clump) + 0.1 * clump) * near;
    surface = mix(surface, heather, 0.9 * clamp(share, 0.0, 1.0) * h_in * gate);
  }
  // 14. Red grass.
  surface *= mix(vec3(1.0), 0.82 / max(tint, vec3(0.05)), clamp(red_grass, 0.0, 1.0) * green);
  // 15. Ploughed furrows.
  {
    float gate = cobble.w > 1.5 && cobble.w < 3.5 && abs(cobble.x) < 0.02 ? 1.0 : 0.0;
    vec2 fw = length(cobble.yz) > 0.001 ? normalize(cobble.yz) : vec2(1.0, 0.0);
    vec2 a = vec2(-fw.y, fw.x);
    float phase = fract(dot(m, a) / 0.6 + 0.25 * (gnoise(0.7 * m + 4.1) - 0.5));
    float f_h = 0.5 - 0.5 * cos(6.2832 * phase);
    float f_s = sin(6.2832 * phase);
    float f_far = smoothstep(0.03, 0.12, length(gb_px) / 0.6);
    float f_k = (cobble.w < 2.5 ? 1.0 : 0.55) * (1.0 - f_far) * gate;
    float clod = smoothstep(0.62, 0.8, gnoise(9.0 * m + 3.3)) * f_h;
    vec3 fc = surface * mix(0.62, 1.12, f_h) * (1.0 + 0.12 * clod);
    fc = mix(fc, fc * vec3(0.78, 0.74, 0.7), 0.5 * (1.0 - f_h));
    surface = mix(surface, fc, f_k) * mix(1.0, 0.9, f_far * (cobble.w < 2.5 ? 1.0 : 0.5) * gate);
    gb_tilt += a * f_s * 0.55 * f_k;
  }
  // 16. Paving.
  surface = paving(surface, cobble, tint, world, n_geo);
  // 17. Wild flowers.
  {
    float bloom_in = smoothstep(32.0, 75.0, dist) * green * (1.0 - 0.8 * (fl.w < 1.0 ? clamp(fl.z, 0.0, 1.0) : 0.0));
    float drift = smoothstep(0.6, 0.76, 0.7 * gnoise(0.043 * m + 21.3) + 0.3 * gnoise(0.19 * m + 4.4)) *
                  smoothstep(0.42, 0.7, gnoise(0.75 * m + 13.0)) * (0.5 + 0.5 * smoothstep(0.35, 0.65, gnoise(0.23 * m + 71.0)));
    float kind = gnoise(0.017 * m + 60.0);
    vec3 bloom = kind < 0.4 ? vec3(0.3, 0.17, 0.52) : kind < 0.55 ? vec3(0.72, 0.72, 0.64)
               : kind < 0.7 ? vec3(0.72, 0.52, 0.08) : vec3(0.58, 0.1, 0.07);
    float px = length(gb_px);
    float speck = smoothstep(0.66, 0.76, gnoise(3.3 * m + 40.0));
    surface = mix(surface, bloom, drift * bloom_in * mix(0.9 * speck, 0.34, smoothstep(0.08, 0.3, px)) *
                                      (1.0 - 0.6 * smoothstep(0.5, 1.6, px)));
  }
  // 18. Sown fields.
  surface = sown(surface, tint, v_tint.a, dist);
  // 19. Rock faces.
  float rock_face = 0.0;
  {
    float wall = 1.0 - smoothstep(0.38, 0.52, n_geo.y);
    float gate = n_geo.y < G_ROCK_STEEP.y + 0.2 && (more.y > 0.0 || wall > 0.0) ? 1.0 : 0.0;
    float rag = 0.7 * (gnoise(0.23 * m + 61.7) - 0.5) + 0.3 * (gnoise(0.9 * m + 5.3) - 0.5) + 0.35 * (0.5 - gh);
    float rock_on = max((1.0 - smoothstep(0.5, 0.72, n_geo.y + 0.2 * rag)) * more.y, wall) * gate;
    rock_face = rock_on;
    vec3 base = G_REALM_ROCK * (0.85 + 0.3 * gnoise(3.0 * m / 140.0)) * (0.85 + 0.3 * gnoise(0.7 * m + 9.0));
    float red = g_red_rock(tint);
    vec3 rock = mix(base, G_RED_ROCK * (0.85 + 0.3 * gnoise(0.3 * m + 2.0)), red) / max(tint, vec3(0.05));
    vec3 cw = n_geo * n_geo * n_geo * n_geo;
    cw /= max(cw.x + cw.y + cw.z, 1e-6);
    vec4 pb = g_cliff_side(world, dwx, dwy, cw, mix(55.0, 37.0, red), 0.31);
    float near_rock = (1.0 - smoothstep(60.0, 120.0, dist)) * (1.0 - red) * smoothstep(0.45, 0.6, n_geo.y);
    rock = mix(rock, g_layer_side(L_ROCKY, world, dwx, dwy, cw).rgb * ROCKY_ON_STEEP, near_rock);
    rock *= mix(1.0, 2.0 * mix(pb.r, pb.a, red), 0.4);
    surface = mix(surface, rock, rock_on);
  }
  // 20. Snow and ice.
  surface = snow_ice(surface, tint, bare_in, cobble.w, world, n_geo, rock_face);
  // 21. Lighting.
  vec3 albedo = far_dry(surface * tint * GROUND_ALBEDO, dist);
  float moss_under = f_mossy * smoothstep(0.05, 0.6, canopy) * (1.0 - gb_snowy);
  albedo *= mix(vec3(1.0), vec3(1.75, 1.5, 0.7), 0.6 * moss_under);
  vec3 n = dot(gb_tilt, gb_tilt) > 1e-5 ? normalize(n_geo + vec3(gb_tilt.x, 0.0, gb_tilt.y)) : n_geo;
  float shadow = sun_shadow(world, n_geo, dwx, dwy) * gb_sun_vis;
  vec3 shore = wake_shore(world.xz);
  albedo = wake_wet(albedo, shore, m);
  vec3 c = shade_under(albedo, n, world, shadow, under_canopy(canopy));
  c = wake_sheet(c, shore, world);
  out_colour = vec4(world_air(c, world), 1.0);
}
#endif
#endif
)";

}  // namespace

// Returns the body without `kVertex`, so the vertex stage, `ChunkBlock` and `GRID` are not in it.
// Use `terrain_pieces` for a text that has to draw the ground. The view points at a string literal
// and stays valid for the whole run.
std::string_view terrain_text() { return kBody; }

// Lists the pieces instead of joining them, so the caller decides what goes in front. The list
// does not hold a declaration of `view` or of the noise and lighting helpers that the two strings
// use; these have to precede it.
std::vector<std::string_view> terrain_pieces() {
  // The hash snippets come first because GLSL resolves names from the top down: `far_turf` in the
  // body calls `ft_hash`, which must be declared by then. `kVertex` stands before the body, and
  // its guard leaves only the chunk block and `GRID` of it in a fragment compile.
  return {pcg_hash_snippet(), ft_hash_snippet(), kVertex, kBody};
}

// Hands out the same vertex text that the ground is drawn with, so the shadow's surface cannot
// drift from the visible one. A point's place comes from its index: 65 points to a row, one unit
// apart, so index 66 lies at x = 1, z = 1, and only the height is read from the buffer. This ties
// the text to a grid stored row by row with x running fastest; another row length in the index
// data would shear the ground.
std::string_view terrain_shadow_text() { return kVertex; }

}  // namespace ov_render::terrain::internal
