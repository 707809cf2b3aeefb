/*
 * Holds the GLSL for drawing figures as one string, from which preprocessor macros select a stage
 * and an entry. The vertex stage takes bone rows and look rows from a shared storage buffer, at
 * the starts given by the instance's `data` words, then skins, places and tints the vertex. It
 * hands the outcome of its per-part choices to the fragment stage as interpolated colours and a
 * flat bit word, which decides discards, coat patches and the extra light on held figures. Hidden
 * parts are sent to depth -2 with w 1, outside the clip volume, so they never reach the fragment
 * stage.
 */
#include "ov_render/passes/figures/figures.hpp"

namespace ov_render::figures {

namespace {

// The figure text after the prelude. Vertex stage: hiding by the look's shows row, skinning from the palette,
// tints with the figure's variation, the animal coat, the coat of arms (its rows after the coat's when the
// look has both), the fade word, the vertex colour. Fragment stages: `fs_main` (lit), `fs_depth` (coverage
// only), `fs_shadow` (a sun-shadow caster: coverage without the fade); all take the base colour as the sampled
// texture × the material's colour × the vertex colour.
//
// The velocity pipeline's text (`OV_ENTRY_fs_velocity`) has no material group and reads both palettes: its
// vertex stage (`vs_velocity`) places the vertex as the others do, through the same functions, so that its
// equal depth test meets the depth the figure wrote, and skins the previous position with last frame's
// palette at the before record's bone start.
constexpr std::string_view kFigure = R"(
#ifndef OV_ENTRY_fs_velocity
layout(set = 1, binding = 0) uniform FigureMaterial {
  vec4 base_color;
  vec4 params;
  uvec4 field;
  uvec4 charge;
  uvec4 metal[8];
} material;
layout(set = 1, binding = 1) uniform texture2D base_tex;
layout(set = 1, binding = 2) uniform sampler base_sampler;
#endif
layout(std430, set = 2, binding = 0) readonly buffer FigureData { vec4 figure_data[]; };
#ifdef OV_ENTRY_fs_velocity
layout(std430, set = 2, binding = 1) readonly buffer FigureDataBefore { vec4 prev_figure_data[]; };
#endif

const uint FIGURE_NONE = 0xFFFFFFFFu;
const uint PALETTE_SAME = 0xFFFFFFFEu;
const uint LOOK_ARMS = 0x80000000u;
const uint LOOK_COAT = 0x40000000u;
const uint LOOK_COUNT = 0x3FFFFFFFu;
const float SMOOTH_SHADOW_LIFT = 0.015;

bool figure_in_set(uvec4 set, uint p) { return p < 128u && ((set[p >> 5u] >> (p & 31u)) & 1u) != 0u; }

#ifdef OV_VERTEX
layout(location = 0) in vec3 pos;
layout(location = 3) in uvec4 joints;
layout(location = 4) in vec4 weights;
layout(location = 5) in uint part;
layout(location = 6) in vec4 r0;
layout(location = 7) in vec4 r1;
layout(location = 8) in vec4 r2;
layout(location = 9) in uvec4 data;

// True when the figure has a look whose shows row clears this look part (look parts from 128 always show).
bool figure_hidden(uint look_part) {
  if (data.y == FIGURE_NONE || look_part >= 128u) return false;
  uvec4 shows = floatBitsToUint(figure_data[data.y]);
  return ((shows[look_part >> 5u] >> (look_part & 31u)) & 1u) == 0u;
}

// The weighted rows of the vertex's four bones from a palette at `start`; all zero for zero weights, which
// collapses the vertex onto the figure's origin (the guard only keeps the division finite).
#define FIGURE_SKIN_ROWS(NAME, DATA) \
  void NAME(uint start, out vec4 s0, out vec4 s1, out vec4 s2) { \
    vec4 w = weights / max(weights.x + weights.y + weights.z + weights.w, 0.000001); \
    s0 = vec4(0.0); \
    s1 = vec4(0.0); \
    s2 = vec4(0.0); \
    for (int k = 0; k < 4; ++k) { \
      uint b = start + joints[k] * 3u; \
      s0 += DATA[b] * w[k]; \
      s1 += DATA[b + 1u] * w[k]; \
      s2 += DATA[b + 2u] * w[k]; \
    } \
  }
FIGURE_SKIN_ROWS(figure_skin_rows, figure_data)

// A point through three rows of a 3 × 4 matrix.
vec3 figure_apply(vec4 a, vec4 b, vec4 c, vec3 p) {
  vec4 h = vec4(p, 1.0);
  return vec3(dot(a, h), dot(b, h), dot(c, h));
}

#ifdef OV_ENTRY_fs_velocity
FIGURE_SKIN_ROWS(figure_skin_rows_before, prev_figure_data)
layout(location = 11) in vec4 q0;
layout(location = 12) in vec4 q1;
layout(location = 13) in vec4 q2;
layout(location = 14) in uint prev_palette;
layout(location = 0) out vec3 v_now;
layout(location = 1) out vec3 v_before;

void main() {
  v_now = vec3(0.0);
  v_before = vec3(0.0);
  if (figure_hidden(part & 0xFFFFu)) {
    gl_Position = vec4(0.0, 0.0, -2.0, 1.0);
    return;
  }
  vec3 p = pos;
  vec4 s0, s1, s2;
  if (data.x != FIGURE_NONE) {
    figure_skin_rows(data.x, s0, s1, s2);
    p = figure_apply(s0, s1, s2, pos);
  }
  vec3 world = figure_apply(r0, r1, r2, p);
  gl_Position = view.view_proj * vec4(world, 1.0);
  // Last frame's skinning: this frame's when the figure is new or its skinning is shared, none for a
  // figure that was rigid then.
  vec3 before = p;
  if (prev_palette == FIGURE_NONE) {
    before = pos;
  } else if (prev_palette != PALETTE_SAME) {
    figure_skin_rows_before(prev_palette, s0, s1, s2);
    before = figure_apply(s0, s1, s2, pos);
  }
  v_now = world;
  v_before = figure_apply(q0, q1, q2, before);
}
#else
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
layout(location = 10) in vec2 tab;
layout(location = 11) in vec4 colour;  // the sheet's vertex colour, white without one
layout(location = 15) in uvec2 marks;

layout(location = 0) out vec4 v_world_u;
layout(location = 1) out vec4 v_normal_v;
layout(location = 2) out vec4 v_tint;    // tint, metal
layout(location = 3) out vec4 v_second;  // second tint, field division + 1
layout(location = 4) out vec4 v_coat;    // coat colour, 1 with a coat
layout(location = 5) out vec4 v_mark;    // mark colour, seed
layout(location = 6) out vec4 v_body;    // model position, mark weight
layout(location = 7) out vec2 v_tab;
layout(location = 8) flat out vec4 v_fade;
layout(location = 9) flat out uint v_bits;  // 1 cut, 2 held, 4 patched
layout(location = 10) out vec4 v_colour;    // the vertex colour

void main() {
  uint look_part = part & 0xFFFFu;
  v_tint = vec4(1.0, 1.0, 1.0, 0.0);
  v_second = vec4(0.0);
  v_coat = vec4(0.0);
  v_mark = vec4(0.0);
  v_body = vec4(0.0);
  v_tab = tab;
  v_fade = vec4(0.0);
  v_bits = 0u;
  v_world_u = vec4(0.0);
  v_normal_v = vec4(0.0);
  v_colour = colour;
  if (figure_hidden(look_part)) {
    gl_Position = vec4(0.0, 0.0, -2.0, 1.0);
    return;
  }
  vec3 p = pos;
  vec3 nrm = normal;
  if (data.x != FIGURE_NONE) {
    vec4 s0, s1, s2;
    figure_skin_rows(data.x, s0, s1, s2);
    p = figure_apply(s0, s1, s2, pos);
    nrm = vec3(dot(s0.xyz, normal), dot(s1.xyz, normal), dot(s2.xyz, normal));
  }
  vec3 world = figure_apply(r0, r1, r2, p);
  gl_Position = view.view_proj * vec4(world, 1.0);
  v_world_u = vec4(world, uv.x);
  v_normal_v = vec4(dot(r0.xyz, nrm), dot(r1.xyz, nrm), dot(r2.xyz, nrm), uv.y);
  bool held = (data.w & 0x80000000u) != 0u;
  float variation = held ? 1.0 : 0.96 + 0.08 * float(data.w & 0xFFFFu) / 65535.0;
  float fade = float((data.w >> 24u) & 63u) / 64.0;
  if ((data.w & 0x40000000u) != 0u) fade = -fade;
  v_fade = vec4(r0.w, r1.w, r2.w, fade);
  if (held) v_bits |= 2u;
  uint tints = data.z & LOOK_COUNT;
  vec3 tint = vec3(1.0);
  if (data.y != FIGURE_NONE && look_part < tints) tint = figure_data[data.y + 1u + look_part].rgb;
  tint *= variation;
  uint metal_part = min(look_part, 127u);
  uint metal_word = material.metal[metal_part >> 4u][(metal_part >> 2u) & 3u];
  v_tint.w = float((metal_word >> (8u * (metal_part & 3u))) & 255u) / 255.0;
  bool coat = data.y != FIGURE_NONE && (data.z & LOOK_COAT) != 0u;
  if (coat && (part >> 16u) != 0u) {
    vec4 a = figure_data[data.y + 1u + tints];
    vec4 b = figure_data[data.y + 2u + tints];
    uint zone = floatBitsToUint(a.w);
    vec4 zones_a = vec4(float(zone & 1u), float((zone >> 2u) & 1u), float((zone >> 3u) & 1u), float((zone >> 4u) & 1u));
    vec4 zones_b = vec4(float((zone >> 5u) & 1u), float((zone >> 6u) & 1u), float((zone >> 7u) & 1u),
                        float((zone >> 8u) & 1u));
    vec4 m = max(unpackUnorm4x8(marks.x) * zones_a, unpackUnorm4x8(marks.y) * zones_b);
    v_coat = vec4(a.rgb, 1.0);
    v_mark = b;
    v_body = vec4(pos, max(max(m.x, m.y), max(m.z, m.w)));
    if ((zone & 2u) != 0u) v_bits |= 4u;
  }
  bool charge = figure_in_set(material.charge, look_part);
  if (data.y != FIGURE_NONE && (data.z & LOOK_ARMS) != 0u) {
    uint head_at = data.y + 1u + tints + (coat ? 2u : 0u);
    uvec4 head = floatBitsToUint(figure_data[head_at]);
    if (figure_in_set(material.field, look_part)) {
      tint = figure_data[head_at + 1u].rgb * variation;
      v_second = vec4(figure_data[head_at + 2u].rgb * variation, float(head.x + 1u));
    } else if (charge) {
      tint = figure_data[head_at + 3u].rgb * variation;
      uint code = part >> 16u;
      uint cell = code - 1u;
      bool shown = code != 0u && cell < 81u && ((head[1u + (cell >> 5u)] >> (cell & 31u)) & 1u) != 0u;
      if (!shown) v_bits |= 1u;
    }
  } else if (charge) {
    v_bits |= 1u;
  }
  v_tint.rgb = tint;
}
#endif
#endif

#ifdef OV_FRAGMENT
#ifdef OV_ENTRY_fs_velocity
layout(location = 0) in vec3 v_now;
layout(location = 1) in vec3 v_before;
layout(location = 0) out vec4 out_motion;
void main() { out_motion = vec4(ov_motion(v_now, v_before), 0.0, 0.0); }
#else
layout(location = 0) in vec4 v_world_u;
layout(location = 1) in vec4 v_normal_v;
layout(location = 2) in vec4 v_tint;
layout(location = 3) in vec4 v_second;
layout(location = 4) in vec4 v_coat;
layout(location = 5) in vec4 v_mark;
layout(location = 6) in vec4 v_body;
layout(location = 7) in vec2 v_tab;
layout(location = 8) flat in vec4 v_fade;
layout(location = 9) flat in uint v_bits;
layout(location = 10) in vec4 v_colour;
#ifndef OV_ENTRY_fs_shadow
layout(location = 0) out vec4 out_colour;
#endif

// Which side of the arms field a point (u, v) in [0, 1]² lies on: 1 the second tint.
float field_side(uint division, vec2 t) {
  float u = t.x, v = t.y;
  if (division == 1u) return u >= 0.5 ? 1.0 : 0.0;
  if (division == 2u) return v >= 0.5 ? 1.0 : 0.0;
  if (division == 3u) return (u < 0.5) != (v < 0.5) ? 1.0 : 0.0;
  if (division == 4u) return v > u ? 1.0 : 0.0;
  if (division == 5u) return v > 0.45 + abs(u - 0.5) * 0.9 ? 1.0 : 0.0;
  if (division == 6u) return (u < 0.12 || u > 0.88 || v < 0.12 || v > 0.88) ? 1.0 : 0.0;
  if (division == 7u) return (0.36 < v && v < 0.64) ? 1.0 : 0.0;
  return 0.0;
}

float coat_hash(vec3 p) {
  vec3 q = fract(p * 0.3183099 + 0.1) * 17.0;
  return fract(q.x * q.y * q.z * (q.x + q.y + q.z));
}
float coat_noise(vec3 p) {
  vec3 i = floor(p);
  vec3 f = p - i;
  vec3 w = f * f * (3.0 - 2.0 * f);
  float c000 = coat_hash(i), c100 = coat_hash(i + vec3(1, 0, 0));
  float c010 = coat_hash(i + vec3(0, 1, 0)), c110 = coat_hash(i + vec3(1, 1, 0));
  float c001 = coat_hash(i + vec3(0, 0, 1)), c101 = coat_hash(i + vec3(1, 0, 1));
  float c011 = coat_hash(i + vec3(0, 1, 1)), c111 = coat_hash(i + vec3(1, 1, 1));
  return mix(mix(mix(c000, c100, w.x), mix(c010, c110, w.x), w.y), mix(mix(c001, c101, w.x), mix(c011, c111, w.x), w.y),
             w.z);
}

#ifdef OV_ENTRY_fs_shadow
// A sun-shadow caster keeps what its cut and the alpha cutoff keep: a fading level casts whole, and the
// texel is taken without the view's mip bias, which a shadow map does not share.
void main() {
  if ((v_bits & 1u) != 0u) discard;
  vec2 uv = vec2(v_world_u.w, v_normal_v.w);
  vec4 colour = texture(sampler2D(base_tex, base_sampler), uv) * material.base_color * v_colour;
  if (colour.a < material.params.x) discard;
}
#else
void main() {
  vec3 world = v_world_u.xyz;
  vec3 dwx = dFdx(world);
  vec3 dwy = dFdy(world);
  if ((v_bits & 1u) != 0u) discard;
  if (v_fade.w != 0.0 && !ov_fade_keeps(v_fade.w, ov_dither(gl_FragCoord.xy, v_fade.xyz))) discard;
  vec2 uv = vec2(v_world_u.w, v_normal_v.w);
  vec4 colour = texture(sampler2D(base_tex, base_sampler), uv, ov_mip_bias()) * material.base_color * v_colour;
  if (colour.a < material.params.x) discard;
#ifdef OV_ENTRY_fs_depth
  out_colour = vec4(0.0);
#else
  vec3 n = v_normal_v.xyz;
  bool smooth_normal = dot(n, n) > 1e-8;
  if (smooth_normal) {
    n = normalize(n);
  } else {
    n = normalize(cross(dwx, dwy));
    if (dot(n, view.eye.xyz - world) < 0.0) n = -n;
  }
  vec3 tint = v_tint.rgb;
  if (v_second.w > 0.0 && v_tab.x >= 0.0) {
    tint = mix(tint, v_second.rgb, field_side(uint(v_second.w + 0.5) - 1u, clamp(v_tab, 0.0, 1.0)));
  }
  vec3 albedo = colour.rgb * tint;
  if (v_coat.w > 0.0) {
    float m = smoothstep(0.42, 0.58, v_body.w);
    if ((v_bits & 4u) != 0u) {
      m = max(m, smoothstep(0.56, 0.64, coat_noise(v_body.xyz * 7.0 + vec3(v_mark.w * 37.0, v_mark.w * 11.0, 0.0))));
    }
    vec3 c = mix(v_coat.rgb, v_mark.rgb, m);
    albedo *= mix(vec3(dot(c, vec3(0.299, 0.587, 0.114))), c, 0.82) * 1.16;
  }
  float shadow = smooth_normal ? sun_shadow(world + n * SMOOTH_SHADOW_LIFT, n, vec3(0.0), vec3(0.0))
                               : sun_shadow(world, n, dwx, dwy);
  vec3 c = shade_solid(albedo, n, world, shadow);
  if ((v_bits & 2u) != 0u) {
    vec4 light = figure_data[0];
    vec4 k = figure_data[1];
    vec3 to = light.xyz - world;
    float d = length(to);
    float ratio = d / light.w;
    float cut = clamp(1.0 - ratio * ratio * ratio * ratio, 0.0, 1.0);
    float fall = cut * cut / max(d, 0.01);
    c += albedo * INV_PI * k.rgb * max(dot(n, to / max(d, 0.0001)), 0.0) * fall;
  }
  float metal = v_tint.w;
  if (metal > 0.0) {
    vec3 s = view.sun_color.rgb;
    vec3 l = view.sun_dir.xyz;
    vec3 v = normalize(view.eye.xyz - world);
    float lit = ov_wrap(dot(n, l)) * shadow;
    vec3 light = (s * sun_reach(world) * lit + sky_fill(n) * ov_ao(world, albedo, 1.0)) * INV_PI;
    float spec = smoothstep(0.15, 0.6, pow(max(dot(n, normalize(l + v)), 0.0), 40.0));
    float bright = clamp(dot(light, vec3(0.299, 0.587, 0.114)), 0.0, 1.0);
    float rim = 1.0 - max(dot(n, v), 0.0);
    c += s * spec * 0.22 * metal * bright + albedo * light * rim * rim * rim * 0.15 * metal;
  }
  out_colour = vec4(world_air(c, world), 1.0);
#endif
}
#endif
#endif
#endif
)";

}  // namespace

// The view points at a string literal, so it stays valid for the whole run and callers need not
// keep a copy. The text does not compile alone: `view`, `sun_shadow`, `ov_motion` and others must
// be declared ahead of it. Both stages of the velocity pipeline need `OV_ENTRY_fs_velocity`, since
// it changes the varyings on each side. Whoever fills the palette must match the row order read
// here: with `data.y` 10, three tints, coat and arms, shows is row 10, tints 11 to 13, coat 14 and
// 15, arms 16 to 19; without the coat, arms start at 14.
std::string_view figure_text() { return kFigure; }

}  // namespace ov_render::figures
