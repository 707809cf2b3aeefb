#include "ov_world/wind_drift.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_world/internal/value_noise.hpp"

#include <cmath>
#include <limits>
#include <numbers>

namespace ov_world::wind {

namespace {

constexpr double kKnotSeconds = 20.0;
constexpr std::uint32_t kAngleFeature = 0x77D;
constexpr std::uint32_t kSpeedFeature = 0x51F;
// About 2.6 years of game time (128 MiB of knots): far past any session, and the most a cache may grow to.
constexpr std::size_t kMostKnots = std::size_t{1} << 22;

// The wind's velocity at time `t` seconds: a speed of 9.4 to 13 m/s wandering over minutes and a direction
// turning over about an hour; the noise rows 7.5 and 0.5 lie halfway between lattice rows.
std::array<double, 2> velocity_at(std::uint32_t seed, double t) {
  const double speed_noise = internal::first_value_noise(t / 240.0, 7.5, internal::feature_salt(seed, kSpeedFeature));
  const double angle_noise = internal::first_value_noise(t / 2400.0, 0.5, internal::feature_salt(seed, kAngleFeature));
  const double speed = 7.0 + 12.0 * (0.2 + 0.3 * speed_noise);
  const double angle = 4.0 * std::numbers::pi * angle_noise;
  return {speed * ov_base::cos(angle), speed * ov_base::sin(angle)};
}

WindKnot knot_after(const WindKnot& previous, std::uint32_t seed, std::size_t n) {
  WindKnot k;
  k.velocity = velocity_at(seed, kKnotSeconds * static_cast<double>(n));
  for (std::size_t a = 0; a < 2; ++a) {
    k.drift[a] = previous.drift[a] + (previous.velocity[a] + k.velocity[a]) * 0.5 * kKnotSeconds;
  }
  return k;
}

}  // namespace

namespace {

[[gnu::always_inline]] inline std::array<double, 2> drift_in(WindDrift& cache, std::uint32_t seed, double t) {
  if (cache.knots.empty() || cache.seed != seed) {
    cache.seed = seed;
    cache.knots.assign(1, WindKnot{{0.0, 0.0}, velocity_at(seed, 0.0)});
  }
  const double span = std::fabs(t);
  // A NaN time takes knot 0 (its drift is NaN). An infinite or vast one would ask for more knots than
  // memory holds: it has no drift to give.
  const auto k = ov_base::saturating_cast<std::size_t>(std::floor(span / kKnotSeconds));
  if (k >= kMostKnots) return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
  while (cache.knots.size() <= k + 1) cache.knots.push_back(knot_after(cache.knots.back(), seed, cache.knots.size()));

  const WindKnot& at = cache.knots[k];
  const WindKnot& next = cache.knots[k + 1];
  const double d = span - kKnotSeconds * static_cast<double>(k);
  std::array<double, 2> drift{};
  for (std::size_t a = 0; a < 2; ++a) {
    const double p = at.velocity[a];
    const double q = next.velocity[a];
    drift[a] = at.drift[a] + p * d + (q - p) / kKnotSeconds * d * d * 0.5;
  }
  if (t < 0.0) return {-drift[0], -drift[1]};
  return drift;
}

}  // namespace

std::array<double, 2> drift_at(WindDrift& cache, std::uint32_t seed, double t) { return drift_in(cache, seed, t); }

DriftAround drift_around(WindDrift& cache, std::uint32_t seed, double t) {
  // One body for the three, so their steps overlap (three calls would run one after the other).
  return {drift_in(cache, seed, t), drift_in(cache, seed, t + 10.0), drift_in(cache, seed, t - 10.0)};
}

}  // namespace ov_world::wind
