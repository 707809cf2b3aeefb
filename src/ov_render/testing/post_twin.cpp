/*
 * Computes the post-processing and ambient occlusion passes on the CPU, pixel by pixel, over
 * `Picture` values. The colour path starts with `bloom`, whose level 0 goes into `grade` beside
 * the HDR picture; the sRGB-encoded result runs through `smaa_edges`, `smaa_weights` and
 * `smaa_blend`, which returns to linear light for `downscale`. The occlusion path starts with
 * `ao_frame` and `ao_pyramid`; `ao_term` writes visibility with packed depth edges, `ao_smooth`
 * can filter it at the same size and `ao_denoise` brings it to render size. The passes share no
 * mutable state, so a caller must hand on each result with the matching sizes.
 */
#include "ov_render/testing/post_twin.hpp"

#include "ov_base/mat4.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace ov_render::testing::post_twin {

namespace {

using glsl::clamp;
using glsl::dot;
using glsl::fract;
using glsl::length;
using glsl::mix;
using glsl::normalize;
using glsl::smoothstep;

constexpr float kPi = 3.14159265358979f;
constexpr float kHalfPi = 1.57079632679490f;

float saturate(float x) { return clamp(x, 0.0f, 1.0f); }
vec3 rgb(vec4 c) { return {c.x, c.y, c.z}; }
vec4 with_alpha(vec3 c, float a) { return {c.x, c.y, c.z, a}; }
vec4 operator*(vec4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
float fsize(std::uint32_t v) { return static_cast<float>(v); }
float max3(vec3 c) { return std::max(std::max(c.x, c.y), c.z); }

vec4 round_texel_f16(vec4 c) { return {round_f16(c.x), round_f16(c.y), round_f16(c.z), round_f16(c.w)}; }

// A bloom tap: the used region of the source, clamped half a texel in, sampled linearly.
vec4 bloom_tap(const Picture& src, post::Size used, vec2 uv) {
  const vec2 u{fsize(used.first), fsize(used.second)};
  // The clamp works in used texels but the division is by the allocated size, since the picture
  // may be larger than its drawn part. With 10 used of 16 texels, uv 1 becomes 9.5 / 16, the
  // centre of texel 9, so undrawn texels get no weight.
  const vec2 at{clamp(uv.x * u.x, 0.5f, u.x - 0.5f) / fsize(src.width),
                clamp(uv.y * u.y, 0.5f, u.y - 0.5f) / fsize(src.height)};
  return sample_linear(src, at);
}

float safe_channel(float v) {
  // Values above 60000 turn black instead of being capped, so an infinite pixel adds no glow:
  // 70000 gives 0, while 50000 gives 64.
  if (std::isnan(v) || v > 60000.0f) return 0.0f;
  return clamp(v, 0.0f, 64.0f);
}

// The coordinate passed to `f` spans the drawn size `out`, not the allocation. The allocation must
// cover `out`; texels beyond it stay as the constructor made them.
template <typename F>
Picture per_pixel(post::Size out, std::uint32_t alloc_w, std::uint32_t alloc_h, F&& f) {
  Picture p(alloc_w, alloc_h);
  for (std::uint32_t y = 0; y < out.second; ++y) {
    for (std::uint32_t x = 0; x < out.first; ++x) {
      const vec2 uv{(fsize(x) + 0.5f) / fsize(out.first), (fsize(y) + 0.5f) / fsize(out.second)};
      p.at(x, y) = f(uv);
    }
  }
  return p;
}

}  // namespace

// Repeats the border texel for coordinates outside the picture. The size is widened to signed 64
// bits before the subtraction so that negative coordinates compare correctly. An empty picture is
// not allowed, as the upper bound would fall below the lower one.
vec4 Picture::texel(std::int64_t x, std::int64_t y) const {
  const std::int64_t cx = std::clamp<std::int64_t>(x, 0, std::int64_t{width} - 1);
  const std::int64_t cy = std::clamp<std::int64_t>(y, 0, std::int64_t{height} - 1);
  return texels[static_cast<std::size_t>(cy) * width + static_cast<std::size_t>(cx)];
}

vec4 sample_linear(const Picture& p, vec2 uv) {
  // The half texel puts texel centres on whole numbers: at width 4, uv 0.375 gives 1.0 and reads
  // texel 1 alone.
  const float fx = uv.x * fsize(p.width) - 0.5f;
  const float fy = uv.y * fsize(p.height) - 0.5f;
  // Rounding must go down, not toward zero: uv 0 gives -0.5, which has to become texel -1 with
  // fraction 0.5, and `texel` then clamps -1 to the border.
  const float x0 = std::floor(fx);
  const float y0 = std::floor(fy);
  const float tx = fx - x0;
  const float ty = fy - y0;
  const auto ix = static_cast<std::int64_t>(x0);
  const auto iy = static_cast<std::int64_t>(y0);
  const vec4 a = p.texel(ix, iy), b = p.texel(ix + 1, iy), c = p.texel(ix, iy + 1), d = p.texel(ix + 1, iy + 1);
  return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
}

// Rounds to the nearest half float, ties to even, while staying in a 32-bit float. Magnitudes
// above 65504 become infinity with their sign; NaN and infinity pass through.
float round_f16(float v) {
  if (std::isnan(v) || std::isinf(v)) return v;
  if (std::fabs(v) > 65504.0f) return std::copysign(std::numeric_limits<float>::infinity(), v);
  int e = 0;
  // The exponent from frexp belongs to a mantissa in [0.5, 1), so the step for 11 bits is 2^(e -
  // 11). For 2049 e is 12 and the step 2; 1024.5 rounds to the even 1024, which gives 2048.
  std::frexp(v, &e);
  // 11 significant bits; below the normal range the step is fixed at 2^-24.
  const int exponent = std::max(e - 11, -24);
  const float step = std::ldexp(1.0f, exponent);
  return ov_base::round_half_even(v / step) * step;
}

// Gives the value an 8-bit target would hold: 0.5 becomes 127.5, rounds to the even 128 and
// returns as 128 / 255.
float round_unorm8(float v) { return ov_base::round_half_even(saturate(v) * 255.0f) / 255.0f; }

float luminance(vec3 c) { return dot(c, {0.2126f, 0.7152f, 0.0722f}); }
// The linear branch also takes negative input, for which the power would give NaN.
float srgb_encode(float c) {
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}
float srgb_decode(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
vec3 encode(vec3 c) { return {srgb_encode(c.x), srgb_encode(c.y), srgb_encode(c.z)}; }
vec3 decode(vec3 c) { return {srgb_decode(c.x), srgb_decode(c.y), srgb_decode(c.z)}; }
vec3 clean(vec3 c) {
  // NaN needs its own test because std::max(v, 0) returns its first argument when the comparison
  // fails, and so would let NaN through. Unlike `safe_channel`, large finite values up to 65504
  // are kept.
  const auto one = [](float v) { return (std::isnan(v) || v > 65504.0f) ? 0.0f : std::max(v, 0.0f); };
  return {one(c.x), one(c.y), one(c.z)};
}

Picture bloom_down_first(const Picture& src, post::Size used, post::Size out) {
  const vec2 t{1.0f / fsize(used.first), 1.0f / fsize(used.second)};
  // At least one texel is allocated even when a drawn side is zero, which keeps the later clamped
  // reads valid.
  const post::Size alloc{std::max(out.first, 1u), std::max(out.second, 1u)};
  return per_pixel(out, alloc.first, alloc.second, [&](vec2 uv) {
    const auto tap = [&](float dx, float dy) {
      const vec4 c = bloom_tap(src, used, {uv.x + dx * t.x, uv.y + dy * t.y});
      return vec3{safe_channel(c.x), safe_channel(c.y), safe_channel(c.z)};
    };
    const vec3 a = tap(-2, -2), b = tap(0, -2), c = tap(2, -2);
    const vec3 d = tap(-2, 0), e = tap(0, 0), f = tap(2, 0);
    const vec3 g = tap(-2, 2), h = tap(0, 2), i = tap(2, 2);
    const vec3 j = tap(-1, -1), k = tap(1, -1), l = tap(-1, 1), m = tap(1, 1);
    // The 13 taps form five overlapping boxes: one close around the centre with half the base
    // weight, and four corner boxes with an eighth each.
    const vec3 groups[5] = {(j + k + l + m) * 0.25f, (a + b + d + e) * 0.25f, (b + c + e + f) * 0.25f,
                            (d + e + g + h) * 0.25f, (e + f + h + i) * 0.25f};
    vec3 sum{};
    float weights = 0.0f;
    for (int n = 0; n < 5; ++n) {
      // Dividing by one plus the luminance keeps a lone bright pixel from dominating and
      // flickering. A corner box at luminance 64 gets 0.125 / 65, about 0.002, against 0.125 for a
      // black one.
      const float w = (n == 0 ? 0.5f : 0.125f) / (1.0f + luminance(groups[n]));
      sum = sum + groups[n] * w;
      weights += w;
    }
    // The weights no longer add up to one, so their sum has to divide the result. It cannot be
    // zero, since `safe_channel` bounds the luminance and keeps it from being negative.
    return round_texel_f16(with_alpha(sum / weights, 1.0f));
  });
}

Picture bloom_down(const Picture& src, post::Size used, post::Size out) {
  const vec2 t{1.0f / fsize(used.first), 1.0f / fsize(used.second)};
  return per_pixel(out, std::max(out.first, 1u), std::max(out.second, 1u), [&](vec2 uv) {
    const auto tap = [&](float dx, float dy) { return rgb(bloom_tap(src, used, {uv.x + dx * t.x, uv.y + dy * t.y})); };
    // The same 13 taps with fixed weights that sum to one: 0.125 for the centre, 4 x 0.03125 for
    // the far corners, 4 x 0.125 for the near ones and 4 x 0.0625 for the sides. In `bloom` the
    // source has already been bounded by the first pass, so no channel check is needed.
    vec3 c = tap(0, 0) * 0.125f;
    for (const float sx : {-1.0f, 1.0f}) {
      for (const float sy : {-1.0f, 1.0f}) {
        c = c + tap(2 * sx, 2 * sy) * 0.03125f + tap(sx, sy) * 0.125f;
      }
    }
    for (const float s : {-2.0f, 2.0f}) c = c + (tap(0, s) + tap(s, 0)) * 0.0625f;
    return round_texel_f16(with_alpha(c, 1.0f));
  });
}

// A 3 by 3 tent filter whose weights 4, 2 and 1 sum to 16, with `radius` measured in used source
// texels. The result is left unrounded because `bloom` rounds after adding it to the level above.
Picture bloom_up(const Picture& src, post::Size used, post::Size out, float radius) {
  const vec2 r{radius / fsize(used.first), radius / fsize(used.second)};
  return per_pixel(out, std::max(out.first, 1u), std::max(out.second, 1u), [&](vec2 uv) {
    const auto tap = [&](float dx, float dy) { return rgb(bloom_tap(src, used, {uv.x + dx * r.x, uv.y + dy * r.y})); };
    vec3 c = tap(0, 0) * 4.0f;
    c = c + (tap(-1, 0) + tap(1, 0) + tap(0, -1) + tap(0, 1)) * 2.0f;
    c = c + tap(-1, -1) + tap(1, -1) + tap(-1, 1) + tap(1, 1);
    return with_alpha(c / 16.0f, 1.0f);
  });
}

std::array<Picture, post::kBloomLevels> bloom(const Picture& hdr, post::Size render) {
  // Levels are allocated for the full picture but drawn for the render size, so `render` must not
  // exceed the size of `hdr`.
  const std::array<post::Size, post::kBloomLevels> alloc = post::bloom_sizes({hdr.width, hdr.height});
  const std::array<post::Size, post::kBloomLevels> used = post::bloom_sizes(render);
  std::array<Picture, post::kBloomLevels> levels;
  for (std::size_t k = 0; k < post::kBloomLevels; ++k) {
    Picture drawn = k == 0 ? bloom_down_first(hdr, render, used[0]) : bloom_down(levels[k - 1], used[k - 1], used[k]);
    // The drawn part is copied into a picture of the allocated size, as later taps divide by that
    // size and clamp to the used region.
    levels[k] = Picture(alloc[k].first, alloc[k].second);
    for (std::uint32_t y = 0; y < used[k].second; ++y) {
      for (std::uint32_t x = 0; x < used[k].first; ++x) levels[k].at(x, y) = drawn.at(x, y);
    }
  }
  // The way up must run from the smallest level: each level is complete, with all coarser ones
  // added, before it is spread into the next larger one. Level 0 therefore ends as the sum of the
  // whole chain.
  for (std::size_t k = post::kBloomLevels - 1; k >= 1; --k) {
    const Picture up = bloom_up(levels[k], used[k], used[k - 1], 1.0f);
    for (std::uint32_t y = 0; y < used[k - 1].second; ++y) {
      for (std::uint32_t x = 0; x < used[k - 1].first; ++x) {
        vec4& dst = levels[k - 1].at(x, y);
        // Colours add while alpha is replaced, so alpha stays 1. Rounding after each addition
        // follows the storage in a half-float target.
        dst = round_texel_f16({dst.x + up.at(x, y).x, dst.y + up.at(x, y).y, dst.z + up.at(x, y).z, up.at(x, y).w});
      }
    }
  }
  return levels;
}

vec3 grade_with(vec3 col, vec4 g, vec4 t, vec3 lift_colour) {
  const float contrast = g.y, saturation = g.z, lift = t.w;
  // The floor keeps `v` above zero, so the ratio `s / v` below stays finite for black pixels.
  const float lum = std::max(luminance(col), 1e-5f);
  const float v = std::pow(lum, 1.0f / 2.2f);
  // The S-curve leaves 0, 0.5 and 1 in place and moves 0.25 to 0.156 at full contrast. Above 1 it
  // would turn downwards, so brighter values skip it.
  const float s = v < 1.0f ? mix(v, v * v * (3.0f - 2.0f * v), contrast) : v;
  // The lift is a bump that vanishes at 0 and 1 and is strongest at one third: with lift 0.1, an
  // `s` of 0.25 rises by 0.056.
  const float lifted = s < 1.0f ? s + lift * s * (1.0f - s) * (1.0f - s) * 4.0f : s;
  const float k = std::pow(s / v, 2.2f);
  // A saturation of -1 gives grey, 0 leaves the colour and a positive value extrapolates past it.
  // Extrapolation can push a channel below zero, hence the max.
  vec3 c = glsl::max(mix(glsl::splat(lum * k), col * k, 1.0f + saturation), glsl::splat(0.0f));
  if (lift > 0.0f) {
    c = c * std::pow(lifted / std::max(s, 1e-4f), 2.2f) *
        mix(glsl::splat(1.0f), lift_colour, 1.0f - smoothstep(0.0f, 0.6f, s));
  }
  // The two masks meet at 0.45 and do not overlap, so a pixel takes the shadow tint or the
  // warm-cool shift, never both.
  const float shadows = 1.0f - smoothstep(0.0f, 0.45f, s);
  const float lights = smoothstep(0.45f, 1.0f, s);
  return c * (glsl::splat(1.0f) + vec3{-t.y, t.z, t.y} * shadows + vec3{t.x, 0.0f, -t.x} * lights);
}

vec3 roll_off(vec3 col) {
  const vec3 c = glsl::max(col, glsl::splat(0.0f));
  const float peak = max3(c);
  if (peak <= 0.9f) return c;
  const float eased = 0.9f + 0.1f * (1.0f - std::exp(-(peak - 0.9f) / 0.1f));
  // Scaling keeps the hue, while the per-channel minimum lets very bright colours run to white. At
  // (4, 1, 1) the blend is fully on the second form and gives nearly (1, 1, 1), where scaling
  // would give (1, 0.25, 0.25).
  return mix(c * (eased / peak), glsl::min(c, glsl::splat(eased)), smoothstep(1.05f, 3.2f, peak));
}

// The factor of root two makes the corner distance 1, so corners are dimmed to 0.8, the middle of
// an edge to about 0.9 and the centre not at all.
float vignette(vec2 uv) {
  return 1.0f - 0.2f * smoothstep(0.4f, 1.0f, length(vec2{uv.x - 0.5f, uv.y - 0.5f}) * 1.41421356f);
}

Picture grade(const Picture& hdr, const Picture& level0, const Picture& depth, const post::Look& look,
              const post::Haze& haze, post::Size render) {
  const vec4 g{look.grading, look.contrast, look.saturation, look.exposure};
  const vec4 t{look.warm_cool, look.shadow_tint[0], look.shadow_tint[1], look.lift};
  const vec3 lift_colour{look.lift_colour[0], look.lift_colour[1], look.lift_colour[2]};
  const float share0 = ov_base::clamp(ov_base::max_num(look.bloom_share, 0.0f), 0.0f, 1.0f);
  const vec2 rt{fsize(render.first), fsize(render.second)};
  // The used part of bloom level 0 is half the render size rounded up, such as 32 for 63; it has
  // to agree with the size `bloom` drew.
  const vec2 size0{std::ceil(rt.x * 0.5f), std::ceil(rt.y * 0.5f)};
  const float exposure = look.exposure;
  Picture out(render.first, render.second);
  for (std::uint32_t y = 0; y < render.second; ++y) {
    for (std::uint32_t x = 0; x < render.first; ++x) {
      const vec2 uv{(fsize(x) + 0.5f) / rt.x, (fsize(y) + 0.5f) / rt.y};
      vec3 col = clean(rgb(hdr.texel(x, y)));
      if (share0 > 0.0f) {
        const vec2 at{clamp(uv.x * size0.x, 0.5f, size0.x - 0.5f) / fsize(level0.width),
                      clamp(uv.y * size0.y, 0.5f, size0.y - 0.5f) / fsize(level0.height)};
        const vec3 glow = clean(rgb(sample_linear(level0, at))) * (1.0f / 6.0f);
        const float bright = luminance(glow) * exposure;
        const float under = luminance(col) / std::max(luminance(glow), 1e-4f);
        // Glow gains up to 0.6 more share where it is bright after exposure and the pixel beneath
        // is dark beside it. The extra is full when the pixel has under 0.45 of the glow's
        // luminance and gone at 0.8.
        const float share =
            share0 + 0.6f * smoothstep(0.2f, 0.55f, bright) * (1.0f - smoothstep(0.45f, 0.8f, under));
        col = mix(col, glow, std::min(share, 1.0f));
        // The part of the glow that exceeds 0.9 after exposure is also added on top, so strong
        // glow brightens the picture instead of merely replacing it. The threshold is divided by
        // exposure because exposure is applied afterwards.
        col = col + glsl::max(glow - 0.9f / std::max(exposure, 0.001f), glsl::splat(0.0f)) * 0.35f;
      }
      col = col * exposure;
      const float d = depth.texel(x, y).x;
      // A depth of zero is the infinitely far background, which has no finite world position, so
      // haze leaves it alone.
      if (haze.on && d > 0.0f) {
        // Texture rows run downwards and clip space upwards, hence the flipped y. The division by
        // w below completes the unprojection.
        const Vec4 w = ov_base::mat4_apply(haze.inv_view_proj, {2.0f * uv.x - 1.0f, 1.0f - 2.0f * uv.y, d, 1.0f});
        const vec3 world{w[0] / w[3], w[1] / w[3], w[2] / w[3]};
        const vec3 ray = world - vec3{haze.eye[0], haze.eye[1], haze.eye[2]};
        const float s = length(ray);
        const vec3 dir = ray / s;
        // Haze is a strength times a distance term times a fade away from the horizon. With
        // strength 0.5, start 10 and length 20, a level ray of 30 gets 0.5 x (1 - 1/e), about
        // 0.32. The lower limits prevent a division by zero and keep the fade's bounds in order.
        const float k = haze.shape[0] *
                        (1.0f - std::exp(-std::max(s - haze.shape[1], 0.0f) / std::max(haze.shape[2], 0.1f))) *
                        (1.0f - smoothstep(0.06f, std::max(haze.shape[3], 0.07f), std::fabs(dir.y)));
        const float sunward =
            std::pow(std::max(dot(dir, {haze.sun[0], haze.sun[1], haze.sun[2]}), 0.0f), haze.sun_exponent);
        const vec3 colour{haze.colour[0], haze.colour[1], haze.colour[2]};
        const vec3 sun_colour{haze.sun_colour[0], haze.sun_colour[1], haze.sun_colour[2]};
        // The colour has been exposed already, so the haze colour needs the same factor before the
        // mix.
        col = mix(col, mix(colour, sun_colour, sunward) * exposure, k);
      }
      if (look.grading > 0.0f) col = mix(col, grade_with(col, g, t, lift_colour), look.grading);
      // The vignette comes before the roll-off so that highlights are darkened while they still
      // have their full range.
      col = roll_off(col * vignette(uv));
      if (haze.veil_strength > 0.0f) {
        // The veil is mixed with encoded values, so its colour is given in sRGB terms, and the
        // result is decoded for the encoding below.
        col = decode(mix(encode(col), vec3{haze.veil[0], haze.veil[1], haze.veil[2]}, haze.veil_strength));
      }
      out.at(x, y) = with_alpha(encode(col), 1.0f);
    }
  }
  return out;
}

// Marks a difference to the left neighbour in red and to the top neighbour in green; a right or
// bottom edge is recorded by the neighbour on that side. Input is the encoded picture, so the
// threshold of 0.1 applies to display values. Clamped reads give no edges along the left and top
// borders.
Picture smaa_edges(const Picture& graded) {
  Picture out(graded.width, graded.height);
  const auto diff = [](vec4 a, vec4 b) {
    return std::max(std::max(std::fabs(a.x - b.x), std::fabs(a.y - b.y)), std::fabs(a.z - b.z));
  };
  for (std::uint32_t y = 0; y < graded.height; ++y) {
    for (std::uint32_t x = 0; x < graded.width; ++x) {
      const vec4 c = graded.texel(x, y);
      const vec4 l = graded.texel(std::int64_t{x} - 1, y), t = graded.texel(x, std::int64_t{y} - 1);
      const float left = diff(c, l), top = diff(c, t);
      const bool el = left >= 0.1f, et = top >= 0.1f;
      if (!el && !et) continue;
      const float right = diff(c, graded.texel(std::int64_t{x} + 1, y));
      const float bottom = diff(c, graded.texel(x, std::int64_t{y} + 1));
      const float left_left = diff(l, graded.texel(std::int64_t{x} - 2, y));
      const float top_top = diff(t, graded.texel(x, std::int64_t{y} - 2));
      // An edge is dropped if a nearby difference is more than twice as strong: a left step of
      // 0.12 beside a right step of 0.3 fails, because half of 0.3 is 0.15.
      const float most = std::max({left, top, right, bottom, left_left, top_top});
      out.at(x, y) = {el && left >= 0.5f * most ? 1.0f : 0.0f, et && top >= 0.5f * most ? 1.0f : 0.0f, 0, 0};
    }
  }
  return out;
}

namespace {

// A lookup texel (byte / 255) sampled at a texture coordinate, nearest or bilinear, clamped.
vec4 lookup_nearest(std::span<const std::uint8_t> rgba, std::uint32_t w, std::uint32_t h, vec2 uv) {
  // The clamp maps a coordinate of exactly 1 to the last column instead of one past it.
  const auto x = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(uv.x * fsize(w))), 0, w - 1);
  const auto y = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(uv.y * fsize(h))), 0, h - 1);
  const std::size_t at = (static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) * 4;
  return {rgba[at] / 255.0f, rgba[at + 1] / 255.0f, rgba[at + 2] / 255.0f, rgba[at + 3] / 255.0f};
}

Picture lookup_picture(std::span<const std::uint8_t> rgba, std::uint32_t w, std::uint32_t h) {
  Picture p(w, h);
  for (std::size_t i = 0; i < p.texels.size(); ++i) {
    p.texels[i] = {rgba[i * 4] / 255.0f, rgba[i * 4 + 1] / 255.0f, rgba[i * 4 + 2] / 255.0f, rgba[i * 4 + 3] / 255.0f};
  }
  return p;
}

}  // namespace

Picture smaa_weights(const Picture& edges, const Lookups& lk) {
  const Picture area = lookup_picture(lk.area, lk.area_width, lk.area_height);
  const float w = fsize(edges.width), h = fsize(edges.height);
  const vec2 ts{1.0f / w, 1.0f / h};
  Picture out(edges.width, edges.height);
  // The search table has two halves: bias 0 serves the searches to the left and up, 0.5 those to
  // the right and down. The factor 255 turns the sampled value back into its whole byte.
  const auto search_value = [&](float bias, vec2 e) {
    return 255.0f * lookup_nearest(lk.search, lk.search_width, lk.search_height, {bias + 0.5f * e.x, e.y}).x;
  };
  const auto area_at = [&](vec2 sqrt_d, float e1, float e2) {
    // The crossing values at both ends choose a block of 16 by 16 texels, and the root of the
    // distances chooses the place inside it. For `e1` 0.25 and a distance of 9 the x position is
    // 16 + 3 + 0.5 = 19.5 texels.
    const vec2 r{ov_base::round_half_even(4.0f * e1), ov_base::round_half_even(4.0f * e2)};
    return sample_linear(area, {(16.0f * r.x + sqrt_d.x + 0.5f) / fsize(lk.area_width),
                                (16.0f * r.y + sqrt_d.y + 0.5f) / fsize(lk.area_height)});
  };
  for (std::uint32_t y = 0; y < edges.height; ++y) {
    for (std::uint32_t x = 0; x < edges.width; ++x) {
      const vec2 uv{(fsize(x) + 0.5f) / w, (fsize(y) + 0.5f) / h};
      const vec4 e = edges.texel(x, y);
      vec4 weights{};
      if (e.y > 0.0f) {  // a top edge: search left and right along it
        // The offset point reads four edge texels in one bilinear fetch: the pixel's own row
        // counts 0.875 and the row above 0.125, this column 0.75 and the one to the left 0.25.
        vec2 c{uv.x - 0.25f * ts.x, uv.y - 0.125f * ts.y};
        vec2 s{0.0f, 1.0f};  // (crossing, along)
        // Two continued edges in the row give at least 0.875 and pass the limit; if one is absent
        // the value is at most 0.656 + 0.125 = 0.781 and the search ends. A crossing edge ends it
        // too, and so do eight steps of two pixels.
        for (int i = 0; i < 8 && c.x > uv.x - 16.0f * ts.x && s.y > 0.8281f && s.x == 0.0f; ++i) {
          const vec4 f = sample_linear(edges, c);
          s = {f.x, f.y};
          c.x -= 2.0f * ts.x;
        }
        // The loop has already moved one step beyond its last fetch, so the correction takes that
        // back together with the starting offset. After a single fetch the end is uv.x plus 1 -
        // value texels, which for a value of 1 is the pixel itself.
        const float left = c.x + (3.25f - search_value(0.0f, s)) * ts.x;
        c = {uv.x + 1.25f * ts.x, uv.y - 0.125f * ts.y};
        s = {0.0f, 1.0f};
        for (int i = 0; i < 8 && c.x < uv.x + 16.0f * ts.x && s.y > 0.8281f && s.x == 0.0f; ++i) {
          const vec4 f = sample_linear(edges, c);
          s = {f.x, f.y};
          c.x += 2.0f * ts.x;
        }
        const float right = c.x - (3.25f - search_value(0.5f, s)) * ts.x;
        const vec2 d{std::fabs(std::round(left * w - (fsize(x) + 0.5f))),
                     std::fabs(std::round(right * w - (fsize(x) + 0.5f)))};
        // Sampling a quarter texel up tells the crossing edges apart: one in the row above gives
        // 0.25, one in this row 0.75 and both 1.
        const float e1 = sample_linear(edges, {left, uv.y - 0.25f * ts.y}).x;
        // The crossing edge at the right end is the left edge of the following pixel, hence the
        // extra texel.
        const float e2 = sample_linear(edges, {right + ts.x, uv.y - 0.25f * ts.y}).x;
        const vec4 a = area_at({std::sqrt(d.x), std::sqrt(d.y)}, e1, e2);
        weights.x = a.x;
        weights.y = a.y;
      }
      if (e.x > 0.0f) {  // a left edge: search up and down along it
        vec2 c{uv.x - 0.125f * ts.x, uv.y - 0.25f * ts.y};
        vec2 s{0.0f, 1.0f};  // (crossing, along) = (g, r)
        for (int i = 0; i < 8 && c.y > uv.y - 16.0f * ts.y && s.y > 0.8281f && s.x == 0.0f; ++i) {
          const vec4 f = sample_linear(edges, c);
          s = {f.y, f.x};
          c.y -= 2.0f * ts.y;
        }
        const float top = c.y + (3.25f - search_value(0.0f, s)) * ts.y;
        c = {uv.x - 0.125f * ts.x, uv.y + 1.25f * ts.y};
        s = {0.0f, 1.0f};
        for (int i = 0; i < 8 && c.y < uv.y + 16.0f * ts.y && s.y > 0.8281f && s.x == 0.0f; ++i) {
          const vec4 f = sample_linear(edges, c);
          s = {f.y, f.x};
          c.y += 2.0f * ts.y;
        }
        const float bottom = c.y - (3.25f - search_value(0.5f, s)) * ts.y;
        const vec2 d{std::fabs(std::round(top * h - (fsize(y) + 0.5f))),
                     std::fabs(std::round(bottom * h - (fsize(y) + 0.5f)))};
        // For a vertical edge the crossing edges are top edges, held in green, and the quarter
        // offset points to the column on the left.
        const float e1 = sample_linear(edges, {uv.x - 0.25f * ts.x, top}).y;
        const float e2 = sample_linear(edges, {uv.x - 0.25f * ts.x, bottom + ts.y}).y;
        const vec4 a = area_at({std::sqrt(d.x), std::sqrt(d.y)}, e1, e2);
        weights.z = a.x;
        weights.w = a.y;
      }
      out.at(x, y) = weights;
    }
  }
  return out;
}

Picture smaa_blend(const Picture& graded, const Picture& weights) {
  Picture out(graded.width, graded.height);
  for (std::uint32_t y = 0; y < graded.height; ++y) {
    for (std::uint32_t x = 0; x < graded.width; ++x) {
      const vec4 here = weights.texel(x, y);
      // Weights are stored with the pixel that owns the edge, one for either side. The bottom and
      // right sides of this pixel therefore come from the neighbours below and to the right.
      const vec4 a{here.x, weights.texel(x, std::int64_t{y} + 1).y, here.z, weights.texel(std::int64_t{x} + 1, y).w};
      const vec3 colour = decode(rgb(graded.texel(x, y)));
      if (a.x + a.y + a.z + a.w < 1e-5f) {
        out.at(x, y) = with_alpha(colour, 1.0f);
        continue;
      }
      // The sign carries the direction and the size the amount. With 0.3 at the top and 0.1 at the
      // right this gives (0.1, -0.3); the weaker axis is cleared next, and the pixel takes 0.3 of
      // the one above.
      vec2 offset{a.w > a.z ? a.w : -a.z, a.y > a.x ? a.y : -a.x};
      if (std::fabs(offset.x) > std::fabs(offset.y)) offset.y = 0.0f;
      else offset.x = 0.0f;
      const std::int64_t nx = std::int64_t{x} + (offset.x > 0 ? 1 : (offset.x < 0 ? -1 : 0));
      const std::int64_t ny = std::int64_t{y} + (offset.y > 0 ? 1 : (offset.y < 0 ? -1 : 0));
      const float amount = std::max(std::fabs(offset.x), std::fabs(offset.y));
      // Both colours are decoded before mixing, so the blend happens in linear light and the
      // output is linear.
      out.at(x, y) = with_alpha(mix(colour, decode(rgb(graded.texel(nx, ny))), amount), 1.0f);
    }
  }
  return out;
}

// Averages four bilinear taps a quarter of a display pixel from the centre. For a source of twice
// the display size the taps fall on four texel centres, which makes an exact box average. The
// input should be linear, as `smaa_blend` leaves it.
Picture downscale(const Picture& source, post::Size display) {
  Picture out(display.first, display.second);
  const vec2 q{0.25f / fsize(display.first), 0.25f / fsize(display.second)};
  for (std::uint32_t y = 0; y < display.second; ++y) {
    for (std::uint32_t x = 0; x < display.first; ++x) {
      const vec2 uv{(fsize(x) + 0.5f) / fsize(display.first), (fsize(y) + 0.5f) / fsize(display.second)};
      const vec4 sum = sample_linear(source, {uv.x - q.x, uv.y - q.y}) + sample_linear(source, {uv.x + q.x, uv.y - q.y}) +
                       sample_linear(source, {uv.x - q.x, uv.y + q.y}) + sample_linear(source, {uv.x + q.x, uv.y + q.y});
      out.at(x, y) = with_alpha(rgb(sum) * 0.25f, 1.0f);
    }
  }
  return out;
}

// Ambient occlusion.

float fast_acos(float x) {
  // The inner max guards the root against arguments slightly beyond 1 from rounding. The formula
  // covers the positive half, and negative input is mirrored to pi minus the result.
  const float r = (-0.156583f * std::fabs(x) + kHalfPi) * std::sqrt(std::max(1.0f - std::fabs(x), 0.0f));
  return x >= 0.0f ? r : kPi - r;
}

// Gives the position of a cell along a Hilbert curve through a 64 by 64 tile, from 0 to 4095, so
// neighbours on the curve touch in the tile. Both coordinates must be below 64. Cell (1, 0) has
// index 1 and (0, 1) has index 3.
std::uint32_t hilbert_index(std::uint32_t x, std::uint32_t y) {
  std::uint32_t index = 0;
  for (std::uint32_t level = 32; level >= 1; level /= 2) {
    const std::uint32_t rx = (x & level) > 0 ? 1 : 0;
    const std::uint32_t ry = (y & level) > 0 ? 1 : 0;
    index += level * level * ((3 * rx) ^ ry);
    // Turning and mirroring the quadrant joins its end to the start of the next. The subtraction
    // from 63 flips the low bits, which are the ones later levels read.
    if (ry == 0) {
      if (rx == 1) {
        x = 63 - x;
        y = 63 - y;
      }
      std::swap(x, y);
    }
  }
  return index;
}

vec2 slice_noise(std::uint32_t x, std::uint32_t y, std::uint32_t frame_index) {
  // The pattern repeats after 64 pixels in both directions, and the frame index moves it along the
  // sequence. Large frame indices cost precision, as the fraction is taken from a float.
  const std::uint32_t index = hilbert_index(x % 64, y % 64) + 288 * frame_index;
  const float i = static_cast<float>(index);
  return {fract(0.5f + i * 0.75487766624669276f), fract(0.5f + i * 0.56984029099805327f)};
}

float pack_edges(vec4 e) {
  // Stores left, right, top and bottom in two bits each; the factor 2.9 rounds to at most 3. Edges
  // (1, 0, 1, 0) give 192 + 12 = 204, stored as 0.8.
  const auto q = [](float s) { return static_cast<std::uint32_t>(ov_base::round_half_even(saturate(s) * 2.9f)); };
  return static_cast<float>(q(e.x) * 64 + q(e.y) * 16 + q(e.z) * 4 + q(e.w)) / 255.0f;
}

vec4 unpack_edges(float value) {
  // The extra half in 255.5 absorbs rounding in the stored value: 0.8 gives 204.4 and so 204
  // again.
  const auto u = static_cast<std::uint32_t>(std::floor(value * 255.5f));
  return {static_cast<float>((u >> 6) & 3) / 3.0f, static_cast<float>((u >> 4) & 3) / 3.0f,
          static_cast<float>((u >> 2) & 3) / 3.0f, static_cast<float>(u & 3) / 3.0f};
}

// Averages four depths in favour of the farthest, so near objects do not grow in coarse levels.
// Depths within about 0.50 of the farthest count fully and those 1.31 or more nearer not at all:
// 10, 10, 10 and 8 give 10. The farthest has weight 1, so the sum cannot be zero.
float depth_filter(vec4 d) {
  const float far = std::max({d.x, d.y, d.z, d.w});
  const float radius = 0.75f * 1.2f * 1.457f;
  const float range = 0.615f * radius;
  const float near_part = radius * (1.0f - 0.615f);
  float sum = 0.0f, weights = 0.0f;
  for (const float v : {d.x, d.y, d.z, d.w}) {
    const float w = saturate(1.0f - (far - v - near_part) / range);
    sum += w * v;
    weights += w;
  }
  return sum / weights;
}

AoFrame ao_frame(const ao::Frame& frame) {
  const std::array<std::byte, ao::kGtaoBytes> bytes = ao::gtao_bytes(frame);
  std::array<float, 16> v{};
  // The values are read back from the packed uniform bytes, so the indices below depend on the
  // order in `gtao_bytes`. The block must fit in 16 floats.
  std::memcpy(v.data(), bytes.data(), bytes.size());
  AoFrame f;
  f.render = {static_cast<std::uint32_t>(v[0]), static_cast<std::uint32_t>(v[1])};
  f.ao = {static_cast<std::uint32_t>(v[4]), static_cast<std::uint32_t>(v[5])};
  f.unproject = {v[8], v[9], v[10], v[11]};
  f.near = v[12];
  f.slices = static_cast<std::uint32_t>(v[14]);
  f.noise_index = static_cast<std::uint32_t>(v[15]);
  return f;
}

// Depth is near divided by distance, so near 0.1 and depth 0.05 give 2. The lower limit turns the
// background's zero into 65000 instead of a division by zero.
float view_distance(float depth, float near) { return near / std::max(depth, near / 65000.0f); }

namespace {

vec2 ratio_of(const AoFrame& f) {
  return {fsize(f.render.first) / fsize(f.ao.first), fsize(f.render.second) / fsize(f.ao.second)};
}

// The render pixel under an AO texel and that texel's texture coordinate.
std::pair<std::int64_t, std::int64_t> pixel_under(const AoFrame& f, std::int64_t tx, std::int64_t ty) {
  // At a ratio of 2, texel 3 has its centre at 7.0 and takes render pixel 7.
  const vec2 r = ratio_of(f);
  const auto px = static_cast<std::int64_t>(std::floor((static_cast<float>(tx) + 0.5f) * r.x));
  const auto py = static_cast<std::int64_t>(std::floor((static_cast<float>(ty) + 0.5f) * r.y));
  return {std::clamp<std::int64_t>(px, 0, f.render.first - 1), std::clamp<std::int64_t>(py, 0, f.render.second - 1)};
}
// Uses the centre of the render pixel whose depth was taken, not the centre of the AO texel, so
// that position and depth belong together. Texels outside the screen are not clamped here, and
// their positions continue past the border.
vec2 texel_uv(const AoFrame& f, std::int64_t tx, std::int64_t ty) {
  const vec2 r = ratio_of(f);
  return {(std::floor((static_cast<float>(tx) + 0.5f) * r.x) + 0.5f) / fsize(f.render.first),
          (std::floor((static_cast<float>(ty) + 0.5f) * r.y) + 0.5f) / fsize(f.render.second)};
}
float depth_at(const std::array<Picture, ao::kMips>& pyr, const AoFrame& f, std::int64_t tx, std::int64_t ty,
               std::uint32_t level) {
  // The bounds come from the used AO size, because the pyramid itself may be padded to a minimum
  // side. Coordinates are given in level 0 texels and shifted down to the level.
  const std::int64_t mx = std::max<std::int64_t>(f.ao.first >> level, 1) - 1;
  const std::int64_t my = std::max<std::int64_t>(f.ao.second >> level, 1) - 1;
  return pyr[level].texel(std::clamp<std::int64_t>(tx >> level, 0, mx), std::clamp<std::int64_t>(ty >> level, 0, my)).x;
}
vec3 view_point(const AoFrame& f, vec2 uv, float z) {
  return {(f.unproject.x * uv.x + f.unproject.z) * z, (f.unproject.y * uv.y + f.unproject.w) * z, z};
}

}  // namespace

std::array<Picture, ao::kMips> ao_pyramid(const Picture& scene_depth, const AoFrame& f) {
  const std::uint32_t pw = std::max(f.ao.first, ao::kLeastPyramidSide);
  const std::uint32_t ph = std::max(f.ao.second, ao::kLeastPyramidSide);
  const auto d0 = [&](std::int64_t x, std::int64_t y) {
    const auto [px, py] = pixel_under(f, x, y);
    return view_distance(scene_depth.texel(px, py).x, f.near);
  };
  // Levels 1..3 are filtered from values the shader computes whether or not the level below stores them.
  std::function<float(std::uint32_t, std::int64_t, std::int64_t)> level = [&](std::uint32_t m, std::int64_t x,
                                                                              std::int64_t y) -> float {
    // A texel of level 3 is rebuilt from 64 depth reads, independent of the size of the stored
    // levels. The recursion is the reason for std::function.
    if (m == 0) return d0(x, y);
    return depth_filter({level(m - 1, 2 * x, 2 * y), level(m - 1, 2 * x + 1, 2 * y), level(m - 1, 2 * x, 2 * y + 1),
                         level(m - 1, 2 * x + 1, 2 * y + 1)});
  };
  std::array<Picture, ao::kMips> pyr;
  for (std::uint32_t m = 0; m < 4; ++m) {
    pyr[m] = Picture(std::max(pw >> m, 1u), std::max(ph >> m, 1u));
    for (std::uint32_t y = 0; y < pyr[m].height; ++y) {
      for (std::uint32_t x = 0; x < pyr[m].width; ++x) pyr[m].at(x, y) = {level(m, x, y), 0, 0, 0};
    }
  }
  pyr[4] = Picture(std::max(pw >> 4, 1u), std::max(ph >> 4, 1u));
  // Level 4 reads the stored level 3, capped to its used part rounded up: an AO width of 20 gives
  // 3 columns and a last index of 2.
  const std::int64_t cap_x = std::max<std::int64_t>((f.ao.first + 7) / 8, 1) - 1;
  const std::int64_t cap_y = std::max<std::int64_t>((f.ao.second + 7) / 8, 1) - 1;
  for (std::uint32_t y = 0; y < pyr[4].height; ++y) {
    for (std::uint32_t x = 0; x < pyr[4].width; ++x) {
      const auto m3 = [&](std::int64_t a, std::int64_t b) { return pyr[3].texel(std::min(a, cap_x), std::min(b, cap_y)).x; };
      pyr[4].at(x, y) = {depth_filter({m3(2 * x, 2 * y), m3(2 * x + 1, 2 * y), m3(2 * x, 2 * y + 1),
                                       m3(2 * x + 1, 2 * y + 1)}),
                         0, 0, 0};
    }
  }
  return pyr;
}

Picture ao_term(const std::array<Picture, ao::kMips>& pyr, const AoFrame& f) {
  Picture out(f.ao.first, f.ao.second);
  const float effect = 1.2f * 1.457f;
  const vec2 ratio = ratio_of(f);
  for (std::uint32_t ty = 0; ty < f.ao.second; ++ty) {
    for (std::uint32_t tx = 0; tx < f.ao.first; ++tx) {
      const std::int64_t x = tx, y = ty;
      const float zc = depth_at(pyr, f, x, y, 0);
      const vec4 z4{depth_at(pyr, f, x - 1, y, 0), depth_at(pyr, f, x + 1, y, 0), depth_at(pyr, f, x, y - 1, 0),
                    depth_at(pyr, f, x, y + 1, 0)};
      const vec4 e{z4.x - zc, z4.y - zc, z4.z - zc, z4.w - zc};
      const vec2 slope{(e.y - e.x) / 2.0f, (e.w - e.z) / 2.0f};
      // Removing the average slope keeps a tilted plane from looking like an edge: with -s on the
      // left and s on the right both adjusted values become zero.
      const vec4 adjusted{e.x + slope.x, e.y - slope.x, e.z + slope.y, e.w - slope.y};
      const auto strength = [&](float a, float b) {
        // The tolerance grows with distance. At depth 10 a difference up to 0.0275 keeps full
        // strength 1 and one of 0.1375 drops to 0, meaning separated surfaces.
        return saturate(1.25f - std::min(std::fabs(a), std::fabs(b)) / (zc * 0.011f));
      };
      const vec4 edges{strength(e.x, adjusted.x), strength(e.y, adjusted.y), strength(e.z, adjusted.z),
                       strength(e.w, adjusted.w)};
      const float packed = pack_edges(edges);
      // The effect radius in AO texels: world radius divided by the width one texel covers at this
      // depth.
      const float r = effect / (zc * f.unproject.x * ratio.x / fsize(f.render.first));
      // The background, and surfaces where the radius is under 1.5 texels, count as unoccluded.
      // Visibility is stored divided by 1.5, so 1 / 1.5 means fully visible.
      if (zc >= 0.99f * 65000.0f || r < 1.5f) {
        out.at(tx, ty) = {1.0f / 1.5f, packed, 0.0f, 1.0f};
        continue;
      }
      const vec3 c = view_point(f, texel_uv(f, x, y), zc);
      const vec3 pl = view_point(f, texel_uv(f, x - 1, y), z4.x), pr = view_point(f, texel_uv(f, x + 1, y), z4.y);
      const vec3 pt = view_point(f, texel_uv(f, x, y - 1), z4.z), pb = view_point(f, texel_uv(f, x, y + 1), z4.w);
      const vec3 a = normalize(pl - c), d = normalize(pr - c), u = normalize(pt - c), v = normalize(pb - c);
      // The normal comes from four triangles around the pixel, each weighted by the two edges it
      // spans, so neighbours across a depth step hardly tilt it. The 0.01 keeps a weight when all
      // edges are cut.
      const vec4 w{saturate(edges.x * edges.z + 0.01f), saturate(edges.z * edges.y + 0.01f),
                   saturate(edges.y * edges.w + 0.01f), saturate(edges.w * edges.x + 0.01f)};
      const vec3 normal = normalize(glsl::cross(a, u) * w.x + glsl::cross(u, d) * w.y + glsl::cross(d, v) * w.z +
                                    glsl::cross(v, a) * w.w);
      // Pulling the centre slightly toward the viewer keeps rounding from making a surface occlude
      // itself.
      const vec3 centre = view_point(f, texel_uv(f, x, y), zc * 0.99999f);
      const vec3 toward = normalize(-centre);
      // These turn a distance into a weight that is 1 up to 0.385 of the effect radius and falls
      // linearly to 0 at the full radius.
      const float mul = -1.0f / (0.615f * effect);
      const float add = effect * (1.0f - 0.615f) / (0.615f * effect) + 1.0f;
      const vec2 noise = slice_noise(tx, ty, f.noise_index);
      const float slices = static_cast<float>(f.slices);
      // Small radii get a slight brightening, 0.03 at a radius of 4 texels. It is multiplied by
      // the slice count because the sum is divided by it later.
      float visibility = saturate((10.0f - r) / 100.0f) * 0.5f * slices;
      for (std::uint32_t s = 0; s < f.slices; ++s) {
        // The slices divide half a turn, as each is walked in both directions. The y of `omega` is
        // negative because texel rows run downwards.
        const float phi = (static_cast<float>(s) + noise.x) / slices * kPi;
        const vec2 omega{std::cos(phi) * r, -std::sin(phi) * r};
        const vec3 direction{std::cos(phi), std::sin(phi), 0.0f};
        const vec3 ortho = direction - toward * dot(direction, toward);
        const vec3 axis = normalize(glsl::cross(ortho, toward));
        const vec3 p = normal - axis * dot(normal, axis);
        const float len = std::max(length(p), 1e-5f);
        const float cos_n = saturate(dot(p, toward) / len);
        const float side = dot(ortho, p);
        // The normal is projected into the slice plane; `n` is its signed angle to the view
        // direction and `len` later weights the slice.
        const float n = (side > 0.0f ? 1.0f : (side < 0.0f ? -1.0f : 0.0f)) * fast_acos(cos_n);
        // The horizons start at the limits of the hemisphere around the projected normal, so
        // samples behind the surface cannot add occlusion.
        float horizon_plus = std::cos(n + kHalfPi);
        float horizon_minus = std::cos(n - kHalfPi);
        const float start_plus = horizon_plus, start_minus = horizon_minus;
        for (std::uint32_t i = 0; i < 3; ++i) {
          const float jitter = fract(noise.y + static_cast<float>(s + 3 * i) * 0.6180339887498948f);
          const float t = (static_cast<float>(i) + jitter) / 3.0f;
          // Squaring puts more samples near the centre, and 1.3 / r keeps the nearest at least 1.3
          // texels away before rounding.
          const float distance = t * t + 1.3f / r;
          const vec2 offset = omega * distance;
          // Farther samples read coarser levels: an offset of 20 texels gives 4.32 - 3.3, rounded
          // to level 1.
          const float mip = ov_base::round_half_even(clamp(std::log2(length(offset)) - 3.3f, 0.0f, 4.0f));
          const auto level = static_cast<std::uint32_t>(mip);
          const std::int64_t ox = static_cast<std::int64_t>(ov_base::round_half_even(offset.x));
          const std::int64_t oy = static_cast<std::int64_t>(ov_base::round_half_even(offset.y));
          for (const int sign : {1, -1}) {
            const std::int64_t sx = x + sign * ox, sy = y + sign * oy;
            const vec3 point = view_point(f, texel_uv(f, sx, sy), depth_at(pyr, f, sx, sy, level));
            const vec3 delta = point - centre;
            const float weight = saturate(length(delta * vec3{1.0f, 1.0f, 1.3f}) * mul + add);
            const float cosine = dot(delta / std::max(length(delta), 1e-5f), toward);
            float& horizon = sign > 0 ? horizon_plus : horizon_minus;
            // A distant sample fades back to the starting horizon instead of dropping out
            // suddenly. The max keeps the highest horizon found on that side.
            horizon = std::max(horizon, mix(sign > 0 ? start_plus : start_minus, cosine, weight));
          }
        }
        const float h0 = -fast_acos(clamp(horizon_minus, -1.0f, 1.0f));
        const float h1 = fast_acos(clamp(horizon_plus, -1.0f, 1.0f));
        // Integrates the cosine-weighted open arc up to one horizon. For `n` 0 and horizons at
        // plus and minus pi / 2 either side gives 0.5, so an open surface reaches 1.
        const auto arc = [&](float hh) { return (cos_n + 2.0f * hh * std::sin(n) - std::cos(2.0f * hh - n)) / 4.0f; };
        visibility += mix(len, 1.0f, 0.05f) * (arc(h0) + arc(h1));
      }
      visibility = std::max(visibility / slices, 0.0f);
      visibility = std::max(std::pow(visibility, 2.2f), 0.03f);
      // Occlusion fades in between radii of 1.5 and 4 texels, which joins smoothly with the early
      // exit above.
      visibility = mix(1.0f, visibility, smoothstep(1.5f, 4.0f, r));
      // The headroom of 1.5 lets values above 1 survive storage in a 0 to 1 channel until they
      // have been filtered.
      out.at(tx, ty) = {saturate(visibility / 1.5f), packed, 0.0f, 1.0f};
    }
  }
  return out;
}

float ao_filter(const Picture& term, const AoFrame& f, std::int64_t tx, std::int64_t ty, vec2 offset, float beta) {
  const auto at = [&](std::int64_t dx, std::int64_t dy) {
    return term.texel(std::clamp<std::int64_t>(tx + dx, 0, f.ao.first - 1),
                      std::clamp<std::int64_t>(ty + dy, 0, f.ao.second - 1));
  };
  const vec4 c = at(0, 0), l = at(-1, 0), r = at(1, 0), t = at(0, -1), b = at(0, 1);
  const vec4 tl = at(-1, -1), tr = at(1, -1), bl = at(-1, 1), br = at(1, 1);
  const vec4 el = unpack_edges(l.y), er = unpack_edges(r.y), et = unpack_edges(t.y), eb = unpack_edges(b.y);
  vec4 e = unpack_edges(c.y);
  // A link counts only as far as both sides agree: the left edge of this texel is multiplied by
  // the right edge stored in its left neighbour, and likewise for the others.
  e = {e.x * el.y, e.y * er.x, e.z * et.w, e.w * eb.z};
  // Texels cut off on nearly all sides still get some smoothing: with no links at all each becomes
  // 0.5, and from a sum of 1.5 upwards nothing is added.
  const float edginess = saturate(1.5f - (e.x + e.y + e.z + e.w)) / 1.5f * 0.5f;
  e = {saturate(e.x + edginess), saturate(e.y + edginess), saturate(e.z + edginess), saturate(e.w + edginess)};
  // A diagonal neighbour is reached by two paths, here left then up and up then left, and counts
  // as far as the links along them are open.
  const float w_tl = 0.425f * (e.x * el.z + e.z * et.x);
  const float w_tr = 0.425f * (e.z * et.y + e.y * er.z);
  const float w_bl = 0.425f * (e.w * eb.x + e.x * el.w);
  const float w_br = 0.425f * (e.y * er.w + e.w * eb.y);
  // The offset tilts the kernel toward the sampled point: 0.25 to the right gives factors 0.5 and
  // 1.5. It must stay within half a texel, or weights turn negative.
  const float sx0 = 1.0f - 2.0f * offset.x, sx2 = 1.0f + 2.0f * offset.x;
  const float sy0 = 1.0f - 2.0f * offset.y, sy2 = 1.0f + 2.0f * offset.y;
  const float weights[8] = {e.x * sx0, e.y * sx2, e.z * sy0, e.w * sy2,
                            w_tl * sx0 * sy0, w_tr * sx2 * sy0, w_bl * sx0 * sy2, w_br * sx2 * sy2};
  const float values[8] = {l.x, r.x, t.x, b.x, tl.x, tr.x, bl.x, br.x};
  float sum = beta * c.x, total = beta;
  for (int i = 0; i < 8; ++i) {
    sum += weights[i] * values[i];
    total += weights[i];
  }
  return sum / total;
}

Picture ao_smooth(const Picture& term, const AoFrame& f) {
  Picture out(f.ao.first, f.ao.second);
  for (std::uint32_t y = 0; y < f.ao.second; ++y) {
    for (std::uint32_t x = 0; x < f.ao.first; ++x) {
      // The packed edges are copied unchanged, since a later filter over this result unpacks them
      // again. The low centre weight of 0.24 makes this pass smooth strongly.
      out.at(x, y) = {ao_filter(term, f, x, y, {0.0f, 0.0f}, 1.2f / 5.0f), term.texel(x, y).y, 0.0f, 1.0f};
    }
  }
  return out;
}

Picture ao_denoise(const Picture& scene_depth, const std::array<Picture, ao::kMips>& pyr, const Picture& term,
                   const AoFrame& f) {
  Picture out(f.render.first, f.render.second);
  const vec2 ratio = ratio_of(f);
  // AO texels were computed at a render pixel centre, which may lie off their own centre. At a
  // ratio of 2 the shift is 0.25, and pixel 7 maps to 7.5 / 2 - 0.5 - 0.25 = 3, the texel computed
  // from it.
  const vec2 shift{(std::floor(0.5f * ratio.x) + 0.5f) / ratio.x - 0.5f, (std::floor(0.5f * ratio.y) + 0.5f) / ratio.y - 0.5f};
  for (std::uint32_t py = 0; py < f.render.second; ++py) {
    for (std::uint32_t px = 0; px < f.render.first; ++px) {
      const float z = view_distance(scene_depth.texel(px, py).x, f.near);
      if (z >= 0.99f * 65000.0f) {
        out.at(px, py) = {1.0f, 65000.0f, 0.0f, 1.0f};
        continue;
      }
      const vec2 q{(fsize(px) + 0.5f) / ratio.x - 0.5f - shift.x, (fsize(py) + 0.5f) / ratio.y - 0.5f - shift.y};
      // The small addition keeps a position that rounding left just under a whole number from
      // falling to the previous texel.
      const auto bx = static_cast<std::int64_t>(std::floor(q.x + 0.001f));
      const auto by = static_cast<std::int64_t>(std::floor(q.y + 0.001f));
      std::int64_t best_x = bx, best_y = by;
      float best = std::numeric_limits<float>::infinity();
      for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
        const std::int64_t cx = bx + dx, cy = by + dy;
        const float dist = length(vec2{static_cast<float>(cx) - q.x, static_cast<float>(cy) - q.y});
        // Among the four surrounding texels the one closest in relative depth wins, so occlusion
        // does not bleed across outlines. The distance term decides between equal depths.
        const float score = std::fabs(depth_at(pyr, f, cx, cy, 0) - z) / z + 0.001f * dist;
        if (score < best) {
          best = score;
          best_x = cx;
          best_y = cy;
        }
      }
      const vec2 offset{clamp(q.x - static_cast<float>(best_x), -0.5f, 0.5f), clamp(q.y - static_cast<float>(best_y), -0.5f, 0.5f)};
      const float v = ao_filter(term, f, best_x, best_y, offset, 1.2f);
      // Multiplying by 1.5 undoes the stored scale of `ao_term`. The view distance goes along in
      // the second channel.
      out.at(px, py) = {saturate(v * 1.5f), z, 0.0f, 1.0f};
    }
  }
  return out;
}

Picture standard_scene() {
  Picture p(kInputWidth, kInputHeight);
  for (std::uint32_t y = 0; y < kInputHeight; ++y) {
    for (std::uint32_t x = 0; x < kInputWidth; ++x) {
      vec3 c{fsize(x) / 63.0f * 2.0f, fsize(y) / 47.0f, 0.25f};
      if (fsize(x) > fsize(y) * 0.75f + 30.0f) c = c * 0.1f;  // the hard diagonal
      p.at(x, y) = {round_f16(c.x), round_f16(c.y), round_f16(c.z), 1.0f};
    }
  }
  // Single pixels of 40 test how bloom treats small, very bright points; they lie below the cap of
  // 64 in `safe_channel`.
  for (const auto& [x, y] : {std::pair{16u, 12u}, std::pair{48u, 12u}, std::pair{16u, 36u}, std::pair{48u, 36u}}) {
    p.at(x, y) = {40.0f, 40.0f, 40.0f, 1.0f};
  }
  // A NaN channel must be turned into 0 by the passes, or the bloom chain would spread it over its
  // surroundings.
  p.at(5, 40) = {std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.5f, 1.0f};
  p.at(58, 5) = {round_f16(1e6f), 1.0f, 1.0f, 1.0f};  // beyond f16: stored as infinity
  return p;
}

Picture standard_depth(float near) {
  Picture p(kInputWidth, kInputHeight);
  for (std::uint32_t y = 0; y < kInputHeight; ++y) {
    for (std::uint32_t x = 0; x < kInputWidth; ++x) {
      if (y < 6) continue;  // sky
      float z = 2.0f + fsize(x) * 0.05f + fsize(y) * 0.02f;
      // From column 40 on the tilted plane is half a unit nearer. In row 10 the depth falls from
      // 4.15 to 3.7, far more than the edge tolerance in `ao_term`.
      if (x >= 40) z -= 0.5f;
      // Stores near divided by distance, the form that `view_distance` inverts.
      p.at(x, y) = {near / z, 0.0f, 0.0f, 0.0f};
    }
  }
  return p;
}

}  // namespace ov_render::testing::post_twin
