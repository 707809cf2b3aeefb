/*
 * Stores shared GLSL functions as string constants and hands out views of them through small
 * accessors, to be joined into a shader's source. The C++ compiler sees plain text, so a mistake
 * in a snippet shows up when the composed shader is compiled, not when this code is built. Some
 * texts use names they do not declare, such as view, INV_PI and sky_fill, and GLSL needs a
 * declaration before its use. The order of joining therefore matters: glass_glow calls kit_noise,
 * so the kit noise text has to come before it.
 */
#include "ov_render/core/shader_snippets.hpp"

// GLSL's smoothstep is undefined when the first edge is not below the second, where WGSL's simply runs
// the other way; a falling edge smoothstep(hi, lo, x) is written here as 1 - smoothstep(lo, hi, x), the
// same curve.

namespace ov_render {

namespace {

// The hash works on the bit pattern of the coordinates, so it needs no sin and stays exact integer
// work up to the final division. Hashing y first and mixing the result into x keeps (1, 2) and (2,
// 1) from being treated alike. The test for -0 matters in gnoise: the corner at 0 is -0 from
// floor(-0.0) but +0 as -1 + 1 from the cell on its left, and two hashes for one corner would
// leave a seam.
constexpr std::string_view kPcgHash = R"(uint pcg_hash(uint v) {
  uint s = v * 747796405u + 2891336453u;
  uint w = ((s >> ((s >> 28u) + 4u)) ^ s) * 277803737u;
  return (w >> 22u) ^ w;
}
float lhash(vec2 p) {
  uvec2 b = floatBitsToUint(p);
  // -0 and +0 hash alike. Adding 0.0 to clear the sign is not kept by the compilers and drivers here, even
  // with precise, so the pattern of -0 is tested as an integer.
  b.x = b.x == 0x80000000u ? 0u : b.x;
  b.y = b.y == 0x80000000u ? 0u : b.y;
  return float(pcg_hash(b.x ^ pcg_hash(b.y))) / 4294967295.0;
}
float gnoise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(lhash(i), lhash(i + vec2(1.0, 0.0)), u.x), mix(lhash(i + vec2(0.0, 1.0)), lhash(i + vec2(1.0, 1.0)), u.x),
             u.y);
}
)";

// The prelude's valley hash and noise are this hash and noise: one text, two names.
constexpr std::string_view kFtHash = R"(float ft_hash(vec2 p) { return ov_valley_hash(p); }
float ft_noise(vec2 p) { return ov_valley_noise(p); }
vec3 far_turf_base(vec2 m, vec3 turf) {
  float wide = ft_noise(m * 0.16 + 3.7);
  float mid = ft_noise(m * 0.55 + 9.1);
  float stroke_a = ft_noise(vec2(dot(m, vec2(0.92, 0.39)) * 0.16, dot(m, vec2(-0.39, 0.92)) * 0.9) + 31.0);
  float stroke_b = ft_noise(vec2(dot(m, vec2(0.5, -0.87)) * 0.05 + 3.0, dot(m, vec2(0.87, 0.5)) * 0.28));
  float stroke = 0.5 * (stroke_a + stroke_b);
  vec3 col = turf * vec3(1.3, 0.98, 0.5) * (0.82 + 0.22 * wide + 0.18 * mid) * (0.74 + 0.52 * stroke);
  float dry = smoothstep(0.5, 0.78, 0.6 * ft_noise(m * 0.045 + 17.0) + 0.25 * wide + 0.15 * stroke_a);
  col = mix(col, turf.g * vec3(1.18, 1.02, 0.3) * (0.85 + 0.3 * mid), 0.75 * dry);
  float dark = smoothstep(0.58, 0.8, 0.6 * stroke_b + 0.4 * (1.0 - mid));
  col *= mix(vec3(1.0), vec3(0.68, 0.8, 0.95), 0.7 * dark);
  return col * mix(vec3(0.94, 1.0, 1.08), vec3(1.08, 1.03, 0.86), wide);
}
vec3 canopy_mid(vec2 m, vec3 turf) {
  float big = 0.55 * ft_noise(m * 0.045 + 17.0) + 0.45 * ft_noise(m * 0.14 + 3.7);
  vec3 col = turf * vec3(1.0, 1.0, 0.8);
  col.r = min(col.r, 0.45 * col.g);
  return col * (0.85 + 0.6 * smoothstep(0.25, 0.75, big));
}
)";

// Gusts combine by max, so two that overlap give the stronger one and not their sum. wind_bump is
// 1 at the centre, 0.5625 half way out (0.75 squared) and 0 from the ends on, where its slope is 0
// too, so a gust arrives without a jolt. The half length y of a gust and misc.x are divisors and
// must not be 0. The loop bound has to match the size of gusts.
constexpr std::string_view kWind = R"(struct Wind {
  vec4 dir_base;
  vec4 gusts[5];
  vec4 misc;
  vec4 treaders[8];
};
float wind_bump(float v) {
  if (abs(v) >= 1.0) return 0.0;
  float k = 1.0 - v * v;
  return k * k;
}
// A gust is x its position along the wind, y its half length, z its strength.
float wind_gust(Wind w, vec2 xz) {
  float u = w.dir_base.w - dot(xz, w.dir_base.xy) / w.misc.x;
  float best = w.gusts[0].z * wind_bump((u - w.gusts[0].x) / w.gusts[0].y);
  for (int i = 1; i < 5; ++i) {
    best = max(best, w.gusts[i].z * wind_bump((u - w.gusts[i].x) / w.gusts[i].y));
  }
  return best;
}
)";

// The half step puts the 16 ranks at 1/32 to 31/32, so a fade of 1 keeps the whole pattern and -1
// keeps none of it. The root's shift only rotates the ranks, which stay evenly spaced: a fade of
// 0.25 keeps 4 pixels of 16 and -0.25 the other 12. Both halves of a cross-fade must be given the
// same rank, hence the same pixel and root, or holes and double cover appear.
constexpr std::string_view kOvBayer =
    R"(const uint OV_BAYER[16] = uint[16](0u, 8u, 2u, 10u, 12u, 4u, 14u, 6u, 3u, 11u, 1u, 9u, 15u, 7u, 13u, 5u);
float ov_bayer(vec2 pixel) {
  uvec2 c = uvec2(floor(pixel)) & 3u;
  return (float(OV_BAYER[c.y * 4u + c.x]) + 0.5) / 16.0;
}
float ov_dither_shift(vec3 root) {
  return fract(sin(dot(floor(root.xz * 4.0), vec2(12.9898, 78.233))) * 43758.5453);
}
float ov_hand_over(vec2 pixel, vec3 root) { return fract(ov_bayer(pixel) + ov_dither_shift(root)); }
float ov_dither(vec2 pixel, vec3 root) { return fract(ov_hand_over(pixel, root) + view.params.w); }
// A fading-in item (fade > 0) keeps the ranks below the fade; a fading-out one (fade < 0) keeps those at
// or above its size, so the two halves of a cross-fade cover every pixel once.
bool ov_fade_keeps(float fade, float rank) {
  if (fade > 0.0) return rank < fade;
  if (fade < 0.0) return rank >= -fade;
  return true;
}
)";

// The light sits 0.1 below the eye. Flooring d at 1 keeps pow(d, -2.4) from growing without limit
// close by, and since `to` is divided by the same floored d, the facing term also shrinks inside
// that distance. The window w brings the light to exactly 0 at 20, so there is no visible edge: at
// d = 10 it is 1 - 0.0625 = 0.9375, squared about 0.88.
constexpr std::string_view kCarriedLight = R"(const vec3 CARRIED = vec3(1.0, 0.578, 0.309) * 40.0;
vec3 carried_light(vec3 albedo, vec3 n, vec3 world, float under) {
  vec3 to = view.eye.xyz + vec3(0.0, -0.1, 0.0) - world;
  float d = max(length(to), 1.0);
  float w = clamp(1.0 - pow(d / 20.0, 4.0), 0.0, 1.0);
  return albedo * INV_PI * CARRIED * pow(d, -2.4) * w * w * max(dot(n, to) / d, 0.0) * under;
}
)";

// A seed of 0 gives a bedtime of 21.5 + 3.5 * 0.17 = 22.095 h. The seed also shifts the noise by
// 37 * seed, so neighbouring windows do not show the same pools. Adding cloud_drift to p before
// the noise is what ties the pools to the world. Dark texels count as lead: below a brightness of
// 0.03 they keep 0.15 of the glow, from 0.06 all of it. The 0.05 floor in the lantern branch
// avoids a division by zero on a black texel.
constexpr std::string_view kGlassGlow = R"(// The light a lit pane gives off (`glow`: a lantern's from 0.75, a window's below; `seed` the instance's own in
// [0, 1)). A lantern glows by the view's lantern strength where its glass is; a window by the night share,
// which its house keeps from 6 h to its own bedtime (21.5 h to 25 h by the seed) and the late share after, in
// world-fixed pools and dimmed on the lead between panes.
const vec3 GLASS_GLOW = vec3(1.0, 0.4, 0.09) * 2.0;
vec3 glass_glow(float glow, float seed, vec3 texel, vec3 p) {
  if (glow < 0.01) return vec3(0.0);
  float lum = dot(texel, vec3(0.3, 0.5, 0.2));
  if (glow >= 0.75) {
    return GLASS_GLOW * 1.35 * view.windows.w * smoothstep(0.02, 0.07, lum) *
           (0.55 + 0.45 * texel / max(max(texel.r, texel.g), 0.05));
  }
  float bedtime = 21.5 + 3.5 * fract(7.31 * seed + 0.17);
  bool awake = view.windows.z >= 6.0 && view.windows.z < bedtime;
  float share = view.windows.x * (awake ? 1.0 : view.windows2.x);
  if (share < 0.001) return vec3(0.0);
  vec3 w = vec3(p.x + view.cloud_drift.x, p.y, p.z + view.cloud_drift.y);
  vec2 at = vec2(w.x + 0.71 * w.z, 1.3 * w.y + 0.43 * w.z - 0.21 * w.x);
  float pool = 0.3 + 0.75 * kit_noise(at * 1.6 + 37.0 * seed);
  float lead = 1.0 - smoothstep(0.03, 0.06, lum);
  return GLASS_GLOW * share * clamp(pool * pool, 0.15, 1.3) * (1.0 - 0.85 * lead);
}
)";

// Value noise: the four corners of a cell are hashed and blended with weights whose slope is 0 at
// the cell's edges. Neighbouring cells hash the same shared corners, so the result runs on
// smoothly across them. kit_hash of (0, 0) is fract(sin(0)) = 0, so the noise is 0 at the origin.
constexpr std::string_view kKitNoise = R"(float kit_hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float kit_noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = p - i;
  vec2 u = f * f * (3.0 - 2.0 * f);
  float a = mix(kit_hash(i), kit_hash(i + vec2(1.0, 0.0)), u.x);
  float b = mix(kit_hash(i + vec2(0.0, 1.0)), kit_hash(i + vec2(1.0, 1.0)), u.x);
  return mix(a, b, u.y);
}
)";

// kit_depth turns a depth into relief coordinates and fades it out between 14 and 26, with half
// left at 20. In kit_parallax, `!(det > 0.0)` also catches a NaN frame. The 0.22 floor limits the
// sideways slide at grazing angles. The loop ends at a different step per pixel, so it samples
// with explicit gradients, flipped in y like the coordinate. With a gap of 0.03 before the hit and
// 0.01 after, k is 0.25 and the result steps back a quarter layer. A texel at full height skips
// the loop and returns ruv.
constexpr std::string_view kKitParallax = R"(float kit_depth(float depth, float span, float d) {
  return depth / max(span, 0.01) * (1.0 - smoothstep(14.0, 26.0, d));
}
#ifdef OV_FRAGMENT
// Steep parallax over the relief height (1 − blue) of row `row`: a surface frame from the world and relief
// coordinate derivatives, the eye in it, then up to 14 steps into the height and a blend of the last two.
vec2 kit_parallax(texture2DArray t, sampler s, float row, vec2 ruv, vec2 rdx, vec2 rdy, float deep, vec3 pdx,
                  vec3 pdy, vec3 v) {
  vec3 q0 = pdx;
  vec3 q1 = -pdy;
  vec3 kn = normalize(cross(q0, q1));
  vec3 q1p = cross(q1, kn);
  vec3 q0p = cross(kn, q0);
  vec2 st0 = rdx;
  vec2 st1 = -rdy;
  vec3 tt = q1p * st0.x + q0p * st1.x;
  vec3 bb = q1p * st0.y + q0p * st1.y;
  float det = max(dot(tt, tt), dot(bb, bb));
  if (!(det > 0.0)) return ruv;
  float is = inversesqrt(det);
  vec3 vt = vec3(dot(v, tt) * is, dot(v, bb) * is, max(abs(dot(v, kn)), 0.22));
  vec2 stp = -vt.xy / vt.z * deep;
  float g = ov_grad_scale();
  vec2 gx = vec2(rdx.x, -rdx.y) * g;
  vec2 gy = vec2(rdy.x, -rdy.y) * g;
  const float layer = 1.0 / 14.0;
  float at = 0.0;
  vec2 uv = ruv;
  float here = 1.0 - textureGrad(sampler2DArray(t, s), vec3(uv.x, -uv.y, row), gx, gy).b;
  float prev = 0.0;
  for (int i = 0; i < 14 && at < here; ++i) {
    prev = here - at;
    at += layer;
    uv = ruv + stp * at;
    here = 1.0 - textureGrad(sampler2DArray(t, s), vec3(uv.x, -uv.y, row), gx, gy).b;
  }
  float after = at - here;
  float k = after / max(after + prev, 0.0001);
  return uv - stp * layer * k;
}
#endif
)";

// Both bands are 0 at either end of slant, so the pattern repeats without a seam; the second has
// half the strength. lantern_glass_share uses the weights and limits of glass_glow's lantern
// branch, so the glowing, tinted and shiny areas coincide; change them together. Give
// lantern_sheen the texel from before lantern_tint, since the share is measured from brightness
// and the tint lowers it.
constexpr std::string_view kGlassBands = R"(float glass_bands(vec2 uv) {
  float slant = fract((uv.x + 0.55 * uv.y) * 0.7);
  return smoothstep(0.0, 0.1, slant) * (1.0 - smoothstep(0.2, 0.34, slant)) +
         0.5 * smoothstep(0.52, 0.58, slant) * (1.0 - smoothstep(0.64, 0.72, slant));
}
float lantern_glass_share(vec3 texel) { return smoothstep(0.02, 0.07, dot(texel, vec3(0.3, 0.5, 0.2))); }
// The sky a pane mirrors (rgb, the reflected view direction kept at least 0.15 upwards) and how much of it
// the pane shows at this angle (a).
vec4 pane_sky(vec3 n, vec3 p) {
  vec3 v = normalize(view.eye.xyz - p);
  vec3 r = reflect(-v, n);
  r.y = max(r.y, 0.15);
  return vec4(sky_fill(r) * INV_PI, pow(1.0 - abs(dot(n, v)), 4.0));
}
// A lantern's glass (glow from 0.75) is dark tinted glass where its texel is bright enough to be glass.
vec3 lantern_tint(float glow, vec3 texel) {
  if (glow < 0.75) return texel;
  vec3 dark = texel / max(max(texel.r, texel.g), 0.05) * vec3(0.09, 0.06, 0.03);
  return mix(texel, dark, lantern_glass_share(texel));
}
// The sky's sheen on a lantern's glass, in slanting bands.
vec3 lantern_sheen(float glow, vec3 texel, vec3 n, vec3 p) {
  if (glow < 0.75) return vec3(0.0);
  vec4 sky = pane_sky(n, p);
  return sky.rgb * (0.05 + 0.3 * glass_bands(vec2(p.x + p.z, p.y) * 7.0) + 0.6 * sky.a) * lantern_glass_share(texel);
}
)";

}  // namespace

// The accessors return views of string literals, which live as long as the program, so a caller
// may keep a view without copying it.
std::string_view pcg_hash_snippet() { return kPcgHash; }
// This text calls ov_valley_hash and ov_valley_noise, which must be declared before it. In
// far_turf_base, stroke_a samples the noise at 0.16 along one direction and 0.9 across it, which
// stretches it into streaks over five times longer than wide. canopy_mid caps red at 0.45 of
// green, so a yellowish turf still gives green trees.
std::string_view ft_hash_snippet() { return kFtHash; }
std::string_view wind_snippet() { return kWind; }
std::string_view ov_bayer_snippet() { return kOvBayer; }
std::string_view carried_light_snippet() { return kCarriedLight; }
std::string_view kit_noise_snippet() { return kKitNoise; }
std::string_view kit_parallax_snippet() { return kKitParallax; }
std::string_view glass_bands_snippet() { return kGlassBands; }
std::string_view glass_glow_snippet() { return kGlassGlow; }

}  // namespace ov_render
