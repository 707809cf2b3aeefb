/*
 * Holds the GLSL for drawing cliff faces as one string whose stages are picked by preprocessor
 * defines. The vertex stage shifts each position by the place offset and unpacks a look number and
 * a foot distance from the spare fourth components of normal and colour. Both fragment entries
 * first cut the ragged foot away with the same test on the same inputs, so the depth pass and the
 * colour pass keep the same pixels. The colour entry then builds the albedo in layers (facet tone,
 * side texture, near grain, grass or snow) before shadow, rock lighting and air are applied.
 */
#include "ov_render/passes/ground/internal/cliffs_text.hpp"

namespace ov_render::cliffs::internal {

namespace {

constexpr std::string_view kText = R"(
layout(std140, set = 1, binding = 0) uniform PlaceBlock { vec4 offset; } place;

#ifdef OV_VERTEX
layout(location = 0) in vec3 pos;
layout(location = 1) in vec4 normal;
layout(location = 2) in vec4 color;
layout(location = 0) out vec3 v_world;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out vec3 v_color;
layout(location = 3) flat out float v_look;
layout(location = 4) out float v_off;
void main() {
  vec3 p = place.offset.xyz + pos;
  // The depth-only and equal-depth pipelines run this same text: precise keeps their depths identical.
  precise vec4 clip = view.view_proj * vec4(p, 1.0);
  gl_Position = clip;
  v_world = p;
  v_normal = normal.xyz;
  v_color = color.rgb;
  v_look = round(normal.w * 127.0);
  v_off = color.a * 8.0;
}
#endif

#ifdef OV_FRAGMENT
layout(set = 2, binding = 0) uniform texture2D paint_tex;
layout(set = 2, binding = 1) uniform sampler paint_smp;
layout(set = 3, binding = 0) uniform texture2D stone_maps;
layout(set = 3, binding = 1) uniform sampler stone_smp;
layout(location = 0) in vec3 v_world;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in vec3 v_color;
layout(location = 3) flat in float v_look;
layout(location = 4) in float v_off;
layout(location = 0) out vec4 out_colour;

const float FOOT_BREAK = 1.1;
const float FACET_TONE = 0.22;
const float TOP_PALE = 0.25;
const vec3 CRAG_SNOW = vec3(0.82, 0.86, 0.93);
const vec3 LEDGE_GRASS = vec3(0.09, 0.17, 0.035);
const vec3 DRY_GRASS = vec3(0.2, 0.16, 0.06);
const float GRASS_UP = 0.62;
const float SNOW_UP = 0.45;
const float ROCK_SKY_FILL = 0.65;
const float ROCK_LAND_FILL = 0.15;
const vec2 ROCK_TERMINATOR = vec2(0.04, 0.5);
const float ROCK_SELF_SHADE = 1.4;
const vec3 ROCK_SHADE_HUE = vec3(0.8, 0.95, 1.6);
const float ROCK_SHADE_TURN = 0.65;
const float ROCK_SHADE_LUM = 0.6;

float cliff_hash(vec2 p) {
  vec3 q = fract(vec3(p.x, p.y, p.x) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}
float cliff_noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = p - i;
  vec2 u = f * f * (3.0 - 2.0 * f);
  float a = mix(cliff_hash(i), cliff_hash(i + vec2(1.0, 0.0)), u.x);
  float b = mix(cliff_hash(i + vec2(0.0, 1.0)), cliff_hash(i + vec2(1.0, 1.0)), u.x);
  return mix(a, b, u.y);
}
// The foot breaks up where the face meets the ground; a metre and a tenth above it the face always stands.
bool cliff_foot_gone(vec3 world, float off) {
  if (off >= FOOT_BREAK) return false;
  vec2 q = vec2(world.x + world.z, world.y);
  float rag = 0.6 * cliff_noise(q * 0.9) + 0.4 * cliff_noise(q * 3.1 + 17.0);
  return off < FOOT_BREAK * (rag * 1.2 - 0.1);
}

#ifdef OV_ENTRY_fs_depth
void main() {
  if (cliff_foot_gone(v_world, v_off)) discard;
  out_colour = vec4(0.0);
}
#endif

#ifdef OV_ENTRY_fs_main
// Triplanar projections (z, −y), (x, z), (x, −y), with the world derivatives projected alike.
vec4 cliff_triplanar(texture2D t, sampler s, vec3 p, vec3 dx, vec3 dy, vec3 w, float size, float shift) {
  float g = ov_grad_scale() / size;
  vec4 a = textureGrad(sampler2D(t, s), vec2(p.z, -p.y) / size + shift, vec2(dx.z, -dx.y) * g, vec2(dy.z, -dy.y) * g);
  vec4 b = textureGrad(sampler2D(t, s), vec2(p.x, p.z) / size + shift, vec2(dx.x, dx.z) * g, vec2(dy.x, dy.z) * g);
  vec4 c = textureGrad(sampler2D(t, s), vec2(p.x, -p.y) / size + shift, vec2(dx.x, -dx.y) * g, vec2(dy.x, -dy.y) * g);
  return a * w.x + b * w.y + c * w.z;
}
float cliff_side(vec3 p, vec3 dx, vec3 dy, vec3 w, bool red) {
  vec4 m = cliff_triplanar(paint_tex, paint_smp, p, dx, dy, w, red ? 45.0 : 60.0, 0.31);
  return red ? m.a : m.r;
}
float cliff_grain(vec3 p, vec3 dx, vec3 dy, vec3 w) {
  return 2.0 * cliff_triplanar(stone_maps, stone_smp, p, dx, dy, w, 1.7, 0.0).g;
}

vec3 rock_shade(vec3 albedo, vec3 n, vec3 world, float shadow) {
  vec3 ao = ov_ao(world, albedo, 1.0);
  vec3 sun = view.sun_color.rgb * sun_reach(world);
  float nl = dot(n, view.sun_dir.xyz);
  float facing = smoothstep(ROCK_TERMINATOR.x, ROCK_TERMINATOR.y, nl);
  float lit = facing * shadow;
  vec3 shade = view.shade.rgb * (ROCK_SHADE_LUM / max(ov_luma(view.shade.rgb), 0.0001));
  float sky_blue = view.shade.w * mix(ROCK_SELF_SHADE, 1.2, facing) * (1.0 - lit);
  vec3 sky = mix(view.ambient.rgb, sky_fill(n), 0.4);
  vec3 around = ov_fill(sky, shade, lit) * ROCK_SKY_FILL + 0.5 * ov_bounce(sun, n, shadow, 1.0) +
                terrain_fill(n) * ROCK_LAND_FILL;
  around += sun * mix(shade, shade * shade, 0.5) * sky_blue;
  around = mix(around, vec3(ov_luma(around)), 0.85 * ov_snow_lying(world.y));
  around = mix(around, ov_luma(around) * ROCK_SHADE_HUE, ROCK_SHADE_TURN * (1.0 - lit));
  vec3 light = sun * lit + around * ao + lamp_light(world, n);
  vec3 to_eye = view.eye.xyz - world;
  vec3 v = to_eye / max(length(to_eye), 0.0001);
  vec3 c = albedo * INV_PI * light + sun * shade * shade * (INV_PI * 0.035 * sky_blue) * ao;
  c += ov_rim(sun, albedo, n, v, nl, shadow) * ao;
  return c * (1.0 - 0.22 * ov_wet(world));
}

void main() {
  vec3 dwx = dFdx(v_world);
  vec3 dwy = dFdy(v_world);
  if (cliff_foot_gone(v_world, v_off)) discard;
  vec3 n = normalize(v_normal);
  vec3 albedo = srgb_to_linear(v_color);

  vec3 face = cross(dwx, dwy);
  float face_len = length(face);
  vec3 flat_n = face_len > 0.0 ? face / face_len : n;
  if (dot(flat_n, n) < 0.0) flat_n = -flat_n;
  float tone = cliff_hash(floor(flat_n.xz * 23.0 + flat_n.y * 7.0) + 0.5) - 0.5;
  albedo *= (1.0 + 2.0 * FACET_TONE * tone) * (1.0 + TOP_PALE * smoothstep(0.2, 0.6, flat_n.y));

  bool red = v_look > 1.5 && v_look < 2.5;
  vec3 w = n * n;
  w = w * w;
  w /= w.x + w.y + w.z;
  albedo *= mix(1.0, 2.0 * cliff_side(v_world, dwx, dwy, w, red), 0.12);

  float near = 1.0 - smoothstep(8.0, 16.0, distance(v_world, view.eye.xyz));
  if (near > 0.0) albedo *= mix(1.0, cliff_grain(v_world, dwx, dwy, w), 0.35 * near);

  float rag = 0.6 * cliff_noise(v_world.xz * 0.35) + 0.4 * cliff_noise(v_world.xz * 1.3 + 7.0) - 0.5;
  if (v_look > 4.5) {
    albedo = mix(albedo, CRAG_SNOW, smoothstep(SNOW_UP - 0.04, SNOW_UP + 0.04, n.y + 0.12 * rag));
  } else {
    float tuft = 0.85 + 0.3 * cliff_noise(v_world.xz * 0.21 + 3.0);
    vec3 grass = (red ? DRY_GRASS : LEDGE_GRASS) * tuft;
    albedo = mix(albedo, grass, smoothstep(GRASS_UP - 0.03, GRASS_UP + 0.03, n.y + 0.14 * rag));
  }
  albedo = mix(albedo, CRAG_SNOW, ov_snow_cover(v_world, n));

  float shadow = sun_shadow(v_world, n, dwx, dwy);
  vec3 c = rock_shade(albedo, n, v_world, shadow);
  out_colour = vec4(world_air(c, v_world), 1.0);
}
#endif
#endif
)";

}  // namespace

// Returns a view of a string literal, so nothing is copied and the text stays valid for the whole
// run. The text declares neither `view` nor helpers such as `ov_ao` and `sun_shadow`, so their
// declarations must come ahead of it when it is compiled. The defines must come first too:
// `OV_VERTEX` alone gives the vertex `main`, while `OV_FRAGMENT` needs exactly one of
// `OV_ENTRY_fs_depth` and `OV_ENTRY_fs_main`, as neither leaves no `main` and both define it
// twice. A change to the position arithmetic has to stay in the shared vertex stage, or pipelines
// testing for equal depth would drop pixels.
std::string_view cliffs_text() { return kText; }

}  // namespace ov_render::cliffs::internal
