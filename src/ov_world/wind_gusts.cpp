#include "ov_world/wind_gusts.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_world/internal/weather_hash.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

namespace ov_world::wind {
namespace {

using internal::weather_draw;
using internal::weather_key;
using internal::feature_salt;

constexpr std::uint32_t kDirectionFeature = 0x77D;
constexpr std::uint32_t kBandFeature = 0x6A5;
constexpr std::uint32_t kSteadyFeature = 0x51F;

constexpr std::uint32_t kDirectionSalt = 0x165667B1;
constexpr std::uint32_t kStrengthSalt = 0x43033713;
constexpr std::uint32_t kStartSalt = 0x165667B1;
constexpr std::uint32_t kDurationSalt = 0x2CACCF62;
constexpr std::uint32_t kSteadySaltA = 0x9C5CD5D7;
constexpr std::uint32_t kSteadySaltB = 0xB2B33D88;

constexpr double kDirectionEpoch = 600;  // seconds between direction keys
constexpr double kSteadyEpoch = 240;     // seconds between steady-level keys
constexpr double kBandPeriod = 40;       // seconds between bands
constexpr double kBandSpeed = 12;        // metres a second

double gust_smoothstep(double f) { return f * f * (3 - 2 * f); }

// A whole number from a floor, for a key (only its low 32 bits count).
std::int64_t epoch_of(double floored) { return ov_base::saturating_cast<std::int64_t>(floored); }

// The blend, smoothed over the epoch, of two neighbouring epochs' draws with `salt`.
double blended_draw(std::uint32_t seed_word, double u, std::uint32_t salt) {
  const double e = std::floor(u);
  const double s = gust_smoothstep(u - e);
  const double a = weather_draw(weather_key(epoch_of(e), seed_word), salt);
  const double b = weather_draw(weather_key(epoch_of(e) + 1, seed_word), salt);
  return a + (b - a) * s;
}

// The gusts worked out from scratch.
Gusts fresh_gusts(std::uint32_t seed, double t, double x, double z, double storm) {
  const std::uint32_t direction_word = feature_salt(seed, kDirectionFeature);
  const double u = t / kDirectionEpoch;
  const double a = blended_draw(direction_word, u, 0);
  const double b = blended_draw(direction_word, u, kDirectionSalt);
  const double angle = 4 * std::numbers::pi * (a + (b - a) * 0.5);
  const double cos_a = ov_base::cos(angle);
  const double sin_a = ov_base::sin(angle);

  const std::int32_t k =
      ov_base::saturating_cast<std::int32_t>(std::floor((t - (x * cos_a + z * sin_a) / kBandSpeed) / kBandPeriod));
  const std::uint32_t band_word = feature_salt(seed, kBandFeature);
  const double base = kBandPeriod * k;

  Gusts g;
  g.direction = {static_cast<float>(cos_a), static_cast<float>(sin_a)};
  g.base = base;
  g.time = static_cast<float>(t - base);
  for (std::int64_t n = 0; n < 5; ++n) {
    const std::int64_t band = std::int64_t{k} - 2 + n;
    const std::uint32_t key = weather_key(band, band_word);
    double strength = 0.35 + 0.45 * weather_draw(key, kStrengthSalt);
    if (storm > 0) strength = std::min(strength * (1 + 0.8 * storm), 1.0);
    const double start = kBandPeriod * static_cast<double>(band) + 5 + 30 * weather_draw(key, kStartSalt);
    const double duration = 4 + 3 * weather_draw(key, kDurationSalt);
    g.bands[static_cast<std::size_t>(n)] = {static_cast<float>(start - base), static_cast<float>(duration),
                                            static_cast<float>(strength)};
  }

  const std::uint32_t steady_word = feature_salt(seed, kSteadyFeature);
  const double v = t / kSteadyEpoch;
  const double sa = blended_draw(steady_word, v, kSteadySaltA);
  const double sb = blended_draw(steady_word, v, kSteadySaltB);
  double steady = (sa + (sb - sa) * 0.5) * 0.3 + 0.2;
  if (storm > 0) steady = std::min(steady + 0.35 * storm, 0.9);
  g.steady = static_cast<float>(steady);
  return g;
}

}  // namespace

Gusts gusts_at(std::uint32_t seed, double t, double x, double z, double storm) {
  // The presenters of one frame (the falls, the wakes, the rain, the effects, the cover) ask about the same
  // moment at a few places, one after another: the last few questions and their answers are kept, per thread
  // so that no lock is wanted. The arguments are compared bit for bit (-0 and 0 are two questions), and a
  // question with a NaN in it is always worked out afresh.
  struct Asked {
    std::uint32_t seed = 0;
    std::array<std::uint64_t, 4> bits{};
    bool held = false;
    Gusts answer;
  };
  thread_local std::array<Asked, 4> kept;
  thread_local std::size_t next = 0;
  const std::array<std::uint64_t, 4> bits{std::bit_cast<std::uint64_t>(t), std::bit_cast<std::uint64_t>(x),
                                          std::bit_cast<std::uint64_t>(z), std::bit_cast<std::uint64_t>(storm)};
  for (const Asked& asked : kept) {
    if (asked.held && asked.seed == seed && asked.bits == bits) return asked.answer;
  }
  Asked& slot = kept[next];
  next = (next + 1) % kept.size();
  slot.answer = fresh_gusts(seed, t, x, z, storm);
  slot.seed = seed;
  slot.bits = bits;
  slot.held = !std::isnan(t) && !std::isnan(x) && !std::isnan(z) && !std::isnan(storm);
  return slot.answer;
}

}  // namespace ov_world::wind
