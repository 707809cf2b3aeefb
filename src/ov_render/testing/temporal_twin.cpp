#include "ov_render/testing/temporal_twin.hpp"

#include <algorithm>
#include <cmath>

namespace ov_render::testing::temporal_twin {
namespace {

vec3 rgb(const vec4& c) { return {c.x, c.y, c.z}; }
vec3 min3(vec3 a, vec3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
vec3 max3(vec3 a, vec3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

}  // namespace

float rcas_luma(vec3 c) { return c.y + (c.x + c.z) * 0.5f; }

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
  const auto low = [](float mn, float mx) { return mn / std::max(4.0f * mx, 1e-5f); };
  const vec3 hit_min{low(mn4.x, mx4.x), low(mn4.y, mx4.y), low(mn4.z, mx4.z)};
  const auto per = [](float mn, float mx) { return (1.0f - mx) / std::min(4.0f * mn - 4.0f, -1e-5f); };
  const vec3 hit_max{per(mn4.x, mx4.x), per(mn4.y, mx4.y), per(mn4.z, mx4.z)};
  const vec3 both = max3(-hit_min, hit_max);
  const float largest = std::max({both.x, both.y, both.z});
  const float lobe = std::max(-0.1875f, std::min(largest, 0.0f)) * std::exp2(-sharpness) * weight;
  const vec3 out = (lobe * (b + d + f + h) + e) / (4.0f * lobe + 1.0f);
  return {out.x, out.y, out.z, 1.0f};
}

Picture rcas(const Picture& picture, float sharpness) {
  Picture out(picture.width, picture.height);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) out.at(x, y) = rcas_at(picture, x, y, sharpness);
  }
  return out;
}

}  // namespace ov_render::testing::temporal_twin
