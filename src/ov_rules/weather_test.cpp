/*
 * Checks the weather against recorded values and against the rules that hold for a timeline of
 * whatever seed. The recorded cases compare doubles exactly, so a changed salt, constant or order
 * of arithmetic shows up at once. The rule checks walk long timelines in each climate or sample
 * many times. Lookups grow the timeline they are given, so within a test the order of calls
 * decides how many segments exist.
 */
#include "ov_rules/weather.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace ov_rules::weather {
namespace {

using K = WeatherKind;

TEST(WeatherTimeline, StartsWithOneSegmentFarBack) {
  const WeatherTimeline dynamic = new_weather_timeline(1, Climate::Dynamic);
  ASSERT_EQ(dynamic.segments.size(), 1u);
  EXPECT_EQ(dynamic.segments[0], (WeatherSegment{-1e9, 1.0, K::Clear}));
  EXPECT_EQ(new_weather_timeline(1, Climate::Rainy).segments[0].kind, K::Cloudy);
  EXPECT_EQ(new_weather_timeline(1, Climate::Clear).segments[0].kind, K::Clear);
}

TEST(WeatherSegmentAt, GrowsTheKnownTimeline) {
  WeatherTimeline timeline = new_weather_timeline(12345, Climate::Dynamic);
  // Segment 8 covers this time and segment 9 is the first to start after it, which makes ten. Only
  // the first eight are compared below.
  EXPECT_EQ(weather_segment_at(timeline, 3600.0), 8u);
  const WeatherSegment expected[] = {
      {-1000000000.0, 1.0, K::Clear},
      {198.432725854218, 76.14808310056105, K::Clear},
      {459.29622139781713, 86.31373791955411, K::Cloudy},
      {764.3697050213814, 85.06910834927112, K::Clear},
      {1027.355538904667, 75.55448981467634, K::Rain},
      {1307.584432438016, 71.31907490082085, K::Clear},
      {1865.8593484014273, 68.13103467458859, K::Cloudy},
      {2485.2451143041253, 68.67677965667099, K::Clear},
  };
  ASSERT_EQ(timeline.segments.size(), 10u);
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(timeline.segments[i], expected[i]) << i;
  EXPECT_GT(timeline.segments.back().start, 3600.0);

  WeatherTimeline rainy = new_weather_timeline(7, Climate::Rainy);
  weather_segment_at(rainy, 3600.0);
  // The storm at the end follows a cloudy segment, one of the two kinds that may come before it.
  const K rainy_kinds[] = {K::Cloudy, K::Showers, K::Rain, K::Showers, K::Cloudy, K::Showers, K::Cloudy, K::Storm};
  for (std::size_t i = 0; i < std::size(rainy_kinds); ++i) EXPECT_EQ(rainy.segments[i].kind, rainy_kinds[i]) << i;
}

TEST(WeatherSegmentAt, AppendsOnlyWhatATimeNeedsAndNeverForEarlierTimes) {
  WeatherTimeline timeline = new_weather_timeline(12345, Climate::Dynamic);
  EXPECT_EQ(weather_segment_at(timeline, 0.0), 0u);  // before the second segment's start
  EXPECT_EQ(timeline.segments.size(), 2u);
  // Segment 2 starts at about 459 and segment 3 at about 764, so growth stops with four segments.
  EXPECT_EQ(weather_segment_at(timeline, 500.0), 2u);
  EXPECT_EQ(timeline.segments.size(), 4u);
  const std::size_t grown = timeline.segments.size();
  EXPECT_EQ(weather_segment_at(timeline, 200.0), 1u);
  // A time before even the first segment's start still gives index 0.
  EXPECT_EQ(weather_segment_at(timeline, -5e9), 0u);
  EXPECT_EQ(timeline.segments.size(), grown);
  // Exactly at a start the new segment is in force.
  EXPECT_EQ(weather_segment_at(timeline, timeline.segments[2].start), 2u);
}

// The second segment is added whatever the time, so infinity finds index 1. NaN fails each
// comparison with a start and ends at index 0.
TEST(WeatherSegmentAt, TimesThatAreNotFiniteGrowNothingMore) {
  WeatherTimeline timeline = new_weather_timeline(3, Climate::Dynamic);
  EXPECT_EQ(weather_segment_at(timeline, std::numeric_limits<double>::infinity()), 1u);
  EXPECT_EQ(weather_segment_at(timeline, std::numeric_limits<double>::quiet_NaN()), 0u);
  EXPECT_EQ(timeline.segments.size(), 2u);
}

TEST(WeatherSegmentAt, SegmentsLastFourToTwelveMinutesAndFollowTheKindRules) {
  for (Climate climate : {Climate::Dynamic, Climate::Rainy, Climate::Clear}) {
    WeatherTimeline timeline = new_weather_timeline(5, climate);
    // Ten days at no more than 720 seconds a segment make well over a thousand segments in each
    // climate.
    weather_segment_at(timeline, 10 * 86400.0);
    const auto& s = timeline.segments;
    // The second segment is placed from time 0, not from the first one's start, so it has bounds
    // of its own and is left out of the length check in the loop.
    EXPECT_GE(s[1].start, 120.0);
    EXPECT_LT(s[1].start, 360.0);
    for (std::size_t i = 1; i < s.size(); ++i) {
      if (i >= 2) {
        EXPECT_GE(s[i].start - s[i - 1].start, 240.0);
        EXPECT_LT(s[i].start - s[i - 1].start, 720.0);
      }
      EXPECT_GE(s[i].blend, 60.0);
      EXPECT_LT(s[i].blend, 90.0);
      if (s[i - 1].kind == K::Storm) {
        EXPECT_NE(s[i].kind, K::Storm) << i;
        EXPECT_NE(s[i].kind, K::Fog) << i;
      }
      if (s[i].kind == K::Storm) {
        EXPECT_TRUE(s[i - 1].kind == K::Cloudy || s[i - 1].kind == K::Rain) << i;
      }
      // The lookup still grows a timeline in the clear climate, where only the clear kind has a
      // weight.
      if (climate == Climate::Clear) {
        EXPECT_EQ(s[i].kind, K::Clear) << i;
      }
      // These two kinds have weight 0 in the rainy climate, and its first segment is cloudy.
      if (climate == Climate::Rainy) {
        EXPECT_NE(s[i].kind, K::Clear) << i;
        EXPECT_NE(s[i].kind, K::Fog) << i;
      }
    }
  }
}

TEST(WeatherAt, BlendsFromThePreviousKindWithAFlutteringRain) {
  WeatherTimeline timeline = new_weather_timeline(12345, Climate::Dynamic);
  struct Case {
    double at;
    WeatherValues values;
  };
  // At 777.7 the sky is clearing: 13.3 of 85.1 seconds into the fade, smoothstep gives about
  // 0.066, and 0.75 - 0.65 × 0.066 is 0.707. At 1234.5 the fade is over, so only the flutter
  // lowers the rain from 0.75 to 0.576. The cloud just under 0.1 at 3000 is rounding: from + (to -
  // from) need not give exactly the target in doubles.
  const Case cases[] = {
      {0.0, {0.1, 0.0, 0.0, 0.0}},
      {100.0, {0.1, 0.0, 0.0, 0.0}},
      {777.7, {0.7071202489363019, 0.0, 0.0, 0.09340311522096952}},
      {1234.5, {0.95, 0.5759505952541016, 0.1, 0.3}},
      {3000.0, {0.09999999999999998, 0.0, 0.0, 0.0}},
  };
  for (const Case& c : cases) EXPECT_EQ(weather_at(timeline, c.at), c.values) << c.at;

  WeatherTimeline rainy = new_weather_timeline(7, Climate::Rainy);
  EXPECT_EQ(weather_at(rainy, 777.7), (WeatherValues{0.85, 0.2607663412071535, 0.0, 0.2}));
  // Asked after a later time on the same timeline, so this also shows that growth does not alter
  // earlier weather.
  EXPECT_EQ(weather_at(rainy, 0.0), kind_values(K::Cloudy));  // the first segment, unblended
}

TEST(WeatherAt, AtASegmentStartGivesTheKindBefore) {
  WeatherTimeline timeline = new_weather_timeline(12345, Climate::Dynamic);
  // Grows the timeline past segment 4, which the next lines index directly.
  weather_segment_at(timeline, 1100.0);
  // Segment 4 (rain) follows a clear one: at its start nothing of the rain shows yet.
  const WeatherValues at_start = weather_at(timeline, timeline.segments[4].start);
  EXPECT_EQ(at_start.cloud, kind_values(K::Clear).cloud);
  EXPECT_EQ(at_start.rain, 0.0);
  // The reference holds only while nothing is appended. The fade ends at about 1103, before
  // segment 5 starts at about 1308, so the next call adds no segment.
  const WeatherSegment& rain = timeline.segments[4];
  const WeatherValues blended = weather_at(timeline, rain.start + rain.blend);
  EXPECT_EQ(blended.cloud, 0.95);
  EXPECT_EQ(blended.wind, 0.1);
}

TEST(WeatherAt, RainNeverExceedsOne) {
  WeatherTimeline timeline = new_weather_timeline(7, Climate::Rainy);
  // Steps of 7 seconds sample each 25-second flutter period at least three times.
  for (double t = 0.0; t < 6 * 3600.0; t += 7.0) {
    const WeatherValues v = weather_at(timeline, t);
    ASSERT_LE(v.rain, 1.0) << t;
    ASSERT_GE(v.rain, 0.0) << t;
  }
}

TEST(WeatherAt, ClearClimateHasNoWeather) {
  WeatherTimeline timeline = new_weather_timeline(99, Climate::Clear);
  for (double t : {0.0, 100.0, 777.7, 1234.5, 3000.0}) EXPECT_EQ(weather_at(timeline, t), WeatherValues{}) << t;
}

// The recorded directions fix the hash and the angle formula; the pair one second apart, in the
// middle of a period, checks that the direction moves by little.
TEST(WindDirection, TurnsSlowlyAndIsAUnitVector) {
  struct Case {
    double at;
    double cos;
    double sin;
  };
  const Case cases[] = {
      {0.0, 0.872237653236648, 0.48908227965877576},
      {299.0, 0.8169377223288656, 0.5767258948895265},
      {1000.5, 0.377725541930899, -0.9259176070110173},
      {86400.0, -0.6603692615125435, 0.7509410352680016},
  };
  for (const Case& c : cases) {
    const auto [x, z] = wind_direction(12345, c.at);
    EXPECT_EQ(x, c.cos) << c.at;
    EXPECT_EQ(z, c.sin) << c.at;
  }
  const auto a = wind_direction(12345, 1000.0);
  const auto b = wind_direction(12345, 1001.0);
  EXPECT_NEAR(a.first, b.first, 0.01);
  EXPECT_NEAR(a.second, b.second, 0.01);
}

TEST(NightBlend, FollowsTheDayCycle) {
  // Covers the borders at 0.46 and 0.5 and values outside 0..1, where only the fraction counts:
  // 1.2 acts as 0.2 and -0.3 as 0.7. The tolerance is for the rounding of those fractions.
  const std::pair<double, double> cases[] = {{0.2, 0.0}, {0.46, 0.0}, {0.7, 1.0},     {0.5, 1.0},
                                             {1.2, 0.0}, {-0.3, 1.0}, {0.999999, 0.0}};
  for (const auto& [q, blend] : cases) EXPECT_NEAR(night_blend(q), blend, 1e-6) << q;
  // Halfway through dusk and dawn, smoothstep(0.5) is 0.5, so both fades must be half done.
  EXPECT_NEAR(night_blend(0.48), 0.5, 1e-9);
  EXPECT_NEAR(night_blend(0.98), 0.5, 1e-9);
  EXPECT_EQ(wave_night_factor(0.2), 0.8);
  EXPECT_EQ(wave_night_factor(0.7), 1.0);
  EXPECT_EQ(skeleton_sight_factor(0.2), 0.75);
  EXPECT_EQ(skeleton_sight_factor(0.7), 1.0);
  EXPECT_EQ(daylight(0.2), 1.0);
  EXPECT_EQ(daylight(0.7), 0.0);
}

}  // namespace
}  // namespace ov_rules::weather
