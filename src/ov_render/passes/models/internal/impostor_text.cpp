/*
 * Holds two GLSL texts that work as a pair: one paints a model part from all round into three
 * atlas pictures, the other draws a flat card per distant instance and reads those pictures back.
 * They share the Measure block, in which m is radius, low, high and number of sides, and t is the
 * end of the side band, the start of the tilted band and the tilted views' lowest and highest
 * point. The tilt constant stands in both texts and in the measured t, so all of them have to
 * change together.
 */
#include "ov_render/passes/models/internal/impostor_text.hpp"

#include "ov_render/core/shader_snippets.hpp"

namespace ov_render::models::internal {

namespace {

constexpr std::string_view kBake = R"(
layout(set = 0, binding = 0) uniform Measure { vec4 m; vec4 t; } measure;
layout(set = 1, binding = 0) uniform Material { vec4 base_color; vec4 params; } material;
layout(set = 1, binding = 1) uniform texture2D base_tex;
layout(set = 1, binding = 2) uniform sampler base_sampler;
const float TILT = 0.7;

#ifdef OV_VERTEX
layout(location = 0) in vec3 pos;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
layout(location = 3) in vec4 color;
layout(location = 4) in vec3 extra;
layout(location = 0) out vec3 v_p;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out vec2 v_uv;
layout(location = 3) out vec4 v_colour;
layout(location = 4) out vec2 v_extra;
vec3 turned(vec3 v, float a) { return vec3(cos(a) * v.x + sin(a) * v.z, v.y, -sin(a) * v.x + cos(a) * v.z); }
void main() {
  vec4 m = measure.m;
  vec4 t = measure.t;
  float sides = m.w;
  float i = float(gl_InstanceIndex);
  bool above = i >= sides;
  float side = mod(i, sides);
  float a = side * 6.28318531 / sides;
  vec3 p = turned(pos, a);
  float r = m.x;
  float v;
  float depth;
  if (!above) {
    v = t.x * (1.0 - (p.y - m.y) / (m.z - m.y));
    depth = clamp(0.5 - 0.5 * p.z / r, 0.0, 1.0);
  } else {
    float ty = p.y * cos(TILT) - p.z * sin(TILT);
    float tz = p.y * sin(TILT) + p.z * cos(TILT);
    v = t.y + (1.0 - t.y) * (1.0 - (ty - t.z) / (t.w - t.z));
    float reach = r + max(abs(m.y), abs(m.z));
    depth = clamp(0.5 - 0.5 * tz / reach, 0.0, 1.0);
  }
  gl_Position = vec4((side + 0.5 + 0.5 * p.x / r) / sides * 2.0 - 1.0, 1.0 - 2.0 * v, depth, 1.0);
  v_p = p;
  v_normal = turned(normal, a);
  v_uv = uv;
  v_colour = color;
  v_extra = extra.xy;
}
#endif

#ifdef OV_FRAGMENT
layout(location = 0) in vec3 v_p;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in vec2 v_uv;
layout(location = 3) in vec4 v_colour;
layout(location = 4) in vec2 v_extra;
layout(location = 0) out vec4 out_colour;
layout(location = 1) out vec4 out_normal;
layout(location = 2) out vec4 out_rest;
void main() {
  vec3 across = cross(dFdx(v_p), dFdy(v_p));
  float up = abs(across.y) / max(length(across), 1e-20);
  vec4 t = texture(sampler2D(base_tex, base_sampler), v_uv) * material.base_color * v_colour;
  if (t.a < material.params.x) discard;
  bool tree = v_extra.x >= 0.0;
  float leaf = tree ? smoothstep(0.3, 0.5, v_extra.x) : 1.0;
  float crown = v_extra.y < 0.01 ? 1.0 : v_extra.y;
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n *= tree ? mix(-1.0, 1.0, leaf) : -1.0;
  out_colour = vec4(t.rgb, 1.0);
  out_normal = vec4(n * 0.5 + 0.5, leaf);
  out_rest = vec4(crown, up, clamp(0.5 + 0.5 * v_p.z / measure.m.x, 0.0, 1.0), 1.0);
}
#endif
)";

// The card stands upright and turns about its root towards the eye; an eye within a millimetre of
// straight above falls back to +z, as there is no direction to normalise. Once the eye looks down
// by more than 0.1 radians, the card grows by r * tan(TILT) at both ends, because the tilted views
// reach that much past the part.
constexpr std::string_view kCards = R"(
layout(set = 1, binding = 0) uniform Measure { vec4 m; vec4 t; } imp;
layout(set = 1, binding = 1) uniform texture2D imp_color;
layout(set = 1, binding = 2) uniform texture2D imp_normal;
layout(set = 1, binding = 3) uniform texture2D imp_rest;
layout(set = 1, binding = 4) uniform sampler imp_sampler;
const float TILT = 0.7;
const float TURN = 6.28318531;

#ifdef OV_VERTEX
layout(location = 0) in vec4 at;
layout(location = 1) in vec4 size;
layout(location = 2) in vec4 tint;
layout(location = 0) flat out vec3 v_root;
layout(location = 1) flat out vec3 v_toward;
layout(location = 2) flat out vec4 v_sides;
layout(location = 3) flat out vec4 v_turns;
layout(location = 4) flat out vec3 v_tint;
layout(location = 5) out vec3 v_world;
layout(location = 6) out vec3 v_card;
const vec2 CORNERS[6] = vec2[6](vec2(-1.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0), vec2(-1.0, 0.0), vec2(1.0, 1.0),
                                vec2(-1.0, 1.0));
// atan2 with the origin taken as 0 (GLSL leaves it undefined there).
float card_atan2(float y, float x) { return x == 0.0 && y == 0.0 ? 0.0 : atan(y, x); }
void main() {
  vec2 corner = CORNERS[gl_VertexIndex];
  vec3 root = at.xyz;
  float yaw = at.w;
  vec3 d = view.eye.xyz - root;
  d.y = 0.0;
  float flat_distance = length(d);
  vec3 toward = flat_distance > 0.001 ? d / flat_distance : vec3(0.0, 0.0, 1.0);
  vec3 right = vec3(toward.z, 0.0, -toward.x);
  float r = imp.m.x;
  float looking = card_atan2(view.eye.y - root.y - 0.5 * (imp.m.y + imp.m.z) * size.y, flat_distance);
  float above = smoothstep(0.1, 0.3, looking);
  float reach = above > 0.0 ? r * tan(TILT) : 0.0;
  float up = mix(imp.m.y - reach, imp.m.z + reach, corner.y);
  vec3 world = root + right * corner.x * r * size.x + vec3(0.0, up * size.y, 0.0);
  gl_Position = view.view_proj * vec4(world, 1.0);

  float sides = imp.m.w;
  float step = TURN / sides;
  float f = (yaw - card_atan2(toward.x, toward.z)) / step;
  f = f - floor(f / sides) * sides;
  float s0 = min(floor(f), sides - 1.0);
  float s1 = s0 + 1.0 >= sides ? 0.0 : s0 + 1.0;
  v_root = root;
  v_toward = toward;
  v_sides = vec4(s0, s1, f - s0, size.x);
  v_turns = vec4(yaw - s0 * step, yaw - s1 * step, 0.93 + 0.14 * size.z, size.w);
  v_tint = tint.xyz;
  v_world = world;
  v_card = vec3(corner.x, up, above);
}
#endif

#ifdef OV_FRAGMENT
layout(location = 0) flat in vec3 v_root;
layout(location = 1) flat in vec3 v_toward;
layout(location = 2) flat in vec4 v_sides;
layout(location = 3) flat in vec4 v_turns;
layout(location = 4) flat in vec3 v_tint;
layout(location = 5) in vec3 v_world;
layout(location = 6) in vec3 v_card;
layout(location = 0) out vec4 out_colour;

// The two views' colour, normal and rest, each summed over the side and top bands by their weights.
struct Pictures {
  vec4 c0, c1, n0, n1, r0, r1;
};

Pictures read_pictures() {
  vec4 m = imp.m;
  vec4 t = imp.t;
  float r = m.x;
  float sides = m.w;
  float u = 0.5 + 0.5 * v_card.x;
  float vs = (v_card.y - m.y) / (m.z - m.y);
  float spread = r * tan(TILT);
  float vt = (v_card.y - m.y + spread) / (m.z - m.y + 2.0 * spread);
  float v_side = t.x * (1.0 - clamp(vs, 0.0, 1.0));
  float v_top = t.y + (1.0 - t.y) * (1.0 - clamp(vt, 0.0, 1.0));
  float aw = smoothstep(0.3, 0.7, v_card.z);
  float side_w = vs >= 0.0 && vs <= 1.0 ? 1.0 - aw : 0.0;
  float top_w = vt >= 0.0 && vt <= 1.0 ? aw : 0.0;
  float us0 = (v_sides.x + u) / sides;
  float us1 = (v_sides.y + u) / sides;
  vec2 side_at = vec2(us0, v_side);
  vec2 top_at = vec2(us0, v_top);
  vec2 side_dx = dFdx(side_at) * ov_grad_scale();
  vec2 side_dy = dFdy(side_at) * ov_grad_scale();
  vec2 top_dx = dFdx(top_at) * ov_grad_scale();
  vec2 top_dy = dFdy(top_at) * ov_grad_scale();
  Pictures p = Pictures(vec4(0.0), vec4(0.0), vec4(0.0), vec4(0.0), vec4(0.0), vec4(0.0));
  if (side_w > 0.0) {
    vec2 a = vec2(us0, v_side);
    vec2 b = vec2(us1, v_side);
    p.c0 += side_w * textureGrad(sampler2D(imp_color, imp_sampler), a, side_dx, side_dy);
    p.c1 += side_w * textureGrad(sampler2D(imp_color, imp_sampler), b, side_dx, side_dy);
    p.n0 += side_w * textureGrad(sampler2D(imp_normal, imp_sampler), a, side_dx, side_dy);
    p.n1 += side_w * textureGrad(sampler2D(imp_normal, imp_sampler), b, side_dx, side_dy);
    p.r0 += side_w * textureGrad(sampler2D(imp_rest, imp_sampler), a, side_dx, side_dy);
    p.r1 += side_w * textureGrad(sampler2D(imp_rest, imp_sampler), b, side_dx, side_dy);
  }
  if (top_w > 0.0) {
    vec2 a = vec2(us0, v_top);
    vec2 b = vec2(us1, v_top);
    p.c0 += top_w * textureGrad(sampler2D(imp_color, imp_sampler), a, top_dx, top_dy);
    p.c1 += top_w * textureGrad(sampler2D(imp_color, imp_sampler), b, top_dx, top_dy);
    p.n0 += top_w * textureGrad(sampler2D(imp_normal, imp_sampler), a, top_dx, top_dy);
    p.n1 += top_w * textureGrad(sampler2D(imp_normal, imp_sampler), b, top_dx, top_dy);
    p.r0 += top_w * textureGrad(sampler2D(imp_rest, imp_sampler), a, top_dx, top_dy);
    p.r1 += top_w * textureGrad(sampler2D(imp_rest, imp_sampler), b, top_dx, top_dy);
  }
  return p;
}

// A pixel is kept where the views cover it and the dither keeps the card's share.
bool kept(float cover) { return cover >= 0.5 && ov_hand_over(gl_FragCoord.xy, v_root) < v_turns.w; }

vec3 turn_y(float a, vec3 v) { return vec3(cos(a) * v.x + sin(a) * v.z, v.y, -sin(a) * v.x + cos(a) * v.z); }

// The tree hue with a per-channel foliage tint in place of the one turn factor.
vec3 tinted_green(vec3 albedo, vec3 root, float leaf, vec3 tint) {
  return vec3(tree_green(albedo, root, leaf, tint.x).x, tree_green(albedo, root, leaf, tint.y).y,
              tree_green(albedo, root, leaf, tint.z).z);
}

void main() {
  Pictures pictures = read_pictures();
  float w = v_sides.z;
  float cover = mix(pictures.c0.a, pictures.c1.a, w);
#if defined(OV_ENTRY_fs_depth)
  if (!kept(cover)) discard;
  out_colour = vec4(0.0);
#else
  float inv = 1.0 / max(cover, 0.001);
  vec4 rest = mix(pictures.r0, pictures.r1, w) * inv;
  vec3 p = v_world + v_toward * (2.0 * rest.z - 1.0) * imp.m.x * v_sides.w;
  vec3 dpx = dFdx(p);
  vec3 dpy = dFdy(p);
  if (!kept(cover)) discard;
  vec3 m0 = turn_y(v_turns.x, pictures.n0.xyz * 2.0 - pictures.c0.a);
  vec3 m1 = turn_y(v_turns.y, pictures.n1.xyz * 2.0 - pictures.c1.a);
  vec3 n = normalize(mix(m0, m1, w));
  float leaf = clamp(mix(pictures.n0.w, pictures.n1.w, w) * inv, 0.0, 1.0);
  vec3 albedo = mix(pictures.c0.rgb, pictures.c1.rgb, w) * inv * v_turns.z;
  albedo = mood_leaf(albedo, leaf);
  albedo = tinted_green(albedo, v_root, leaf, v_tint);
  albedo = mix(albedo, OV_SNOW, ov_snow_cover(p, n) * mix(1.0, 0.8, leaf));
  vec2 shadows = sun_shadows(p, n, dpx, dpy);
  vec3 colour = shade_leaf(albedo, n, rest.y, p, shadows, Leafy(leaf, rest.x, true));
  out_colour = vec4(world_air(colour, p), 1.0);
#endif
}
#endif
)";

}  // namespace

std::string_view impostor_bake_text() { return kBake; }

// GLSL needs a function declared before it is called, so the card body stays last; the prelude it
// also relies on is not in this list.
std::vector<std::string_view> impostor_pieces() { return {ov_bayer_snippet(), kCards}; }

}  // namespace ov_render::models::internal
