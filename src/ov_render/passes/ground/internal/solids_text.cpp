/*
 * Holds the solids' shader as one string that serves both stages and both fragment entries, picked
 * by the macros defined ahead of it: `OV_VERTEX` or `OV_FRAGMENT`, then `OV_ENTRY_fs_depth` or
 * `OV_ENTRY_fs_main`. The vertex stage moves a chunk's points by the chunk offset and hands
 * normal, colour and cave weights on unchanged. The colour entry builds an albedo from them,
 * lights it and blends open air against cave by `v_cave.x`. `solids_pieces` puts the carried-light
 * text in front, since the colour entry calls `carried_light`.
 */
#include "ov_render/passes/ground/internal/solids_text.hpp"

#include "ov_render/core/shader_snippets.hpp"

namespace ov_render::solids::internal {

namespace {

// `v_cave.x` is the open-air share: at 1 the colour gets `world_air` and no cave fog, at 0 it
// skips the air and fades to `CAVE_FOG`, about 78 % of the way at 50 m (1 - exp(-1.5)). `v_cave.z`
// above 0.5 turns on the cave paint. That branch differs between neighbouring pixels, so `main`
// takes `dwx` and `dwy` before it and `cave_side` samples with explicit gradients; an
// implicit-derivative read inside the branch would be undefined.
constexpr std::string_view kText = R"(
layout(std140, set = 1, binding = 0) uniform ChunkBlock { vec4 offset; } chunk;

#ifdef OV_VERTEX
layout(location = 0) in vec3 pos;
layout(location = 1) in vec4 normal;
layout(location = 2) in vec4 color;
layout(location = 3) in vec4 cave;
layout(location = 0) out vec3 v_world;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out vec4 v_color;
layout(location = 3) out vec4 v_cave;
void main() {
  vec3 p = chunk.offset.xyz + pos;
  // The depth-only and equal-depth pipelines run this same text: precise keeps their depths identical.
  precise vec4 clip = view.view_proj * vec4(p, 1.0);
  gl_Position = clip;
  v_world = p;
  v_normal = normal.xyz;
  v_color = color;
  v_cave = cave;
}
#endif

#ifdef OV_FRAGMENT
layout(set = 2, binding = 0) uniform texture2D stone_maps;
layout(set = 2, binding = 1) uniform sampler stone_smp;
layout(location = 0) in vec3 v_world;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in vec4 v_color;
layout(location = 3) in vec4 v_cave;
layout(location = 0) out vec4 out_colour;

#ifdef OV_ENTRY_fs_depth
void main() { out_colour = vec4(0.0); }
#endif

#ifdef OV_ENTRY_fs_main
const vec3 ROCK = vec3(0.16, 0.15, 0.14);
const vec3 CAP_LIGHT = vec3(0.32, 1.0, 0.78) * 3.2 * INV_PI;
const vec3 CAVE_FOG = vec3(0.012, 0.009, 0.007);
const float CAVE_FOG_DENSITY = 0.03;

// A lattice point's hash in [0, 1]: wrapping 32-bit products, logical shifts.
float hash21(vec2 cell) {
  uint h = (uint(int(cell.x)) * 0x27d4eb2du) ^ (uint(int(cell.y)) * 0x165667b1u);
  h = (h ^ (h >> 15u)) * 0x85ebca6bu;
  h = h ^ (h >> 13u);
  return float(h & 0xffffu) / 65535.0;
}
float vnoise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = p - i;
  vec2 u = f * f * (3.0 - 2.0 * f);
  float a = mix(hash21(i), hash21(i + vec2(1.0, 0.0)), u.x);
  float b = mix(hash21(i + vec2(0.0, 1.0)), hash21(i + vec2(1.0, 1.0)), u.x);
  return mix(a, b, u.y);
}
// The stone maps' red channel in three projections, (z, −y), (x, z), (x, −y), with explicit gradients.
float cave_side(vec3 p, vec3 dx, vec3 dy, vec3 w, float size, float shift) {
  float g = ov_grad_scale() / size;
  float a = textureGrad(sampler2D(stone_maps, stone_smp), vec2(p.z, -p.y) / size + shift, vec2(dx.z, -dx.y) * g,
                        vec2(dy.z, -dy.y) * g).r;
  float b = textureGrad(sampler2D(stone_maps, stone_smp), vec2(p.x, p.z) / size + shift, vec2(dx.x, dx.z) * g,
                        vec2(dy.x, dy.z) * g).r;
  float c = textureGrad(sampler2D(stone_maps, stone_smp), vec2(p.x, -p.y) / size + shift, vec2(dx.x, -dx.y) * g,
                        vec2(dy.x, -dy.y) * g).r;
  return a * w.x + b * w.y + c * w.z;
}
// Bedding: wandering beds with seams, strokes along them and blocks of differing tone.
vec3 cave_stone(vec3 c, vec3 p, vec3 n) {
  float along = abs(n.x) > abs(n.z) ? p.z : p.x;
  float wander = vnoise(vec2(along * 0.12, p.y * 0.05)) * 2.4 + vnoise(vec2(along * 0.5, p.y * 0.3)) * 0.6;
  float bed = fract((p.y + wander) * 0.55);
  float seam = smoothstep(0.0, 0.08, bed) * (1.0 - smoothstep(0.86, 1.0, bed));
  float stroke = vnoise(vec2(along * 1.4, (p.y + wander) * 6.0));
  float block = vnoise(vec2(along * 0.25 + 3.1, floor((p.y + wander) * 0.55) * 1.7));
  return c * (0.72 + 0.28 * seam) * (0.86 + 0.22 * stroke) * (0.85 + 0.3 * block);
}
vec3 cave_paint(vec3 albedo, vec3 p, vec3 dx, vec3 dy, vec3 n) {
  vec3 w = abs(n * n * n);
  w /= w.x + w.y + w.z;
  bool floor_face = n.y > 0.55;
  float pa = cave_side(p, dx, dy, w, floor_face ? 7.0 : 3.1, 0.0);
  const vec3 squash = vec3(1.0, 0.8, 1.0);
  float pb = cave_side(p * squash, dx * squash, dy * squash, w, floor_face ? 23.0 : 8.3, 0.43);
  float share = 0.8;
  if (floor_face) {
    pa = mix(0.5, min(pa, 0.6), 0.5);
    pb = mix(0.5, min(pb, 0.6), 0.5);
    share = 0.3;
  }
  vec3 layers = cave_stone(vec3(1.0), p, n);
  return albedo * mix(layers, vec3(1.0), 0.8) * mix(1.0, 2.0 * pa, share) * mix(1.0, 2.0 * pb, 0.4);
}

void main() {
  vec3 dwx = dFdx(v_world);
  vec3 dwy = dFdy(v_world);
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
  vec3 albedo = srgb_to_linear(v_color.rgb);
  // Faces turn to bare rock as they steepen past 0.8 (fully at 0.62).
  float steep = (1.0 - smoothstep(0.62, 0.8, n.y)) * v_color.a;
  albedo = mix(albedo, ROCK, steep);
  if (v_cave.z > 0.5) albedo = cave_paint(albedo, v_world, dwx, dwy, n);
  float shadow = sun_shadow(v_world, n, dwx, dwy);
  vec3 c = shade_solid(albedo, n, v_world, shadow) * v_cave.x +
           albedo * CAP_LIGHT * v_cave.y * 2.0 * ov_ao(v_world, albedo, 1.0) +
           carried_light(albedo, n, v_world, 1.0 - v_cave.x);
  vec3 aired = mix(c, world_air(c, v_world), v_cave.x);
  float d = distance(v_world, view.eye.xyz);
  out_colour = vec4(mix(aired, CAVE_FOG, (1.0 - v_cave.x) * (1.0 - exp(-d * CAVE_FOG_DENSITY))), 1.0);
}
#endif
#endif
)";

}  // namespace

// The order matters: GLSL needs `carried_light` declared before `kText` calls it. The second view
// points at a string literal, so it stays valid for the whole run.
std::vector<std::string_view> solids_pieces() { return {carried_light_snippet(), kText}; }

}  // namespace ov_render::solids::internal
