/*
 * Evaluates outdoor and indoor surface light, sky, haze and mist, and screen motion on the CPU in
 * single precision. The functions keep no state: what they need comes in through `View`,
 * `Indoors`, `LandGrid` and plain arguments. `shade_solid` feeds `shade_occluded`, which hands a
 * point inside a listed room to the indoor path and otherwise sums sun, lamps, fill and rim before
 * wetting the result. The air is separate: `ov_air_terms` gathers haze, mists and cloud into one
 * added colour and one transmittance, and `ov_air_apply` puts them over a colour the caller
 * already has. Shadow and visibility values are inputs, so callers work them out first.
 */
#include "ov_render/testing/prelude_twin.hpp"

#include <cmath>

namespace ov_render::testing::twin {

using namespace glsl;

namespace {

vec3 grey(vec3 c) { return splat(ov_luma(c)); }
float powf(float x, float y) { return std::pow(x, y); }

}  // namespace

float ov_luma(vec3 c) { return dot(c, vec3{0.2126f, 0.7152f, 0.0722f}); }

// The floor on the width turns equal edges into a hard step instead of 0 / 0: at x = e0 the result
// is 0, and just above it the quotient is huge and clamps to 1. `ov_snow_falls` meets this case
// when its half-width is 0.
float ov_rise(float e0, float e1, float x) {
  const float t = clamp((x - e0) / std::max(e1 - e0, 1e-20f), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

vec3 srgb_to_linear(vec3 c) {
  const auto one = [](float x) { return x < 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f); };
  return {one(c.x), one(c.y), one(c.z)};
}

vec3 ov_sunward_glow(const View& v, vec3 d) {
  if (v.sky_sun[3] <= 0.0f) return {};
  const float c = std::max(dot(normalize(d), v3(v.sky_sun)), 0.0f);
  return v3(v.sunward) * v.sky_sun[3] * powf(c, v.sunward[3]);
}

vec3 ov_twilight(const View& v, vec3 d) {
  const vec3 tw = v3(v.sky_twilight);
  if (tw.x == 0.0f && tw.y == 0.0f && tw.z == 0.0f) return {};
  const float h = std::max(d.y, 0.0f);
  // The small x offset keeps `normalize` away from a zero vector when d points straight up or
  // down.
  const float t =
      std::max(dot(normalize(vec3{d.x + 0.00001f, 0.0f, d.z}), vec3{v.sky_shape[0], 0.0f, v.sky_shape[1]}), 0.0f);
  return tw * (t * t * t * t * std::exp(-5.0f * h) + 0.25f * t * t * std::exp(-2.0f * h));
}

vec3 ov_sunward_haze(const View& v, vec3 d) { return ov_sunward_glow(v, d) + ov_twilight(v, d); }

// Same lobe as `ov_sunward_glow` but with half the exponent, so it spreads wider around the sun.
// With an exponent of 8 and a cosine of 0.9 the glow is 0.43 and this is 0.66.
vec3 ov_sunward_mist(const View& v, vec3 d) {
  if (v.haze_lie[2] <= 0.0f) return {};
  const float c = std::max(dot(normalize(d), v3(v.sky_sun)), 0.0f);
  return v3(v.sunward) * v.haze_lie[2] * powf(c, 0.5f * v.sunward[3]);
}

vec3 ov_sky_gradient(const View& v, vec3 dir) {
  const float h = std::max(dir.y, 0.0f);
  const vec3 z = v3(v.sky_zenith);
  const float lz = ov_luma(z);
  // Stretches the zenith colour away from its own grey by `sky_shape[2]`; a strong stretch can
  // push a channel below zero, hence the max.
  vec3 zenith = max((splat(lz) + (z - splat(lz)) * (1.0f + v.sky_shape[2])) * v.valley_look[1], splat(0.0f));
  const vec3 azure = mix(vec3{0.004f, 0.36f, 0.64f}, vec3{0.0f, 0.76f, 0.26f}, v.valley_look[3]);
  // Azure is rescaled to the luminance of the zenith before mixing, so `valley_look[2]` shifts the
  // hue and brightness changes only through the 0.12 term.
  zenith = mix(zenith, azure * ov_luma(zenith) / ov_luma(azure) * (1.0f + 0.12f * v.valley_look[3]), v.valley_look[2]);
  vec3 c = mix(v3(v.sky_horizon), zenith, powf(h, v.sky_shape[3])) + ov_twilight(v, dir);
  const float dusk = v.sky_glow[3];
  if (dusk > 0.0f) {
    const float s = std::max(dot(dir, v3(v.sky_sun)), 0.0f);
    const float near = s * s;
    const float lum = ov_luma(v3(v.sky_horizon));
    const float dawn = v.mood_grade2[3];
    const vec3 gold{1.3f, 0.78f, 0.3f}, dusk_peach{1.08f, 0.56f, 0.33f}, dawn_peach{1.2f, 0.68f, 0.48f};
    const vec3 glow{1.0f, 0.66f, 0.26f}, dusk_rose{0.33f, 0.04f, 0.16f}, dawn_rose{1.0f, 0.76f, 0.86f};
    const vec3 dawn_blue{0.7f, 0.78f, 1.0f};
    const vec3 warm = mix(gold, mix(dusk_peach, dawn_peach, dawn), smoothstep(0.0f, mix(0.1f, 0.3f, near), h)) * lum;
    // Height at which warm gives way to rose. It rises towards the sun, from 0.3 to 0.5 at dusk
    // and from 0.08 to 0.34 at dawn, so the warm band stands taller on the sun's side.
    const float rose_from = mix(mix(0.3f, 0.5f, near), mix(0.08f, 0.34f, near), dawn);
    const vec3 rose_dusk = dusk_rose * 0.6f * ov_luma(zenith) / ov_luma(dusk_rose);
    const vec3 pale = mix(dawn_rose, dawn_blue, smoothstep(rose_from, rose_from + 0.45f, h));
    const vec3 rose_dawn = pale * 0.9f * lum / ov_luma(pale);
    const vec3 rose = mix(rose_dusk, rose_dawn, dawn);
    const vec3 graded = mix(warm, rose, smoothstep(rose_from, rose_from + mix(0.42f, 0.4f, dawn), h));
    const float s3 = s * s * s;
    // The glow joins a tight lobe, s to the 12th, and a broad one, s cubed. Looking straight at
    // the sun on the horizon they add up to 1.75 × `lum` × `dusk`; by h = 0.5 the glow has dropped
    // to 40 % of that.
    c = mix(c, graded, dusk) +
        glow * lum * dusk * (1.4f * s3 * s3 * s3 * s3 + 0.35f * s3) * (1.0f - 0.6f * smoothstep(0.0f, 0.5f, h));
  }
  return c;
}

// Neutral white up to 90 m, then a slide to the blue tint that is complete at 2000 m.
vec3 ov_haze_cool(float d) {
  const float k = smoothstep(0.6f * 150.0f, 2000.0f, d);
  return vec3{0.6f, 0.78f, 1.02f} * k + (1.0f - k);
}

float ov_haze_factor(const View& v, vec3 p, float d) {
  const float fd = v.fog_color[3] * d;
  float f = 1.0f - std::exp(-fd * fd);
  // The two hazes combine by multiplying what each lets through, so the sum of both can't pass 1
  // while each stays within 0 to 1.
  f = 1.0f - (1.0f - v.haze[0] * f) * std::exp(-d * v.haze[1]);
  const float up = std::max(p.y - v.eye[1], 0.0f) / std::max(v.haze[2], 1.0f);
  // For a point above the eye the haze is taken to thin out exponentially with height, and (1 -
  // exp(-up)) / up is its mean density along the ray. At up = 1 that is 0.632, so a transmittance
  // of 0.5 becomes 0.645. Below 0.01 the ratio is practically 1 and would run into 0 / 0, so the
  // step is skipped; points level with or below the eye keep the full haze.
  if (up > 0.01f) f = 1.0f - powf(1.0f - f, (1.0f - std::exp(-up)) / up);
  f = powf(f, 1.0f + v.haze[3]) * mix(1.0f, v.haze_lie[0], smoothstep(v.haze_lie[1] - 700.0f, v.haze_lie[1] + 100.0f, p.y));
  // A further haze that starts at 150 m. At 1350 m it has reached 63 % of `mood_grade2[2]`.
  return 1.0f - (1.0f - f) * (1.0f - v.mood_grade2[2] * (1.0f - std::exp(-std::max(d - 150.0f, 0.0f) / 1200.0f)));
}

vec3 ov_haze_color(const View& v, vec3 dir, float d) {
  return v3(v.fog_color) * mix(ov_haze_cool(d), splat(1.0f), smoothstep(1000.0f, 5000.0f, v.haze[2])) +
         ov_sunward_haze(v, dir);
}

// The sum and product grow into the thousands before the last `fract`, so a rounding difference in
// an earlier step comes out magnified. Keep the order of operations and the single precision as
// they are.
float ov_valley_hash(vec2 p) {
  float q[3] = {fract(p.x * 0.1031f), fract(p.y * 0.1031f), fract(p.x * 0.1031f)};
  const float d = q[0] * (q[1] + 33.33f) + q[1] * (q[2] + 33.33f) + q[2] * (q[0] + 33.33f);
  for (float& c : q) c += d;
  return fract((q[0] + q[1]) * q[2]);
}

// Blends the hashes of the four cell corners. The weights have zero slope at the cell borders, so
// no creases show there, and on an integer point the result is exactly that corner's hash.
float ov_valley_noise(vec2 p) {
  const vec2 i{std::floor(p.x), std::floor(p.y)};
  const vec2 f{p.x - i.x, p.y - i.y};
  const vec2 u{f.x * f.x * (3.0f - 2.0f * f.x), f.y * f.y * (3.0f - 2.0f * f.y)};
  return mix(mix(ov_valley_hash(i), ov_valley_hash(i + vec2{1, 0}), u.x),
             mix(ov_valley_hash(i + vec2{0, 1}), ov_valley_hash(i + vec2{1, 1}), u.x), u.y);
}

vec4 ov_valley_mist(const View& v, vec3 p, float d, vec3 haze_colour, vec3 dir) {
  if (v.valley[0] <= 0.0f || d <= v.valley[3]) return {};
  // The soft edge widens with distance and is twice as thick at 2500 m.
  const float soft = v.valley[2] * (1.0f + d / 2500.0f);
  // Mist density by height is 0.5 at half of `valley[2]` below the level eye height + `valley[1]`,
  // rising downwards; for a near point it reaches 0 at that level. The last factor fades the mist
  // in from `valley[3]` to 2.5 times that distance, so passing the early return makes no visible
  // edge.
  float m = smoothstep(0.0f, 1.0f, 0.5f + (v.eye[1] + v.valley[1] - 0.5f * v.valley[2] - p.y) / soft) * v.valley[0] *
            smoothstep(v.valley[3], 2.5f * v.valley[3], d);
  m = std::min(1.0f, m * v.valley_look[0] * (0.75f + 0.5f * ov_valley_noise(p.xz() / 400.0f)));
  const vec3 hz = 1.1f * haze_colour;
  const vec3 sw = ov_sunward_mist(v, dir);
  const float day = std::min(1.25f * v.valley_look[2], 1.0f);
  const vec3 colour = mix(hz, 0.33f * (hz.x + hz.y + hz.z) * vec3{1.17f, 1.15f, 1.1f}, mix(0.35f, 0.6f, day)) +
                      mix(sw, splat(0.33f * (sw.x + sw.y + sw.z) * 1.15f), 0.35f);
  return {colour.x, colour.y, colour.z, m};
}

vec4 ov_ground_mist(const View& v, vec3 p, float d, vec3 dir) {
  (void)p;
  if (v.mist[3] <= 0.0f) return {};
  // Only the stretch from 6 m to 90 m along the ray counts. Nearer than 6 m both ends coincide and
  // the opacity is 0.
  const float t0 = std::min(d, 6.0f), t1 = std::min(d, 90.0f);
  const float h = std::max(v.mist_shape[1], 0.01f);
  const float y0 = std::max(v.eye[1] + dir.y * t0 - v.mist_shape[0], 0.0f) / h;
  const float y1 = std::max(v.eye[1] + dir.y * t1 - v.mist_shape[0], 0.0f) / h;
  // Mean of exp(-y) between the two ends, from its integral: y0 = 0 and y1 = 2 give (1 - 0.135) /
  // 2 = 0.43. A nearly level ray would divide by almost nothing, so it takes the value at y0
  // instead.
  const float mean = std::fabs(y1 - y0) > 0.001f
                         ? (std::exp(-std::min(y0, 40.0f)) - std::exp(-std::min(y1, 40.0f))) / (y1 - y0)
                         : std::exp(-std::min(y0, 40.0f));
  const float opacity = v.mist_shape[3] * (1.0f - std::exp(-v.mist[3] * (t1 - t0) * clamp(mean, 0.0f, 1.0f)));
  const float toward = powf(std::max(dot(dir, v3(v.sky_sun)), 0.0f), 4.0f);
  const vec3 tint = mix(v3(v.mist), ov_luma(v3(v.mist)) * vec3{1.24f, 1.0f, 0.8f}, smoothstep(14.0f, 60.0f, d));
  const vec3 colour = tint * (1.0f + v.mist_shape[2] * toward) + v3(v.sunward) * 0.08f * v.mist_shape[2] * toward;
  return {colour.x, colour.y, colour.z, opacity};
}

float ov_storm_over(const View& v, vec2 xz) {
  if (v.storm[3] <= 0.0f) return 0.0f;
  const vec2 d = xz - vec2{v.storm[0], v.storm[1]};
  const vec2 u{v.storm_dir[0], v.storm_dir[1]};
  // a runs along the storm's direction and c across it, which lets the anvil be tested as an
  // ellipse lined up with the axes.
  const float a = dot(d, u), c = dot(d, vec2{-u.y, u.x});
  const float core = 1.0f - smoothstep(0.75f, 1.3f, length(d) / v.storm[2]);
  const float an = v.storm_dir[2];
  // The ellipse is shifted 0.45 × `an` along the direction and is longer that way than across.
  // With a radius of 1000 and `an` = 2000 its centre lies 900 ahead and its half-axes are 2100 and
  // 1640. It counts for at most 0.55 of the core.
  const float anvil = 1.0f - smoothstep(0.6f, 1.0f, length(vec2{(a - 0.45f * an) / (v.storm[2] + 0.55f * an),
                                                                   c / (v.storm[2] + 0.32f * an)}));
  return v.storm[3] * std::max(core, 0.55f * anvil);
}

vec4 ov_cloud_veil(const View& v, vec3 p, float d, vec3 dir) {
  const float density = v.cloud_veil[3] * v.cloud_veil_top[3];
  if (density <= 0.0f || v.cloud_slab[3] <= 0.0f) return {};
  const float base = v.cloud_slab[0];
  const float top = base + std::min(v.cloud_slab[1], 1400.0f);
  const float mid = 0.5f * (p.y + v.eye[1]);
  const float half_span = std::max(std::fabs(p.y - v.eye[1]) * 0.5f, 0.5f * 250.0f);
  // Share of the height span between eye and point that lies in the slab. An eye at 0 and a point
  // at 1000 with the base at 800 and the top at 1000 or more give 200 / 1000 = 0.2. The span is at
  // least 250 high, so a level ray doesn't divide by zero.
  const float inside =
      std::max(std::min(mid + half_span, top) - std::max(mid - half_span, base), 0.0f) / (2.0f * half_span);
  if (inside <= 0.0f) return {};
  const float a = 1.0f - std::exp(-0.35f * d * inside * density);
  float t_in = 0.0f;
  if (v.eye[1] < base) {
    // Distance along the ray to the slab's near face, or 0 when the eye is already within it. The
    // floor on the slope lets a flat ray produce a huge distance, which the min with d then cuts
    // back.
    t_in = (base - v.eye[1]) / std::max(dir.y, 0.0001f);
  } else if (v.eye[1] > top) {
    t_in = (v.eye[1] - top) / std::max(-dir.y, 0.0001f);
  }
  t_in = std::min(t_in, d);
  const float sd = 0.55f * t_in;
  const float fd = 0.3f * v.fog_color[3] * sd;
  float f = 1.0f - (1.0f - v.haze[0] * (1.0f - std::exp(-fd * fd))) * std::exp(-sd * v.haze[1]);
  f = std::max(f, v.cloud_light_dir[3] * smoothstep(4000.0f, 20000.0f, t_in));
  const vec3 seen = mix(v3(v.cloud_veil), v3(v.cloud_veil_top), ov_rise(base, top, v.eye[1]));
  const vec3 colour = mix(seen, v3(v.fog_color) * ov_haze_cool(sd) + ov_sunward_haze(v, dir), f);
  return {colour.x, colour.y, colour.z, a * v.cloud_slab[3]};
}

// Returns the light the air adds in xyz and the share of the background it lets through in w. xyz
// is already weighted by opacity, so a caller must not multiply it by 1 - w again.
vec4 ov_air_terms(const View& v, vec3 p) {
  const vec3 to = p - v3(v.eye);
  const float d = length(to);
  const vec3 dir = to / std::max(d, 0.0001f);
  const float f = ov_haze_factor(v, p, d);
  const vec3 haze_colour = ov_haze_color(v, dir, d);
  vec3 rgb = haze_colour * f;
  float a = 1.0f - f;
  // Each layer covers what has gathered so far, so the order matters: valley mist, then ground
  // mist, then cloud on top. With w = 0.5 after the haze, a layer of opacity 0.2 leaves 0.4.
  for (const vec4& layer : {ov_valley_mist(v, p, d, haze_colour, dir), ov_ground_mist(v, p, d, dir),
                            ov_cloud_veil(v, p, d, dir)}) {
    rgb = rgb * (1.0f - layer.w) + layer.xyz() * layer.w;
    a *= 1.0f - layer.w;
  }
  // The storm scales both the added light and the transmittance, so it darkens the surface and the
  // air in front of it alike.
  if (v.storm_dir[3] > 0.0f) {
    const float k = 1.0f - v.storm_dir[3] * ov_storm_over(v, p.xz());
    rgb = rgb * k;
    a *= k;
  }
  return {rgb.x, rgb.y, rgb.z, a};
}

vec3 ov_air_apply(vec3 c, vec4 t) {
  // Thicker air also drains colour from the surface: nothing at a transmittance of 0.95 or more,
  // up to 22 % grey from about 0.58 down.
  const float g = clamp(0.6f * (0.95f - t.w), 0.0f, 0.22f);
  return mix(c, grey(c), g) * t.w + t.xyz();
}

vec3 world_air(const View& v, vec3 c, vec3 p) { return ov_air_apply(c, ov_air_terms(v, p)); }

// Gives the previous position minus the current one in texture units: 0.5 takes the -1..1 range to
// 0..1 and the minus sign flips y. `motion[0]` and `motion[1]` are taken off the current position
// only. For x at 0.2 now and 0.1 before, with no offset, the result is -0.05.
vec2 ov_motion(const View& v, vec3 now, vec3 before) {
  const auto apply = [](const Mat4& m, vec3 p) {
    return vec4{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14], m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15]};
  };
  const vec4 c = apply(v.view_proj, now);
  const vec4 q = apply(v.prev_view_proj, before);
  // A point at or behind the eye plane has no usable projection, so it reports no motion.
  if (c.w <= 0.00001f || q.w <= 0.00001f) return {};
  const vec2 m{(q.x / q.w - (c.x / c.w - v.motion[0])) * 0.5f, (q.y / q.w - (c.y / c.w - v.motion[1])) * -0.5f};
  constexpr float kLimit = 4.0f;
  // Written so that NaN fails the comparison too and ends as zero motion.
  return std::abs(m.x) < kLimit && std::abs(m.y) < kLimit ? m : vec2{};
}

// Each shelter takes two rows: the first holds the centre and the cosine and sine of the turn, the
// second the half-sizes and the y range. The count is capped at 32, so rows 0 to 63 are the
// furthest this reads.
float ov_sheltered(const View& v, vec3 p) {
  const int n = static_cast<int>(clamp(v.shelter_n[0], 0.0f, 32.0f));
  for (int i = 0; i < n; ++i) {
    const auto& r0 = v.shelter[2 * i];
    const auto& r1 = v.shelter[2 * i + 1];
    if (p.y < r1[2] || p.y > r1[3]) continue;
    const vec2 d = p.xz() - vec2{r0[0], r0[1]};
    const vec2 q{d.x * r0[2] - d.y * r0[3], d.x * r0[3] + d.y * r0[2]};
    if (std::fabs(q.x) <= r1[0] && std::fabs(q.y) <= r1[1]) return 1.0f;
  }
  return 0.0f;
}

float ov_snow_falls(const View& v, float y) { return ov_rise(v.snow[1] - v.snow[2], v.snow[1] + v.snow[2], y); }
float ov_snow_lying(const View& v, float y) { return v.snow[0] * ov_snow_falls(v, y); }

float ov_wet(const View& v, vec3 p) {
  // Wetness gives way to snow over the same height band in which snow sets in, so the two trade
  // off instead of adding up.
  const float wet = v.weather[0] * (1.0f - ov_snow_falls(v, p.y));
  if (!(wet > 0.0f)) return 0.0f;
  return wet * (1.0f - ov_sheltered(v, p));
}

float ov_snow_cover(const View& v, vec3 p, vec3 n) {
  if (v.snow[0] <= 0.001f) return 0.0f;
  const vec2 w = p.xz() + vec2{v.cloud_drift[0], v.cloud_drift[1]};
  // `rag` lies within ±0.5 and roughens the cover twice: it moves the snow line by up to 30 m and
  // shifts the slope limit by up to 0.1.
  const float rag = 0.65f * ov_valley_noise(0.21f * w) + 0.35f * ov_valley_noise(0.9f * w) - 0.5f;
  const float depth = v.snow[0] * ov_snow_falls(v, p.y + 60.0f * rag);
  const float cover =
      smoothstep(0.3f, 0.75f, n.y + 0.2f * rag) * smoothstep(0.05f, 0.45f, 1.2f * depth + 0.5f * rag * (1.0f - depth));
  return cover * (1.0f - ov_sheltered(v, p));
}

vec3 terrain_fill(const View& v, vec3 n) {
  // A constant plus one term per axis of the normal. Such a sum can go negative for some
  // directions, so each channel is held at 0.
  return max(v3(v.terrain_fill[0]) + v3(v.terrain_fill[1]) * n.x + v3(v.terrain_fill[2]) * n.y +
                 v3(v.terrain_fill[3]) * n.z,
             splat(0.0f));
}

float terrain_sun_on(const View& v, const LandGrid& grid, vec3 p, int ch) {
  if (v.terrain_sun[3] <= 0.0f) return 1.0f;
  const vec2 g = (p.xz() - vec2{v.terrain_sun[0], v.terrain_sun[1]}) * v.terrain_sun[2];
  const vec2 size{v.terrain_sun2[0], v.terrain_sun2[1]};
  // Points off the grid count as fully sunlit. The negated form sends NaN coordinates the same
  // way, before they are cast to an index.
  if (!(g.x >= 0.0f && g.y >= 0.0f && g.x <= size.x - 1.0f && g.y <= size.y - 1.0f)) return 1.0f;
  // Stopping at size - 2 leaves room for the right and lower neighbour. On a grid 10 wide, g.x = 9
  // gives cell 8 with a fraction of 1, which reads texel 9.
  const vec2 cell{clamp(std::floor(g.x), 0.0f, std::max(size.x - 2.0f, 0.0f)),
                  clamp(std::floor(g.y), 0.0f, std::max(size.y - 2.0f, 0.0f))};
  const vec2 f = g - cell;
  const auto at = [&](int dx, int dy) {
    const auto x = static_cast<std::uint32_t>(cell.x) + dx, y = static_cast<std::uint32_t>(cell.y) + dy;
    // The size comes from the view but the row stride from the grid, so both must describe the
    // same grid.
    return grid.texels[y * grid.width + x][ch];
  };
  const float height = mix(mix(at(0, 0), at(1, 0), f.x), mix(at(0, 1), at(1, 1), f.x), f.y);
  const float soft = v.terrain_sun2[2];
  const float lit = ov_rise(-soft, soft, p.y + v.origin[1] - height + v.terrain_sun2[3]);
  return mix(1.0f, lit, v.terrain_sun[3]);
}

float cloud_shadow(const View& v, float mask, vec3 p) {
  if (v.reach[0] <= 0.0f) return 1.0f;
  const vec2 slope{v.reach[1], v.reach[2]};
  // The storm is looked up where the line from p along `slope` reaches 3000 above the slab's base,
  // so its shadow falls displaced from the storm itself. The stronger of mask and storm wins; they
  // don't add.
  const float o = std::max(mask, ov_storm_over(v, p.xz() + slope * (v.cloud_slab[0] + 3000.0f - p.y)));
  return 1.0f - v.reach[0] * o;
}

// Returns the first building with a room around p, or -1. The cheap distance and height test comes
// first, and `reach[b][2]` is compared with a squared distance, so it must hold the radius
// squared.
int indoor_slot(const Indoors& in, vec3 p) {
  const std::uint32_t n = std::min(in.count[0], 8u);
  for (std::uint32_t b = 0; b < n; ++b) {
    const vec2 dr = p.xz() - vec2{in.reach[b][0], in.reach[b][1]};
    if (dot(dr, dr) > in.reach[b][2] || p.y < in.span[b][0] || p.y > in.span[b][1]) continue;
    const vec2 d = p.xz() - vec2{in.place[b][0], in.place[b][1]};
    const float c = in.place[b][2], s = in.place[b][3];
    const vec2 q{d.x * c - d.y * s, d.x * s + d.y * c};
    const std::uint32_t first = std::min(in.index[b][0], 48u);
    // Keeps a bad range inside the 48 rooms: a start of 46 and a count of 5 end at 48.
    const std::uint32_t end = first + std::min(in.index[b][1], 48u - first);
    for (std::uint32_t r = first; r < end; ++r) {
      const auto& rect = in.room[r];
      if (q.x >= rect[0] && q.x <= rect[2] && q.y >= rect[1] && q.y <= rect[3] && p.y >= in.room_y[r][0] &&
          p.y <= in.room_y[r][1]) {
        return static_cast<int>(b);
      }
    }
  }
  return -1;
}

vec3 indoor_light(const Indoors& in, vec3 p, vec3 n, int b) {
  vec3 light = v3(in.dim);
  // The low 16 bits hold the first entry and the high 16 the count: 0x0003000A means entries 10,
  // 11 and 12. The flames below use the same packing with a limit of 32.
  std::uint32_t packed = in.index[b][2];
  std::uint32_t first = std::min(packed & 0xffffu, 48u);
  std::uint32_t end = first + std::min(packed >> 16u, 48u - first);
  for (std::uint32_t k = first; k < end; ++k) {
    const vec3 w = v3(in.open_at[k]) - p;
    const float d = length(w);
    const vec3 to = w / std::max(d, 0.001f);
    const vec3 facing{in.open_dir[k][0], 0.0f, in.open_dir[k][1]};
    // `to` runs from the point to the opening, so the minus sign makes this positive for points on
    // the side that `open_dir` faces.
    const float into = std::max(-dot(facing, to), 0.0f);
    const float on = 0.8f * std::max(dot(n, to), 0.0f) + 0.2f;
    // Each opening is capped at 0.7, so standing right beside one doesn't blow out the surface.
    light = light + v3(in.day) * std::min(in.open_at[k][3] * (0.06f + 1.3f * into * into) * on / (1.0f + 0.6f * d * d), 0.7f);
  }
  packed = in.index[b][3];
  first = std::min(packed & 0xffffu, 32u);
  end = first + std::min(packed >> 16u, 32u - first);
  for (std::uint32_t k = first; k < end; ++k) {
    const vec3 w = v3(in.flame_at[k]) - p;
    const float d = length(w);
    // Falls to 0 at the flame's own radius, so no edge shows where its light ends.
    const float near = clamp(1.0f - d / std::max(in.flame_at[k][3], 0.01f), 0.0f, 1.0f);
    const float fall = near * near / (1.0f + 0.35f * d * d);
    const float lam = 0.8f * std::max(dot(n, w / std::max(d, 0.001f)), 0.0f) + 0.2f;
    light = light + v3(in.flame_col[k]) * fall * lam;
  }
  return min(light, splat(2.4f));
}

vec3 indoor_shade(const Indoors& in, vec3 albedo, vec3 n, vec3 p, vec3 sun_lit, vec3 ao, int b) {
  // Occlusion dims the room light only; the sun part already carries its shadow.
  return albedo * kInvPi * sun_lit + albedo * indoor_light(in, p, n, b) * ao;
}

// A cubic in visibility that brightens occlusion on pale surfaces, as if light bounced within the
// crease. Visibility 0.5 at full strength gives 0.81 for albedo 0.8. For black the cubic gives
// 0.46, and the max restores 0.5, so the result never falls below plain visibility.
vec3 ov_ao(float visibility, vec3 albedo, float strength) {
  const float x = mix(1.0f, visibility, strength);
  const vec3 a = 2.0404f * albedo - 0.3324f, b = -4.7951f * albedo + 0.6417f, c = 2.7552f * albedo + 0.6903f;
  return max(splat(x), ((x * a + b) * x + c) * x);
}

// Lets light reach past the edge facing away. With `light[0]` = 0.25, nl = 0 gives 0.2 and nl =
// -0.25 gives 0.
float ov_wrap(const View& v, float nl) { return clamp((nl + v.light[0]) / (1.0f + v.light[0]), 0.0f, 1.0f); }

vec3 lamp_light(const View& v, vec3 p, vec3 n) {
  vec3 sum{};
  for (int i = 0; i < 8; ++i) {
    const auto& colour = v.lamp_colors[i];
    if (colour[0] + colour[1] + colour[2] <= 0.0f) continue;
    const vec3 to = v3(v.lamps[i]) - p;
    const float d = length(to);
    const float r = v.lamps[i][3];
    // Also skips a lamp of radius 0, which keeps the division below valid.
    if (d >= r) continue;
    const float k = d / r;
    const float ease = clamp(1.0f - k * k * k * k, 0.0f, 1.0f);
    const float falloff = ease * ease / std::max(powf(d, 1.4f), 0.01f);
    sum = sum + v3(colour) * falloff * ov_wrap(v, dot(n, to / std::max(d, 0.0001f)));
  }
  return sum;
}

vec3 shade_occluded(const View& v, const Indoors& in, vec3 albedo, vec3 n, vec3 p, float shadow, float open, vec3 ao,
                    float green_keep, float reach) {
  const vec3 canopy_light{0.94f, 1.07f, 0.6f};
  const vec3 sun = v3(v.sun_color) * reach;
  const float nl = dot(n, v3(v.sun_dir));
  const float wrapped = ov_wrap(v, nl);
  const float lit = wrapped * shadow;
  // Indoor points leave here, so the sky fill, lamps, rim, snow tint and wetness below apply
  // outdoors only.
  if (const int slot = indoor_slot(in, p); slot >= 0) return indoor_shade(in, albedo, n, p, sun * lit, ao, slot);
  const float top = std::max(std::max(albedo.x, albedo.y), 0.0001f);
  // High for surfaces with red near or above green and little blue. Together with `green` it pulls
  // the shade tint towards grey, so a coloured shade doesn't muddy such surfaces.
  const float warm = smoothstep(0.55f, 0.85f, albedo.x / std::max(albedo.y, 0.0001f)) *
                     smoothstep(0.25f, 0.55f, (top - albedo.z) / top);
  // Canopy tint grows as the sky closes, is full at `open` = 0.45 or less, and fades out as the
  // sun sets.
  const float leafy = clamp((1.0f - open) / 0.55f, 0.0f, 1.0f) * smoothstep(-0.05f, 0.1f, v.sky_sun[1]);
  const vec3 shade0 = mix(v3(v.shade), ov_luma(v3(v.shade)) * canopy_light, 0.85f * leafy);
  const float green = green_keep * smoothstep(1.05f, 1.35f, albedo.y / std::max(std::max(albedo.x, albedo.z), 0.0001f));
  const vec3 tint = mix(shade0, grey(shade0), std::max(0.6f * warm, 0.55f * green));
  // Is largest where the surface faces the sun but is shadowed, and 0 both in full light and on
  // faces turned away.
  const float shadow_sky = v.shade[3] * wrapped * (1.0f - shadow);
  const vec3 sky = mix(v3(v.ground_light), v3(v.ambient), 0.5f * n.y + 0.5f);
  const vec3 bounce = sun * v3(v.bounce_tint) * v.rim_tint[3] * clamp(0.5f - 0.5f * n.y, 0.0f, 1.0f) *
                      (0.35f + 0.65f * shadow) * std::max(v.sun_dir[1], 0.0f);
  vec3 around = sky * open * mix(splat(1.0f), canopy_light, 0.6f * leafy) * mix(tint, splat(1.0f), lit) + bounce +
                sun * tint * shadow_sky + terrain_fill(v, n) * open;
  around = mix(around, ov_luma(around) * mix(vec3{0.95f, 0.99f, 1.06f}, vec3{0.88f, 0.88f, 1.14f}, 1.0f - lit),
               0.85f * ov_snow_lying(v, p.y));
  around = mix(around, grey(around), 0.5f * green);
  const vec3 cool = ov_luma(albedo) * mix(splat(1.0f), tint / std::max(ov_luma(tint), 0.0001f), 0.7f);
  const float lean = 0.3f * (1.0f - 0.8f * std::max(warm, green));
  // The fill's albedo leans towards the shade tint at the surface's own luminance, mainly in
  // shadow and with the sun well up. Warm and green surfaces lean less.
  const vec3 albedo_fill = mix(albedo, cool, lean * (1.0f - lit) * smoothstep(0.2f, 0.4f, v.sky_sun[1]));
  const vec3 to_eye = v3(v.eye) - p;
  const vec3 view_dir = to_eye / std::max(length(to_eye), 0.0001f);
  vec3 rim{};
  if (v.light[1] > 0.0f) {
    rim = sun * v3(v.rim_tint) * albedo * kInvPi * v.light[1] *
          powf(std::max(1.0f - clamp(dot(n, view_dir), 0.0f, 1.0f), 1e-8f), v.light[2]) *
          clamp(0.5f * nl + 0.5f, 0.0f, 1.0f) * shadow;
  }
  // Occlusion applies to fill, shadow and rim light but not to direct sun and lamps.
  vec3 c = albedo * kInvPi * (sun * lit + lamp_light(v, p, n)) + albedo_fill * kInvPi * around * ao +
           sun * tint * tint * kInvPi * 0.035f * shadow_sky * ao + rim * ao;
  const float wet = ov_wet(v, p);
  const float snowy = smoothstep(0.55f, 0.75f, std::min(std::min(albedo.x, albedo.y), albedo.z));
  c = c * (1.0f - 0.22f * wet * (1.0f - 0.8f * snowy));
  if (wet > 0.01f) {
    const vec3 r = reflect(-view_dir, n);
    // The reflected ray is lifted to at least 0.05, so a ray heading into the ground still picks
    // up sky colour near the horizon.
    const vec3 seen = ov_sky_gradient(v, {r.x, std::max(r.y, 0.05f), r.z});
    const vec3 sky_seen = mix(seen, grey(seen), 0.5f) * ao;
    const float dist = length(to_eye);
    const float rim_share = 1.0f - clamp(dot(n, view_dir), 0.0f, 1.0f);
    // Reflection is 3 % head-on and climbs to full at grazing angles, then fades between 25 and 90
    // m.
    const float fres = (0.03f + 0.97f * rim_share * rim_share * rim_share * rim_share * rim_share) *
                       (1.0f - smoothstep(25.0f, 90.0f, dist));
    const float up = smoothstep(0.45f, 0.9f, n.y) * (1.0f - 0.75f * green_keep) * (1.0f - 0.7f * snowy);
    const vec2 w = p.xz() + vec2{v.cloud_drift[0], v.cloud_drift[1]};
    // Puddles need noise above 0.7 and nearly flat ground: none at n.y = 0.82, full from 0.95.
    // They vanish with distance by 70 m.
    const float pool =
        smoothstep(0.7f, 0.82f, 0.7f * ov_valley_noise(0.45f * w) + 0.3f * ov_valley_noise(1.7f * w)) *
        smoothstep(0.82f, 0.95f, n.y) * (1.0f - green_keep) * (1.0f - snowy) * (1.0f - smoothstep(30.0f, 70.0f, dist));
    c = mix(c, 0.55f * c, pool * wet);
    c = c + sky_seen * (wet * up * (0.05f * fres + 0.012f) + wet * pool * (0.025f + 0.16f * fres));
    // Rain rings are left out of the twin: cases keep rain at 0.
  }
  return c;
}

vec3 shade_solid(const View& v, const Indoors& in, vec3 albedo, vec3 n, vec3 p, float shadow, float visibility,
                 float reach) {
  // Full openness and no `green_keep` switch off the canopy tint and the green handling, leaving
  // the plain opaque case.
  return shade_occluded(v, in, albedo, n, p, shadow, 1.0f, ov_ao(visibility, albedo, 1.0f), 0.0f, reach);
}

}  // namespace ov_render::testing::twin
