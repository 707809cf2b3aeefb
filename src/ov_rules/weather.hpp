// This file defines a world's weather: a deterministic timeline of segments (clear, cloudy, showers, rain,
// storm, fog) that follow one another every four to twelve minutes and blend over a minute or so, grown on
// demand from the world's seed and climate; the four weather values at any time; a slowly turning wind
// direction; and the day-cycle factors of night. The caller owns the timeline; the same seed, climate and
// times always give the same weather.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace ov_rules::weather {

// The kinds of weather a segment can have.
enum class WeatherKind : std::uint8_t { Clear = 0, Cloudy = 1, Showers = 2, Rain = 3, Storm = 4, Fog = 5 };
inline constexpr std::size_t kWeatherKindCount = 6;

// The world's `weather` option, with the codes the network messages carry for it.
enum class Climate : std::uint8_t {
  Dynamic = 0,
  Clear = 1,  // no weather at all
  Rainy = 2,
};

// One stretch of weather: from `start` (seconds) it fades in over `blend` seconds from the segment before.
struct WeatherSegment {
  double start = 0.0;
  double blend = 1.0;
  WeatherKind kind = WeatherKind::Clear;
  friend bool operator==(const WeatherSegment&, const WeatherSegment&) = default;
};

// A world's weather timeline: segments ordered by start, never empty, only ever appended to.
struct WeatherTimeline {
  std::vector<WeatherSegment> segments;
  std::uint32_t seed = 0;
  Climate climate = Climate::Dynamic;
};

// Cloud, rain, wind and mist, each 0..1.
struct WeatherValues {
  double cloud = 0.0;
  double rain = 0.0;
  double wind = 0.0;
  double mist = 0.0;
  friend bool operator==(const WeatherValues&, const WeatherValues&) = default;
};

// The start time of a new timeline's first segment: far enough back to cover any time of play.
inline constexpr double kFirstSegmentStart = -1'000'000'000.0;

// A new world's timeline: one segment from `kFirstSegmentStart`, blend 1 s, cloudy in a rainy climate and
// clear otherwise. A climate code above 2 weighs the kinds as the dynamic climate does.
WeatherTimeline new_weather_timeline(std::uint32_t seed, Climate climate);

// The four values of a weather kind.
WeatherValues kind_values(WeatherKind kind);

// The index of the segment in force at time `seconds` (the weather's "segment at" lookup), after growing the timeline
// until its last segment starts after that time (and holds at least two segments). A time that is not finite grows
// nothing beyond the second segment. An empty timeline stops the program.
std::size_t weather_segment_at(WeatherTimeline& timeline, double seconds);

// The weather values at time `seconds`: the kind before the segment in force blended into its kind, rain
// fluttering over 25-second periods and never above 1. All zero in the clear climate.
WeatherValues weather_at(WeatherTimeline& timeline, double seconds);

// The wind's direction at time `seconds` as (cos θ, sin θ), turning slowly over 10-minute periods. The
// weather system scales it by 1.5 × wind; the water waves run along it. (Callers that know it as the
// weather's "slow noise" mean this function.)
std::pair<double, double> wind_direction(std::uint32_t seed, double seconds);

// How far night has fallen, 0..1, at a day-cycle value: its fraction q is day before 0.46, turns to
// night until 0.5, is night until 0.96 and turns back to day by 1.
double night_blend(double day_cycle);

// The strength factor of attack waves: 0.8 by day, 1.0 by night.
double wave_night_factor(double day_cycle);

// The sight factor of skeletons: 0.75 by day, 1.0 by night.
double skeleton_sight_factor(double day_cycle);

// The daylight of the fighters' daylight test (compared with 0.3): 1 by day, 0 by night.
double daylight(double day_cycle);

}  // namespace ov_rules::weather
