/*
 * Turns a frame's atmosphere and rain into the colours and light of the water. Night and day
 * colours are mixed by the day factor, then the region's tints are laid over them, then the low
 * sun's sky tint, so each later mix weakens the earlier ones. Fields of the look that aren't
 * assigned keep their values.
 */
#include "ov_app/present/water/look.hpp"

#include "ov_render/face/renderer.hpp"

#include <algorithm>
#include <cstddef>

namespace ov_app::water {
namespace {

using ov_render::Vec3;

Vec3 mix(const Vec3& a, const Vec3& b, float t) {
  return {(1.0f - t) * a[0] + t * b[0], (1.0f - t) * a[1] + t * b[1], (1.0f - t) * a[2] + t * b[2]};
}

Vec3 scaled(const Vec3& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }

Vec3 times(const Vec3& a, const Vec3& b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2]}; }

}  // namespace

void set_water_look(const ov_render::sky::Air& air, float rain, ov_render::water::WaterLook& look) {
  const ov_render::sky::AirTail& t = air.tail;
  const ov_render::Vec4& mood_water = air.sky[ov_render::sky::row(offsetof(ov_render::View, mood_water))];
  const ov_render::Vec4& mood_shallow = air.sky[ov_render::sky::row(offsetof(ov_render::View, mood_shallow))];
  const float d = std::clamp(t.day, 0.0f, 1.0f);
  // The low sun: 0 at night and while the key light is at its full strength.
  const float s = std::clamp((t.sun_height + 0.06f) / 0.09f, 0.0f, 1.0f);
  const float smooth = s * s * (3.0f - 2.0f * s);
  // The check on `smooth` keeps the division away from 0. At a sun height of 0.03 `smooth` is 1,
  // so a key light of 0.4 by full day gives 0.6.
  const float e = smooth > 0.01f ? d * (1.0f - std::clamp(t.key_base / smooth, 0.0f, 1.0f)) : 0.0f;
  // By full day the region weighs 0.3 × 0.92 = 0.276 without key light and 0.92 at full key light;
  // at night it weighs nothing.
  const float k = (0.7f * std::clamp(t.key_base, 0.0f, 1.0f) + 0.3f) * 0.92f * d;
  const Vec3 deep_base = mix({0.0030352699f, 0.011612245f, 0.019382361f}, {0.011612245f, 0.061246071f, 0.093058981f}, d);
  const Vec3 shallow_base = mix({0.012286487f, 0.042311411f, 0.045186203f}, {0.045186203f, 0.1499598f, 0.13286833f}, d);
  const Vec3 foam = mix({0.20507871f, 0.30498737f, 0.3515327f}, {0.55201149f, 0.68668544f, 0.71569365f}, d);
  const Vec3 deep1 = mix(deep_base, scaled({mood_water[0], mood_water[1], mood_water[2]}, d), k);
  const Vec3 shallow1 = mix(shallow_base, scaled({mood_shallow[0], mood_shallow[1], mood_shallow[2]}, d), k);
  const Vec3 sky{t.sky_tint[0], t.sky_tint[1], t.sky_tint[2]};
  look.deep = mix(deep1, times({0.16f, 0.22f, 0.19f}, sky), e);
  look.shallow = mix(shallow1, times({0.28f, 0.37f, 0.3f}, sky), e);
  look.foam = foam;
  // The fourth value of the region's deep tint is the clarity, not a colour.
  look.clarity = mood_water[3];
  look.day = d;
  look.rain = rain * (1.0f - t.snow_band);
  look.mirror = t.water_mirror;
  look.tint = e;
  const Vec3 key{t.key_colour[0], t.key_colour[1], t.key_colour[2]};
  // A height of exactly 0 counts as sun. The two formulas don't meet there, so the glint changes
  // at once.
  look.glint = t.sun_height >= 0.0f ? scaled(times(key, {1.0f, 0.90466136f, 0.71569365f}), t.key_strength / 3.2f)
                                    : scaled({0.57758051f, 0.65837485f, 1.0f}, t.key_strength / 1.5f);
  look.glint_dir = {t.sun_dir[0], t.sun_dir[1], t.sun_dir[2]};
  const Vec3 ambient{t.ambient_colour[0], t.ambient_colour[1], t.ambient_colour[2]};
  const Vec3 lit = scaled(key, 0.55f * t.key_strength);
  const Vec3 fill = scaled(ambient, 0.6f * t.ambient_strength);
  look.reflect_light = {lit[0] + fill[0], lit[1] + fill[1], lit[2] + fill[2]};
}

}  // namespace ov_app::water
