/*
 * Derives strikes from salted hash draws and bolts from a generator state that the caller owns.
 * `strike_in_slot` builds one key from seed and slot and takes its draws from it, so slots can be
 * asked for in any order. `bolt_path` instead advances `rng` as it goes, so the order of its draws
 * is part of the result.
 */
#include "ov_world/lightning.hpp"

#include "ov_base/math.hpp"
#include "ov_world/internal/weather_hash.hpp"

#include <numbers>

namespace ov_world::sky {
namespace {

using internal::weather_draw;

constexpr std::uint32_t kLightningFeature = 0x9B7;
constexpr std::uint32_t kChanceSalt = 0xCACCF620;
constexpr std::uint32_t kTimeSalt = 0xB4768E6F;
constexpr std::uint32_t kNearSalt = 0xE1235DD1;
constexpr std::uint32_t kDistanceSalt = 0xF779C582;
constexpr std::uint32_t kAngleSalt = 0x0DD02D33;

// One step of the bolt's linear congruential generator, as a draw in [0, 1).
double bolt_draw(std::uint32_t& rng) {
  rng = rng * 1664525u + 1013904223u;
  return static_cast<double>(rng) / 4294967296.0;
}

}  // namespace

std::optional<Strike> strike_in_slot(std::uint32_t seed, float storm, std::int32_t slot) {
  if (storm < 0.5f) return std::nullopt;
  const std::uint32_t key = internal::weather_key(slot, internal::feature_salt(seed, kLightningFeature));
  if (weather_draw(key, kChanceSalt) > static_cast<double>(storm - 0.4f) * 0.9) return std::nullopt;
  Strike strike;
  // Strikes fall in the first 2 seconds of their slot.
  strike.time = 10.0 * slot + 2 * weather_draw(key, kTimeSalt);
  const double range = weather_draw(key, kDistanceSalt);
  strike.distance = 300 + 1200 * range;
  // The near distance reuses `range`: a draw of 0.5 gives 900 m normally and 210 m for a near
  // strike.
  if (storm > 0.9f && weather_draw(key, kNearSalt) < 0.2) strike.distance = 120 + 180 * range;
  const double angle = 2 * std::numbers::pi * weather_draw(key, kAngleSalt);
  strike.dx = ov_base::cos(angle) * strike.distance;
  strike.dz = ov_base::sin(angle) * strike.distance;
  return strike;
}

void bolt_path(std::array<double, 3>& point, std::uint32_t steps, double length, const std::array<double, 3>& side,
               std::uint32_t& rng, std::vector<BoltSegment>& segments) {
  for (std::uint32_t n = 0; n < steps; ++n) {
    const double u1 = bolt_draw(rng);
    const double u2 = bolt_draw(rng);
    const double sideways = (u1 - 0.5) * length * 0.9;
    std::array<double, 3> next{point[0] + side[0] * sideways, point[1] + side[1] * sideways,
                               point[2] + side[2] * sideways};
    next[1] -= (0.7 + 0.6 * u2) * length;
    // Only recording stops at the limit; the walk and its draws go on, so `point` and `rng` end
    // the same.
    if (segments.size() < kMaxBoltSegments) segments.push_back({point, next});
    // The branch draw is taken on every step, branching or not; a branch then draws from the same state.
    const double u3 = bolt_draw(rng);
    if (steps >= 5 && u3 < 0.12) {
      std::array<double, 3> branch = next;
      // 30 steps give 5130 / 512 = 10. The result is below `steps` whenever a branch is allowed,
      // so the recursion ends.
      const std::uint32_t branch_steps = ((171u * steps) % 65536u) / 512u;  // about a third
      bolt_path(branch, branch_steps, 0.7 * length, side, rng, segments);
    }
    point = next;
  }
}

}  // namespace ov_world::sky
