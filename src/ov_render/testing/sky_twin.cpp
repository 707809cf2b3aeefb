/*
 * Recomputes on the CPU what the sky shader draws, so that pictures can be compared with it. Cloud
 * values start from a world (x, z): `wxz` moves it with the drift, `noise_at` and `life_at` read
 * the textures through `bilinear`, and `cloud_shape` blends the reads into one coverage that
 * `mask_texel` sharpens. `clear_sky` stands apart and needs only the view block. The cloud
 * functions need `SkyTextures` to hold at least one noise level and a life map.
 */
#include "ov_render/testing/sky_twin.hpp"

#include "ov_render/testing/prelude_twin.hpp"

#include <algorithm>
#include <cmath>

namespace ov_render::testing::sky_twin {
namespace {

using glsl::clamp;
using glsl::fract;
using glsl::mix;
using glsl::smoothstep;

// Equal edges give a step instead of a division by zero: the quotient becomes huge and the clamp
// brings it to 0 or 1.
float rise(float e0, float e1, float x) {
  const float t = clamp((x - e0) / std::max(e1 - e0, 1e-20f), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

vec2 wxz(const View& v, vec2 p) { return {p.x + v.cloud_drift[0] - v.cloud_drift[2], p.y + v.cloud_drift[1] - v.cloud_drift[3]}; }

float fair_paint(const View& v) {
  return smoothstep(0.35f, 0.8f, v.cloud_form[2]) * (1.0f - smoothstep(0.08f, 0.4f, v.cloud_form[3])) *
         (1.0f - smoothstep(0.0f, 0.3f, v.cloud_slab[2]));
}

// `%` keeps the sign of the dividend, so a negative remainder needs the side added: on a side of
// 128, -1 gives 127 and 128 gives 0. `k` must already be floored, as the cast truncates towards
// zero.
std::uint32_t wrap_index(float k, std::uint32_t side) {
  const auto i = static_cast<std::int64_t>(k);
  const std::int64_t m = i % static_cast<std::int64_t>(side);
  return static_cast<std::uint32_t>(m < 0 ? m + side : m);
}

}  // namespace

vec4 bilinear(std::span<const std::uint8_t> texels, std::uint32_t side, vec2 uv) {
  // Texel centres lie at half steps, so u = 0 on a side of 128 gives x = -0.5, and texels 127 and
  // 0 are mixed half and half across the seam.
  const float x = uv.x * static_cast<float>(side) - 0.5f;
  const float y = uv.y * static_cast<float>(side) - 0.5f;
  const float i = std::floor(x), j = std::floor(y);
  const float fu = x - i, fv = y - j;
  const std::uint32_t c0 = wrap_index(i, side), c1 = wrap_index(i + 1.0f, side);
  const std::uint32_t r0 = wrap_index(j, side), r1 = wrap_index(j + 1.0f, side);
  std::array<float, 4> out{};
  for (std::size_t ch = 0; ch < 4; ++ch) {
    const auto at = [&](std::uint32_t r, std::uint32_t c) { return texels[4 * (r * side + c) + ch] / 255.0f; };
    const float top = mix(at(r0, c0), at(r0, c1), fu);
    const float bottom = mix(at(r1, c0), at(r1, c1), fu);
    out[ch] = mix(top, bottom, fv);
  }
  return {out[0], out[1], out[2], out[3]};
}

vec4 noise_at(const SkyTextures& t, vec2 uv, float lod) {
  const float top = static_cast<float>(t.levels.size() - 1);
  const float l = clamp(lod, 0.0f, top);
  const float l0 = std::floor(l);
  const auto level = static_cast<std::uint32_t>(l0);
  const vec4 a = bilinear(t.levels[level], 128u >> level, uv);
  // The coarsest level has no next one, so blending there would read past the end. Below it, lod
  // 2.25 takes level 2 (side 32) with a quarter of level 3 (side 16).
  if (l0 >= top) return a;
  const vec4 b = bilinear(t.levels[level + 1], 128u >> (level + 1), uv);
  const float f = l - l0;
  return {mix(a.x, b.x, f), mix(a.y, b.y, f), mix(a.z, b.z, f), mix(a.w, b.w, f)};
}

vec2 life_at(const View& v, const SkyTextures& t, vec2 xz) {
  const vec2 w = wxz(v, xz);
  const vec2 c{w.x / 2300.0f - 0.5f, w.y / 2300.0f - 0.5f};
  vec2 f{fract(c.x), fract(c.y)};
  f = {f.x * f.x * (3.0f - 2.0f * f.x), f.y * f.y * (3.0f - 2.0f * f.y)};
  const vec4 s = bilinear(*t.life, sky::kLifeMapSize,
                          {(std::floor(c.x) + 0.5f + f.x) / 64.0f, (std::floor(c.y) + 0.5f + f.y) / 64.0f});
  return {s.x, s.y};
}

float cloud_shape(const View& v, const SkyTextures& t, vec2 xz, float life, float detail, float lod) {
  const vec2 w = wxz(v, xz);
  // Adding back a fifth of the drift that `wxz` subtracts makes the widest layer follow that part
  // at 0.8 of the rate of the others.
  const float wide = noise_at(t, {(w.x + 0.2f * v.cloud_drift[2]) / 28000.0f, (w.y + 0.2f * v.cloud_drift[3]) / 28000.0f},
                              std::max(lod - 2.0f, 0.0f)).x;
  const vec4 body = noise_at(t, {w.x / 13000.0f, w.y / 13000.0f}, std::max(lod, 0.0f));
  const float form_z = v.cloud_form[2];
  float n = 0.22f * wide + 0.78f * mix(body.x, body.y, form_z) + (life - 0.34f) * 0.6f * form_z;
  const vec2 q{w.x / 3600.0f, w.y / 3600.0f};
  const float up = lod + std::log2(13000.0f / 3600.0f);
  const float b = noise_at(t, {q.x + 0.53f, q.y + 0.29f}, std::max(up, 0.0f)).z +
                  0.25f * noise_at(t, {2.3f * q.x + 0.17f, 2.3f * q.y + 0.71f}, std::max(up + 1.2f, 0.0f)).z;
  // The two reads together reach at most 1.25, so 0.625 is their midpoint and the billows shift
  // `n` by at most 0.1625 either way.
  n += (b - 0.625f) * 0.26f * fair_paint(v);
  if (detail > 0.0f) {
    const float puff = noise_at(t, {1.12f * w.x / 2000.0f + 0.37f, 1.12f * w.y / 2000.0f + 0.11f}, std::max(lod + 1.8f, 0.0f)).w;
    n += (puff - 0.5f) * detail * mix(0.1f, 0.24f, form_z);
  }
  return rise(v.cloud_form[0], v.cloud_form[0] + v.cloud_form[1], n);
}

float mask_texel(const View& v, const SkyTextures& t, float x, float y) {
  const vec2 xz{v.cloud_mask[0] + x / (1024.0f * v.cloud_mask[2]), v.cloud_mask[1] + y / (1024.0f * v.cloud_mask[2])};
  const float s = cloud_shape(v, t, xz, life_at(v, t, xz).x, 1.0f, 0.0f);
  return smoothstep(0.015f, 0.08f, s);
}

vec3 clear_sky(const View& v, vec3 dir) {
  const float h = std::max(dir.y, 0.0f);
  const vec3 flat{dir.x, 0.0f, dir.z};
  const vec3 night{0.6332f, 0.0f, -0.7740f};
  // A view straight up or down has no horizontal part to normalise, so the glow is 0 there.
  const float g = glsl::length(flat) > 1e-6f ? std::max(glsl::dot(glsl::normalize(flat), night), 0.0f) : 0.0f;
  vec3 colour = twin::ov_sky_gradient(v, dir) + glsl::v3(v.sky_glow) * (g * g * g * std::exp(-7.0f * h));
  const float visible = v.sky_horizon[3];
  if (visible > 0.0f) {
    const vec3 sun = glsl::v3(v.sky_sun);
    const vec3 disc_colour = mix(vec3{1.0f, 0.86f, 0.5f}, vec3{1.0f, 0.97f, 0.86f}, smoothstep(0.0f, 0.35f, sun.y));
    const float cs = glsl::dot(dir, sun);
    const float in_disc = rise(v.sky_disc[1], v.sky_disc[0], cs);
    // Rounding can carry the dot product just past 1, where acos gives NaN.
    const float angle = std::acos(clamp(cs, -1.0f, 1.0f));
    const vec3 corona = vec3{1.0f, 0.78f, 0.42f} * (v.sky_disc[3] * std::exp(-22.0f * angle));
    const vec3 wide = vec3{0.06f, 0.042f, 0.02f} * (3.2f * std::pow(std::max(cs, 0.0f), 10.0f));
    // The glows are added before this mix, so inside the disc its own colour replaces them instead
    // of adding to them.
    colour = mix(colour + (corona + wide) * visible, disc_colour * v.sky_disc[2], in_disc * visible);
    const float near = std::pow(std::max(cs, 0.0f), 7.0f);
    colour = mix(colour, vec3{1.0f, 0.88f, 0.68f} * (0.98f + 0.3f * near), 0.55f * v.haze_lie[3] * near * visible);
    colour = colour + twin::ov_sunward_glow(v, dir) * (0.6f * (1.0f - 0.75f * smoothstep(0.08f, 0.45f, h)));
  } else {
    colour = colour + twin::ov_sunward_glow(v, dir);
  }
  return colour;
}

}  // namespace ov_render::testing::sky_twin
