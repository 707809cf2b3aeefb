/*
 * Computes on the CPU, texel by texel, what the upscaler's compute passes and the final sharpen
 * write, so the results can be compared with GPU targets. Depth, motion and colour first become
 * dilated motion, luma and a scattered previous-depth buffer; luma differences then become a
 * three-level change pyramid. Both feed the masks that decide how far accumulated history is
 * trusted, and the last pass blends that history with the new colour at display size. The chained
 * form keeps two copies of each paired target and flips between them, so the passes must run in
 * this order. A non-zero `jitter.z` marks a reset, on which the previous frame's copies are not
 * read.
 */
#include "ov_render/testing/temporal_twin.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace ov_render::testing::temporal_twin {
namespace {

vec3 rgb(const vec4& c) { return {c.x, c.y, c.z}; }
vec3 min3(vec3 a, vec3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
vec3 max3(vec3 a, vec3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

// Serves three ends: the floor of the lumas being compared, the distance at which two lumas count
// as equal, and the history weight at or below which history is dropped.
constexpr float kEpsilon = 6.10e-05f;
// Bilinear taps at or below this weight are skipped both when depth is scattered and when it is
// read back. The two sides must agree, or the reader would test words the writer left empty.
constexpr float kScatterWeight = kEpsilon * 10.0f;
constexpr float kKsep = 1.37e-05f;
// After a reset the gathered weight climbs 0, 1/3, 2/3, about 1, so the flicker test, which needs
// more than 0.9, can first run on the third frame after it.
constexpr float kAccumulationAdded = 1.0f / 3.0f;
// Being below zero, this target lets partial disocclusion wipe the history: from a gathered weight
// of 1, a disocclusion of 0.5 leaves 1/3 and 0.75 already leaves 0.
constexpr float kAccumulationDisoccluded = -1.0f / 3.0f;
// With full history and a sample at the pixel centre, the new colour's share is 0.04625 / 1.04625,
// about 4 %. In motion the history weight falls to 0.15 and the share rises to 0.04625 / 0.19625,
// about 24 %.
constexpr float kSampleWeight = 0.74f / 16.0f;
constexpr float kMovingHistory = 0.15f;
constexpr float kSampleCurveStill = -3.0f;
constexpr float kSampleCurveMoving = -2.29f;
constexpr float kNearBoxM = 1.5f;
constexpr float kBoxStill = 3.0f;
constexpr float kBoxMoving = 1.0f;
constexpr float kBoxLuma = 1.7f;
constexpr float kLockThreshold = 1.0f;
constexpr float kLockMax = 2.0f;
constexpr float kLockPresent = 0.02f;
constexpr float kThinLike = 0.9f;
constexpr float kBoxFloor = 0.5f / 255.0f;  // the box's thinnest half side: half a step of the 8-bit input
constexpr float kSmallestNormal = std::numeric_limits<float>::min();

using glsl::clamp;
using glsl::dot;
using glsl::fract;
using glsl::length;
using glsl::mix;

float saturate(float x) { return clamp(x, 0.0f, 1.0f); }
float sign(float x) { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); }
vec2 floor2(vec2 v) { return {std::floor(v.x), std::floor(v.y)}; }
vec2 xy(const vec4& v) { return {v.x, v.y}; }
vec2 zw(const vec4& v) { return {v.z, v.w}; }

// A texel position as the shaders' ivec2.
struct Texel {
  std::int64_t x = 0, y = 0;
};
// Floors instead of truncating, so −0.5 becomes texel −1 and not 0; positions just outside the
// left or top edge stay recognisable as outside.
Texel texel_of(vec2 v) { return {static_cast<std::int64_t>(std::floor(v.x)), static_cast<std::int64_t>(std::floor(v.y))}; }
Texel operator+(Texel a, Texel b) { return {a.x + b.x, a.y + b.y}; }
std::int64_t isize(float v) { return static_cast<std::int64_t>(v); }
Texel render_size(const Block& t) { return {isize(t.render.x), isize(t.render.y)}; }
// Needs a size of at least 1 in both axes, since `std::clamp` requires the low bound not to exceed
// the high one.
Texel clamp_to(Texel p, Texel size) {
  return {std::clamp<std::int64_t>(p.x, 0, size.x - 1), std::clamp<std::int64_t>(p.y, 0, size.y - 1)};
}
bool within(Texel p, Texel size) { return p.x >= 0 && p.y >= 0 && p.x < size.x && p.y < size.y; }
// The cast to unsigned would turn a negative coordinate into a huge one, so callers clamp the
// texel or test it with `within` first.
const vec4& at(const Picture& p, Texel q) { return p.at(static_cast<std::uint32_t>(q.x), static_cast<std::uint32_t>(q.y)); }
vec4& at(Picture& p, Texel q) { return p.at(static_cast<std::uint32_t>(q.x), static_cast<std::uint32_t>(q.y)); }

// Both edges count as inside, and a NaN coordinate counts as outside because its comparisons fail.
bool inside(vec2 uv) { return uv.x >= 0.0f && uv.y >= 0.0f && uv.x <= 1.0f && uv.y <= 1.0f; }
// Takes a uv over the render area to a uv over the larger allocated texture. Holding the position
// half a texel inside the render edge keeps the linear filter from blending in texels that this
// frame did not write.
vec2 cuv(const Block& t, vec2 uv) {
  return {clamp(uv.x * t.render.x, 0.5f, t.render.x - 0.5f) * t.alloc.z,
          clamp(uv.y * t.render.y, 0.5f, t.render.y - 0.5f) * t.alloc.w};
}
// The same mapping for targets written last frame, whose render size may have been different.
vec2 puv(const Block& t, vec2 uv) {
  return {clamp(uv.x * t.prev.x, 0.5f, t.prev.x - 0.5f) * t.alloc.z,
          clamp(uv.y * t.prev.y, 0.5f, t.prev.y - 0.5f) * t.alloc.w};
}

// The four bilinear taps of uv over `size` texels: the base texel and the weights of (0,0), (1,0), (0,1), (1,1).
constexpr std::array<Texel, 4> kTaps = {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
struct Bilinear {
  Texel base;
  std::array<float, 4> w;
};
// The base may be −1 or the last texel: at uv 0 the position is −0.5, which gives base −1 and
// fraction 0.5. Callers therefore clamp or reject each tap. For uv × size = 10.25 the position is
// 9.75, so texel 9 weighs 0.25 and texel 10 weighs 0.75 along that axis.
Bilinear bilinear(vec2 uv, vec2 size) {
  const vec2 a = uv * size - vec2{0.5f, 0.5f};
  const vec2 f{fract(a.x), fract(a.y)};
  return {texel_of(a), {(1.0f - f.x) * (1.0f - f.y), f.x * (1.0f - f.y), (1.0f - f.x) * f.y, f.x * f.y}};
}

// Treats tiny motion as none, with a tolerance that grows with distance. A motion of 0.0001 in x
// is 0.384 pixels at 3840 wide: kept close by, where the limit is 0.25, but zeroed at 100 m, where
// it is 0.75. The scatter and the disocclusion test both use it, so that they address the same
// texels.
vec2 still_motion(const Block& t, vec2 motion, float nearest) {
  return speed_4k(motion) <= still_below(distance_m(t, nearest)) ? vec2{0.0f, 0.0f} : motion;
}

Picture allocated(const Block& t) { return Picture(static_cast<std::uint32_t>(t.alloc.x), static_cast<std::uint32_t>(t.alloc.y)); }
// Rounds as a half-float target would on store, so later passes read the same precision as on the
// GPU.
vec4 f16(vec4 c) {
  return {post_twin::round_f16(c.x), post_twin::round_f16(c.y), post_twin::round_f16(c.z), post_twin::round_f16(c.w)};
}

}  // namespace

float rcas_luma(vec3 c) { return c.y + (c.x + c.z) * 0.5f; }

// Take a ring of 0.5 around a centre of 0.6, at sharpness 0. The ring's limits allow a lobe of
// −0.25, which is capped to −0.1875. The centre differs from the ring's mean by the whole luma
// range, so noise is 1 and the lobe is halved to −0.09375. The result is (0.6 − 0.1875) / 0.625 =
// 0.66.
vec4 rcas_at(const Picture& picture, std::int64_t x, std::int64_t y, float sharpness) {
  const vec3 b = rgb(picture.texel(x, y - 1));
  const vec3 d = rgb(picture.texel(x - 1, y));
  const vec3 e = rgb(picture.texel(x, y));
  const vec3 f = rgb(picture.texel(x + 1, y));
  const vec3 h = rgb(picture.texel(x, y + 1));
  const float bl = rcas_luma(b), dl = rcas_luma(d), el = rcas_luma(e), fl = rcas_luma(f), hl = rcas_luma(h);
  const float lo = std::min({bl, dl, el, fl, hl});
  const float hi = std::max({bl, dl, el, fl, hl});
  const float noise = std::clamp(std::fabs(0.25f * (bl + dl + fl + hl) - el) / std::max(hi - lo, 1e-5f), 0.0f, 1.0f);
  const float weight = 1.0f - 0.5f * noise;
  const vec3 mn4 = min3(min3(b, d), min3(f, h));
  const vec3 mx4 = max3(max3(b, d), max3(f, h));
  // The floor on the divisor keeps a black ring from dividing by zero; the limit is then 0 and
  // nothing is sharpened.
  const auto low = [](float mn, float mx) { return mn / std::max(4.0f * mx, 1e-5f); };
  const vec3 hit_min{low(mn4.x, mx4.x), low(mn4.y, mx4.y), low(mn4.z, mx4.z)};
  // For a ring at 1 the divisor would be 0, so it is held at −1e-5. The divisor stays negative,
  // which makes the limit zero or negative for colours in 0..1.
  const auto per = [](float mn, float mx) { return (1.0f - mx) / std::min(4.0f * mn - 4.0f, -1e-5f); };
  const vec3 hit_max{per(mn4.x, mx4.x), per(mn4.y, mx4.y), per(mn4.z, mx4.z)};
  const vec3 both = max3(-hit_min, hit_max);
  const float largest = std::max({both.x, both.y, both.z});
  // A larger sharpness value means less sharpening. For values of 0 or more the lobe stays at or
  // above −0.1875, so the divisor 4 × lobe + 1 below is at least 0.25 and cannot reach zero.
  const float lobe = std::max(-0.1875f, std::min(largest, 0.0f)) * std::exp2(-sharpness) * weight;
  const vec3 out = (lobe * (b + d + f + h) + e) / (4.0f * lobe + 1.0f);
  return {out.x, out.y, out.z, 1.0f};
}

Picture rcas(const Picture& picture, float sharpness) {
  Picture out(picture.width, picture.height);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    // The coordinates widen to signed 64 bits here, so the left neighbour of column 0 is −1 and
    // not a wrapped unsigned value.
    for (std::uint32_t x = 0; x < picture.width; ++x) out.at(x, y) = rcas_at(picture, x, y, sharpness);
  }
  return out;
}

// The 28 floats are seven rows of four, assigned by position; the member order of `Block` must
// therefore match the byte layout. `kTemporalBytes` must not exceed the array's 112 bytes.
Block block_from(std::span<const std::byte, temporal::kTemporalBytes> bytes) {
  std::array<float, 28> f{};
  std::memcpy(f.data(), bytes.data(), bytes.size());
  const auto row = [&](std::size_t r) { return vec4{f[r * 4], f[r * 4 + 1], f[r * 4 + 2], f[r * 4 + 3]}; };
  return {row(0), row(1), row(2), row(3), row(4), row(5), row(6)};
}

float luma709(vec3 c) { return dot(c, {0.2126f, 0.7152f, 0.0722f}); }
// Pure red (1, 0, 0) becomes (0.25, 0.5, −0.25), and `from_ycocg` returns it as (1, 0, 0). The
// luma axis is separate, so the history box can be wider in luma than in chroma.
vec3 to_ycocg(vec3 c) {
  return {0.25f * c.x + 0.5f * c.y + 0.25f * c.z, 0.5f * c.x - 0.5f * c.z, -0.25f * c.x + 0.5f * c.y - 0.25f * c.z};
}
vec3 from_ycocg(vec3 c) { return {c.x + c.y - c.z, c.x + c.z, c.x - c.y - c.z}; }
// A larger depth is nearer: with `last.z` = 0.1, depth 0.5 gives 0.2 m. Depth 0 would give a
// million, so it is capped at 65504, the largest finite half float, and stays finite in the f16
// target.
float distance_m(const Block& t, float depth) { return std::min(t.last.z / std::max(depth, 1e-7f), 65504.0f); }
float speed_4k(vec2 motion) { return length(motion * vec2{3840.0f, 2160.0f}); }
float still_below(float distance) { return mix(0.25f, 0.75f, saturate(distance / 100.0f)); }
// A likeness from 0 to 1 for non-negative inputs; `when_zero` stands in for 0 / 0 when the larger
// value is 0.
float min_over_max(float a, float b, float when_zero) {
  const float hi = std::max(a, b);
  return hi == 0.0f ? when_zero : std::min(a, b) / hi;
}

// The order of the pairs is part of the network and cannot be changed freely. Both values are read
// before either is written, because the writes overwrite them.
void sort5(std::array<float, 5>& v) {
  constexpr std::array<std::array<std::size_t, 2>, 9> kPairs = {
      {{0, 3}, {1, 4}, {0, 2}, {1, 3}, {0, 1}, {2, 4}, {1, 2}, {3, 4}, {2, 3}}};
  for (const auto& [i, j] : kPairs) {
    const float a = v[i], b = v[j];
    v[i] = std::min(a, b);
    v[j] = std::max(a, b);
  }
}

// Walks both sorted lists like a merge and keeps the smallest relative difference, so a pattern
// that merely shifted by a texel counts as little change. The sign is positive when the picture
// got brighter: 0.5 throughout against 0.4 throughout gives 1 − 0.4 / 0.5 = 0.2.
float shading_walk(const std::array<float, 5>& now, const std::array<float, 5>& then) {
  if (!(now[4] > kSmallestNormal && then[4] > kSmallestNormal)) return 0.0f;
  std::size_t a = 0, b = 0;
  bool found = false;
  float result = 0.0f;
  for (int step = 0; step < 5; ++step) {
    const float x = now[a], y = then[b];
    if (std::fabs(x - y) <= kEpsilon) return 0.0f;
    const float candidate = sign(x - y) * (1.0f - min_over_max(x, y, 1.0f));
    if (!found || std::fabs(candidate) < std::fabs(result)) result = candidate;
    found = true;
    // The second index compares against the first list's value after its advance.
    if (now[a] < then[b]) a = std::min<std::size_t>(a + 1, 4);
    // Both indices can move in one step. With 0.1 then 0.5 in the first list and 0.2 in the
    // second, the first index moves on to 0.5, which is not below 0.2, so the second moves too.
    if (!(now[a] < then[b])) b = std::min<std::size_t>(b + 1, 4);
  }
  return result;
}

// A one-texel vertical line of 1 on 0 has only the texels above and below alike, fills no corner
// and gives 1 − 0 / 1 = 1. A flat neighbourhood has nothing unlike, so the ±1e30 start values let
// it pass the stand-out test; the corner test then returns 0.
float thin_lock(const std::array<float, 9>& l) {
  const float lo = *std::min_element(l.begin(), l.end());
  const float hi = *std::max_element(l.begin(), l.end());
  const float range = std::max(hi - lo, 1e-9f);
  unsigned alike = 1;
  float unlike_lo = 1e30f, unlike_hi = -1e30f;
  for (std::size_t k = 1; k < 9; ++k) {
    if (std::fabs(l[k] - l[0]) / range < kThinLike) {
      alike |= 1u << k;
    } else {
      unlike_lo = std::min(unlike_lo, l[k]);
      unlike_hi = std::max(unlike_hi, l[k]);
    }
  }
  if (!(l[0] < unlike_lo || l[0] > unlike_hi)) return 0.0f;
  // Bit k stands for entry k of the list, and each mask is the centre with the three texels of one
  // corner: top left, top right, bottom left, bottom right. A filled corner means an area or thick
  // edge, not a thin line.
  for (const unsigned corner : {0x17u, 0x2du, 0xd1u, 0x1a1u}) {
    if ((alike & corner) == corner) return 0.0f;
  }
  const float v = 1.0f - min_over_max(lo, hi, 1.0f);
  return v <= 0.01f ? 0.0f : v;
}

// 0.014 is cut to 0 while 0.016 survives. Negative weights, which disocclusion can produce, become
// 0 as well, so `accumulate` can compare with exactly 0.
float cut_gathered(float gathered) { return ov_base::round_half_even(gathered * 100.0f) <= 1.0f ? 0.0f : gathered; }

// Works on the squared distance and so needs no square root. It gives 1 at 0, 0 at 1, −0.125 at 2
// and 0 at 4. Without the cap the last factor would grow again beyond 4.
float lanczos2(float squared) {
  const float s = std::min(squared, 4.0f);
  const float a = 0.4f * s - 1.0f, b = 0.25f * s - 1.0f;
  return (1.5625f * a * a - 0.5625f) * b * b;
}

// Each axis merges its two middle texels into one linear fetch, placed between them by w2 / w12,
// and the four corner taps are left out. Halfway between texels in both axes the remaining weights
// add up to 0.984, hence the division by the total. The outer weights are negative, so the result
// can overshoot its inputs, including below zero.
vec4 catmull_rom(const Picture& history, vec2 uv) {
  const vec2 size{static_cast<float>(history.width), static_cast<float>(history.height)};
  const vec2 inverse{1.0f / size.x, 1.0f / size.y};
  const auto tap = [&](vec2 p) { return post_twin::sample_linear(history, p * inverse); };
  const vec2 tp = floor2(uv * size - vec2{0.5f, 0.5f}) + 0.5f;
  const vec2 f = uv * size - tp;
  const vec2 w0 = f * (vec2{-0.5f, -0.5f} + f * (vec2{1.0f, 1.0f} - 0.5f * f));
  const vec2 w1 = vec2{1.0f, 1.0f} + f * f * (vec2{-2.5f, -2.5f} + 1.5f * f);
  const vec2 w2 = f * (vec2{0.5f, 0.5f} + f * (vec2{2.0f, 2.0f} - 1.5f * f));
  const vec2 w3 = f * f * (vec2{-0.5f, -0.5f} + 0.5f * f);
  const vec2 w12 = w1 + w2;
  const vec2 t0 = tp + -1.0f, t3 = tp + 2.0f, t12 = tp + w2 / w12;
  const float a = w12.x * w0.y, b = w0.x * w12.y, c = w12.x * w12.y, d = w3.x * w12.y, e = w12.x * w3.y;
  const vec4 sum = tap({t12.x, t0.y}) * vec4{a, a, a, a} + tap({t0.x, t12.y}) * vec4{b, b, b, b} +
                   tap(t12) * vec4{c, c, c, c} + tap({t3.x, t12.y}) * vec4{d, d, d, d} +
                   tap({t12.x, t3.y}) * vec4{e, e, e, e};
  const float total = a + b + c + d + e;
  return sum / vec4{total, total, total, total};
}

vec3 clip_to_box(vec3 history, vec3 mean, vec3 half_size, float keep) {
  const vec3 from_mean = (history - mean) / half_size;
  const float reach = std::max({std::fabs(from_mean.x), std::fabs(from_mean.y), std::fabs(from_mean.z)});
  if (!(reach > 1.0f)) return history;
  const vec3 clipped = mean + (history - mean) / reach;
  return mix(clipped, history, saturate(keep));
}

// Gives each pixel the motion of the nearest surface in its 3 × 3 neighbourhood, so edges move
// with the foreground, then scatters that surface's depth to where it lay in the previous frame.
Prepared reconstruct(const Block& t, const Picture& scene_depth, const Picture& velocity, const Picture& colour) {
  // Four quads of four texels cover offsets −1 to 2; the test in the loop drops offset 2, which
  // leaves each of the nine neighbours visited once.
  constexpr std::array<Texel, 4> kQuads = {{{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}};
  constexpr std::array<Texel, 4> kGather = {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};
  const Texel size = render_size(t);
  Prepared out{allocated(t), allocated(t), allocated(t), {}};
  out.previous_depth.assign(static_cast<std::size_t>(t.alloc.x) * static_cast<std::size_t>(t.alloc.y), 0u);
  for (std::int64_t y = 0; y < size.y; ++y) {
    for (std::int64_t x = 0; x < size.x; ++x) {
      const Texel p{x, y};
      Texel best = p;
      float best_depth = -1.0f;
      for (const Texel quad : kQuads) {
        for (const Texel g : kGather) {
          const Texel q = p + quad + g;
          if (!within(q, size) || std::abs(q.x - p.x) > 1 || std::abs(q.y - p.y) > 1) continue;
          const float d = at(scene_depth, q).x;
          // The strict comparison keeps the first texel met among equal depths, so the visiting
          // order decides whose motion is taken. On a flat surface that is the left neighbour, the
          // first one visited, not the centre.
          if (d > best_depth) {
            best_depth = d;
            best = q;
          }
        }
      }
      const float nearest = best_depth >= 0.0f ? best_depth : 0.0f;
      vec2 motion = xy(at(velocity, best));
      // Motion is in uv units, so 4 means four whole screens; such a vector is treated as no
      // motion.
      if (std::fabs(motion.x) >= 4.0f || std::fabs(motion.y) >= 4.0f) motion = {0.0f, 0.0f};
      // Only the motion comes from the nearest neighbour. The weight in z and the distance in w
      // are the pixel's own.
      at(out.dilated, p) = f16({motion.x, motion.y, at(velocity, p).z, distance_m(t, at(scene_depth, p).x)});
      at(out.depth, p) = {nearest, nearest, nearest, nearest};
      const float luma = std::min(luma709(post_twin::clean(at(colour, p).xyz())), 65504.0f);
      at(out.luma, p) = {luma, luma, luma, luma};
      const vec2 m = still_motion(t, motion, nearest);
      const vec2 centre{(static_cast<float>(x) + 0.5f) / t.render.x, (static_cast<float>(y) + 0.5f) / t.render.y};
      const Bilinear b = bilinear(centre + m, xy(t.render));
      // Bit patterns of non-negative floats sort like the floats themselves, so an integer maximum
      // keeps the nearest surface whatever the order of the writes.
      const std::uint32_t bits = std::bit_cast<std::uint32_t>(nearest);
      for (std::size_t k = 0; k < 4; ++k) {
        const Texel q = b.base + kTaps[k];
        if (b.w[k] <= kScatterWeight || !within(q, size)) continue;
        // Rows are packed at the render width, not the allocated width; `reactivity` indexes the
        // buffer the same way.
        std::uint32_t& word = out.previous_depth[static_cast<std::size_t>(q.y * size.x + q.x)];
        word = std::max(word, bits);
      }
    }
  }
  return out;
}

namespace {

constexpr std::array<Texel, 5> kCross = {{{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}}};

// Compares the cross of lumas around a half-open texel position now with the one it came from,
// each clamped to its own frame's render size. A reset or a source outside the screen reports no
// change.
float luma_change(const Block& t, const Picture& dilated, const Picture& luma_now, const Picture& luma_last, Texel q) {
  if (t.jitter.z != 0.0f) return 0.0f;
  const vec2 uv{(static_cast<float>(q.x) + 0.5f) / t.render.x, (static_cast<float>(q.y) + 0.5f) / t.render.y};
  const vec2 then = uv + xy(t.last) * zw(t.prev) + xy(at(dilated, q));
  if (!inside(then)) return 0.0f;
  const Texel now_at = texel_of(uv * xy(t.render) + xy(t.jitter));
  const Texel then_at = texel_of(then * xy(t.prev));
  const Texel previous{isize(t.prev.x), isize(t.prev.y)};
  std::array<float, 5> a{}, b{};
  for (std::size_t k = 0; k < 5; ++k) {
    // The floor keeps black texels from producing a ratio against zero and makes very dark lumas
    // compare as equal.
    a[k] = std::max(at(luma_now, clamp_to(now_at + kCross[k], render_size(t))).x, kEpsilon);
    b[k] = std::max(at(luma_last, clamp_to(then_at + kCross[k], previous)).x, kEpsilon);
  }
  sort5(a);
  sort5(b);
  return shading_walk(a, b);
}

}  // namespace

// Follows the dispatch in groups: one group covers 8 × 8 half-size texels, that is 16 × 16 render
// texels, so a render width of 100 takes 7 groups. Coarser levels are averaged from the group's
// unrounded values, not from the stored f16 ones.
std::array<Picture, 3> shading_change(const Block& t, const Picture& dilated, const Picture& luma_now,
                                      const Picture& luma_last) {
  const std::uint32_t w0 = std::max(static_cast<std::uint32_t>(t.alloc.x) / 2, 8u);
  const std::uint32_t h0 = std::max(static_cast<std::uint32_t>(t.alloc.y) / 2, 8u);
  std::array<Picture, 3> out = {Picture(w0, h0), Picture(std::max(w0 >> 1, 1u), std::max(h0 >> 1, 1u)),
                                Picture(std::max(w0 >> 2, 1u), std::max(h0 >> 2, 1u))};
  const Texel size = render_size(t);
  const std::int64_t groups_x = (size.x + 15) / 16, groups_y = (size.y + 15) / 16;
  const auto store = [](Picture& p, Texel q, vec2 v) {
    // The last groups can reach past the level's edge; those writes are dropped.
    if (q.x < p.width && q.y < p.height) at(p, q) = f16({v.x, v.y, 0.0f, 0.0f});
  };
  for (std::int64_t gy = 0; gy < groups_y; ++gy) {
    for (std::int64_t gx = 0; gx < groups_x; ++gx) {
      // The workgroup's shared level, as each invocation leaves it.
      std::array<vec2, 64> level{};
      for (std::int64_t ly = 0; ly < 8; ++ly) {
        for (std::int64_t lx = 0; lx < 8; ++lx) {
          const Texel h{gx * 8 + lx, gy * 8 + ly};
          vec2 sum{0.0f, 0.0f};
          for (const Texel tap : kTaps) {
            const float d = luma_change(t, dilated, luma_now, luma_last, clamp_to({2 * h.x + tap.x, 2 * h.y + tap.y}, size));
            // Keeping the mean sign beside the mean change lets the reader discount noise. Changes
            // of 0.2, 0.2, 0.2 and −0.2 average to (0.1, 0.5), whose product is 0.05, while four
            // of 0.2 give (0.2, 1) and 0.2.
            sum = sum + vec2{d, sign(d)};
          }
          const vec2 mean = sum * 0.25f;
          store(out[0], h, mean);
          level[static_cast<std::size_t>(ly * 8 + lx)] = mean;
        }
      }
      // `s` is the top-left cell of a 2 × 2 block in a grid eight cells wide.
      const auto quarter = [&](std::size_t s) {
        return (level[s] + level[s + 1] + level[s + 8] + level[s + 9]) * 0.25f;
      };
      std::array<vec2, 16> one{};
      for (std::int64_t ly = 0; ly < 4; ++ly) {
        for (std::int64_t lx = 0; lx < 4; ++lx) {
          one[static_cast<std::size_t>(ly * 4 + lx)] = quarter(static_cast<std::size_t>(ly * 16 + lx * 2));
          store(out[1], {gx * 4 + lx, gy * 4 + ly}, one[static_cast<std::size_t>(ly * 4 + lx)]);
        }
      }
      for (std::int64_t ly = 0; ly < 4; ++ly) {
        // The 4 × 4 averages go back into the grid's top-left part at a stride of eight, so
        // `quarter` can reduce them once more.
        for (std::int64_t lx = 0; lx < 4; ++lx) level[static_cast<std::size_t>(ly * 8 + lx)] = one[static_cast<std::size_t>(ly * 4 + lx)];
      }
      for (std::int64_t ly = 0; ly < 2; ++ly) {
        for (std::int64_t lx = 0; lx < 2; ++lx) store(out[2], {gx * 2 + lx, gy * 2 + ly}, quarter(static_cast<std::size_t>(ly * 16 + lx * 2)));
      }
    }
  }
  return out;
}

// Turns geometry, shading and motion into separate reasons to distrust history, then lets them
// lower the gathered weight carried over from last frame. It needs the depth words and change
// levels of this frame but the masks and luma history of the previous one.
Reactive reactivity(const Block& t, const ReactivityInputs& in) {
  constexpr std::array<Texel, 9> kNine = {{{0, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};
  const Texel size = render_size(t);
  Reactive out{allocated(t), allocated(t), allocated(t)};
  const bool reset = t.jitter.z != 0.0f;
  const vec2 render = xy(t.render);
  for (std::int64_t y = 0; y < size.y; ++y) {
    for (std::int64_t x = 0; x < size.x; ++x) {
      const Texel p{x, y};
      const vec2 uv{(static_cast<float>(x) + 0.5f) / t.render.x, (static_cast<float>(y) + 0.5f) / t.render.y};
      const vec2 motion = xy(at(in.dilated, p));
      const float nearest = at(in.depth, p).x;
      const float z = distance_m(t, nearest);
      // Disocclusion against the previous frame's depth scattered into this one.
      float disoccluded = 0.0f;
      if (!reset) {
        const Bilinear b = bilinear(uv + still_motion(t, motion, nearest), render);
        const float half_diagonal = 0.5f * length(render);
        float sum = 0.0f, total = 0.0f;
        bool open = true;
        for (std::size_t k = 0; k < 4; ++k) {
          if (b.w[k] <= kScatterWeight) continue;
          const Texel q = clamp_to(b.base + kTaps[k], size);
          const float before = distance_m(t, std::bit_cast<float>(in.previous_depth[static_cast<std::size_t>(q.y * size.x + q.x)]));
          const float diff = z - before;
          // One weighty tap whose earlier surface was not nearer than this one is enough to call
          // the pixel visible before. An empty word reads as the farthest distance and so ends the
          // test too.
          if (!(diff > kSmallestNormal)) {
            open = false;
            break;
          }
          // Forgives small depth gaps. At 1920 × 1080 the scale is about 0.0151: 10 m behind 5 m
          // gives 0.03, thus a disocclusion of 0.97, while 10 m behind 9.9 m saturates to 1 and
          // gives 0.
          sum += saturate(kKsep * half_diagonal * std::max(z, before) / diff) * b.w[k];
          total += b.w[k];
        }
        disoccluded = open && total > 0.0f ? saturate(1.0f - sum / total) : 0.0f;
      }
      float shading = 0.0f;
      for (const Texel k : kNine) shading = std::max(shading, at(in.dilated, clamp_to(p + k, size)).z);
      const vec2 change_at = uv * render * zw(t.alloc);
      float change_most = 0.0f;
      for (const Picture& level : in.change) {
        const vec4 c = post_twin::sample_linear(level, change_at);
        change_most = std::max(change_most, std::fabs(c.x * c.y));
      }
      shading = std::max(shading, saturate(change_most));
      // The divergence of the motion where the pixel came from.
      const Texel q = clamp_to(texel_of((uv + motion) * render), size);
      const vec2 there = xy(at(in.dilated, q));
      const float there_distance = distance_m(t, at(in.depth, q).x);
      const float speed = speed_4k(motion);
      // High when this pixel moves but the place it came from moves less. Speed 20 against 5 at
      // equal distance gives 0.75; a still pixel gives 0 through the last factor.
      const float reactive = (1.0f - saturate(speed_4k(there) / std::max(speed, 0.000001f))) *
                             min_over_max(there_distance, z, 1.0f) * saturate(speed / 10.0f);
      const vec2 then = uv + motion;
      float gathered = 0.0f;
      if (inside(then) && !reset) {
        gathered = saturate(post_twin::sample_linear(in.masks_last, puv(t, then)).w + kAccumulationAdded);
      }
      gathered = mix(gathered, 0.0f, shading);
      // `min` keeps an already lower weight from being raised by the disocclusion blend.
      gathered = mix(gathered, std::min(kAccumulationDisoccluded, gathered), disoccluded);
      gathered = cut_gathered(gathered);
      at(out.masks, p) = f16({reactive, disoccluded, shading, gathered});
      std::array<float, 9> nine{};
      for (std::size_t k = 0; k < 9; ++k) nine[k] = at(in.luma_now, clamp_to(p + kNine[k], size)).x;
      const float lock = thin_lock(nine);
      // The flicker of the luma history.
      const Bilinear nb = bilinear(uv + xy(t.jitter) * zw(t.render), render);
      float now = 0.0f;
      for (std::size_t k = 0; k < 4; ++k) now += nb.w[k] * at(in.luma_now, clamp_to(nb.base + kTaps[k], size)).x;
      vec4 history{now, 0.0f, 0.0f, 0.0f};
      float flicker = 0.0f;
      const vec2 then_jittered = uv + xy(t.last) * zw(t.prev) + motion;
      if (inside(then_jittered) && !reset && saturate(gathered) > 0.9f) {
        const vec4 before = post_twin::sample_linear(in.luma_history_last, puv(t, then_jittered));
        const float like0 = min_over_max(now, before.x, 1.0f);
        if (like0 < 1.0f) {
          const float side = sign(now - before.x);
          // Flicker means that an older luma is closer to the present one than last frame's was,
          // on the same side. With now 0.8, last 0.4 and older 0.7, the likeness 0.875 beats 0.5.
          for (const float older : {before.y, before.z, before.w}) {
            if (sign(now - older) == side && min_over_max(now, older, 1.0f) > like0) flicker = 1.0f;
          }
        }
        // Shifts the history by one frame and drops the oldest luma. When the enclosing test
        // fails, the history restarts with the present luma and three zeros.
        history = {now, before.x, before.y, before.z};
        // A zero third entry is taken as a history still too short to judge flicker.
        if (before.z == 0.0f) flicker = 0.0f;
        flicker *= (1.0f - saturate(speed / 20.0f)) * (1.0f - disoccluded) * (1.0f - reactive) * (1.0f - shading);
      }
      at(out.luma_history, p) = f16(history);
      at(out.flicker, p) = {post_twin::round_unorm8(flicker), post_twin::round_unorm8(lock), 0.0f, 0.0f};
    }
  }
  return out;
}

// Works per display pixel: fetches the history where the pixel came from, gathers the nearby
// render samples, clips the history towards them and blends. The lock travels in alpha beside the
// colour.
Picture accumulate(const Block& t, const AccumulateInputs& in) {
  const Texel size = render_size(t);
  const Texel display{isize(t.display.x), isize(t.display.y)};
  Picture out(static_cast<std::uint32_t>(display.x), static_cast<std::uint32_t>(display.y));
  const bool reset = t.jitter.z != 0.0f;
  const vec2 render = xy(t.render);
  for (std::int64_t oy = 0; oy < display.y; ++oy) {
    for (std::int64_t ox = 0; ox < display.x; ++ox) {
      const vec2 uv{(static_cast<float>(ox) + 0.5f) / t.display.x, (static_cast<float>(oy) + 0.5f) / t.display.y};
      const vec2 rp = uv * render;
      const Texel ip = clamp_to(texel_of(rp + xy(t.jitter)), size);
      const vec2 motion = xy(at(in.dilated, ip));
      const vec2 then = uv + motion;
      const bool fresh = !inside(then) || reset;
      const float flicker_at = post_twin::sample_linear(in.flicker, cuv(t, uv)).x;
      const vec2 uv_j = uv + xy(t.jitter) * zw(t.render);
      const float dist = post_twin::sample_linear(in.dilated, cuv(t, uv_j)).w;
      const vec4 m = post_twin::sample_linear(in.masks, cuv(t, uv_j));
      const float reactive = m.x, disoccluded = m.y, shading = m.z;
      // Filtering between masks can leave tiny weights that the earlier cut did not see, so the
      // cut is applied again.
      const float gathered = cut_gathered(fresh ? 0.0f : m.w);
      vec3 hist{0.0f, 0.0f, 0.0f};
      float lock = 0.0f;
      if (!fresh) {
        const vec4 h = catmull_rom(in.history_last, then);
        hist = to_ycocg(post_twin::clean(h.xyz()));
        // The Catmull-Rom filter can push the lock below zero, and `clean` only handles the
        // colour, so the alpha is repaired here.
        lock = std::isnan(h.w) ? 0.0f : std::max(h.w, 0.0f);
      }
      // Locks on thin features.
      const float wear = std::max({shading, reactive, disoccluded});
      lock = std::max(0.0f, lock - wear * kLockMax);
      // Taken before this frame's candidate is added. One candidate of 1 brings a new lock just to
      // the threshold, so it needs further ones before it protects the history.
      const float strength = saturate(lock - kLockThreshold);
      const vec2 sample_at = vec2{static_cast<float>(ip.x) + 0.5f, static_cast<float>(ip.y) + 0.5f} - xy(t.jitter);
      const Texel lands = texel_of(sample_at * t.jitter.w);
      // Only the display pixel on which the render sample's centre lands receives the candidate,
      // so a sample is not counted several times when upscaling. With `jitter.w` = 2, a sample at
      // 10.4 lands on pixel 20.
      if (lands.x == ox && lands.y == oy) lock = clamp(lock + at(in.flicker, ip).y * (1.0f - reactive), 0.0f, kLockMax);
      lock = std::max(0.0f, lock - 0.1f / std::max(t.last.w, 1.0f) * (1.0f - wear));
      // `uv - motion` is where the pixel goes if it keeps moving; a lock about to leave the screen
      // is dropped.
      if (!inside(uv - motion)) lock = 0.0f;
      // The weights.
      const float speed = speed_4k(motion);
      const float moving = saturate(speed / 0.5f);
      // The `min` stops motion from raising a weak history: 0.05 stays 0.05 rather than moving up
      // to 0.15.
      float history_weight = std::min(gathered, mix(gathered, kMovingHistory, moving));
      const float curve = mix(kSampleCurveStill, kSampleCurveMoving, moving);
      const vec2 off = (sample_at - rp) * t.jitter.w;
      const float own_weight = static_cast<float>(ov_base::exp(static_cast<double>(curve * dot(off, off))));
      // This frame's colour from the 3 × 3 render texels around ip.
      vec3 sum{0.0f, 0.0f, 0.0f}, lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f}, first{}, second{};
      float weights = 0.0f, count = 0.0f;
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
          const Texel q{ip.x + dx, ip.y + dy};
          const bool in_range = within(q, size);
          const vec3 c = to_ycocg(post_twin::clean(at(in.colour, clamp_to(q, size)).xyz()));
          const vec2 d = vec2{static_cast<float>(q.x) + 0.5f, static_cast<float>(q.y) + 0.5f} - xy(t.jitter) - rp;
          const float w = in_range ? lanczos2(dot(d, d)) : 0.0f;
          sum = sum + c * w;
          weights += w;
          // Texels outside the render area carry no weight and stay out of the statistics. `ip` is
          // clamped, so at least the centre counts and `count` is not 0 in the division below.
          if (in_range) {
            lo = glsl::min(lo, c);
            hi = glsl::max(hi, c);
            first = first + c;
            second = second + c * c;
            count += 1.0f;
          }
        }
      }
      const vec3 weighted = sum / std::max(weights, 1e-6f);
      // Negative Lanczos weights can ring past the neighbourhood's colours, so the sum is held to
      // their range.
      const vec3 current{clamp(weighted.x, lo.x, hi.x), clamp(weighted.y, lo.y, hi.y), clamp(weighted.z, lo.z, hi.z)};
      const vec3 mean = first / count;
      const vec3 variance = second / count - mean * mean;
      const vec3 deviation{std::sqrt(std::max(variance.x, 0.0f)), std::sqrt(std::max(variance.y, 0.0f)),
                           std::sqrt(std::max(variance.z, 0.0f))};
      float current_weight = std::max(own_weight, 0.001f) * kSampleWeight;
      // Without usable history the new colour is taken whole: 1 / (0 + 1) = 1.
      if (gathered == 0.0f) {
        current_weight = 1.0f;
        history_weight = 0.0f;
      }
      // The history clipped to the box around this frame's colours, kept in part on steady features.
      const float box = std::max({saturate(speed / 20.0f), 0.75f * saturate(1.0f - dist / kNearBoxM), 1.0f - gathered,
                                  std::sqrt(std::max(reactive, 0.0f)), shading});
      const vec3 half_size = glsl::max(deviation * vec3{kBoxLuma, 1.0f, 1.0f} * mix(kBoxStill, kBoxMoving, box), glsl::splat(kBoxFloor));
      // Measures how far the history's luma lies outside this frame's range. At 0.02 or more,
      // locks and flicker no longer spare it from clipping, which stops a vanished thin feature
      // from lingering.
      const float overshoot = std::max({0.0f, hist.x - hi.x, lo.x - hist.x});
      const float present = 1.0f - saturate(overshoot / kLockPresent);
      hist = clip_to_box(hist, mean, half_size, std::max(flicker_at, strength) * gathered * (1.0f - disoccluded) * present);
      if (history_weight <= kEpsilon) history_weight = 0.0f;
      const vec3 result = mix(hist, current, saturate(current_weight / std::max(kEpsilon, history_weight + current_weight)));
      const vec3 rgb = post_twin::clean(from_ycocg(result));
      out.at(static_cast<std::uint32_t>(ox), static_cast<std::uint32_t>(oy)) =
          f16({saturate(rgb.x), saturate(rgb.y), saturate(rgb.z), lock});
    }
  }
  return out;
}

// Reads the history without changing it, so the sharpening does not build up from frame to frame.
Picture sharpen(const Block& t, const Picture& history) { return rcas(history, t.tune.x); }

Run::Run(temporal::Size allocated, temporal::Size display) {
  for (std::size_t i = 0; i < 2; ++i) {
    luma_[i] = Picture(allocated.first, allocated.second);
    masks_[i] = Picture(allocated.first, allocated.second);
    luma_history_[i] = Picture(allocated.first, allocated.second);
    history_[i] = Picture(display.first, display.second);
  }
}

// Start with a reset block, since no earlier frame has filled the other copies. The parity flips
// first, which turns last frame's written copies into the ones read. Luma is stored before the
// change pass reads it, and the new masks before accumulation, which takes them from the member
// because the local ones have been moved from.
Picture Run::frame(const Block& t, const Picture& scene_depth, const Picture& velocity, const Picture& colour) {
  parity_ = 1 - parity_;
  const std::uint32_t other = 1 - parity_;
  Prepared prepared = reconstruct(t, scene_depth, velocity, colour);
  luma_[parity_] = prepared.luma;
  const std::array<Picture, 3> change = shading_change(t, prepared.dilated, luma_[parity_], luma_[other]);
  Reactive reactive = reactivity(t, {prepared.dilated, luma_[parity_], prepared.depth, prepared.previous_depth, change,
                                     masks_[other], luma_history_[other]});
  masks_[parity_] = std::move(reactive.masks);
  luma_history_[parity_] = std::move(reactive.luma_history);
  history_[parity_] = accumulate(t, {prepared.dilated, colour, masks_[parity_], reactive.flicker, history_[other]});
  return sharpen(t, history_[parity_]);
}

}  // namespace ov_render::testing::temporal_twin
