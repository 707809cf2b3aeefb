#include "ov_render/testing/terrain_twin.hpp"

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
  x = x == 0x80000000u ? 0u : x;
  y = y == 0x80000000u ? 0u : y;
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
  const float x = 1.7f * t - 0.35f + 0.9f * (h_earth - h_grass);
  const float w = 0.03f;
  return mix(smoothstep(0.5f - w, 0.5f + w, x), smoothstep(0.08f, 0.92f, t), 0.4f) * smoothstep(0.0f, 0.06f, t);
}

float gb_over(float t, float ha, float hb) {
  const float x = 1.5f * t - 0.25f + 0.5f * (hb - ha);
  const float w = 0.015f;
  return smoothstep(0.5f - w, 0.5f + w, x);
}

float mat_edge(vec2 m, float share, float scale, float seed) {
  const float fnz = 0.62f * gnoise(add(scale * m, 11.3f + 7.7f * seed)) + 0.38f * gnoise(add(3.6f * scale * m, 4.7f + 3.1f * seed));
  const float fu = clamp((fnz - 0.5f) * 2.4f + 0.5f, 0.0f, 1.0f);
  const float warp =
      0.22f * (gnoise(add(1.9f * m, 23.1f + 5.3f * seed)) - 0.5f) + 0.1f * (gnoise(add(6.1f * m, 2.9f * seed)) - 0.5f);
  return share - fu + warp;
}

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
  if (mark < 3.5f) return {smoothstep(1.6f, 1.72f, blue_k), smoothstep(1.3f, 1.42f, blue_k)};
  return {mark >= 4.5f ? 1.0f : 0.0f, 1.0f};
}

int stone_index(vec4 c) {
  const int i = static_cast<int>(c.z / std::max(c.x, 0.001f) + 0.5f);
  return std::clamp(i, 0, 5);
}

vec3 mood_turf(vec3 u, vec3 c, float wide, float fine, float stroke, float far) {
  const float green = smoothstep(0.0f, 0.03f, c.y - std::max(c.x, c.z));
  const float lum = luma(c);
  const float detail = 0.6f * clamp(lum / 0.081f, 0.3f, 2.4f);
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

}  // namespace ov_render::testing::terrain_twin
