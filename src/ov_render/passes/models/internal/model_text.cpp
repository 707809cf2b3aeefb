/*
 * Supplies the GLSL that draws model parts, as a list of pieces to be joined in order after the
 * prelude. One text holds hashing, noise and stone detail; the other holds the vertex stage and a
 * fragment stage whose entry is chosen by an OV_ENTRY_ macro, with OV_FLAT_MODELS selecting a
 * cheaper look. In the fragment stage a pixel first takes its derivatives, then finds its texel
 * (the material's own or a kit layer's), is kept or dropped, and is lit and blended with cave
 * light and air. Depth and shaded entries share their tests so that they agree on the pixels kept.
 */
#include "ov_render/passes/models/internal/model_text.hpp"

#include "ov_render/core/shader_snippets.hpp"

namespace ov_render::models::internal {

namespace {

// The hash works on whole cells: coordinates are floored and negative ones wrap into unsigned
// integers, so the pattern carries on across zero. `sd_noise2` blends the hashes of the four cell
// corners with a smooth weight. Because `sd_world` adds the drift first, a pattern stays on its
// stone when render space is shifted; feeding it raw render positions would make the patterns
// jump.
constexpr std::string_view kSnowDepth = R"(
const float SD_DENSITY = 96.0;
const float SD_TEXELS = 48.0;
// World-fixed coordinates: render space shifted by the drift the world-anchored noises share.
vec3 sd_world(vec3 p) { return vec3(p.x + view.cloud_drift.x, p.y, p.z + view.cloud_drift.y); }
// An integer hash of the cell holding p, in [0, 1].
float sd_hash(vec3 p) {
  uvec3 q = uvec3(ivec3(floor(p)));
  uint h = (q.x * 1597334677u) ^ (q.y * 3812015801u) ^ (q.z * 2798796415u);
  h = (h ^ (h >> 16u)) * 2246822519u;
  h ^= h >> 13u;
  return float(h) / 4294967295.0;
}
float sd_hash2(vec2 p) { return sd_hash(vec3(p, 17.0)); }
float sd_noise2(vec2 p) {
  vec2 i = floor(p);
  vec2 f = p - i;
  vec2 u = f * f * (3.0 - 2.0 * f);
  float a = mix(sd_hash2(i), sd_hash2(i + vec2(1.0, 0.0)), u.x);
  float b = mix(sd_hash2(i + vec2(0.0, 1.0)), sd_hash2(i + vec2(1.0, 1.0)), u.x);
  return mix(a, b, u.y);
}
float stream_hash(vec3 p) { return sd_hash(p); }
float sd_lum(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
float sd_sat(vec3 c) { return (max(max(c.r, c.g), c.b) - min(min(c.r, c.g), c.b)) / max(sd_lum(c), 0.001); }
// How much of a stone's fine detail a pixel can hold at distance d (x; none once a pixel spans two of its
// texels, or beyond 20 m) and the texel density to draw it at (y; halved, cell by cell, as pixels grow).
vec2 sd_far(vec3 w, float d, vec3 dx, vec3 dy) {
  float px = max(length(dx), length(dy)) * SD_DENSITY;
  float coarse = step(sd_hash(floor(w * SD_TEXELS) + 91.0) + 0.001, smoothstep(1.1, 1.9, px));
  float amount = (1.0 - smoothstep(2.0, 4.0, px)) * (1.0 - smoothstep(15.0, 20.0, d));
  float gain = mix(1.0, 1.4, smoothstep(3.0, 11.0, d));
  return vec2(amount * gain, SD_DENSITY * (1.0 - 0.5 * coarse));
}
// A stone face's courses, cracks, lichen and damp foot over `base`, by `near`; `foot` is the height above
// the stone's root.
vec3 stone_detail(vec3 base, vec3 w, vec3 n, float foot, float near, float dens) {
  vec3 an = abs(n);
  vec2 sp = an.y >= an.x && an.y >= an.z ? w.xz : an.x > an.z ? w.zy : w.xy;
  vec2 t = floor(sp * dens);
  vec2 tp = (t + 0.5) / dens;
  float sy = (floor(w.y * dens) + 0.5) / dens;
  float side = 1.0 - smoothstep(0.55, 0.85, an.y);
  float h = sd_hash2(t + 3.7);
  float k = 1.0;
  float band = (sy + 0.14 * sd_noise2(tp * 2.5 + 5.0)) * 9.0;
  float bi = floor(band);
  k *= 1.0 + 0.2 * side * (sd_hash2(vec2(bi, 7.1)) - 0.5);
  if (fract(band) < 0.11 && sd_hash2(vec2(bi, 2.3)) > 0.45) k *= 1.0 - 0.32 * side;
  float cn = sd_noise2(tp * 2.2 + 11.0) + 0.1 * (sd_noise2(tp * 8.0 + 3.0) - 0.5);
  float cw = abs(cn - 0.5);
  if (cw < 0.011) {
    k *= 0.5;
  } else if (cw < 0.02 && cn > 0.5) {
    k *= 1.14;
  }
  vec3 c = base * k;
  float sky = smoothstep(-0.3, 0.5, n.y);
  float lp = sd_noise2(tp * 1.3 + 21.0);
  vec2 lc = floor(t / 5.0);
  if (sd_hash2(lc + 41.0) < sky * (0.03 + 0.22 * smoothstep(0.55, 0.8, lp)) && sd_hash2(t + 9.0) < 0.75) {
    float pick = sd_hash2(lc + 43.0);
    vec3 lichen = pick < 0.6 ? vec3(1.18, 1.26, 1.02) : pick < 0.85 ? vec3(1.3, 1.2, 0.62) : vec3(1.3, 0.9, 0.5);
    c = vec3(sd_lum(base)) * lichen * (0.95 + 0.15 * h);
  }
  float low = 1.0 - smoothstep(0.08, 0.3 + 0.25 * sd_noise2(tp * 3.0 + 1.0), foot + sy - w.y);
  float streak = side * step(0.68, sd_noise2(vec2(7.0 * tp.x + 0.3 * tp.y, 0.5 * sy) + 31.0));
  float damp = max(0.85 * low, 0.55 * streak);
  c *= mix(vec3(1.0), vec3(0.66, 0.7, 0.7), damp);
  return mix(base, c, near);
}
)";

constexpr std::string_view kModel = R"(
layout(set = 1, binding = 0) uniform Material { vec4 base_color; vec4 params; } material;
layout(set = 1, binding = 1) uniform texture2D base_tex;
layout(set = 1, binding = 2) uniform sampler base_sampler;
layout(set = 1, binding = 3) uniform texture2D relief_tex;
layout(set = 2, binding = 0) uniform KitLayers { vec4 rows[64]; vec4 info; vec4 special; } kit_layers;

#ifdef OV_VERTEX
layout(location = 0) in vec3 pos;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
layout(location = 3) in vec4 color;
layout(location = 4) in vec3 extra;
layout(location = 5) in vec4 r0;
layout(location = 6) in vec4 r1;
layout(location = 7) in vec4 r2;
#ifdef OV_ENTRY_fs_velocity
layout(location = 10) in vec4 q0;
layout(location = 11) in vec4 q1;
layout(location = 12) in vec4 q2;
layout(location = 0) out vec3 v_now;
layout(location = 1) out vec3 v_before;
void main() {
  vec4 p = vec4(pos, 1.0);
  vec3 world = vec3(dot(r0, p), dot(r1, p), dot(r2, p));
  v_now = world;
  v_before = vec3(dot(q0, p), dot(q1, p), dot(q2, p));
  gl_Position = view.view_proj * vec4(world, 1.0);
}
#else
layout(location = 8) in vec4 inst;
layout(location = 9) in vec4 inst_cave;
// Few varyings: a software rasteriser's cost a triangle follows their number. The uv rides in the spare
// lanes of the position and normal; the instance's own values reach the fragment stage as two flat vectors.
layout(location = 0) out vec4 v_world_u;
layout(location = 1) out vec4 v_normal_v;
layout(location = 2) out vec4 v_colour;
layout(location = 3) out vec2 v_leafy;
layout(location = 4) flat out vec4 v_cave;
layout(location = 5) flat out vec4 v_inst;
layout(location = 6) flat out float v_seed;  // the instance's own seed in [0, 1), for its windows' glow
layout(location = 7) flat out vec4 v_tint_root;  // the instance's tint, then its root's height
// A kit surface is painted in the piece's own frame: its position and normal unturned, at its scale.
layout(location = 8) out vec3 v_local;
layout(location = 9) out vec3 v_local_normal;
layout(location = 10) flat out vec2 v_kit;  // the kit surface number and the vertex's kit part
#ifndef OV_FLAT_MODELS
layout(location = 11) flat out vec2 v_root_xz;  // where a tree stands, for its hue
#endif
void main() {
  vec4 p = vec4(pos, 1.0);
  vec3 world = vec3(dot(r0, p), dot(r1, p), dot(r2, p));
  v_world_u = vec4(world, uv.x);
  v_normal_v = vec4(dot(r0.xyz, normal), dot(r1.xyz, normal), dot(r2.xyz, normal), uv.y);
  v_colour = vec4(color.rgb * (0.93 + 0.14 * fract(inst.x)), color.a);
  bool tree = extra.x >= 0.0;
  vec3 root = vec3(r0.w, r1.w, r2.w);
  v_leafy = vec2(tree ? smoothstep(0.3, 0.5, extra.x) : 1.0, extra.y < 0.01 ? 1.0 : extra.y);
  // x: 1 for a kit surface plus 2 for a tree; y: the lantern glow; z: the tint's x; w: the root's dither shift.
  float kind = (floor(inst.x) > 0.5 ? 1.0 : 0.0) + (tree ? 2.0 : 0.0);
  v_inst = vec4(kind, max(-extra.z, 0.0), inst.y, ov_dither_shift(root));
  v_cave = inst_cave;
  v_seed = fract(inst.x);
  v_tint_root = vec4(inst.yzw, root.y);
  vec3 scale = vec3(length(vec3(r0.x, r1.x, r2.x)), length(vec3(r0.y, r1.y, r2.y)), length(vec3(r0.z, r1.z, r2.z)));
  v_local = pos * scale;
  v_local_normal = normal / max(scale, vec3(1e-4));
  v_kit = vec2(floor(inst.x), round(max(extra.z, 0.0)));
#ifndef OV_FLAT_MODELS
  v_root_xz = root.xz;
#endif
  gl_Position = view.view_proj * vec4(world, 1.0);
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
layout(location = 2) in vec4 v_colour;
layout(location = 3) in vec2 v_leafy;
layout(location = 4) flat in vec4 v_cave;
layout(location = 5) flat in vec4 v_inst;
layout(location = 6) flat in float v_seed;
layout(location = 7) flat in vec4 v_tint_root;
layout(location = 8) in vec3 v_local;
layout(location = 9) in vec3 v_local_normal;
layout(location = 10) flat in vec2 v_kit;
#ifndef OV_FLAT_MODELS
layout(location = 11) flat in vec2 v_root_xz;
#endif
#define v_world (v_world_u.xyz)
#define v_uv (vec2(v_world_u.w, v_normal_v.w))
#define v_glow (v_inst.y)
bool kit_surface() { return fract(v_inst.x * 0.5) > 0.25; }
bool tree_part() { return v_inst.x > 1.5; }
// The instance's hand-over rank and dither rank of a pixel (the shift is its root's, made in the vertex stage).
float hand_over() { return fract(ov_bayer(gl_FragCoord.xy) + v_inst.w); }
float dither_rank() { return fract(hand_over() + view.params.w); }
#ifndef OV_ENTRY_fs_shadow
layout(location = 0) out vec4 out_colour;
#endif

// A cross-fading level keeps the dither ranks its fade's sign and size choose; its neighbour the others.
bool level_keeps() { return v_cave.w == 0.0 || ov_fade_keeps(v_cave.w, dither_rank()); }

// The own texel: the base texture at the view's mip bias times the material and vertex colours.
vec4 own_texel() {
  return texture(sampler2D(base_tex, base_sampler), v_uv, ov_mip_bias()) * material.base_color * v_colour;
}

layout(set = 2, binding = 1) uniform texture2D kit_atlas;
layout(set = 2, binding = 2) uniform texture2DArray kit_paints;
layout(set = 2, binding = 3) uniform texture2DArray kit_reliefs;
layout(set = 2, binding = 4) uniform sampler kit_nearest;
layout(set = 2, binding = 5) uniform sampler kit_smooth;

// The kit surface's pattern coordinates: the piece's own frame (along z and y on faces across x, else along
// x and the face's own upright), each instance's pattern shifted on a 32 × 32 grid by its seed.
vec2 kit_uv() {
  vec3 ln = normalize(v_local_normal);
  vec2 along = abs(ln.x) > 0.9 ? v_local.zy : vec2(v_local.x, dot(v_local, normalize(cross(ln, vec3(1.0, 0.0, 0.0)))));
  float s = v_seed * 32.0;
  return along + vec2(floor(s), floor(fract(s) * 32.0)) / 32.0;
}

// The kit layer a pixel paints with: `on` when it has one, `own_tint` when part 3 tints the own texel.
struct KitLayer {
  bool on;
  bool own_tint;
  int part;
  int layer;
  vec3 tint;
  vec4 a;
  vec4 b;
};
KitLayer kit_layer() {
  KitLayer k = KitLayer(false, false, int(round(v_kit.y)), int(round(v_kit.x)) - 1, v_tint_root.xyz, vec4(0.0),
                        vec4(0.0));
  // Tree geometry is never a building piece, whatever number its placement's flags leave in the instance.
  if (k.layer < 0 || kit_layers.info.x < 0.5 || tree_part()) return k;
  vec4 special = kit_layers.special;
  if (k.part == 3) {
    k.own_tint = abs(float(k.layer) - special.w) < 0.5;
    return k;
  }
  if (k.part == 1) {
    k.tint *= 0.62;
  } else if (k.part == 2) {
    k.layer = int(round(special.x));
    k.tint = vec3(0.63, 0.63, 0.69);
  } else if (k.part == 4) {
    k.layer = int(round(special.z));
    k.tint = vec3(1.0);
  } else if (k.part == 5) {
    k.layer = int(round(special.y));
    k.tint = vec3(1.0);
  }
  // The block holds rows for 32 layers; a kit of more has none for the rest.
  if (k.layer < 0 || float(k.layer) > kit_layers.info.x - 1.0 || k.layer >= 32) return k;
  k.on = true;
  k.a = kit_layers.rows[2 * k.layer];
  k.b = kit_layers.rows[2 * k.layer + 1];
  return k;
}
bool kit_painted(KitLayer k) { return k.a.x >= 0.0 && kit_layers.info.y > 0.5; }
// The paint and relief pictures' coordinates (turned a quarter when the layer says so, in spans) and their
// derivatives.
void kit_paint_frame(KitLayer k, vec2 uv, vec2 dx, vec2 dy, out vec2 r, out vec2 rdx, out vec2 rdy) {
  bool turned = k.a.w > 0.5;
  float span = max(k.a.y, 0.01);
  r = (turned ? vec2(uv.y, -uv.x) : uv) / span;
  rdx = (turned ? vec2(dx.y, -dx.x) : dx) / span;
  rdy = (turned ? vec2(dy.y, -dy.x) : dy) / span;
}
vec4 kit_picture(texture2DArray t, float row, vec2 r, vec2 rdx, vec2 rdy) {
  float g = ov_grad_scale();
  return textureGrad(sampler2DArray(t, kit_smooth), vec3(r.x, -r.y, row), vec2(rdx.x, -rdx.y) * g,
                     vec2(rdy.x, -rdy.y) * g);
}
// A kit surface's texel in place of the own one: the layer's paint in its tint, drifting over the world and
// mossed on stone by its relief, or its atlas row, whose cut-outs clear the own alpha; window glass is dark.
// `shift` is the relief's parallax, for the base and trim parts.
vec4 kit_piece(vec4 own, vec2 shift, vec2 uv, vec2 dx, vec2 dy) {
  KitLayer k = kit_layer();
  if (k.own_tint) return vec4(own.rgb * k.tint, own.a);
  if (!k.on) return own;
  if (k.b.w > 1.5) return vec4(vec3(0.03, 0.045, 0.06) * k.tint, 1.0);
  vec3 texel;
  if (kit_painted(k)) {
    vec2 r, rdx, rdy;
    kit_paint_frame(k, uv, dx, dy, r, rdx, rdy);
    if (k.part <= 1) r += shift;
    vec3 p = 2.0 * kit_picture(kit_paints, k.a.x, r, rdx, rdy).rgb;
    texel = k.b.xyz * p * p;
    vec3 w = sd_world(v_world);
    vec2 at = vec2(w.x + 0.71 * w.z, 1.3 * w.y + 0.43 * w.z - 0.21 * w.x);
    float drift = 0.65 * kit_noise(at * 0.45) + 0.35 * kit_noise(at * 1.7 + 7.3);
    texel *= 0.84 + 0.34 * drift;
    if (k.a.z > 0.014 && k.b.w > 0.5 && k.b.w < 1.5) {
      float height = kit_picture(kit_reliefs, k.a.x, r, rdx, rdy).b;
      float m = smoothstep(0.56, 0.74, 0.7 * kit_noise(at * 0.8 + 53.1) + 0.3 * kit_noise(at * 3.1) +
                                           0.12 * (1.0 - height));
      texel = mix(texel, vec3(0.085, 0.14, 0.04) * (0.7 + 0.6 * drift), 0.72 * m);
    }
  } else {
    float rows = max(kit_layers.info.x, 1.0);
    vec2 c = vec2(fract(uv.x), (float(k.layer) + 1.0 - 0.999 * fract(uv.y)) / rows);
    vec4 drawn = textureLod(sampler2D(kit_atlas, kit_nearest), c, 0.0);
    if (drawn.a < 0.5) return vec4(own.rgb, 0.0);
    texel = drawn.rgb;
  }
  return vec4(texel * k.tint, own.a);
}

// A normal of a tangent-space relief `rn` turned into the world by the screen derivatives of the surface
// coordinates (fdx, fdy) and of the position (pdx, pdy); `turned` false, and n kept, for a degenerate frame.
vec3 relief_frame(vec3 n, vec3 rn, vec2 fdx, vec2 fdy, vec3 pdx, vec3 pdy, out bool turned) {
  turned = false;
  vec3 q1p = cross(-pdy, n);
  vec3 q0p = cross(n, pdx);
  vec3 t = q1p * fdx.x - q0p * fdy.x;
  vec3 bt = q1p * fdx.y - q0p * fdy.y;
  float m = max(dot(t, t), dot(bt, bt));
  if (!(m > 0.0)) return n;
  float s = inversesqrt(m);
  vec3 r = normalize(t * rn.x * s + bt * rn.y * s + n * rn.z);
  if (!(dot(r, r) > 0.5)) return n;  // also a NaN
  turned = true;
  return r;
}

#ifndef OV_FLAT_MODELS
// The parallax shift of the base and trim parts of a painted kit layer with a relief depth, fading out from
// 14 m to 26 m.
vec2 kit_march(vec2 uv, vec2 dx, vec2 dy, vec3 pdx, vec3 pdy) {
  KitLayer k = kit_layer();
  if (!k.on || k.part > 1 || !kit_painted(k) || k.b.w > 1.5) return vec2(0.0);
  float dist = distance(v_world, view.eye.xyz);
  float depth = k.a.z * (1.0 - smoothstep(14.0, 26.0, dist));
  if (depth <= 0.0005) return vec2(0.0);
  vec2 r, rdx, rdy;
  kit_paint_frame(k, uv, dx, dy, r, rdx, rdy);
  vec3 v = (view.eye.xyz - v_world) / max(dist, 0.0001);
  return kit_parallax(kit_reliefs, kit_smooth, k.a.x, r, rdx, rdy, depth / max(k.a.y, 0.01), pdx, pdy, v) - r;
}
// The normal of the relief picture of a painted kit layer, for the base and trim parts; `changed` when it
// turned n.
vec3 kit_relief(vec3 n, vec2 uv, vec2 dx, vec2 dy, vec2 shift, vec3 pdx, vec3 pdy, out bool changed) {
  changed = false;
  KitLayer k = kit_layer();
  if (!k.on || k.part > 1 || !kit_painted(k) || k.b.w > 1.5) return n;
  vec2 r, rdx, rdy;
  kit_paint_frame(k, uv, dx, dy, r, rdx, rdy);
  vec2 xy = kit_picture(kit_reliefs, k.a.x, r + shift, rdx, rdy).xy * 2.0 - 1.0;
  return relief_frame(n, vec3(xy, sqrt(max(0.0, 1.0 - dot(xy, xy)))), rdx, rdy, pdx, pdy, changed);
}
// The tree hue of the prelude with the instance's tint per channel in place of its one turn factor.
vec3 tinted_green(vec3 albedo, vec3 root, float leaf, vec3 tint) {
  return vec3(tree_green(albedo, root, leaf, tint.x).x, tree_green(albedo, root, leaf, tint.y).y,
              tree_green(albedo, root, leaf, tint.z).z);
}
// The material's own relief picture (from `params.z` 0.5), read at the view's mip bias: its tangent-space
// normal, its lean scaled by `amount`, turned into the world over the model's uv frame as the kit's relief is.
vec3 ov_relief(vec3 n, vec2 uv, vec2 dx, vec2 dy, float amount, vec3 pdx, vec3 pdy) {
  if (material.params.z < 0.5) return n;
  float g = ov_grad_scale();
  vec2 xy = (textureGrad(sampler2D(relief_tex, base_sampler), uv, dx * g, dy * g).xy * 2.0 - 1.0) * amount;
  bool turned;
  return relief_frame(n, vec3(xy, sqrt(max(0.0, 1.0 - dot(xy, xy)))), dx, dy, pdx, pdy, turned);
}
#endif

#if !defined(OV_FLAT_MODELS) && defined(OV_ENTRY_fs_opaque)
layout(set = 3, binding = 0) uniform texture2D stone_maps;
layout(set = 3, binding = 1) uniform sampler stone_smp;
// The three projections' shares for a normal: |n|^4, summing to 1.
vec3 side_weights(vec3 n) {
  vec3 w = pow(abs(n), vec3(4.0));
  return w / (w.x + w.y + w.z);
}
// The stone maps seen along x, y and z, at the view's mip bias, blended by the projections' shares `w`.
vec4 stone_side(vec3 p, vec3 w, float size, float shift) {
  float bias = ov_mip_bias();
  return texture(sampler2D(stone_maps, stone_smp), vec2(p.z, -p.y) / size + shift, bias) * w.x +
         texture(sampler2D(stone_maps, stone_smp), p.xz / size + shift, bias) * w.y +
         texture(sampler2D(stone_maps, stone_smp), vec2(p.x, -p.y) / size + shift, bias) * w.z;
}
// A stone's grain, as a grey factor: the maps' green at two sizes, each doubled so a flat map leaves 1.
float stone_grain(vec3 p, vec3 n) {
  vec3 w = side_weights(n);
  return 1.06 * (2.0 * stone_side(p, w, 1.7, 0.0).g) * mix(1.0, 2.0 * stone_side(p, w, 0.55, 0.37).g, 0.6);
}
// A stone in a stream: dark speckled stone, darker under the water line, and moss cushions on its upper faces
// above it (`moss` 1 where the result is moss); `canopy` warms the moss under trees.
vec3 stream_stone(vec3 p, vec3 sn, float waterline, float seed, float canopy, out float moss_flag) {
  vec3 w = side_weights(sn);
  vec4 maps = stone_side(p, w, 0.8, 0.0);
  float blot = stream_hash(floor(p * 6.0) + floor(seed * 997.0));
  vec3 stone = mix(vec3(0.1441, 0.1384, 0.1221), vec3(0.2086, 0.1946, 0.1620), blot) *
               (0.9 + 0.2 * clamp(maps.g, 0.0, 1.0));
  float above = p.y - waterline;
  stone *= mix(0.55, 1.0, smoothstep(0.0, 0.07, above));
  float moss = smoothstep(0.15, 0.6, sn.y) * smoothstep(0.03, 0.09, above);
  float cushion = stone_side(p, w, 0.6, 0.53).b;
  moss_flag = 0.0;
  if (1.3 * moss + 0.7 * (cushion - 0.5) <= 0.55) return stone;
  moss_flag = 1.0;
  vec3 m = maps.b > 0.72      ? vec3(0.2918, 0.3613, 0.0395)
           : cushion > 0.6    ? vec3(0.1248, 0.2542, 0.0194)
           : cushion < 0.4    ? vec3(0.0252, 0.0595, 0.0097)
                              : vec3(0.0595, 0.1441, 0.0137);
  return m * mix(vec3(1.0), vec3(1.42, 1.26, 0.62), canopy);
}
// Moss under a canopy catches flecks of sun through the leaves and a warmer fill.
vec3 shade_moss(vec3 albedo, vec3 n, vec3 p, float shadow, float moss, float canopy) {
  float under = moss * step(0.05, canopy) * smoothstep(0.05, 0.6, canopy);
  float nl = dot(n, view.sun_dir.xyz);
  float fleck = smoothstep(0.08, 0.4, max(nl, 0.0) * shadow);
  vec3 sun_tint = mix(vec3(1.0), vec3(1.85, 1.7, 0.6), fleck * under);
  vec3 fill_tint = mix(vec3(1.0), vec3(1.75, 1.5, 0.7), under);
  return shade_solid(albedo * fill_tint, n, p, shadow) +
         albedo * INV_PI * view.sun_color.rgb * ov_wrap(nl) * shadow * (sun_tint - fill_tint);
}
#endif

// A cut-out texel below the material's threshold, a dissolving instance's pixels past its share, and the
// ranks a fading level gives up are dropped.
bool cutout_drops(vec4 t) {
  if (t.a < material.params.x) return true;
  if (v_cave.z > 0.0 && hand_over() < v_cave.z) return true;
  return !level_keeps();
}

vec3 cave_lit(vec3 lit, vec3 albedo, vec3 n, vec3 p, vec2 cave, float occluded) {
  vec3 cap = vec3(0.32, 1.0, 0.78) * 3.2 * INV_PI;
  vec3 glow = albedo * cap * abs(cave.y);
  if (cave.y > 0.0) glow *= ov_ao(p, albedo, occluded);
  vec3 c = lit * cave.x + glow + carried_light(albedo, n, p, 1.0 - cave.x);
  return mix(c, world_air(c, p), cave.x);
}

vec3 facing_eye(vec3 n, vec3 p) { return dot(n, view.eye.xyz - p) < 0.0 ? -n : n; }

#ifdef OV_FLAT_MODELS
// The lean look of a software rasteriser, where the full light of every tree layer made a frame about three
// times dearer: one filtered tap of the cascade the point falls in (no blocker search, soft filter or cascade
// blend) under the land's shadow, the sun wrapped over the normal, the sky and ground fill and the lamps (no
// rim, screen occlusion or wet sheen), the panes' own light, the cave glow, the light the player carries under
// cover, and the air.
float flat_shadow(vec3 p, vec3 n) {
  float land = terrain_sun(p);
  float dist = distance(p, view.eye.xyz);
  if (view.shadow.x <= 0.0 || dist >= view.cascades[2].y) return land;
  int i = dist < view.cascades[0].y ? 0 : dist < view.cascades[1].y ? 1 : 2;
  vec4 c = view.cascades[i];
  vec3 s = (view.cascade_mats[i] * vec4(p + n * view.shadow.z * c.w, 1.0)).xyz;
  vec2 uv = vec2(s.x * 0.5 + 0.5, 0.5 - s.y * 0.5);
  if (!(uv.x > 0.0 && uv.x < 1.0 && uv.y > 0.0 && uv.y < 1.0) || s.z >= 1.0) return land;
  return min(mix(1.0, ov_shadow_compare(vec3(uv, float(i)), s.z - SHADOW_BIAS), view.shadow.x), land);
}
vec3 flat_lit(vec3 albedo, vec3 n, vec3 p, float leaf, vec3 glow) {
  float nl = dot(n, view.sun_dir.xyz);
  float wrapped = mix(ov_wrap(nl), clamp(0.5 + 0.5 * nl, 0.0, 1.0), leaf);
  float shadow = mix(flat_shadow(p, n), 1.0, 0.3 * leaf);
  vec3 sun = view.sun_color.rgb * sun_reach(p) * (wrapped * shadow);
  vec3 c = (albedo * INV_PI * (sun + sky_fill(n) + terrain_fill(n) + lamp_light(p, n)) + glow) * v_cave.x +
           albedo * vec3(0.32, 1.0, 0.78) * 3.2 * INV_PI * abs(v_cave.y) + carried_light(albedo, n, p, 1.0 - v_cave.x);
  return mix(c, world_air(c, p), v_cave.x);
}
#endif

// Ice: the solid light dimmed, the sky mirrored more at grazing angles, a sharp sun glint and the blue of
// light scattered inside.
const vec3 ICE_GLOW = vec3(0.025, 0.145, 0.32);
vec3 ice(vec3 albedo, vec3 n, vec3 dwx, vec3 dwy) {
  vec3 v = normalize(view.eye.xyz - v_world);
  float shadow = sun_shadow(v_world, n, dwx, dwy);
  vec3 c = 0.7 * shade_solid(albedo, n, v_world, shadow);
  float fresnel = pow(1.0 - clamp(dot(n, v), 0.0, 1.0), 3.0);
  c += sky_fill(reflect(-v, n)) * albedo * INV_PI * (0.15 + 1.1 * fresnel);
  vec3 h = normalize(v + view.sun_dir.xyz);
  float glint = pow(max(dot(n, h), 0.0), 220.0) * shadow * sun_reach(v_world);
  c += view.sun_color.rgb * 2.5 * glint;
  c += ICE_GLOW * (0.55 + 0.45 * dot(n, v)) * (0.6 + 0.4 * albedo.b);
  return cave_lit(c, albedo, n, v_world, v_cave.xy, 1.0);
}

void main() {
  vec3 dwx = dFdx(v_world);
  vec3 dwy = dFdy(v_world);
  vec2 kuv = kit_uv();
  vec2 kdx = dFdx(kuv);
  vec2 kdy = dFdy(kuv);
  vec2 udx = dFdx(v_uv);
  vec2 udy = dFdy(v_uv);
#if defined(OV_ENTRY_fs_depth)
  out_colour = vec4(0.0);
#elif defined(OV_ENTRY_fs_depth_fading)
  if (!level_keeps()) discard;
  out_colour = vec4(0.0);
#elif defined(OV_ENTRY_fs_cutout_depth)
  if (cutout_drops(kit_piece(own_texel(), vec2(0.0), kuv, kdx, kdy))) discard;
  out_colour = vec4(0.0);
#elif defined(OV_ENTRY_fs_shadow)
  float a = texture(sampler2D(base_tex, base_sampler), v_uv).a * material.base_color.a * v_colour.a;
  if (a < 0.4 * material.params.x) discard;
#elif defined(OV_FLAT_MODELS)
  // Both shaded entries on the lean path keep and drop the very pixels of the full one.
#ifdef OV_ENTRY_fs_cutout
  vec4 t = kit_piece(own_texel(), vec2(0.0), kuv, kdx, kdy);
  if (cutout_drops(t)) discard;
  float leaf = kit_surface() ? 0.0 : v_leafy.x;
  vec3 albedo = mood_leaf(t.rgb, leaf);
  float back = tree_part() ? mix(-1.0, 1.0, leaf) : -1.0;
  vec3 glow = vec3(0.0);
#else
  if (!level_keeps()) discard;
  vec4 t = kit_piece(own_texel(), vec2(0.0), kuv, kdx, kdy);
  if (material.params.w > 2.5 && hand_over() >= v_inst.z) discard;
  float leaf = 0.0;
  vec3 albedo = lantern_tint(v_glow, t.rgb);
  float back = -1.0;
  vec3 glow = glass_glow(v_glow, v_seed, t.rgb, v_world);
#endif
  vec3 n = normalize(v_normal_v.xyz);
  if (!gl_FrontFacing) n *= back;
  albedo = mix(albedo, OV_SNOW, ov_snow_cover(v_world, n) * smoothstep(0.6, 0.95, v_cave.x));
  out_colour = vec4(flat_lit(albedo, n, v_world, leaf, glow), 1.0);
#elif defined(OV_ENTRY_fs_cutout)
  vec4 t = kit_piece(own_texel(), vec2(0.0), kuv, kdx, kdy);
  if (cutout_drops(t)) discard;
  vec3 fn = facing_eye(normalize(cross(dwx, dwy)), v_world);
  float snow = ov_snow_cover(v_world, fn) * smoothstep(0.6, 0.95, v_cave.x);
  if (kit_surface()) {
    vec3 albedo = mix(t.rgb, OV_SNOW, snow);
    vec3 lit = shade_solid(albedo, fn, v_world, sun_shadow(v_world, fn, dwx, dwy));
    out_colour = vec4(cave_lit(lit, albedo, fn, v_world, v_cave.xy, 1.0), 1.0);
  } else {
    float leaf = v_leafy.x;
    bool tree = tree_part();
    vec3 albedo = mood_leaf(t.rgb, leaf);
    if (tree) albedo = tinted_green(albedo, vec3(v_root_xz.x, v_tint_root.w, v_root_xz.y), leaf, v_tint_root.xyz);
    vec3 n = normalize(v_normal_v.xyz);
    if (!gl_FrontFacing) n *= tree ? mix(-1.0, 1.0, leaf) : -1.0;
    albedo = mix(albedo, OV_SNOW, snow * mix(1.0, 0.8, leaf));
    vec2 shadows = sun_shadows(v_world, n, dwx, dwy);
    vec3 ln = ov_relief(n, v_uv, udx, udy, tree ? mix(1.0, 0.45, leaf) : 1.0, dwx, dwy);
    vec3 lit = shade_leaf(albedo, ln, card_up(dwx, dwy), v_world, shadows, Leafy(leaf, v_leafy.y, tree));
    out_colour = vec4(cave_lit(lit, albedo, ln, v_world, v_cave.xy, mix(1.0, AO_LEAF, leaf)), 1.0);
  }
#else
  if (!level_keeps()) discard;
  vec2 shift = kit_march(kuv, kdx, kdy, dwx, dwy);
  vec4 t = kit_piece(own_texel(), shift, kuv, kdx, kdy);
  vec3 n = normalize(v_normal_v.xyz);
  if (!gl_FrontFacing) n = -n;
  vec3 albedo = lantern_tint(v_glow, t.rgb);
  if (material.params.w > 2.5) {
    // The tint's x is the share of the ice still there.
    if (hand_over() >= v_inst.z) discard;
    out_colour = vec4(ice(albedo, facing_eye(normalize(cross(dwx, dwy)), v_world), dwx, dwy), 1.0);
    return;
  }
  // Stones are lit over their flat faces; a stream stone (from 1.5) is its own colour, a stone (from 0.5) its
  // texel in the grain of the stone maps, with fine detail while a pixel is small enough to hold it.
  vec3 fn = facing_eye(normalize(cross(dwx, dwy)), v_world);
  bool stream = material.params.w > 1.5;
  float moss = 0.0;
  if (stream) {
    albedo = stream_stone(v_world, fn, v_tint_root.w + v_tint_root.x, v_tint_root.y, v_tint_root.z, moss);
    n = fn;
  } else if (material.params.w > 0.5) {
    albedo *= stone_grain(v_world, fn);
    vec3 sw = sd_world(v_world);
    vec2 detail = sd_far(sw, distance(v_world, view.eye.xyz), dwx, dwy);
    float grey = 1.0 - smoothstep(0.25, 0.5, sd_sat(albedo));
    if (detail.x * grey > 0.0) {
      albedo = stone_detail(albedo, sw, fn, v_world.y - v_tint_root.w, detail.x * grey, detail.y);
    }
  }
  albedo = mix(albedo, OV_SNOW, ov_snow_cover(v_world, n) * smoothstep(0.6, 0.95, v_cave.x));
  float shadow = sun_shadow(v_world, n, dwx, dwy);
  // A painted kit layer's relief, else the material's own, turns the normal the surface is lit by; a stream
  // stone keeps its flat face.
  bool kit_turned;
  vec3 kit_n = kit_relief(n, kuv, kdx, kdy, shift, dwx, dwy, kit_turned);
  vec3 ln = stream ? n : kit_turned ? kit_n : ov_relief(n, v_uv, udx, udy, 1.0, dwx, dwy);
  vec3 lit = stream ? shade_moss(albedo, ln, v_world, shadow, moss, v_tint_root.z)
                    : shade_solid(albedo, ln, v_world, shadow);
  lit += glass_glow(v_glow, v_seed, t.rgb, v_world) + lantern_sheen(v_glow, t.rgb, ln, v_world);
  out_colour = vec4(cave_lit(lit, albedo, ln, v_world, v_cave.xy, 1.0), 1.0);
#endif
}
#endif
#endif
)";

}  // namespace

// A view of a string constant, so it stays valid for the whole run and costs no copy.
std::string_view snow_depth_text() { return kSnowDepth; }
std::string_view model_text() { return kModel; }

// The order is part of the contract: GLSL needs a function declared before it is called. The model
// text comes last because it calls into the pieces before it, such as `sd_world`, `stream_hash`,
// `kit_noise`, `kit_parallax` and `carried_light`; the prelude has to be placed ahead of the list
// by the caller.
std::vector<std::string_view> model_pieces() {
  return {ov_bayer_snippet(),      snow_depth_text(),     kit_noise_snippet(),  kit_parallax_snippet(),
          carried_light_snippet(), glass_bands_snippet(), glass_glow_snippet(), model_text()};
}

}  // namespace ov_render::models::internal
