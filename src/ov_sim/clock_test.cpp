#include "ov_sim/clock.hpp"

#include "ov_sim/schedule.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace ov_sim {
namespace {

using ov_rules::options::DayLength;

TEST(DayHour, MapsPhasesOntoTheHoursOfThePeoplesDay) {
  EXPECT_EQ(day_hour(0.73), 24.0);  // midnight is 24 exactly, not 0
  EXPECT_DOUBLE_EQ(day_hour(0.23), 12.0);
  EXPECT_DOUBLE_EQ(day_hour(0.0), 6.48);
  EXPECT_DOUBLE_EQ(day_hour(0.5), 18.48);
  // Only the fraction of the phase counts.
  EXPECT_EQ(day_hour(2.0), day_hour(0.0));
  // Just past 04:00 the hour starts again from 4; just before, it is nearly 28.
  EXPECT_NEAR(day_hour(0.73 + 4.0 / 24.0 + 1e-9), 4.0, 1e-6);
  EXPECT_NEAR(day_hour(0.73 + 4.0 / 24.0 - 1e-9), 28.0, 1e-6);
}

TEST(DayHour, AnHourOfExactlyTwentyEightBecomesFour) {
  // Find a phase whose raw hour (f − 0.73) × 24 + 24 works out to 28 exactly.
  std::optional<double> phase;
  for (double p = 0.73 + 4.0 / 24.0 - 1e-12; p < 0.73 + 4.0 / 24.0 + 1e-12; p = std::nextafter(p, 1.0)) {
    if ((p - 0.73) * 24.0 + 24.0 == 28.0) {
      phase = p;
      break;
    }
  }
  ASSERT_TRUE(phase.has_value());
  EXPECT_EQ(day_hour(*phase), 4.0);
}

TEST(StartingClocks, FollowTheTimeOfDay) {
  struct Case {
    TimeOfDay time;
    double phase;
    double hour;
  };
  for (const Case& c :
       {Case{TimeOfDay::Cycle, 0.0, 6.48}, Case{TimeOfDay::Day, 0.23, 12.0}, Case{TimeOfDay::Night, 0.73, 24.0}}) {
    WorldOptions options;
    options.timeOfDay = c.time;
    const SimClock clock = starting_sim_clock(options);
    EXPECT_EQ(clock.ticks, 0u);
    EXPECT_EQ(clock.day_phase, c.phase);
    const DayClock day = starting_day_clock(clock);
    EXPECT_DOUBLE_EQ(day.hour, c.hour) << static_cast<int>(c.time);
    EXPECT_EQ(day.day, 0u);
    EXPECT_FALSE(day.started);
  }
  WorldOptions night;
  night.timeOfDay = TimeOfDay::Night;
  EXPECT_EQ(starting_day_clock(starting_sim_clock(night)).hour, 24.0);
}

// A world with the clock and the options, and a schedule holding only the clock system.
struct ClockWorld {
  explicit ClockWorld(WorldOptions options, double phase) {
    world.insert_resource(SimClock{.ticks = 0, .day_phase = phase});
    world.insert_resource(options);
    schedule.add_systems(ov_ecs::system<&clock_system>().in_set(SimSet::Clock));
    build_sim_schedule(schedule, world);
  }
  void run(std::uint64_t times) {
    for (std::uint64_t i = 0; i < times; ++i) schedule.run(world);
  }
  const SimClock& clock() const { return world.resource<SimClock>(); }

  ov_ecs::World world;
  ov_ecs::Schedule schedule = new_sim_schedule();
};

TEST(ClockSystem, HoldsAFixedTimeOfDayStillWhileTicksCount) {
  for (const TimeOfDay time : {TimeOfDay::Day, TimeOfDay::Night}) {
    WorldOptions options;
    options.timeOfDay = time;
    const double phase = starting_day_phase(time);
    ClockWorld w(options, phase);
    w.run(1000);
    EXPECT_EQ(w.clock().ticks, 1000u);
    EXPECT_EQ(w.clock().day_phase, phase);
  }
}

TEST(ClockSystem, ACycleComesBackAfterTheDaysLengthInTicks) {
  struct Case {
    DayLength length;
    std::uint64_t ticks;
  };
  for (const Case& c :
       {Case{DayLength::Short, 21'600}, Case{DayLength::Normal, 43'200}, Case{DayLength::Long, 86'400}}) {
    WorldOptions options;
    options.timeOfDay = TimeOfDay::Cycle;
    options.dayLength = c.length;
    ClockWorld w(options, 0.0);
    w.run(c.ticks / 2);
    EXPECT_NEAR(w.clock().day_phase, 0.5, 1e-9);
    w.run(c.ticks - c.ticks / 2);
    EXPECT_EQ(w.clock().ticks, c.ticks);
    // Back at the start within rounding: just below 1 or just above 0.
    const double phase = w.clock().day_phase;
    EXPECT_LT(std::min(phase, 1.0 - phase), 1e-9) << phase;
    EXPECT_GE(phase, 0.0);
    EXPECT_LT(phase, 1.0);
  }
}

TEST(ClockSystem, APhaseJustBelowOneWrapsToASmallValue) {
  WorldOptions options;
  options.timeOfDay = TimeOfDay::Cycle;
  options.dayLength = DayLength::Short;
  ClockWorld w(options, std::nextafter(1.0, 0.0));
  w.run(1);
  const double step = kTickSeconds / 720.0;
  EXPECT_GE(w.clock().day_phase, 0.0);
  EXPECT_LT(w.clock().day_phase, step);
  EXPECT_NEAR(w.clock().day_phase, step, 1e-15);
}

TEST(AdvanceDay, TheFirstRunNeverBeginsADay) {
  // Whatever hour the day record holds, the first run only starts the day.
  DayClock day{.hour = 27.9, .day = 0, .started = false};
  EXPECT_FALSE(advance_day(day, 0.0));  // hour 6.48, below 27.9
  EXPECT_TRUE(day.started);
  EXPECT_EQ(day.day, 0u);
  EXPECT_DOUBLE_EQ(day.hour, 6.48);
}

TEST(AdvanceDay, ADayBeginsWhenTheHourWrapsPastTwentyEight) {
  DayClock day = starting_day_clock(SimClock{.ticks = 0, .day_phase = 0.85});
  EXPECT_FALSE(advance_day(day, 0.85));
  EXPECT_FALSE(advance_day(day, 0.89));  // hour 27.84
  EXPECT_TRUE(advance_day(day, 0.90));   // hour 4.08: the people's day has begun
  EXPECT_EQ(day.day, 1u);
  EXPECT_FALSE(advance_day(day, 0.90));  // the same hour again is no new day
  EXPECT_FALSE(advance_day(day, 0.50));
  EXPECT_EQ(day.day, 1u);
  // A fall of less than a millionth of an hour is rounding, not a new day.
  day.hour = day_hour(0.5) + 0.0000005;
  EXPECT_FALSE(advance_day(day, 0.5));
  EXPECT_EQ(day.day, 1u);
}

}  // namespace
}  // namespace ov_sim
