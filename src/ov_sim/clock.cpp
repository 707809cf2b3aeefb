/*
 * Maps a phase in [0, 1) to an hour that runs from 4 to 28, and moves both clocks on.
 * `clock_system` steps the phase and the tick count; `advance_day` derives the hour from the phase
 * it is given and compares it with the hour stored by the call before.
 */
#include "ov_sim/clock.hpp"

#include "ov_base/fatal.hpp"

#include <cmath>

namespace ov_sim {

double starting_day_phase(TimeOfDay time_of_day) {
  switch (time_of_day) {
    case TimeOfDay::Cycle:
      return 0.0;
    case TimeOfDay::Day:
      return 0.23;
    case TimeOfDay::Night:
      return 0.73;
  }
  ov_base::fatal("time of day code {} is not a time of day", static_cast<int>(time_of_day));
}

double day_length_seconds(ov_rules::options::DayLength day_length) {
  switch (day_length) {
    case ov_rules::options::DayLength::Short:
      return 720.0;
    case ov_rules::options::DayLength::Normal:
      return 1440.0;
    case ov_rules::options::DayLength::Long:
      return 2880.0;
  }
  ov_base::fatal("day length code {} is not a day length", static_cast<int>(day_length));
}

double day_hour(double phase) {
  const double fraction = phase - std::floor(phase);
  // Phase 0.95 gives 5.28 + 24 = 29.28, which comes down to 5.28 below.
  double hour = (fraction - 0.73) * 24.0 + 24.0;
  if (hour < 4.0) {
    hour += 24.0;
  } else if (hour >= 28.0) {
    hour -= 24.0;
  }
  return hour;
}

SimClock starting_sim_clock(const WorldOptions& options) {
  return SimClock{.ticks = 0, .day_phase = starting_day_phase(options.timeOfDay)};
}

DayClock starting_day_clock(const SimClock& clock) {
  return DayClock{.hour = day_hour(clock.day_phase), .day = 0, .started = false};
}

bool advance_day(DayClock& day, double day_phase) {
  const double hour = day_hour(day_phase);
  // The margin keeps rounding from counting as a fall: 27.84 followed by 4.08 begins a day, 12.0
  // followed by 11.9999999 does not.
  const bool new_day = day.started && hour < day.hour - 0.000001;
  if (new_day) day.day += 1;
  day.started = true;
  day.hour = hour;
  return new_day;
}

void clock_system(ov_ecs::ResMut<SimClock> clock, ov_ecs::Res<WorldOptions> options) {
  SimClock& c = *clock;
  if (options->timeOfDay == TimeOfDay::Cycle) {
    c.day_phase += kTickSeconds / day_length_seconds(options->dayLength);
    c.day_phase -= std::floor(c.day_phase);
  }
  c.ticks += 1;
}

}  // namespace ov_sim
