#include "ov_render/core/shadow_plan.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>

namespace ov_render::shadow {

namespace {

using D3 = std::array<double, 3>;

D3 widen(const Vec3& v) { return {v[0], v[1], v[2]}; }
double dot(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
D3 cross(const D3& a, const D3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
D3 normalised(const D3& v) {
  const double length = std::sqrt(dot(v, v));
  return {v[0] / length, v[1] / length, v[2] / length};
}
Vec3 narrowed(const D3& v) {
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}
float dot3(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The plane of a row combination, divided by the length of its normal when that is positive.
Vec4 plane(const std::array<double, 4>& p) {
  const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  const double k = length > 0.0 ? 1.0 / length : 1.0;
  return {static_cast<float>(p[0] * k), static_cast<float>(p[1] * k), static_cast<float>(p[2] * k),
          static_cast<float>(p[3] * k)};
}

// The light matrix and planes of one cascade of half extent e centred at G.
PlanEntry cascade_entry(const LightBasis& basis, const D3& centre, double e, double texel) {
  const D3 s = widen(basis.s), r = widen(basis.r), u = widen(basis.u);
  // Whole texels across the light and 4 m along it, so a layer kept from an earlier frame stays right.
  const double across_r = ov_base::round_half_away(dot(r, centre) / texel) * texel;
  const double across_u = ov_base::round_half_away(dot(u, centre) / texel) * texel;
  const double along = 4.0 * ov_base::round_half_away(dot(s, centre) / 4.0) + e + 350.0;
  const D3 eye = {r[0] * across_r + u[0] * across_u + s[0] * along, r[1] * across_r + u[1] * across_u + s[1] * along,
                  r[2] * across_r + u[2] * across_u + s[2] * along};
  // Rows of the view (r, u, s with the eye's translation), then the orthographic projection: x and y over e,
  // depth -(z + 1) / (2e + 699): 0 one metre in front of the eye, 1 at 2e + 700 m.
  const double depth = 2.0 * e + 699.0;
  std::array<std::array<double, 4>, 4> rows = {{
      {r[0] / e, r[1] / e, r[2] / e, -dot(r, eye) / e},
      {u[0] / e, u[1] / e, u[2] / e, -dot(u, eye) / e},
      {-s[0] / depth, -s[1] / depth, -s[2] / depth, (dot(s, eye) - 1.0) / depth},
      {0.0, 0.0, 0.0, 1.0},
  }};
  PlanEntry entry;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) entry.light_matrix[col * 4 + row] = static_cast<float>(rows[row][col]);
  }
  const auto combine = [&](int a, double sign, int b) {
    std::array<double, 4> p{};
    for (int k = 0; k < 4; ++k) p[k] = rows[a][k] + sign * (b < 0 ? 0.0 : rows[b][k]);
    return plane(p);
  };
  entry.planes = {combine(3, 1.0, 0), combine(3, -1.0, 0), combine(3, 1.0, 1),
                  combine(3, -1.0, 1), combine(2, 0.0, -1), combine(3, -1.0, 2)};
  return entry;
}

}  // namespace

CascadeSettings cascade_settings(float shadow_reach) {
  const float r = shadow_reach;
  return {{{30.0f * r, 31.0f * r, 0.35f}, {125.0f * r, 118.0f * r, 0.0f}, {460.0f * r, 435.0f * r, 0.0f}}};
}

float land_second_reach(std::int32_t view_rings, const CascadeSettings& settings) {
  const float reach = static_cast<float>(view_rings) * 64.0f - settings[1].end_distance;
  return ov_base::clamp(reach, 0.0f, 330.0f);
}

LightBasis light_basis(const Vec3& sun_dir) {
  const D3 s = normalised(widen(sun_dir));
  const D3 up = std::fabs(s[1]) > 0.99 ? D3{0.0, 0.0, 1.0} : D3{0.0, 1.0, 0.0};
  const D3 r = normalised(cross(up, s));
  const D3 u = cross(s, r);
  return {narrowed(s), narrowed(r), narrowed(u)};
}

std::optional<CascadePlan> plan_cascades(const FrameCamera& camera, const FrameLight& light, const PlanInput& input,
                                         CascadeCache& cache) {
  const bool lit = light.sun_color[0] > 0.0f || light.sun_color[1] > 0.0f || light.sun_color[2] > 0.0f;
  if (!(light.sun_dir[1] > 0.0f) || !lit) {
    cache.invalidate();
    return std::nullopt;
  }
  const LightBasis basis = light_basis(light.sun_dir);

  // The camera's forward is the w row of its view-projection; its horizontal part leads the cascades.
  D3 forward = {camera.view_proj[3], camera.view_proj[7], camera.view_proj[11]};
  forward = dot(forward, forward) > 0.0 ? normalised(forward) : D3{0.0, 0.0, -1.0};
  std::array<double, 2> ahead = {0.0, -1.0};
  const double flat = std::hypot(forward[0], forward[2]);
  if (flat > 0.0 && std::isfinite(flat)) ahead = {forward[0] / flat, forward[2] / flat};

  CascadePlan plan;
  const double size = static_cast<double>(input.shadow_size);
  float previous_end = 0.0f;
  float previous_fade = -10000000000.0f;
  for (std::size_t k = 0; k < kCascades; ++k) {
    const CascadeSetting& setting = input.settings[k];
    const double e = setting.half_extent;
    const double texel = 2.0 * e / size;
    const double lead = setting.forward_share * e;
    const D3 centre = {camera.eye[0] + ahead[0] * lead, camera.eye[1], camera.eye[2] + ahead[1] * lead};
    PlanEntry& entry = plan.entries[k];
    entry = cascade_entry(basis, centre, e, texel);
    const float end = setting.end_distance;
    const float fade = end - 0.15f * (end - previous_end);
    entry.range = {previous_fade, end, fade, static_cast<float>(texel)};
    previous_end = end;
    previous_fade = fade;
  }
  const bool far_on = input.shadow_far;

  // Which of mid and far to redraw: an invalid layer always; of the stale ones only the one drawn longest ago.
  plan.redraw = 1;
  const float sy = std::max(light.sun_dir[1], 0.0f);
  const float turn = ov_base::clamp(0.017453292f * sy * sy, 0.0017453292f, 0.017453292f);
  const float turn_limit = 1.0f - std::cos(turn);
  const Vec3 sun = basis.s;
  std::optional<std::size_t> stalest;
  for (std::size_t k = 1; k < kCascades; ++k) {
    if (k == 2 && !far_on) continue;
    const CacheRecord& record = cache.records[k];
    if (!record.valid) {
      plan.redraw |= static_cast<std::uint8_t>(1u << k);
      continue;
    }
    const float moved = std::hypot(camera.eye[0] - record.eye[0], camera.eye[1] - record.eye[1],
                                   camera.eye[2] - record.eye[2]);
    const bool stale = moved > (k == 1 ? 6.0f : 20.0f) || 1.0f - dot3(sun, record.sun) >= turn_limit ||
                       (input.caster_generation != record.generation &&
                        cache.shadow_frames - record.shadow_frame >= 30);
    if (!stale) continue;
    // Ties keep the mid cascade, which comes first.
    if (!stalest || record.shadow_frame < cache.records[*stalest].shadow_frame) stalest = k;
  }
  if (stalest) plan.redraw |= static_cast<std::uint8_t>(1u << *stalest);

  for (std::size_t k = 0; k < kCascades; ++k) {
    CacheRecord& record = cache.records[k];
    if ((plan.redraw >> k) & 1u) {
      record = {true, plan.entries[k], cache.shadow_frames, input.caster_generation, sun, camera.eye};
    } else if (record.valid) {
      plan.entries[k] = record.entry;  // sampling matches what the layer holds
    }
  }
  if (!far_on) {
    // No distance selects the far cascade.
    const float mid_end = input.settings[1].end_distance;
    plan.entries[2].range = {mid_end, mid_end, mid_end, plan.entries[2].range[3]};
  }
  cache.shadow_frames += 1;
  return plan;
}

}  // namespace ov_render::shadow
