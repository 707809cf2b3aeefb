// This file defines the length of the simulation's tick, the one figure every fixed step of game time is
// written with: the systems that advance a timer by a tick, the host that runs ticks from the frame clock,
// the online play-out that counts in ticks and the presenters that place a record between two ticks. It
// includes nothing, so that code far from the simulation's records can read it. One tick is 1/30 s.
#pragma once

namespace ov_sim {

// Ticks of game time in one second.
inline constexpr double kTicksPerSecond = 30.0;

// Game time of one tick, in seconds: the double nearest 1/30. A rate given per second advances by
// `rate * kTickSeconds` or `rate / kTicksPerSecond` a tick, and the two differ in the last bit for some
// rates: each place keeps the form its results were pinned with.
inline constexpr double kTickSeconds = 1.0 / kTicksPerSecond;

}  // namespace ov_sim
