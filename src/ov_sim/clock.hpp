// This file defines simulated time: `SimClock`, the tick count and the phase of the day-and-night cycle,
// advanced by `clock_system` at the end of every tick; and `DayClock`, the hour of the people's day (04:00 to
// 04:00 of the next day, so hours from 24 up are the small hours) with the count of days begun, which the day
// system keeps in step with the phase through `advance_day` at the start of every tick. One tick is
// `kTickSeconds` (ov_sim/tick.hpp).
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_rules/options.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/tick.hpp"

#include <cstdint>

namespace ov_sim {

// Ticks run and the position in the day-and-night cycle. Systems name it "clock"; the simulation interface
// calls `day_phase` `day`.
struct SimClock {
  std::uint64_t ticks = 0;  // ticks run since the simulation was built
  double day_phase = 0.0;   // 0 <= day_phase < 1; 0.73 is midnight, 0.23 noon

  friend bool operator==(const SimClock&, const SimClock&) = default;
};

// The people's day. Systems name it "day".
struct DayClock {
  double hour = 0.0;      // 4.0 <= hour < 28.0; from 24 up, the small hours of the day that began at 04:00
  std::uint32_t day = 0;  // people's days begun since the start
  bool started = false;   // false until the day system has run once

  friend bool operator==(const DayClock&, const DayClock&) = default;
};

// The phase a game starts at: 0.0 for the cycle, 0.23 (noon) for day, 0.73 (midnight) for night.
double starting_day_phase(TimeOfDay time_of_day);

// How long a whole day-and-night cycle lasts in seconds of game time: 720, 1,440 or 2,880.
double day_length_seconds(ov_rules::options::DayLength day_length);

// The hour of the people's day at a phase: (fraction − 0.73) × 24 + 24, brought into [4, 28). Phase 0.73 is
// hour 24 exactly, 0.23 is 12 and 0.0 is 6.48.
double day_hour(double phase);

// The clock at the start of a game: no ticks, the phase of `timeOfDay`.
SimClock starting_sim_clock(const WorldOptions& options);
// The people's day at the start of a game: the hour of the clock's phase, day 0, not started.
DayClock starting_day_clock(const SimClock& clock);

// Brings the people's day in step with the phase, as the day system does once at the start of each tick:
// when the day has started and the hour fell (it wrapped past 28 to 4) a new day begins. Returns whether it
// did, so that the caller can do its once-a-day work. The first call never begins a day.
bool advance_day(DayClock& day, double day_phase);

// Advances the clock by one tick: the phase moves on by a tick's share of the day's length when the time of day
// is the cycle (and stays in [0, 1)), and the tick count grows by one. First system of `SimSet::Clock`; only
// the position history follows it.
void clock_system(ov_ecs::ResMut<SimClock> clock, ov_ecs::Res<WorldOptions> options);

}  // namespace ov_sim
