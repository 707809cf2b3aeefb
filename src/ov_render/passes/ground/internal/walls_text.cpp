/*
 * Supplies the shader source of the walls and their glass as raw strings, handed out as ordered
 * lists of pieces. One wall text serves both stages and two fragment entries, picked by
 * `OV_VERTEX`, `OV_FRAGMENT` and the `OV_ENTRY_` defines. The vertex stage works out the lamps'
 * share; the fragment stage reads the layer's two rows from the `KitLayers` block, chooses between
 * plain tint, atlas colour, painted relief and window glass, bends the normal by the relief, lays
 * snow on the albedo, then shades, adds the glow and applies the air. The rows' meaning has to
 * agree with `kit_layer_bytes`: kind 1 can grow moss, kind 2 is glass.
 */
#include "ov_render/passes/ground/internal/walls_text.hpp"

#include "ov_render/core/shader_snippets.hpp"

namespace ov_render::walls::internal {

namespace {

// The colour's alpha carries the glow: 0.5 decodes to 0, 1.0 to 2 and 0.0 to -2; a positive glow
// is scaled by the window share, a negative one is lit at all hours. Hours count on from 04:00, so
// a bed code of 210 is 25.0, and the clock in `view.windows.z` has to run past 24 with it.
// `fs_depth` and `fs_main` discard at the same alpha of 0.5, or the equal-depth draw would
// disagree with the depth laid before it. In `drawn_at`, 0.999 keeps uv.y near 1 inside its row:
// layer 1 of 4 reads at 0.25025, just past the edge at 0.25.
constexpr std::string_view kWalls = R"(
layout(std140, set = 1, binding = 0) uniform ChunkBlock { vec4 offset; vec4 world; } chunk;

const vec3 WINDOW_GLOW = vec3(1.0, 0.4, 0.09) * 2.0;

#ifdef OV_VERTEX
layout(location = 0) in vec3 pos;
layout(location = 1) in vec4 normal;
layout(location = 2) in vec2 uv;
layout(location = 3) in vec4 color;
layout(location = 4) in uvec4 layer;
layout(location = 0) out vec3 v_world;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out vec2 v_uv;
layout(location = 3) out vec4 v_tint_glow;
layout(location = 4) flat out uint v_layer;
layout(location = 5) out vec4 v_at_share;

// The share of a building's lamps lit now, from its hours (wake, bed: tenths of an hour after 04:00; the
// gloom that lights its lamps, × 250; 255 none).
float window_share(uvec3 hours) {
  vec4 w = view.windows;
  if (hours.x == 255u) return w.w;
  float wake = 4.0 + float(hours.x) * 0.1;
  float bed = 4.0 + float(hours.y) * 0.1;
  bool up = wake <= w.z && w.z < bed;
  float by_night = w.x * (up ? 1.0 : view.windows2.x);
  float by_gloom = 0.0;
  if (up && hours.z != 255u) {
    float t = float(hours.z) / 250.0;
    by_gloom = view.windows2.y * smoothstep(t, t + 0.15, w.y);
  }
  return max(by_night, by_gloom);
}

void main() {
  vec3 p = chunk.offset.xyz + pos;
  // The depth-only and equal-depth pipelines run this same text: precise keeps their depths identical.
  precise vec4 clip = view.view_proj * vec4(p, 1.0);
  gl_Position = clip;
  v_world = p;
  v_normal = normal.xyz;
  v_uv = uv;
  v_tint_glow = vec4(color.rgb * 4.0, color.a * 4.0 - 2.0);
  v_layer = layer.x;
  v_at_share = vec4(chunk.world.x + pos.x, pos.y, chunk.world.z + pos.z, window_share(layer.yzw));
}
#endif

#ifdef OV_FRAGMENT
layout(std140, set = 2, binding = 0) uniform KitLayers { vec4 rows[64]; vec4 info; vec4 special; } layers;
layout(set = 2, binding = 1) uniform texture2D atlas;
layout(set = 2, binding = 2) uniform texture2DArray paints;
layout(set = 2, binding = 3) uniform texture2DArray reliefs;
layout(set = 2, binding = 4) uniform sampler nearest;
layout(set = 2, binding = 5) uniform sampler smooth_sampler;
layout(location = 0) in vec3 v_world;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in vec2 v_uv;
layout(location = 3) in vec4 v_tint_glow;
layout(location = 4) flat in uint v_layer;
layout(location = 5) in vec4 v_at_share;
layout(location = 0) out vec4 out_colour;

const uint PLAIN = 255u;

// The layer's row of the atlas (rows stacked top to bottom, `count` of them, at least one).
vec4 drawn_at(vec2 uv, int l, int count) {
  float rows = float(max(count, 1));
  vec2 c = vec2(fract(uv.x), (float(l) + 1.0 - fract(uv.y) * 0.999) / rows);
  return textureLod(sampler2D(atlas, nearest), c, 0.0);
}
// The vertex layer clamped to the kit's layers (a count of 0 reads one row).
int layer_of(uint vertex_layer) { return min(min(int(vertex_layer), max(int(layers.info.x), 1) - 1), 31); }

// The glow's light: lamps by the window share, a negative glow always on.
vec3 glow_light(float glow, float share) { return WINDOW_GLOW * (max(glow, 0.0) * share + max(-glow, 0.0)); }
vec3 dark_pane(float shine) { return mix(vec3(0.03, 0.045, 0.06), vec3(0.16, 0.25, 0.31), 0.06 + 0.32 * shine); }

// The room behind a lit window: shelves of things in a pool of lamp light; into `texel` by `lit`, and the
// light it gives.
vec3 window_room(vec2 uv, float shine, float lit, float glow, float share, inout vec3 texel) {
  float shelf = uv.y / 0.52;
  float rw = fract(shelf);
  float col = uv.x / 0.2;
#ifndef OV_PLAIN_WALLS
  vec2 id = vec2(floor(col), floor(shelf));
#endif
#ifndef OV_PLAIN_WALLS
  float tall = 0.2 + 0.5 * kit_hash(id);
  float wide = 0.5 + 0.4 * kit_hash(id + 7.7);
#endif
  float board = 1.0 - smoothstep(0.06, 0.085, rw);
#ifdef OV_PLAIN_WALLS
  // Bare shelves in an even pool of light: the pool's noise at its mean, the things on the shelves as their
  // mean shade (about two thirds of the cells hold one, over a third of the shelf's height and 0.7 of its width).
  float pool = 0.675 + 0.45 * sin(clamp(uv.y * 0.9, 0.0, 3.1));
  float dark = max(0.75 * board, 0.12);
#else
  float thing = step(0.32, kit_hash(id + 3.1)) * (1.0 - smoothstep(tall + 0.04, tall + 0.1, rw)) * step(0.07, rw) *
                (1.0 - smoothstep(wide / 2.0, wide / 2.0 + 0.04, abs(fract(col) - 0.5)));
  float pool = 0.3 + 0.75 * kit_noise(uv * 0.8 + 4.2) + 0.45 * sin(clamp(uv.y * 0.9, 0.0, 3.1));
  float dark = max(0.75 * board, thing * (0.5 + 0.35 * kit_hash(id + 1.3)));
#endif
  vec3 room = mix(vec3(0.07, 0.035, 0.012), vec3(0.42, 0.24, 0.085), clamp(0.7 * pool, 0.0, 1.0)) * (1.0 - 0.9 * dark);
  room = mix(room, vec3(0.5, 0.6, 0.68), 0.14 * shine);
  texel = mix(texel, room, lit);
  float shape = clamp(pool * pool, 0.15, 1.7) * (1.0 - 0.92 * dark) * (1.0 - 0.3 * shine);
  return glow_light(glow, share) * shape;
}
float window_lit(float glow, float share) { return max(step(glow, -0.001), clamp(glow * share, 0.0, 1.0)); }

#ifdef OV_ENTRY_fs_depth
void main() {
  if (v_layer != PLAIN) {
    if (drawn_at(v_uv, layer_of(v_layer), int(layers.info.x)).a < 0.5) discard;
  }
  out_colour = vec4(0.0);
}
#endif

#ifdef OV_ENTRY_fs_main
void main() {
  vec2 dx = dFdx(v_uv);
  vec2 dy = dFdy(v_uv);
  vec3 pdx = dFdx(v_world);
  vec3 pdy = dFdy(v_world);
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
  int count = int(layers.info.x);
  bool plain = v_layer == PLAIN;
  int l = layer_of(v_layer);
  vec4 a = layers.rows[2 * l];
  vec4 b = layers.rows[2 * l + 1];
  bool surfaces = layers.info.y > 0.5;
  float glow = v_tint_glow.w;
  float share = v_at_share.w;

  bool turned = a.w > 0.5;
  float span = max(a.y, 0.01);
  vec2 ruv = (turned ? vec2(v_uv.y, -v_uv.x) : v_uv) / span;
  vec2 rdx = (turned ? vec2(dx.y, -dx.x) : dx) / span;
  vec2 rdy = (turned ? vec2(dy.y, -dy.x) : dy) / span;
  float dist = distance(v_world, view.eye.xyz);
  float deep = a.z * (1.0 - smoothstep(14.0, 26.0, dist));
  vec3 v = (view.eye.xyz - v_world) / max(dist, 0.0001);
  float row = max(a.x, 0.0);
#ifndef OV_PLAIN_WALLS
  if (!plain && a.x >= 0.0 && surfaces && deep > 0.0005) {
    ruv = kit_parallax(reliefs, smooth_sampler, row, ruv, rdx, rdy, deep / span, pdx, pdy, v);
  }
#endif
  float g = ov_grad_scale();
  vec2 puv = vec2(ruv.x, -ruv.y);
  vec2 gx = vec2(rdx.x, -rdx.y) * g;
  vec2 gy = vec2(rdy.x, -rdy.y) * g;
  vec3 paint = textureGrad(sampler2DArray(paints, smooth_sampler), vec3(puv, row), gx, gy).rgb * 2.0;
  vec3 relief = textureGrad(sampler2DArray(reliefs, smooth_sampler), vec3(puv, row), gx, gy).xyz;
  vec4 drawn = drawn_at(v_uv, l, count);

  vec3 albedo = v_tint_glow.rgb;
  vec3 emissive = vec3(0.0);
  vec3 rn = vec3(0.0, 0.0, 1.0);
  vec2 fdx = dx;
  vec2 fdy = dy;
  if (!plain) {
    if (drawn.a < 0.5) discard;
    vec3 texel = drawn.rgb;
    if (a.x >= 0.0 && surfaces) {
      texel = b.xyz * paint * paint;
      vec3 at = v_at_share.xyz;
      vec2 q = vec2(at.x + at.z * 0.71, at.y * 1.3 + at.z * 0.43 - at.x * 0.21);
#ifdef OV_PLAIN_WALLS
      // The drift and the warmth at their mean (noise 0.5).
      const float drift = 0.5;
      texel *= 1.01 * vec3(1.01, 1.0, 0.985);
#else
      float drift = kit_noise(q * 0.45) * 0.65 + kit_noise(q * 1.7 + 7.3) * 0.35;
      float warm = kit_noise(q * 0.3 + 31.7);
      texel *= (0.84 + 0.34 * drift) * mix(vec3(0.95, 1.0, 1.07), vec3(1.07, 1.0, 0.9), warm);
#endif
      if (a.z > 0.014 && b.w > 0.5 && b.w < 1.5) {
        float moss = smoothstep(0.56, 0.74, kit_noise(q * 0.8 + 53.1) * 0.7 + kit_noise(q * 3.1) * 0.3 +
                                                (1.0 - relief.b) * 0.12);
        texel = mix(texel, vec3(0.085, 0.14, 0.04) * (0.7 + 0.6 * drift), 0.72 * moss);
      }
      vec2 xy = relief.xy * 2.0 - 1.0;
      rn = vec3(xy, sqrt(max(0.0, 1.0 - dot(xy, xy))));
      fdx = rdx;
      fdy = rdy;
    } else if (b.w > 1.5 && surfaces) {
      float shine = glass_bands(v_uv);
      texel = dark_pane(shine);
      float lit = window_lit(glow, share);
      if (lit > 0.001) emissive = window_room(v_uv, shine, lit, glow, share, texel);
    }
    albedo = v_tint_glow.rgb * texel;
    if (!(b.w > 1.5)) emissive = glow_light(glow, share);
  }
  if (rn.z < 0.9999) {
    vec3 q1p = cross(-pdy, n);
    vec3 q0p = cross(n, pdx);
    vec3 t = q1p * fdx.x - q0p * fdy.x;
    vec3 bt = q1p * fdx.y - q0p * fdy.y;
    float m = max(dot(t, t), dot(bt, bt));
    float s = m > 0.0 ? inversesqrt(m) : 0.0;
    n = normalize(t * rn.x * s + bt * rn.y * s + n * rn.z);
  }
  albedo = mix(albedo, OV_SNOW, ov_snow_cover(v_world, n));
  float shadow = sun_shadow(v_world, n, pdx, pdy);
  out_colour = vec4(world_air(shade_solid(albedo, n, v_world, shadow) + emissive, v_world), 1.0);
}
#endif
#endif
)";

constexpr std::string_view kGlass = R"(
#if defined(OV_FRAGMENT) && defined(OV_ENTRY_fs_glass)
const vec3 GLASS_TINT = vec3(0.16, 0.2, 0.18);
const vec3 LEAD = vec3(0.025, 0.026, 0.03);
const float LEAD_WIDTH = 0.014;
const float LEAD_STEP = 0.17;

// Diagonal lead cames every 0.17 m: 1 on a came, 0 on the glass.
float lead_lines(vec2 uv) {
  vec2 d = vec2(uv.x + uv.y, uv.x - uv.y) / (LEAD_STEP * 1.41421);
  vec2 w = fwidth(d) + 0.0001;
  vec2 f = abs(fract(d) - 0.5) * 2.0;
  float h = LEAD_WIDTH / (LEAD_STEP * 1.41421);
  vec2 line = 1.0 - smoothstep(vec2(1.0 - 2.0 * h) - w, vec2(1.0 - 2.0 * h) + w, 1.0 - f);
  return max(1.0 - line.x, 1.0 - line.y);
}

void main() {
  float lead = lead_lines(v_uv);
  vec3 pdx = dFdx(v_world);
  vec3 pdy = dFdy(v_world);
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
  float shine = glass_bands(v_uv);
  float glow = v_tint_glow.w;
  float share = v_at_share.w;
  bool through = indoor_slot(v_world - n * 0.3) >= 0 || indoor_slot(v_world + n * 0.3) >= 0;
  if (through) {
    vec4 sky = pane_sky(n, v_world);
    float fresnel = sky.a;
#ifdef OV_PLAIN_WALLS
    const float wobble = 0.5;
#else
    float wobble = kit_noise(v_uv * 9.0 + 3.7) * 0.6 + kit_noise(v_uv * 31.0) * 0.4;
#endif
    float shine_k = 0.1 + 0.45 * shine * (0.75 + 0.5 * wobble) + 0.8 * fresnel;
    float far = smoothstep(12.0, 40.0, distance(v_world, view.eye.xyz));
    vec3 warm = glow_light(glow, share) * (0.55 + 0.45 * far + 0.3 * fresnel) * (0.7 + 0.6 * wobble);
    vec3 c = sky.rgb * shine_k * mix(vec3(1.0), GLASS_TINT * 5.0, 0.3) + warm;
    float a = clamp(0.1 + 0.18 * shine + 0.6 * fresnel, 0.0, 0.85);
    c = mix(c, LEAD * shade_solid(vec3(1.0), n, v_world, 1.0), lead);
    a = mix(a, 1.0, lead);
    out_colour = vec4(world_air(c / max(a, 0.001), v_world), a);
    return;
  }
  vec3 texel = dark_pane(shine);
  vec3 emissive = vec3(0.0);
  float lit = window_lit(glow, share);
  if (lit > 0.001) emissive = window_room(v_uv, shine, lit, glow, share, texel);
  texel = mix(texel, LEAD, 0.8 * lead);
  float shadow = sun_shadow(v_world, n, pdx, pdy);
  out_colour = vec4(world_air(shade_solid(v_tint_glow.rgb * texel, n, v_world, shadow) + emissive * (1.0 - lead), v_world), 1.0);
}
#endif
)";

}  // namespace

// The snippets go first because GLSL wants a function declared before its use, and `kWalls` calls
// `kit_hash`, `kit_noise`, `kit_parallax` and `glass_bands` without declaring them. The noise
// snippet is needed with `OV_PLAIN_WALLS` too: that define drops the parallax, the drift and the
// things on the shelves, but the moss still calls `kit_noise`. The define has to stand ahead of
// the text it switches, so it belongs before this list and not after it. A fragment stage composed
// from these pieces has a `main` only when `OV_ENTRY_fs_depth` or `OV_ENTRY_fs_main` is defined.
std::vector<std::string_view> walls_pieces() {
  return {kit_noise_snippet(), kit_parallax_snippet(), glass_bands_snippet(), kWalls};
}
// `kGlass` has to follow `kWalls`, since it declares no inputs, output or bindings of its own: it
// reads `v_uv`, `v_world`, `v_tint_glow` and `v_at_share`, writes `out_colour`, and calls
// `glow_light`, `dark_pane`, `window_lit` and `window_room` from there. The glass also runs the
// walls' vertex stage. Three fragment `main` functions can share one list because each sits behind
// its own `OV_ENTRY_` define. A change to the wall text's varyings or window helpers therefore
// changes the glass as well, and both lists need testing after it.
std::vector<std::string_view> glass_pieces() {
  return {kit_noise_snippet(), kit_parallax_snippet(), glass_bands_snippet(), kWalls, kGlass};
}

}  // namespace ov_render::walls::internal
