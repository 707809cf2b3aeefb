/*
 * Decides whether a box or a sphere is hidden behind the ground, by comparing the slope from the
 * eye to its top with the steepest ground slopes recorded in front of it. Both tests reduce the
 * object to a span of sectors and to the last ring that ends before its nearest point, and
 * `sectors_above` then demands that the whole span rises higher. Where a test cannot decide it
 * answers false, which keeps the object drawn.
 */
#include "ov_render/horizon.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"

#include <cmath>

namespace ov_render::horizon {

std::array<float, kRings + 1> Horizon::ring_boundaries() {
  std::array<float, kRings + 1> t{};
  for (std::size_t k = 0; k <= kRings; ++k) {
    const float share = static_cast<float>(k) / static_cast<float>(kRings);
    // The square makes rings narrow near the eye and wide far out: ring 0 ends at about 0.37 m,
    // and boundary 64 lies at 6000 × 0.25 = 1500 m.
    t[k] = kFieldReach * share * share;
  }
  return t;
}

float pseudo_angle(float dx, float dz) {
  // Grows steadily round the circle without trigonometry: (1, 1) gives 0.5 and (−1, 1) gives 1 +
  // 1/2 = 1.5. The zero offset is caught here because it would divide 0 by 0.
  if (dx >= 0.0f && dz >= 0.0f) return dx + dz == 0.0f ? 0.0f : dz / (dx + dz);
  if (dx < 0.0f && dz >= 0.0f) return 1.0f - dx / (dz - dx);
  if (dx < 0.0f) return 2.0f - dz / (-dx - dz);
  return 3.0f + dx / (dx - dz);
}

namespace {

// True when every sector from `first` to `last` (taken modulo 256) rises above `slope` at ring `ring`.
bool sectors_above(const Horizon& horizon, std::int64_t first, std::int64_t last, std::size_t ring, float slope) {
  for (std::int64_t s = first; s <= last; ++s) {
    // Spans may start below 0 or end past 255. C++ keeps the sign in %, so −1 needs the added 256
    // to become sector 255.
    const auto sector = static_cast<std::size_t>(((s % 256) + 256) % 256);
    // Written as a negated comparison so that a NaN slope counts as not hidden.
    if (!(horizon.rows[sector].slopes[ring] > slope)) return false;
  }
  return true;
}

}  // namespace

bool rect_beyond(const Horizon& horizon, float x0, float z0, Vec3 far_corner) {
  if (!horizon.ready) return false;
  const auto [x1, y1, z1] = far_corner;
  const Vec3& eye = horizon.eye;
  if (eye[0] >= x0 && eye[0] <= x1 && eye[2] >= z0 && eye[2] <= z1) return false;
  // Each gap is 0 while the eye lies within the box's range on that axis, so `near` is the
  // distance to the nearest edge or corner.
  const float gap_x = ov_base::max_num(ov_base::max_num(x0 - eye[0], eye[0] - x1), 0.0f);
  const float gap_z = ov_base::max_num(ov_base::max_num(z0 - eye[2], eye[2] - z1), 0.0f);
  const float near = std::sqrt(gap_x * gap_x + gap_z * gap_z);
  // Inverts the square spacing of the rings: 1500 m gives √0.25 × 128 = 64, so ring 63, which ends
  // at 1500 m, is the last one wholly in front. The loop below steps back where rounding chose a
  // ring that ends past `near`.
  const auto r = ov_base::saturating_cast<std::int64_t>(std::sqrt(near / kFieldReach) * static_cast<float>(kRings));
  if (r <= 0) return false;
  std::int64_t ring = std::min<std::int64_t>(r, kRings) - 1;
  while (ring >= 0 && !(horizon.boundaries[static_cast<std::size_t>(ring) + 1] <= near)) --ring;
  if (ring < 0) return false;
  const float far_x = ov_base::max_num(std::abs(x0 - eye[0]), std::abs(x1 - eye[0]));
  const float far_z = ov_base::max_num(std::abs(z0 - eye[2]), std::abs(z1 - eye[2]));
  const float far = std::sqrt(far_x * far_x + far_z * far_z);
  const float p0 = pseudo_angle(x0 - eye[0], z0 - eye[2]);
  float lo = 0.0f;
  float hi = 0.0f;
  for (const auto& [cx, cz] : {std::pair{x1, z0}, std::pair{x1, z1}, std::pair{x0, z1}}) {
    float d = pseudo_angle(cx - eye[0], cz - eye[2]) - p0;
    // Takes the short way round from the first corner: from 3.99 to 0.01 the difference −3.98
    // becomes 0.02, so a box across the +x axis keeps a narrow span.
    d -= 4.0f * ov_base::round_half_away(d / 4.0f);
    lo = ov_base::min_num(lo, d);
    hi = ov_base::max_num(hi, d);
  }
  const auto first = ov_base::saturating_cast<std::int64_t>(std::floor((lo + p0) * 64.0f));
  const auto last = ov_base::saturating_cast<std::int64_t>(std::floor((hi + p0) * 64.0f));
  if (last - first > 48) return false;
  const float rise = y1 + 0.25f - eye[1];
  // Divides by the distance that gives the larger slope: a top 10 m below the eye at 100 to 200 m
  // counts as −0.05, not −0.1. The added 0.25 m and 0.001 lean towards drawing.
  const float slope = rise / (rise < 0.0f ? far : near) + 0.001f;
  return sectors_above(horizon, first, last, static_cast<std::size_t>(ring), slope);
}

bool sphere_hidden(const Horizon& horizon, float x, float y, float z, float radius) {
  if (!horizon.ready) return false;
  const float dx = x - horizon.eye[0];
  const float dz = z - horizon.eye[2];
  const float b = std::sqrt(dx * dx + dz * dz);
  // Keeps the eye well outside the sphere, so `inner` is at least radius + 1 and the divisions by
  // `b` and `inner` are sound.
  if (!(2.0f * radius + 1.0f <= b)) return false;
  const float inner = b - radius;
  const auto rings = std::min<std::int64_t>(
      ov_base::saturating_cast<std::int64_t>(std::floor(static_cast<float>(kRings) * std::sqrt(inner / kFieldReach))), kRings);
  std::int64_t ring = rings - 1;
  while (ring >= 0 && inner < horizon.boundaries[static_cast<std::size_t>(ring) + 1]) --ring;
  if (ring < 0) return false;
  const float direction = pseudo_angle(dx, dz) * 64.0f;
  // Never too narrow: the true half angle asin(r / b) is at most π/2 × r / b, and the pseudo-angle
  // grows by at most 1 per radian. The 64 turns it into sectors, 256 for the full 4.
  const float half_width = static_cast<float>(ov_base::kPi / 2.0) * radius / b * 64.0f;
  const auto first = ov_base::saturating_cast<std::int64_t>(std::floor(direction - half_width));
  const auto last = ov_base::saturating_cast<std::int64_t>(std::floor(direction + half_width));
  if (last - first + 1 > 48) return false;
  const float slope = (y + radius + 0.25f - horizon.eye[1]) / (inner >= 0.0f ? inner : b + radius) + 0.001f;
  return sectors_above(horizon, first, last, static_cast<std::size_t>(ring), slope);
}

}  // namespace ov_render::horizon
