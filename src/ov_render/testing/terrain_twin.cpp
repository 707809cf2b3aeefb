/*
 * Computes terrain colours and blend weights on the CPU from hashed noise, with no state kept
 * between calls. lhash turns a lattice point into a value through pcg_hash, and gnoise blends four
 * of these for the edge, trail and grass functions; far_turf_base, canopy_mid and far_turf use the
 * prelude twin's noise instead. plain_grass_surface ties the turf pieces together: near turf,
 * distant turf, canopy, night tint and flowers are blended in that order, so each covers what came
 * before.
 */
#include "ov_render/testing/terrain_twin.hpp"

#include "ov_render/testing/prelude_twin.hpp"

#include <array>
#include <bit>
#include <cmath>

namespace ov_render::testing::terrain_twin {

using namespace glsl;

namespace {
float luma(vec3 c) { return dot(c, vec3{0.2126f, 0.7152f, 0.0722f}); }
vec2 floor2(vec2 p) { return {std::floor(p.x), std::floor(p.y)}; }
vec2 add(vec2 p, float s) { return {p.x + s, p.y + s}; }
}  // namespace

std::uint32_t pcg_hash(std::uint32_t v) {
  const std::uint32_t s = v * 747796405u + 2891336453u;
  const std::uint32_t w = ((s >> ((s >> 28u) + 4u)) ^ s) * 277803737u;
  return (w >> 22u) ^ w;
}

float lhash(vec2 p) {
  std::uint32_t x = std::bit_cast<std::uint32_t>(p.x), y = std::bit_cast<std::uint32_t>(p.y);
  // Minus zero equals zero but has other bits. Without this mapping a lattice corner at -0.0 would
  // hash unlike the same corner reached as -1 + 1.
  x = x == 0x80000000u ? 0u : x;
  y = y == 0x80000000u ? 0u : y;
  // The divisor rounds to 2^32 in single precision, as do the largest hashes, so the result runs
  // from 0 to 1 with 1 included.
  return static_cast<float>(pcg_hash(x ^ pcg_hash(y))) / 4294967295.0f;
}

float gnoise(vec2 p) {
  const vec2 i = floor2(p);
  const vec2 f{p.x - i.x, p.y - i.y};
  const vec2 u{f.x * f.x * (3.0f - 2.0f * f.x), f.y * f.y * (3.0f - 2.0f * f.y)};
  return mix(mix(lhash(i), lhash({i.x + 1.0f, i.y}), u.x), mix(lhash({i.x, i.y + 1.0f}), lhash({i.x + 1.0f, i.y + 1.0f}), u.x),
             u.y);
}

float gb_fade(float t, float h_grass, float h_earth) {
  // With equal heights the sharp step is centred on t = 0.5, as 0.85 - 0.35 = 0.5; higher earth
  // moves it to a smaller t. The result is 60% this step and 40% a wide fade, and the last factor
  // forces 0 at t = 0.
  const float x = 1.7f * t - 0.35f + 0.9f * (h_earth - h_grass);
  const float w = 0.03f;
  return mix(smoothstep(0.5f - w, 0.5f + w, x), smoothstep(0.08f, 0.92f, t), 0.4f) * smoothstep(0.0f, 0.06f, t);
}

float gb_over(float t, float ha, float hb) {
  // For heights within 0 to 1 the ends are exact: at t = 0, x is at most 0.25, which gives 0, and
  // at t = 1 at least 0.75, which gives 1.
  const float x = 1.5f * t - 0.25f + 0.5f * (hb - ha);
  const float w = 0.015f;
  return smoothstep(0.5f - w, 0.5f + w, x);
}

float mat_edge(vec2 m, float share, float scale, float seed) {
  const float fnz = 0.62f * gnoise(add(scale * m, 11.3f + 7.7f * seed)) + 0.38f * gnoise(add(3.6f * scale * m, 4.7f + 3.1f * seed));
  const float fu = clamp((fnz - 0.5f) * 2.4f + 0.5f, 0.0f, 1.0f);
  const float warp =
      0.22f * (gnoise(add(1.9f * m, 23.1f + 5.3f * seed)) - 0.5f) + 0.1f * (gnoise(add(6.1f * m, 2.9f * seed)) - 0.5f);
  // The warp is at most 0.16 either way, so the result lies between share - 1.16 and share + 0.16.
  return share - fu + warp;
}

// Subtracts the shares, which add up to 1, until the pick is used up: 0.5 leaves 0.2, 0.04, then
// -0.1, which gives 2. A pick left above 0 by rounding or by being too large falls back to 0.
int sown_crop(float pick) {
  constexpr std::array<float, 8> kShare{0.3f, 0.16f, 0.14f, 0.16f, 0.08f, 0.08f, 0.05f, 0.03f};
  for (int i = 0; i < 8; ++i) {
    pick -= kShare[static_cast<std::size_t>(i)];
    if (pick <= 0.0f) return i;
  }
  return 0;
}

vec2 snow_kind(vec3 tint, float mark) {
  const float blue_k = tint.z / std::max(tint.x, 0.001f);
  // Low marks go by the ratio of blue to red: 1.5 gives {0, 1}. Higher marks ignore the tint: 4
  // gives {0, 1}, 5 gives {1, 1}.
  if (mark < 3.5f) return {smoothstep(1.6f, 1.72f, blue_k), smoothstep(1.3f, 1.42f, blue_k)};
  return {mark >= 4.5f ? 1.0f : 0.0f, 1.0f};
}

int stone_index(vec4 c) {
  // Adding 0.5 before truncation rounds to the nearest index: 0.6 over 0.2 gives 3. The floor on
  // c.x avoids a division by zero.
  const int i = static_cast<int>(c.z / std::max(c.x, 0.001f) + 0.5f);
  return std::clamp(i, 0, 5);
}

vec3 mood_turf(vec3 u, vec3 c, float wide, float fine, float stroke, float far) {
  const float green = smoothstep(0.0f, 0.03f, c.y - std::max(c.x, c.z));
  const float lum = luma(c);
  const float detail = 0.6f * clamp(lum / 0.081f, 0.3f, 2.4f);
  // Distance trades the contrast of `wide` for a higher base, so brightness barely shifts: at wide
  // = 0.5 these terms give 0.93 near and 0.97 far.
  vec3 turf = u * detail * ((mix(0.56f, 0.84f, far) + mix(0.74f, 0.26f, far) * wide + 0.34f * fine) * (0.66f + 0.68f * stroke));
  turf = turf * mix(splat(1.0f), vec3{1.75f, 1.5f, 0.95f}, far);
  turf = turf * mix(vec3{0.92f, 1.0f, 1.12f}, vec3{1.12f, 1.03f, 0.82f}, wide);
  const vec3 hue = c / std::max(lum, 1e-4f) / vec3{0.43f, 1.25f, 0.21f};
  const vec3 clamped{clamp(hue.x, 0.6f, 1.6f), clamp(hue.y, 0.6f, 1.6f), clamp(hue.z, 0.6f, 1.6f)};
  turf = turf * mix(splat(1.0f), clamped, 0.5f);
  const float bare = smoothstep(0.44f, 0.58f, 0.6f * wide + 0.4f * fine) * (1.0f - 0.85f * far);
  turf = mix(turf, vec3{1.25f, 0.92f, 0.42f} * (u.y * detail * (0.8f + 0.4f * stroke)), 0.75f * bare);
  return mix(c, turf, green);
}

namespace {
float ft_hash(vec2 p) { return twin::ov_valley_hash(p); }
float ft_noise(vec2 p) { return twin::ov_valley_noise(p); }
vec3 grey(vec3 c) { return splat(luma(c)); }
float green_of(vec3 c, float e1) { return smoothstep(0.0f, e1, c.y - std::max(c.x, c.z)); }
}  // namespace

vec3 far_turf_base(vec2 m, vec3 turf) {
  const float wide = ft_noise(add(m * 0.16f, 3.7f));
  const float mid = ft_noise(add(m * 0.55f, 9.1f));
  const float stroke_a = ft_noise(add(vec2{dot(m, {0.92f, 0.39f}) * 0.16f, dot(m, {-0.39f, 0.92f}) * 0.9f}, 31.0f));
  const float stroke_b = ft_noise(vec2{dot(m, {0.5f, -0.87f}) * 0.05f + 3.0f, dot(m, {0.87f, 0.5f}) * 0.28f});
  const float stroke = 0.5f * (stroke_a + stroke_b);
  vec3 col = turf * vec3{1.3f, 0.98f, 0.5f} * ((0.82f + 0.22f * wide + 0.18f * mid) * (0.74f + 0.52f * stroke));
  // canopy_mid samples this same noise, m * 0.045 + 17, so dry patches and bright canopy tend to
  // coincide; change both together.
  const float dry = smoothstep(0.5f, 0.78f, 0.6f * ft_noise(add(m * 0.045f, 17.0f)) + 0.25f * wide + 0.15f * stroke_a);
  col = mix(col, turf.y * vec3{1.18f, 1.02f, 0.3f} * (0.85f + 0.3f * mid), 0.75f * dry);
  const float dark = smoothstep(0.58f, 0.8f, 0.6f * stroke_b + 0.4f * (1.0f - mid));
  col = col * mix(splat(1.0f), vec3{0.68f, 0.8f, 0.95f}, 0.7f * dark);
  return col * mix(vec3{0.94f, 1.0f, 1.08f}, vec3{1.08f, 1.03f, 0.86f}, wide);
}

vec3 canopy_mid(vec2 m, vec3 turf) {
  const float big = 0.55f * ft_noise(add(m * 0.045f, 17.0f)) + 0.45f * ft_noise(add(m * 0.14f, 3.7f));
  vec3 col = turf * vec3{1.0f, 1.0f, 0.8f};
  col.x = std::min(col.x, 0.45f * col.y);
  return col * (0.85f + 0.6f * smoothstep(0.25f, 0.75f, big));
}

vec3 far_turf(vec2 m, vec3 turf, float px) {
  const vec3 c = far_turf_base(m, turf);
  const vec2 cell = floor2(m / 0.4f);
  const float p = px / 0.4f;
  // About 7% of the cells carry a speck. As a pixel grows from 0.6 to 2 cells, single specks would
  // alias, so they fade into their average of 0.07; px = 0.52 is 1.3 cells, halfway.
  const float speck = (ft_hash(add(cell, 71.3f)) >= 0.93f ? 1.0f : 0.0f) * (1.0f - smoothstep(0.6f, 2.0f, p));
  const float speck_mean = 0.07f * smoothstep(0.6f, 2.0f, p);
  const float kind = ft_hash(add(cell, 13.1f));
  const vec3 bloom = kind < 0.45f  ? vec3{1.9f, 1.8f, 0.7f}
                     : kind < 0.7f ? vec3{1.9f, 1.9f, 1.7f}
                     : kind < 0.85f ? vec3{1.2f, 0.8f, 1.6f}
                                    : vec3{1.9f, 1.3f, 0.25f};
  return mix(c, bloom * turf.y, 0.8f * speck + 0.5f * speck_mean);
}

vec3 mood_leaf(const View& v, vec3 c, float amount) {
  const float green = green_of(c, 0.06f) * amount;
  vec3 moody = mix(grey(c), c, v.foliage[3]) * v3(v.foliage);
  moody = mix(moody, luma(c) * v3(v.foliage_to), v.foliage_to[3]);
  return mix(c, moody, green);
}

vec3 mood_floor(const View& v, vec3 c, float amount) {
  const float green = green_of(c, 0.06f) * amount;
  // mood_leaf gets 1 because `amount` is already in this weight; passing it on would apply it
  // twice.
  return mix(c, mood_leaf(v, c, 1.0f) * v3(v.floor_green), green);
}

vec3 night_green(const View& v, vec3 c) {
  const float night = 1.0f - smoothstep(-0.05f, 0.03f, v.sky_sun[1]);
  return mix(c, luma(c) * vec3{0.84f, 0.97f, 1.06f} * 0.85f, 0.42f * night);
}

vec3 far_dry(const View& v, vec3 c, float dist) {
  const float k = v.mood_grade3[1] * smoothstep(200.0f, 1200.0f, dist) * green_of(c, 0.05f);
  // k is 0 up to a distance of 200, and the colour then passes through unchanged; at 700 the
  // distance factor is 0.5.
  return k > 0.0f ? mix(c, vec3{1.27f, 0.98f, 0.4f} * luma(c) * 1.2f, k) : c;
}

float trail_reach(vec2 m, float trail) {
  // Stays within -0.75 to 0.75, so the edge shifts by at most 0.165: a trail weight of 0.25
  // exceeds the 0.08 limit at every point.
  const float ragged = gnoise(1.4f * m) - 0.5f + 0.5f * (gnoise(add(4.3f * m, 6.1f)) - 0.5f);
  return trail + 0.22f * ragged;
}

vec3 plain_grass_surface(const View& v, vec3 world, float px) {
  const vec3 layer = twin::srgb_to_linear(vec3{50.0f, 82.0f, 38.0f} / 255.0f);
  const vec3 gcol = layer * vec3{1.1f, 1.2f, 0.9f};
  const vec2 m{world.x + v.cloud_drift[0], world.z + v.cloud_drift[1]};
  const vec3 eye = v3(v.eye);
  const float dist = length(world - eye);
  const vec3 u = v3(v.mood_turf);
  // Turf and grading.
  const float turf_a = gnoise({1.3f * dot(m, {0.92f, 0.39f}), 7.5f * dot(m, {-0.39f, 0.92f})});
  const float turf_b = gnoise({1.3f * dot(m, {0.5f, -0.87f}) + 7.0f, 7.5f * dot(m, {0.87f, 0.5f})});
  float stroke = mix(turf_a, turf_b, smoothstep(0.4f, 0.6f, gnoise(add(0.3f * m, 5.0f))));
  const float far = smoothstep(18.0f, 110.0f, dist);
  const float turf_c = gnoise(add(vec2{0.16f * dot(m, {0.92f, 0.39f}), 0.9f * dot(m, {-0.39f, 0.92f})}, 31.0f));
  const float turf_d = gnoise({0.05f * dot(m, {0.5f, -0.87f}) + 3.0f, 0.28f * dot(m, {0.87f, 0.5f})});
  stroke = mix(stroke, 0.5f * (turf_c + turf_d), far);
  const float green = green_of(gcol, 0.03f);
  vec3 surface =
      mood_floor(v, mood_turf(u, gcol, gnoise(add(0.16f * m, 3.7f)), gnoise(add(1.1f * m, 9.1f)), stroke, far), 1.0f);
  surface = mix(surface, far_turf(m, u, px), far * green);
  const vec3 under = mood_floor(v, canopy_mid(m, u), 1.0f) *
                     mix(vec3{0.34f, 0.42f, 0.36f} * (0.75f + 0.5f * stroke), splat(1.0f), smoothstep(8.0f, 70.0f, dist));
  // Where green is 1, only 5% of the layers so far shows through. `under` is darkened up close and
  // left as it is beyond 70.
  surface = mix(surface, under, 0.95f * green);
  surface = mix(surface, night_green(v, surface), green);
  // Wild flowers far off.
  const float bloom_in = smoothstep(32.0f, 75.0f, dist) * green;
  const float drift = smoothstep(0.6f, 0.76f, 0.7f * gnoise(add(0.043f * m, 21.3f)) + 0.3f * gnoise(add(0.19f * m, 4.4f))) *
                      smoothstep(0.42f, 0.7f, gnoise(add(0.75f * m, 13.0f))) *
                      (0.5f + 0.5f * smoothstep(0.35f, 0.65f, gnoise(add(0.23f * m, 71.0f))));
  const float kind = gnoise(add(0.017f * m, 60.0f));
  const vec3 bloom = kind < 0.4f    ? vec3{0.3f, 0.17f, 0.52f}
                     : kind < 0.55f ? vec3{0.72f, 0.72f, 0.64f}
                     : kind < 0.7f  ? vec3{0.72f, 0.52f, 0.08f}
                                    : vec3{0.58f, 0.1f, 0.07f};
  const float speck = smoothstep(0.66f, 0.76f, gnoise(add(3.3f * m, 40.0f)));
  // Flowers come after night_green, so it does not tint them. Specks give way to an even 0.34 as
  // px goes from 0.08 to 0.3, and from 1.6 on the weight drops to at most 0.34 * 0.4 = 0.136.
  return mix(surface, bloom,
             drift * bloom_in * mix(0.9f * speck, 0.34f, smoothstep(0.08f, 0.3f, px)) * (1.0f - 0.6f * smoothstep(0.5f, 1.6f, px)));
}

}  // namespace ov_render::testing::terrain_twin
