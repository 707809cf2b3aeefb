/*
 * Turns one frame's place, weather and time into the atmosphere rows the shaders read and a tail
 * of derived light values. Time of day gives the day factor and the sun and moon directions; their
 * heights give the key light and twilight factors, while the weather and a slow seeded noise give
 * the cloud layer. Those results then shape the colours, fog, storm and flashes, so the steps in
 * `compute` must keep their order, which is not that of their step numbers. The chance used here
 * comes from hashing the seed with a time slot, so the code keeps no random state between frames.
 */
#include "ov_render/face/sky/compute.hpp"

#include "ov_base/math.hpp"
#include "ov_base/random.hpp"
#include "ov_render/face/sky/tables.hpp"
#include "ov_world/lightning.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace ov_render::sky {
namespace {

using F3 = std::array<float, 3>;

constexpr float kPi = 3.14159265f;

// Wraps negative values upwards, so -0.25 gives 0.75; this lets callers subtract a phase offset
// without a test. An infinite or NaN input gives NaN, which `compute` replaces by 0 before it uses
// the time.
float frac(float x) { return x - std::floor(x); }
float clamp01(float x) { return std::min(std::max(x, 0.0f), 1.0f); }
// Callers pass (value - start) / width, so the ramp is 0 up to start and 1 from start + width on.
// It leaves both ends with zero slope: smooth(0.25) is 0.0625 × 2.5 = 0.156.
float smooth(float x) {
  const float c = clamp01(x);
  return c * c * (3.0f - 2.0f * c);
}
// `k` is not bounded here; a factor outside 0 to 1 extrapolates, so callers clamp where that
// matters.
float lerp(float a, float b, float k) { return a + k * (b - a); }
F3 mix3(const F3& a, const F3& b, float k) { return {lerp(a[0], b[0], k), lerp(a[1], b[1], k), lerp(a[2], b[2], k)}; }
F3 scale3(const F3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
float fsin(float x) { return static_cast<float>(ov_base::sin(x)); }
float fcos(float x) { return static_cast<float>(ov_base::cos(x)); }

// The linear ramp with a rounded shoulder that the key light rises by.
float rise(float x) {
  if (x <= 0.0f) return 0.0f;
  if (x <= 0.9f) return x * 1.052632f;
  // The shoulder takes over at 0.9474 where the line ends and loses its slope evenly until it is
  // flat at 1. At x = 1, u is 0.1 and the terms are -0.0526 + 0.1053 + 0.9474 = 1, so neither
  // joint shows a step.
  if (x <= 1.0f) {
    const float u = x - 0.9f;
    return u * 1.052632f * u / -0.2f + 1.052632f * u + 0.9473684f;
  }
  return 1.0f;
}

// A value in [0, 1) of the seed, a slot and a salt.
float hash(std::uint32_t seed, std::int64_t slot, std::uint32_t salt) {
  // The slot is taken as unsigned so that negative slots wrap in a defined way, and both its
  // halves are mixed in. Changing a constant or the order of the mixing changes every value drawn
  // from a seed.
  const auto s = static_cast<std::uint64_t>(slot);
  std::uint32_t h = ov_base::fmix32(seed ^ (salt * 0x9E3779B1u));
  h = ov_base::fmix32(h ^ static_cast<std::uint32_t>(s) ^ 0x68E31DA4u);
  h = ov_base::fmix32(h + static_cast<std::uint32_t>(s >> 32) * 0x85EBCA77u);
  // Only the top 24 bits are kept, because a float holds 24-bit integers exactly; dividing all 32
  // bits could round up to 1.0 and break the half-open range.
  return static_cast<float>(static_cast<double>(h >> 8) / 16777216.0);
}

// Floors to a slot number. NaN becomes slot 0, and the bound of 9e15 keeps the cast defined for
// infinite or huge clocks and leaves room for callers to add 1.
std::int64_t slot_of(double v) {
  if (!(v == v)) return 0;
  return static_cast<std::int64_t>(std::clamp(std::floor(v), -9.0e15, 9.0e15));
}

// The slow weather noise: the mean of two value noises with one value per 420-s period, the second a half
// period out of step, blended by smoothstep across each period.
float slow_noise(std::uint32_t seed, double clock) {
  float sum = 0.0f;
  for (std::uint32_t k = 0; k < 2; ++k) {
    // The half-period offset puts one noise in mid-blend while the other is at a period's edge. At
    // clock 105 the positions are 0.25 and 0.75, so the blend weights are 0.156 and 0.844.
    const double u = clock / 420.0 + 0.5 * k;
    const std::int64_t i = slot_of(u);
    const float f = std::isfinite(u) ? static_cast<float>(u - std::floor(u)) : 0.0f;
    // Each slot ends on the value the next one starts from, so the sum has no jump at a slot's
    // edge. The salts 11 and 12 keep the two noises from repeating each other.
    sum += lerp(hash(seed, i, 11 + k), hash(seed, i + 1, 11 + k), smooth(f));
  }
  return 0.5f * sum;
}

// A vector too short to have a direction, or one with a length that is not finite, gives the zero
// vector instead of a division by zero. Callers must accept that result as no direction.
F3 normalised(const F3& v) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(l > 1e-9f) || !std::isfinite(l)) return {0.0f, 0.0f, 0.0f};
  return {v[0] / l, v[1] / l, v[2] / l};
}

// The Rec. 709 luminance weights, which add up to 1, so a grey has its own value as luma. The
// colour steps below use ratios of it to change a hue while keeping brightness.
float luma(const F3& c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }
// Luma is linear, so this takes colour out without changing the luminance, whatever `k` is.
F3 grey_towards(const F3& c, float k) { return mix3(c, F3{luma(c), luma(c), luma(c)}, k); }

// The colour keys: night and day, blended by the day factor.
// The water keys are linear colours of open water: `water` the deep body, `shallow` water over a near bed.
struct Keys {
  // The two key sets are filled by position in this order; a colour inserted here must be inserted
  // at the same place in both, or the later ones shift.
  F3 horizon, zenith, ambient, ground, fog, cloud_top, cloud_base, water, shallow;
};
constexpr Keys kNight{{0.018f, 0.024f, 0.042f}, {0.004f, 0.007f, 0.02f},  {0.016f, 0.022f, 0.04f},
                      {0.006f, 0.007f, 0.009f}, {0.016f, 0.02f, 0.032f},  {0.02f, 0.025f, 0.04f},
                      {0.008f, 0.01f, 0.016f},  {0.0038f, 0.0142f, 0.0194f}, {0.0123f, 0.0423f, 0.0452f}};
constexpr Keys kDay{{0.75f, 0.82f, 0.9f},  {0.22f, 0.38f, 0.75f},   {0.35f, 0.42f, 0.55f}, {0.12f, 0.11f, 0.08f},
                    {0.62f, 0.7f, 0.8f},   {0.72f, 0.78f, 0.88f},   {0.38f, 0.42f, 0.5f},
                    {0.0145f, 0.0747f, 0.093f}, {0.045f, 0.15f, 0.133f}};
// The lighting block's keys, night and day: the sky's tint in shade (cool, bluer by night), the rim, the
// light through leaves and blades and the ground's bounce.
struct LightKeys {
  F3 shade, rim, through, bounce, leaf_to;
};
constexpr LightKeys kNightLight{{0.22f, 0.36f, 1.0f}, {0.55f, 0.65f, 0.9f}, {0.2f, 0.25f, 0.32f},
                                {0.16f, 0.17f, 0.2f},  {0.45f, 0.6f, 0.9f}};
constexpr LightKeys kDayLight{{0.23f, 0.44f, 1.0f}, {0.9f, 0.85f, 0.75f}, {0.75f, 0.9f, 0.35f},
                              {0.42f, 0.44f, 0.34f}, {0.8f, 1.0f, 0.6f}};
// What the low sun and the horizon glow warm them towards.
constexpr F3 kGoldenShade{0.78f, 0.66f, 0.72f};
constexpr F3 kGoldenRim{1.0f, 0.7f, 0.45f};
constexpr F3 kGoldenThrough{1.0f, 0.72f, 0.3f};
// A multiplier on the region's leaf colour, not a colour in itself, which is why red goes above 1.
constexpr F3 kGoldenLeaf{1.08f, 1.0f, 0.85f};
constexpr F3 kGoldenHorizon{0.95f, 0.68f, 0.42f};
constexpr F3 kGoldenAmbient{0.5f, 0.4f, 0.32f};
constexpr F3 kEveningGlow{1.0f, 0.45f, 0.22f};
constexpr F3 kMorningGlow{1.0f, 0.58f, 0.4f};
constexpr F3 kSnowTint{0.78f, 0.84f, 0.92f};
constexpr F3 kFlashWhite{0.85f, 0.9f, 1.0f};
constexpr F3 kStormGrey{0.32f, 0.34f, 0.38f};

struct Flash {
  float value = 0.0f;
  // The distance starts at 1, not 0, because `compute` divides by it even when no flash was found.
  double dx = 0.0, dz = 0.0, distance = 1.0;
};

Flash near_flash(const SkyInput& in, double clock) {
  Flash best;
  // A flash lasts 0.6 s, so a strike late in one 10 s slot can still glow in the next. At clock
  // 30.3 slots 2 and 3 are searched; at 35 only slot 3 is.
  const std::int64_t first = slot_of((clock - 0.6) / 10.0);
  const std::int64_t last = slot_of(clock / 10.0);
  for (std::int64_t i = first; i <= last; ++i) {
    const auto strike = ov_world::sky::strike_in_slot(
        in.seed, in.weather[2], static_cast<std::int32_t>(std::clamp<std::int64_t>(i, INT32_MIN, INT32_MAX)));
    // Strikes still to come are skipped. The negated comparison also drops a strike time or clock
    // that is NaN.
    if (!strike || !(strike->time <= clock)) continue;
    const float v = near_flash_envelope(clock - strike->time, strike->distance);
    // The brightest strike wins; overlapping ones are not added, so the value stays within 0 to 1.
    // The distance is raised to at least 1 for the later division.
    if (v > best.value) best = {v, strike->dx, strike->dz, std::max(strike->distance, 1.0)};
  }
  // The flashing setting scales the result after the choice, so it dims the light without changing
  // which strike is shown; 0 leaves no flash.
  best.value *= clamp01(in.flashing);
  return best;
}

// The row is chosen by the field's offset in `View`, so the sky record follows the order of that
// block.
void set(SkyState& sky, std::size_t view_offset, const Vec4& v) { sky[row(view_offset)] = v; }

}  // namespace

SkyInput default_input() {
  SkyInput in;
  in.look = ov_world::regions::default_look();
  return in;
}

// Full day up to 0.46, night from 0.5 to 0.96, with a smooth fade between them. The morning fade
// ends at 1 just where the time wraps to 0, so midday of the cycle's seam shows no jump; 0.48 and
// 0.98 both give one half.
float day_factor(float time_of_day) {
  const float t = frac(time_of_day);
  if (t < 0.46f) return 1.0f;
  if (t < 0.5f) return 1.0f - smooth((t - 0.46f) / 0.04f);
  if (t < 0.96f) return 0.0f;
  return smooth((t - 0.96f) / 0.04f);
}

std::array<float, 3> sun_direction(float time_of_day) {
  // The phase starts at sunrise, time 0.98. The sun is highest at 0.25, sets at 0.5 and spends the
  // second half below the horizon.
  const float p = frac(frac(time_of_day) - 0.98f);
  float a = 0.0f;
  if (p < 0.5f) {
    const float e = 4.0f * p - 1.0f;
    // The sine term varies the sun's speed by a fifth: 1.2 times the mean at its highest point and
    // 0.8 times near rising and setting. It is zero at both ends, so the arc still runs from -π/2
    // to π/2 and meets the night branch.
    a = (e + 0.2f * fsin(kPi * e) / kPi) * kPi * 0.5f;
  } else {
    a = (2.0f * p - 0.5f) * kPi;
  }
  const float s = fsin(a);
  const float c = fcos(a);
  // The cosine and sine factors are two perpendicular unit vectors, so the result has length 1
  // without normalising. At the top of the arc its height is 0.883.
  return {0.2972872f * c - 0.7739573f * s, 0.8829476f * c, -0.363351f * c - 0.6332378f * s};
}

std::array<float, 3> moon_direction(float time_of_day) {
  // The moon's phase starts at 0.48, the moment the sun sets, and its upper half ends at 0.98,
  // when the sun rises. One of the two is therefore up at nearly any time; the moon moves at an
  // even speed.
  const float q = frac(frac(time_of_day) - 0.48f);
  const float b = (2.0f * q - 0.5f) * kPi;
  const float s = fsin(b);
  const float c = fcos(b);
  return {0.7739573f * s - 0.4771599f * c, 0.6574203f * c, 0.6332378f * s + 0.5831954f * c};
}

float near_flash_envelope(double age, double distance) {
  // Written as a negated range so that a NaN age gives no light, like one before the strike or
  // after 0.6 s.
  if (!(age >= 0.0 && age < 0.6)) return 0.0f;
  float e = 0.0f;
  if (age < 0.08) {
    e = 1.0f;
  } else if (age < 0.16) {
    e = 0.25f;
  } else if (age < 0.24) {
    e = 0.7f;
  } else {
    // After the second flicker the light falls in a line from 0.45 to 0 over 0.36 s; at age 0.42
    // it is 0.225.
    e = std::max(0.0f, (1.0f - static_cast<float>(age - 0.24) / 0.36f) * 0.45f);
  }
  // Distance takes away up to 60%: nothing within 150, 30% at 850, and the full 60% from 1550 on.
  return e * (1.0f - 0.6f * clamp01(static_cast<float>((distance - 150.0) / 1400.0)));
}

// Works out shared factors first, then colours, then writes the rows and the tail. Positions that
// go into rows are made relative to the render origin; the cloud look-up uses world positions.
Air compute(const SkyInput& in) {
  Air air;
  SkyState& sky = air.sky;
  AirTail& tail = air.tail;
  const auto& look = in.look.values;
  const double clock = in.clock;
  // The weather values are cloud, rain, storm and fog in this order, bounded here so that the
  // mixes below stay in range. The fifth value is read only for the snow row.
  const float cloud = clamp01(in.weather[0]);
  const float rain = clamp01(in.weather[1]);
  const float storm = clamp01(in.weather[2]);
  const float fog = clamp01(in.weather[3]);
  const float t = frac(in.time_of_day);
  // A time that is not finite counts as 0, full day, so that NaN does not spread into every row.
  const float fractional = std::isfinite(t) ? t : 0.0f;

  // 1–3: the day, the sun and the moon.
  const float day = day_factor(fractional);
  const F3 sun = sun_direction(fractional);
  const F3 moon = moon_direction(fractional);
  // The heights are the y of unit vectors, so the thresholds below are sines of the elevation, not
  // angles.
  const float h = sun[1];
  const float mh = moon[1];
  const float p = frac(fractional - 0.98f);

  // 4: the key light.
  F3 key_colour{};
  F3 key_dir{};
  float key_base = 0.0f;
  // The key light passes between sun and moon at the horizon, where both strengths are 0, so the
  // sudden change of direction and colour is not seen. A new strength curve must keep that zero.
  if (h >= 0.0f) {
    const float k = smooth((h - 0.02f) / 0.38f);
    key_colour = {1.0f, lerp(0.6f, 0.8069524f, k), lerp(0.27f, 0.5775805f, k)};
    key_base = 3.2f * rise(h / 0.155f);
    key_dir = sun;
  } else {
    const float k = smooth((mh - 0.02f) / 0.23f);
    key_colour = {lerp(0.6866854f, 0.2462014f, k), lerp(0.3515327f, 0.3712378f, k), lerp(0.2158605f, 1.0f, k)};
    key_base = 1.15f * smooth(4.0f * mh);
    key_dir = moon;
  }

  // 5: the twilight factors.
  const float twilight = smooth((h + 0.28f) / 0.26f) * (1.0f - smooth((h - 0.04f) / 0.41f));
  // The golden factor exists only with the sun up: it grows to its peak near 0.15 and is gone at
  // 0.45.
  const float golden = h > 0.0f ? (1.0f - smooth((h - 0.15f) / 0.3f)) * rise(h / 0.155f) : 0.0f;
  const float glow = (1.0f - smooth((h - 0.06f) / 0.18f)) * twilight * std::max(day, 0.35f);
  // Evening runs from the sun's highest point to its lowest; it only chooses between the evening
  // and the morning glow colour.
  const bool evening = p >= 0.25f && p <= 0.75f;
  // Dawn belongs to the rising sun only. The test past 0.97 admits the minutes before sunrise,
  // where the day factor is still 0, so dawn grows from nothing; it peaks at 0.9 at sunrise, when
  // the day factor is one half.
  const float dawn = ((p < 0.25f || p > 0.97f) && h > -0.3f)
                         ? 0.9f * smooth(2.0f * day) * (1.0f - smooth(h / 0.25881904f))
                         : 0.0f;

  // 7: the cloud layer.
  const float n = slow_noise(in.seed, clock);
  // A clear sky keeps a cover of 0.07 to 0.27 from the noise. As cloud grows the noise cancels
  // out: from cloud 0.9 on, the sum is at least 1.02 and clamps to full cover.
  const float cover = clamp01(0.07f + 0.2f * n + (0.95f - 0.2f * n) * smooth((cloud - 0.12f) / 0.78f) + 0.15f * rain +
                              0.2f * fog);
  const float covered = 0.8f * cover + 0.2f;
  const float q = clamp01(0.25f + 0.45f * cloud + 0.3f * storm);
  const float softness = 0.2f - 0.1f * q;
  // A higher threshold means less cloud. The value 2 stands for no layer and -1 for a closed one;
  // `clouds_on` and the ray step test for these two ends.
  float threshold = 2.0f;
  if (covered >= 0.999f) {
    threshold = -1.0f;
  } else if (covered > 0.001f) {
    const SkyTables& tab = tables();
    // The bound of 3.999 keeps the lower row at 3 at most, so that the row above it, 4, is still
    // in the table.
    const float q4 = std::clamp(4.0f * q, 0.0f, 3.999f);
    const auto r0 = static_cast<std::size_t>(q4);
    const float fq = q4 - static_cast<float>(r0);
    const auto pick = [&](std::size_t r) {
      const auto& list = tab.coverage[r];
      const auto count = static_cast<std::ptrdiff_t>(list.size());
      // Takes the entry that leaves a share `covered` of the list from that rank on: with 1000
      // entries and 0.75 covered, rank 250. The clamp needs a list that is not empty.
      const auto rank = std::clamp<std::ptrdiff_t>(
          static_cast<std::ptrdiff_t>(std::floor(static_cast<float>(count) * (1.0f - covered))), 0, count - 1);
      return list[static_cast<std::size_t>(rank)];
    };
    threshold = lerp(pick(r0), pick(r0 + 1), fq) - 0.5f * softness;
  }
  const float fair = 1.0f - smooth((cloud - 0.3f) / 0.55f);
  // The cloud base sinks as the weather closes in, from 2700 under a clear sky. With cloud, rain
  // and storm all at 1 it is 2700 - 1650 - 330 - 90 = 630, and the thickness is 6150.
  const float base = 2700.0f - 1650.0f * smooth((cloud - 0.08f) / 0.84f) - 330.0f * std::min(1.3f * rain, 1.0f) -
                     90.0f * storm - 120.0f * n * fair;
  const float thickness = 4200.0f * storm + (1500.0f + 600.0f * n) * fair + 650.0f + 1300.0f * rain;
  const bool clouds_on = threshold <= 1.5f;
  // How much the sky is closed: 0 clear, 1 overcast.
  const float closed = clamp01(0.6f * smooth((cover - 0.35f) / 0.6f) + 0.4f * rain + 0.3f * storm);

  // The same threshold, weather, drift, clock and seed go into the cloud rows below, so the cover
  // looked up here and the layer the shaders receive share their inputs. Change both together.
  SkyParameters cloud_parameters;
  cloud_parameters.threshold = threshold;
  cloud_parameters.softness = softness;
  cloud_parameters.weather = q;
  cloud_parameters.drift = {static_cast<float>(in.drift[0]), static_cast<float>(in.drift[1])};
  cloud_parameters.life_clock = in.clock;
  // The seed is split into 16-bit halves because a float cannot hold every 32-bit integer exactly;
  // the `cloud_life` row splits it the same way.
  cloud_parameters.life_seed = {static_cast<float>(in.seed & 0xFFFFu), static_cast<float>(in.seed >> 16)};

  // 8: the rays and the clouds overhead.
  float rays = h > 0.0f ? smooth((h - 0.02f) / 0.13f) * (1.0f - 0.4f * smooth((h - 0.6f) / 0.3f))
                        : 0.4f * smooth((-0.1f - h) / 0.15f) * smooth((mh - 0.35f) / 0.25f);
  float overhead = 0.0f;  // the cloud cover between the view and the key light
  // The rays are hidden only by the cloud they cross on their way down from the sun: a view above the
  // layer sees them, and the moon's rays are not looked up (the cover is sampled towards the sun), even
  // under a closed sky, which still dims the key light.
  float ray_cover = 0.0f;
  // The limit of 0.02 on the sun's height also keeps the division by `h` below from giving an
  // endless reach.
  if (clouds_on && h > 0.02f && in.view_height <= base) {
    if (threshold < -0.5f) {
      overhead = 1.0f;
    } else {
      // The length along the sun's unit direction to the cloud base: with the base 1200 above the
      // view and a height of 0.5 it is 2400, which then scales the horizontal offset.
      const double reach = (static_cast<double>(base) - in.view_height) / h;
      overhead = update(cloud_parameters, in.view_x + sun[0] * reach, in.view_z + sun[2] * reach);
    }
    ray_cover = overhead;
  } else if (clouds_on && threshold < -0.5f) {
    overhead = 1.0f;
  }
  // The rays are gone at a cover of only 0.12, long before the key light has lost much.
  rays *= 1.0f - smooth(ray_cover / 0.12f);
  // How much the cloud before the key light veils its shadows: the scattered clouds of fair weather are
  // thin, a closing sky's thick.
  const float veil = overhead * (0.2f + 0.8f * smooth((cover - 0.2f) / 0.5f));
  // Only the cloud before it and the rain dim the key light: by night the moon lights with its own strength,
  // the light a foe near the knight is seen by.
  const float key_strength = key_base * (1.0f - 0.68f * overhead) * (1.0f - 0.35f * rain);

  // 10: rain and snow.
  const float snow_band = smooth((in.view_height - (in.snow_height - 80.0f)) / 160.0f);
  const float wet_rain = smooth((rain - 0.02f) / 0.38f);
  // Snow needs both the height, within 80 of the snow line or above it, and rain; dry weather
  // gives none however high the view is.
  const float snowing = snow_band * wet_rain;

  // 11: the near lightning.
  const Flash flash = near_flash(in, clock);

  // 6: the colour keys.
  const Keys& nk = kNight;
  const Keys& dk = kDay;
  F3 horizon = mix3(nk.horizon, dk.horizon, day);
  F3 zenith = mix3(nk.zenith, dk.zenith, day);
  F3 ambient = mix3(nk.ambient, dk.ambient, day);
  F3 ground = mix3(nk.ground, dk.ground, day);
  F3 fog_colour = mix3(nk.fog, dk.fog, day);
  F3 cloud_top = mix3(nk.cloud_top, dk.cloud_top, day);
  F3 cloud_base = mix3(nk.cloud_base, dk.cloud_base, day);
  // The region's water tints: look values 40–42 scale the deep key channel by channel and 44 the shallow
  // key; 43 is the water's clearness, carried beside the deep tint.
  F3 water = mix3(nk.water, dk.water, day);
  water = {water[0] * look[40], water[1] * look[41], water[2] * look[42]};
  F3 shallow = scale3(mix3(nk.shallow, dk.shallow, day), look[44]);
  // The golden colour is first scaled to the horizon's own luma, so the low sun changes the hue
  // and not the brightness.
  horizon = mix3(horizon, scale3(kGoldenHorizon, luma(horizon) / luma(kGoldenHorizon)), 0.35f * golden);
  ambient = mix3(ambient, scale3(kGoldenAmbient, luma(ambient) / luma(kGoldenAmbient)), 0.5f * golden);
  const F3 glow_tint = evening ? kEveningGlow : kMorningGlow;
  // The floor of 0.05 lets the glow lighten a horizon that is nearly black.
  horizon = mix3(horizon, scale3(glow_tint, std::max(luma(horizon), 0.05f)), 0.4f * glow);
  // The fog takes half of the horizon's colour after it was warmed, so distant land fades into the
  // sky behind it; moved up, it would miss the glow.
  fog_colour = mix3(fog_colour, horizon, 0.5f);
  const float grey = clamp01(0.7f * closed + 0.3f * fog);
  const float dim = 1.0f - 0.45f * closed;
  // The ground colour is not in this list and keeps its colour and strength under a closed sky.
  // The later snow and flash steps come after it, so they are not greyed or dimmed.
  for (F3* c : {&horizon, &zenith, &ambient, &fog_colour, &cloud_top, &cloud_base, &water, &shallow}) {
    *c = scale3(grey_towards(*c, grey), dim);
  }
  zenith = mix3(zenith, horizon, 0.6f * grey);
  if (snowing > 0.0f) {
    for (F3* c : {&horizon, &zenith, &fog_colour, &cloud_base}) *c = mix3(*c, scale3(kSnowTint, luma(*c) / luma(kSnowTint)), snowing);
  }
  if (flash.value > 0.0f) {
    // The floors in the flash step lift dark night colours to a visible white; a pure luma match
    // would leave a flash at night almost unseen.
    horizon = mix3(horizon, scale3(kFlashWhite, std::max(luma(horizon), 0.3f)), 0.35f * flash.value);
    zenith = mix3(zenith, scale3(kFlashWhite, std::max(luma(zenith), 0.2f)), 0.5f * flash.value);
    ambient = mix3(ambient, scale3(kFlashWhite, std::max(luma(ambient), 0.3f)), 0.3f * flash.value);
    cloud_base = mix3(cloud_base, scale3(kFlashWhite, std::max(luma(cloud_base), 0.4f)), 0.85f * flash.value);
  }
  // The region's colour cast tints the fills and the fog.
  if (in.cast_weight > 0.0f) {
    // The cast is an offset around 1, so a cast of 0 changes nothing even at full weight.
    const float w = clamp01(in.cast_weight);
    const F3 cast{1.0f + in.cast[0], 1.0f + in.cast[1], 1.0f + in.cast[2]};
    for (F3* c : {&ambient, &fog_colour}) *c = mix3(*c, F3{(*c)[0] * cast[0], (*c)[1] * cast[1], (*c)[2] * cast[2]}, w);
  }
  // The lighting block. The shade keeps its hue under cloud only greyed (it tints the fill, which the
  // cloud already dims); the rim and the shadows fade as the sky closes and the light turns diffuse.
  const LightKeys& nl = kNightLight;
  const LightKeys& dl = kDayLight;
  F3 shade = mix3(nl.shade, dl.shade, day);
  shade = {shade[0] * look[8], shade[1] * look[9], shade[2] * look[10]};
  shade = mix3(shade, scale3(kGoldenShade, luma(shade) / luma(kGoldenShade)), 0.15f * golden);
  shade = grey_towards(shade, 0.4f * grey);
  F3 rim = mix3(nl.rim, dl.rim, day);
  // Unlike the shade, the rim is mixed with the plain golden colour, so its brightness moves too.
  rim = mix3(rim, kGoldenRim, 0.5f * golden);
  rim = mix3(rim, glow_tint, 0.3f * glow);
  rim = grey_towards(rim, grey);
  F3 through = mix3(nl.through, dl.through, day);
  through = mix3(through, kGoldenThrough, 0.45f * golden);
  through = scale3(grey_towards(through, 0.5f * grey), dim);
  F3 bounce = mix3(nl.bounce, dl.bounce, day);
  bounce = mix3(bounce, scale3(glow_tint, luma(bounce) / luma(glow_tint)), 0.25f * glow);
  bounce = scale3(grey_towards(bounce, grey), dim);
  // The region's leaves: look values 12–14 tint them and 15 keeps their own colour; the night and a closed
  // sky take colour out of them, the low sun warms them. Values 16–19 give the colour they lean to and how
  // far; values 32–34 the green ground's own cast beside the leaves'.
  F3 leaf{look[12], look[13], look[14]};
  leaf = {leaf[0] * lerp(1.0f, kGoldenLeaf[0], 0.4f * golden), leaf[1] * lerp(1.0f, kGoldenLeaf[1], 0.4f * golden),
          leaf[2] * lerp(1.0f, kGoldenLeaf[2], 0.4f * golden)};
  const float leaf_keep = clamp01(look[15] * lerp(0.6f, 1.0f, day) * (1.0f - 0.3f * grey));
  F3 leaf_to = mix3(nl.leaf_to, dl.leaf_to, day);
  leaf_to = grey_towards({leaf_to[0] * look[16], leaf_to[1] * look[17], leaf_to[2] * look[18]}, 0.5f * grey);
  const float leaf_lean = clamp01((0.3f * (1.0f - day) + 0.15f * golden + 0.2f * grey) * look[19]);
  const F3 floor_cast{look[32], look[33], look[34]};
  // Divided by its own luma, the floor cast adds hue but not brightness; the floor of 0.01 guards
  // a black cast against division by zero.
  const F3 floor_key = scale3(floor_cast, 1.0f / std::max(luma(floor_cast), 0.01f));
  const F3 floor_green = mix3(mix3(F3{1.0f, 1.0f, 1.0f}, leaf, 0.5f), floor_key, 0.25f);
  // Veiling cloud and a closed sky weaken the shadows to 0.56 at the least by day, and moonlight
  // multiplies that by 0.7.
  const float shadow_strength = (1.0f - 0.3f * veil) * (1.0f - 0.2f * closed) * (h >= 0.0f ? 1.0f : 0.7f);
  const float penumbra = 0.01f * (1.0f + 2.0f * closed);

  // This factor is multiplied into the horizon, the zenith and the ground fill, but the ambient
  // colour is handed over without it, with the factor beside it as `ambient_strength`. Multiplying
  // it in as well would count it twice.
  const float brightness = (1.0f + 0.25f * day) * (1.0f - 0.15f * golden) * (1.0f + 0.22f * snowing) *
                           (1.0f + 1.5f * flash.value);

  // 9: the valley fog, the haze and the mist.
  const float valley_amount =
      std::min(look[2] * (0.4f * (0.5f + 0.5f * smooth((day - 0.2f) / 0.6f)) + 0.6f * dawn), 1.0f);
  const float haze_strength = clamp01(look[25] + 0.6f * fog + 0.2f * rain);
  const float haze_density = look[24] * 0.01f * (1.0f + 4.0f * fog + 1.5f * rain) * look[3] * 2.0f;
  // The square keeps light fog thin: fog 0.5 adds 0.0003, full fog 0.0012.
  const float fog_density = 0.00002f + 0.0012f * fog * fog;
  const float lie = std::max(in.region_height - in.origin_height, 0.0f);
  const float mist_density = look[27] * fog * 0.02f;

  // 12–13: the storm cell and its flashes.
  const float presence = smooth((storm - 0.3f) / 0.3f);
  Vec4 storm_row{}, storm_dir_row{}, storm_h_row{}, storm_flash_row{};
  // Below a storm of about 0.3 the four storm rows stay zero.
  if (presence > 0.001f) {
    // The cell comes up along the drift direction as the storm grows, from 9000 behind the view to
    // right over it at storm 1.
    const float back = -9000.0f * (1.0f - smooth((storm - 0.3f) / 0.7f));
    // The sideways offset fades with the distance still to go, so the cell ends over the view. Its
    // hash uses the fixed slot 0, like the radius and the height, so one seed keeps one cell
    // shape.
    const float side = (2.0f * hash(in.seed, 0, 21) - 1.0f) * 1200.0f * smooth(back / -6000.0f);
    const std::array<float, 2> dir = in.drift_dir;
    // The origin is subtracted in double before the cast to float, which keeps precision far from
    // the world's origin.
    const double cx = in.view_x + dir[0] * back - dir[1] * side - in.origin_x;
    const double cz = in.view_z + dir[1] * back + dir[0] * side - in.origin_z;
    const float radius = 2300.0f + 1100.0f * hash(in.seed, 0, 22);
    storm_row = {static_cast<float>(cx), static_cast<float>(cz), radius, presence};
    storm_dir_row = {dir[0], dir[1], (8000.0f + 9000.0f * hash(in.seed, 0, 23)) * smooth((presence - 0.45f) / 0.55f),
                     (1.0f - 0.85f * storm) * 0.6f * presence};
    const float cell_base = std::clamp(base, 750.0f, 1350.0f);
    const float cell_top = cell_base + (0.65f * presence + 0.35f) * (7200.0f + 3200.0f * hash(in.seed, 0, 24));
    storm_h_row = {cell_base - in.origin_height, cell_top - in.origin_height, 0.12f,
                   7.0f * frac(static_cast<float>(in.seed % 97u) * 0.1372f)};
    const std::int64_t k = slot_of(clock / 1.9);
    for (std::int64_t slot = k; slot >= k - 1; --slot) {
      // A slot has a flash when its hash is at most 0.55 × presence, so a little over half the
      // slots flash in a full storm.
      if (hash(in.seed, slot, 31) > 0.55f * presence) continue;
      const double at = 1.9 * static_cast<double>(slot) + 0.8 * hash(in.seed, slot, 32);
      const double age = clock - at;
      if (!(age >= 0.0 && age <= 0.7)) continue;
      float e = 0.0f;
      if (age < 0.07) {
        e = 1.0f;
      } else if (age < 0.13) {
        e = 0.3f;
      } else if (age < 0.22) {
        e = 0.8f;
      } else {
        e = std::max(0.0f, (1.0f - static_cast<float>(age - 0.22) / 0.48f) * 0.4f);
      }
      const float angle = 2.0f * kPi * hash(in.seed, slot, 33);
      // The flash stays within 80% of the cell's radius and between 12% and 67% of its height, so
      // it lights the cell from inside.
      const float r = 0.8f * hash(in.seed, slot, 34) * radius;
      const float y = cell_base + (0.12f + 0.55f * hash(in.seed, slot, 35)) * (cell_top - cell_base);
      storm_flash_row = {static_cast<float>(cx) + r * fcos(angle), y - in.origin_height,
                         static_cast<float>(cz) + r * fsin(angle),
                         e * (0.5f + 0.5f * hash(in.seed, slot, 36)) * clamp01(in.flashing)};
      // The newest slot is tried first and only one flash fits in the row.
      break;
    }
  }

  // 14: the rows.
  const float glow_strength = day * (1.0f - 0.8f * closed);
  set(sky, offsetof(View, sky_horizon), {horizon[0] * brightness, horizon[1] * brightness, horizon[2] * brightness, 1.0f});
  set(sky, offsetof(View, sky_zenith), {zenith[0] * brightness, zenith[1] * brightness, zenith[2] * brightness, 0.0f});
  const F3 twilight_colour = scale3(glow_tint, 0.35f * twilight * (1.0f - closed));
  const F3 flat = normalised({sun[0], 0.0f, sun[2]});
  set(sky, offsetof(View, sky_twilight), {twilight_colour[0], twilight_colour[1], twilight_colour[2], twilight});
  set(sky, offsetof(View, sky_shape), {flat[0], flat[2], 0.1f * day * (1.0f - grey), 0.5f});
  set(sky, offsetof(View, sky_sun), {sun[0], sun[1], sun[2], 0.6f * glow_strength});
  set(sky, offsetof(View, sunward), {key_colour[0], key_colour[1] * 0.85f, key_colour[2] * 0.6f, 8.0f});
  set(sky, offsetof(View, haze), {haze_strength, haze_density, 600.0f + 900.0f * (1.0f - fog), 0.0f});
  set(sky, offsetof(View, haze_lie), {1.0f, lie, 0.3f * day * (1.0f - closed), 0.3f * glow_strength});
  set(sky, offsetof(View, mist), {fog_colour[0], fog_colour[1], fog_colour[2], mist_density});
  set(sky, offsetof(View, mist_shape), {in.ground_below - in.origin_height, 1.4f, 0.5f * day, 0.6f});
  set(sky, offsetof(View, valley), {valley_amount, (1.0f - fog) * 110.0f + 60.0f, (1.0f - haze_strength) * 200.0f, 1400.0f});
  set(sky, offsetof(View, valley_look), {1.6f, 0.92f, 0.3f * day * (1.0f - grey), 0.0f});
  set(sky, offsetof(View, cloud_form), {threshold, 8.0f * softness, q, fair * (1.0f - cloud)});
  set(sky, offsetof(View, cloud_slab), {base - in.origin_height, thickness, storm, clouds_on ? 1.0f : 0.0f});
  set(sky, offsetof(View, cloud_drift), {static_cast<float>(in.origin_x), static_cast<float>(in.origin_z),
                                         static_cast<float>(in.drift[0]), static_cast<float>(in.drift[1])});
  set(sky, offsetof(View, cloud_life),
      {in.clock, static_cast<float>(in.seed & 0xFFFFu), static_cast<float>(in.seed >> 16), 0.0f});
  // Uses the key light before cloud and rain dimmed it, since the cloud overhead must not darken
  // the light that falls on the layer itself. Moonlight counts for 15%.
  const F3 cloud_light = scale3(key_colour, std::max(key_base, 0.0f) * (h >= 0.0f ? 1.0f : 0.15f) * (1.0f - 0.5f * closed));
  set(sky, offsetof(View, cloud_light), {cloud_light[0], cloud_light[1], cloud_light[2], 0.001f});
  F3 light_dir = sun;
  // The clouds keep the sun's direction until it is 0.035 below the horizon, later than the key
  // light changes over. The moon's height is raised to 0.02 so that it does not light them from
  // below.
  if (h <= -0.035f) light_dir = normalised({moon[0], std::max(moon[1], 0.02f), moon[2]});
  set(sky, offsetof(View, cloud_light_dir), {light_dir[0], light_dir[1], light_dir[2], 0.75f});
  set(sky, offsetof(View, cloud_amb_top), {cloud_top[0], cloud_top[1], cloud_top[2], 0.2f * glow});
  set(sky, offsetof(View, cloud_amb_base), {cloud_base[0], cloud_base[1], cloud_base[2], 0.0f});
  set(sky, offsetof(View, sky_glow), {glow_tint[0], glow_tint[1], glow_tint[2], glow * (1.0f - closed)});
  set(sky, offsetof(View, sky_moon), {moon[0], moon[1], moon[2], (1.0f - day) * smooth(4.0f * mh) * (1.0f - closed)});
  set(sky, offsetof(View, sky_disc), {0.9994502f, 0.9993786f, 2.4f, 0.8f});
  set(sky, offsetof(View, mood_sun), {key_colour[0], key_colour[1], key_colour[2], key_strength});
  set(sky, offsetof(View, mood_sky), {ambient[0], ambient[1], ambient[2], 1.0f});
  set(sky, offsetof(View, mood_ground), {ground[0], ground[1], ground[2], 1.0f});
  set(sky, offsetof(View, mood_shade), {look[8], look[9], look[10], look[11]});
  set(sky, offsetof(View, mood_foliage), {look[12], look[13], look[14], look[15]});
  set(sky, offsetof(View, mood_leaf_to), {look[16], look[17], look[18], look[19]});
  set(sky, offsetof(View, mood_turf), {0.09f * look[20] / 0.42f, 0.2f * look[21] / 0.68f, 0.05f * look[22] / 0.98f, 0.0f});
  set(sky, offsetof(View, mood_earth), {1.0f, 1.0f, 1.0f, 0.0f});
  set(sky, offsetof(View, mood_floor), {look[32], look[33], look[34], look[35]});
  set(sky, offsetof(View, mood_bounce), {look[36], look[37], look[38], look[39]});
  set(sky, offsetof(View, mood_water), {water[0], water[1], water[2], look[43]});
  set(sky, offsetof(View, mood_shallow), {shallow[0], shallow[1], shallow[2], 0.0f});
  set(sky, offsetof(View, mood_grade), {1.0f, 1.0f, 1.0f, 1.0f});
  set(sky, offsetof(View, mood_grade2), {1.0f, 1.0f, 0.15f * look[3] * (1.0f - 0.5f * closed), dawn});
  set(sky, offsetof(View, mood_grade3), {0.0f, 0.0f, 0.0f, 0.0f});
  // The region scales the rays here once; the row, the tail's ray colour and the tail's `sun_rays`
  // all take this value.
  const float ray_value = rays * look[0];
  set(sky, offsetof(View, sun_rays), {ray_value, 0.9f, key_strength, in.canopy});
  set(sky, offsetof(View, cloud_weather), {0.3f * fair * (1.0f - rain), 0.5f * rain + 0.3f * storm, in.drift_dir[0], in.drift_dir[1]});
  set(sky, offsetof(View, storm), storm_row);
  set(sky, offsetof(View, storm_dir), storm_dir_row);
  set(sky, offsetof(View, storm_h), storm_h_row);
  const F3 storm_dark = scale3(kStormGrey, std::max(luma(ambient), 0.01f));
  set(sky, offsetof(View, storm_dark), {storm_dark[0], storm_dark[1], storm_dark[2], 0.0f});
  set(sky, offsetof(View, weather), {std::min(1.2f * rain, 1.0f), flash.value, rain, snow_band});
  // The upward part is at least 0.15, so the direction never points below the horizon and has a
  // length even with no strike, when `dx` and `dz` are 0.
  const F3 to_strike = normalised({static_cast<float>(flash.dx / flash.distance),
                                   std::max(static_cast<float>((base - in.view_height) / flash.distance), 0.15f),
                                   static_cast<float>(flash.dz / flash.distance)});
  set(sky, offsetof(View, flash), {to_strike[0], to_strike[1], to_strike[2], flash.value});
  set(sky, offsetof(View, storm_flash), storm_flash_row);
  set(sky, offsetof(View, cloud_veil), {cloud_base[0], cloud_base[1], cloud_base[2], 0.002f});
  set(sky, offsetof(View, cloud_veil_top), {cloud_top[0], cloud_top[1], cloud_top[2], 1.0f});
  set(sky, offsetof(View, snow), {clamp01(in.weather[4]), in.snow_height - in.origin_height, 80.0f,
                                  clamp01(snow_band * in.weather[1])});

  // The tail.
  tail.sun_dir = key_dir;
  tail.key_colour = key_colour;
  tail.key_strength = key_strength;
  tail.key_base = key_base;
  tail.sun_colour = scale3(key_colour, key_strength);
  tail.ambient_colour = ambient;
  tail.ambient_strength = brightness;
  tail.ground_fill = scale3(ground, brightness);
  tail.fog_colour = fog_colour;
  tail.fog_density = fog_density;
  // The last factor is 0 with the sun at or below the horizon, so the moon casts no cloud shadows.
  tail.cloud_shadow_strength = clouds_on ? 0.6f * (1.0f - closed) * smooth(h / 0.1f) : 0.0f;
  tail.sun_ray_colour = scale3(key_colour, ray_value);
  tail.exposure = 1.0f;
  tail.land_shadow_strength = (1.0f - 0.8f * closed) * look[23];
  // The floor of 0.1 keeps a little of the land's bounce and haze at night.
  const float land_factor = (1.0f - 0.7f * closed) * std::max(day, 0.1f);
  tail.land_bounce = look[76] * land_factor;
  tail.land_haze = look[77] * land_factor;
  tail.sun = sun;
  tail.moon = moon;
  tail.time_of_day = fractional;
  tail.day = day;
  tail.sun_height = h;
  tail.moon_height = mh;
  tail.sun_rays = {ray_value, 0.9f, key_strength, in.canopy};
  tail.sky_tint = mix3(horizon, glow_tint, 0.5f * glow);
  tail.water_mirror = look[67];
  // The rain is passed on as it came in, not bounded as it is for the calculations above.
  tail.rain = in.weather[1];
  tail.snow_band = snow_band;
  tail.look_switch = look[75] >= 0.5f ? 1u : 0u;
  // Like dawn, but without the day factor: 0.8 around sunrise, falling to 0 as the sun climbs.
  const float morning = 0.8f * (1.0f - smooth(h / 0.25881904f)) * (p < 0.25f || p > 0.97f ? 1.0f : 0.0f);
  // With the switch off the group keeps the values `AirTail` starts with.
  if (tail.look_switch != 0) {
    tail.switched_group = {look[72] * (0.5f + morning), look[73] * (0.5f + morning), morning, look[72], look[73],
                           look[74], look[75], look[76], look[77]};
  }
  // Only the part of the second shape value above 1 adds to the level, and only in the morning;
  // the sum is held within 0 to 1.6.
  tail.region_level = std::clamp(in.region_shape[0] + 0.6f * morning * std::max(in.region_shape[1] - 1.0f, 0.0f), 0.0f, 1.6f);
  // The position in this list is the position in `look_kept`; readers depend on the order, so do
  // not sort or insert.
  const std::array<std::size_t, 15> kept{9, 10, 11, 28, 29, 30, 31, 38, 39, 40, 41, 42, 43, 44, 45};
  for (std::size_t k = 0; k < kept.size(); ++k) tail.look_kept[k] = look[kept[k]];
  // The tail carries the finished lighting colours after day, glow and cloud, while the
  // `mood_shade`, `mood_foliage` and `mood_leaf_to` rows carry the region's raw look values.
  tail.shade = {shade[0], shade[1], shade[2], 0.28f * look[11] * (1.0f - 0.5f * closed)};
  tail.light = {0.25f, (0.3f + 0.2f * golden) * (1.0f - 0.6f * closed) * lerp(0.4f, 1.0f, day), 3.0f,
                0.5f * (1.0f - 0.5f * closed)};
  tail.rim_tint = {rim[0], rim[1], rim[2], 0.12f * (1.0f - 0.5f * closed)};
  tail.through_tint = {through[0], through[1], through[2], 0.0f};
  tail.bounce_tint = {bounce[0], bounce[1], bounce[2], 0.0f};
  tail.foliage = {leaf[0], leaf[1], leaf[2], leaf_keep};
  tail.foliage_to = {leaf_to[0], leaf_to[1], leaf_to[2], leaf_lean};
  tail.floor_green = {floor_green[0], floor_green[1], floor_green[2], look[35]};
  tail.sun_shadow_strength = shadow_strength;
  tail.penumbra_scale = penumbra;
  return air;
}

}  // namespace ov_render::sky
