/*
 * Computes weather as a pure function of seed, climate and time, with no generator state. Each
 * random value is a hash of the seed word, a segment or period index and a salt of its own, so it
 * doesn't matter in which order or how often times are asked for. A lookup first grows the
 * timeline as far as the time needs, then finds the segment in force, and the weather values are
 * blended from the kind before it. Wind and night don't use the timeline at all.
 */
#include "ov_rules/weather.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"

#include <array>
#include <cmath>
#include <numbers>

namespace ov_rules::weather {
namespace {

// Cloud, rain, wind and mist of each kind.
constexpr std::array<WeatherValues, kWeatherKindCount> kKindValues = {{
    {0.1, 0.0, 0.0, 0.0},    // clear
    {0.75, 0.0, 0.0, 0.1},   // cloudy
    {0.85, 0.3, 0.0, 0.2},   // showers
    {0.95, 0.75, 0.1, 0.3},  // rain
    {1.0, 1.0, 1.0, 0.3},    // storm
    {0.5, 0.0, 0.0, 1.0},    // fog
}};

// Base weights of the next segment's kind, by climate.
constexpr std::array<std::array<double, kWeatherKindCount>, 3> kBaseWeights = {{
    {40, 20, 12, 12, 6, 10},  // dynamic
    {1, 0, 0, 0, 0, 0},       // clear
    {0, 20, 30, 30, 20, 0},   // rainy
}};

// Odd, so different indices stay different after the wrapping multiplication.
constexpr std::uint32_t kIndexStep = 0x27D4EB2Du;

// The 32-bit finaliser every weather draw goes through.
constexpr std::uint32_t mix(std::uint32_t v) {
  // Each step can be undone, so different inputs give different outputs; 0 stays 0.
  v ^= v >> 15;
  v *= 0x85EBCA6Bu;
  v ^= v >> 13;
  v *= 0xC2B2AE35u;
  v ^= v >> 16;
  return v;
}

// mix(v) as a fraction in [0, 1).
double mix_fraction(std::uint32_t v) { return static_cast<double>(mix(v)) / 4294967296.0; }

// The timeline's seed word.
constexpr std::uint32_t seed_word(std::uint32_t seed) { return (seed ^ 0x3E1u) * 0x9E3779B1u; }

// A whole number of periods as the 32-bit integer the hashes take: clamped to the signed range, then its
// bits.
std::uint32_t period_word(double whole) {
  // Casting an out-of-range double straight to an integer would be undefined behaviour. Negative
  // periods work as well: -1 becomes 0xFFFFFFFF, and adding 1 wraps to period 0.
  return static_cast<std::uint32_t>(ov_base::saturating_cast<std::int32_t>(whole));
}

// 0 at or below 0, 1 at or above 1, t²(3 − 2t) between.
double smoothstep(double t) {
  if (t <= 0.0) return 0.0;
  if (t >= 1.0) return 1.0;
  // The slope is 0 at both ends, so a blend starts and stops without a kink; t = 0.25 gives
  // 0.15625.
  return t * t * (3.0 - 2.0 * t);
}

std::size_t climate_row(Climate climate) {
  const auto row = static_cast<std::size_t>(climate);
  return row < kBaseWeights.size() ? row : 0;
}

// Picks a kind by weight. In the dynamic climate after clear weather the weights become 16, 20,
// 12, 12, 0 and 10, total 70; a fraction of 0.5 gives r = 35, which is 19 after clear and -1 after
// cloudy, so cloudy is chosen.
WeatherKind next_kind(Climate climate, WeatherKind previous, std::uint32_t e, std::uint32_t a) {
  std::array<double, kWeatherKindCount> weights = kBaseWeights[climate_row(climate)];
  const auto p = static_cast<std::size_t>(previous);
  // Makes staying with the same kind less likely. Storm needs no scaling, as the next step sets
  // its weight to zero after a storm.
  if (previous != WeatherKind::Storm) weights[p] *= 0.4;
  if (previous != WeatherKind::Cloudy && previous != WeatherKind::Rain) {
    weights[static_cast<std::size_t>(WeatherKind::Storm)] = 0.0;
  }
  if (previous == WeatherKind::Storm) weights[static_cast<std::size_t>(WeatherKind::Fog)] = 0.0;
  double total = 0.0;
  for (double w : weights) total += w;
  double r = mix_fraction(e ^ a ^ 0x38B9ABAEu) * total;
  for (std::size_t k = 0; k < weights.size(); ++k) {
    r -= weights[k];
    if (weights[k] > 0.0 && r < 0.0) return static_cast<WeatherKind>(k);
  }
  // Reached only if rounding leaves r at or above zero after the last subtraction. The kind
  // returned has a positive base weight in its climate.
  return climate == Climate::Rainy ? WeatherKind::Showers : WeatherKind::Clear;
}

// Needs a segment to be there already, since the start and the kind both build on the last one.
// The draws depend on the index alone, so growing in many small steps gives the same timeline as
// growing at once.
void append_segment(WeatherTimeline& timeline) {
  const auto i = static_cast<std::uint32_t>(timeline.segments.size());
  const std::uint32_t a = seed_word(timeline.seed);
  const std::uint32_t e = i * kIndexStep;
  WeatherSegment segment;
  // The first segment starts a billion seconds back, so the second is placed from time 0 instead:
  // between 120 and 360 seconds, for example 180 for a fraction of 0.25.
  if (i == 1) {
    segment.start = (mix_fraction(a ^ 0xD2629FB6u) + 0.5) * 240.0;
  } else {
    segment.start = timeline.segments.back().start + 240.0 + 480.0 * mix_fraction(e ^ a ^ 0x0C0CDC4Cu);
  }
  // At most 90 seconds, while a segment lasts at least 240, so a fade is over before the next one
  // begins.
  segment.blend = 60.0 + 30.0 * mix_fraction(e ^ a ^ 0x226343FDu);
  segment.kind = next_kind(timeline.climate, timeline.segments.back().kind, e, a);
  timeline.segments.push_back(segment);
}

// The rain flutter's noise at a time: a hash per 25-second period, blended smoothly between periods.
double rain_noise(std::uint32_t a, double seconds) {
  // At 40 seconds this is 1.6: period 1, with a weight of smoothstep(0.6) = 0.648 towards the hash
  // of period 2.
  const double periods = seconds / 25.0;
  const std::uint32_t k = period_word(std::floor(periods));
  const double w = smoothstep(periods - static_cast<double>(static_cast<std::int32_t>(k)));
  const auto h = [a](std::uint32_t period) { return mix_fraction(a ^ (period * kIndexStep) ^ 0xEB6CE936u); };
  const double here = h(k);
  return here + (h(k + 1u) - here) * w;
}

double blend_value(double from, double to, double d) { return from + (to - from) * d; }

}  // namespace

WeatherTimeline new_weather_timeline(std::uint32_t seed, Climate climate) {
  WeatherTimeline timeline;
  timeline.seed = seed;
  timeline.climate = climate;
  timeline.segments.push_back(
      WeatherSegment{kFirstSegmentStart, 1.0, climate == Climate::Rainy ? WeatherKind::Cloudy : WeatherKind::Clear});
  return timeline;
}

WeatherValues kind_values(WeatherKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  if (index >= kKindValues.size()) ov_base::fatal("weather kind {} is not below {}", index, kKindValues.size());
  return kKindValues[index];
}

std::size_t weather_segment_at(WeatherTimeline& timeline, double seconds) {
  auto& segments = timeline.segments;
  if (segments.empty()) ov_base::fatal("weather timeline without segments");
  // An infinite time would grow the timeline without end; such a time only reads what is there.
  const bool grow = std::isfinite(seconds);
  while (segments.size() == 1 || (grow && segments.back().start <= seconds)) append_segment(timeline);
  // The search runs back from the end. Its negated comparison is also true for NaN, which
  // therefore walks down to index 0, while positive infinity stops at the last segment.
  std::size_t index = segments.size();
  while (index > 0 && !(segments[index - 1].start <= seconds)) --index;
  return index == 0 ? 0 : index - 1;
}

WeatherValues weather_at(WeatherTimeline& timeline, double seconds) {
  // Returns before the lookup, so the timeline does not grow in this climate.
  if (timeline.climate == Climate::Clear) return WeatherValues{0.0, 0.0, 0.0, 0.0};
  const std::size_t index = weather_segment_at(timeline, seconds);
  const WeatherSegment& segment = timeline.segments[index];
  const WeatherValues to = kind_values(segment.kind);
  // The first segment has nothing before it, so it blends from itself with full weight.
  const WeatherValues from = index == 0 ? to : kind_values(timeline.segments[index - 1].kind);
  const double d = index == 0 ? 1.0 : smoothstep((seconds - segment.start) / segment.blend);
  WeatherValues values;
  values.cloud = blend_value(from.cloud, to.cloud, d);
  values.rain = blend_value(from.rain, to.rain, d);
  values.wind = blend_value(from.wind, to.wind, d);
  values.mist = blend_value(from.mist, to.mist, d);
  // Between 0.7 and 1: noise of 0.5 gives 0.85, which turns a rain of 0.75 into about 0.64.
  const double flutter = 0.85 + 0.15 * (2.0 * rain_noise(seed_word(timeline.seed), seconds) - 1.0);
  values.rain = ov_base::min_num(values.rain * flutter, 1.0);
  return values;
}

std::pair<double, double> wind_direction(std::uint32_t seed, double seconds) {
  const double b = seconds / 600.0;
  const double floor_b = std::floor(b);
  const double f = b - floor_b;
  const double s = (3.0 - 2.0 * f) * f * f;
  const std::uint32_t d = (seed ^ 0x77Du) * 0x9E3779B1u;
  // The hash of the next period adds one step to this word, which is the word the next period
  // starts from. So the end of one period meets the start of the next and the wind does not jump.
  const std::uint32_t k = period_word(floor_b) * kIndexStep;
  const auto noise = [&](std::uint32_t salt) {
    const double lo = mix_fraction((k ^ d) ^ salt);
    const double hi = mix_fraction((d ^ (k + kIndexStep)) ^ salt);
    return lo + (hi - lo) * s;
  };
  const double na = noise(0);
  const double nb = noise(0x165667B1u);
  // The mean of the two noises spans two full turns; both at 0.5 give an angle of 2π, which is
  // direction (1, 0).
  const double theta = (na + nb) / 2.0 * 4.0 * std::numbers::pi;
  return {ov_base::cos(theta), ov_base::sin(theta)};
}

double night_blend(double day_cycle) {
  // Taking the floor also brings negative values into the cycle: -0.3 becomes 0.7, which is night.
  const double q = day_cycle - std::floor(day_cycle);
  if (q < 0.46) return 0.0;
  if (q < 0.5) return smoothstep((q - 0.46) / 0.04);
  if (q < 0.96) return 1.0;
  return 1.0 - smoothstep((q - 0.96) / 0.04);
}

double wave_night_factor(double day_cycle) { return 0.8 + 0.2 * night_blend(day_cycle); }

double skeleton_sight_factor(double day_cycle) { return 0.75 + 0.25 * night_blend(day_cycle); }

double daylight(double day_cycle) { return 1.0 - night_blend(day_cycle); }

}  // namespace ov_rules::weather
