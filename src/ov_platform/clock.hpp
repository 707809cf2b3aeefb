// This file defines the program's start instant and the two clocks read against it: the uptime (seconds
// since the start instant, monotonic) and the wall clock in milliseconds since 1970. Log marks and crash
// files use them. All three are safe to call from a signal handler.
#pragma once

namespace ov_platform {

// Marks the start instant with the monotonic clock if it is still unmarked; later calls do nothing. The
// application entry calls it first thing. (Called `start_clock` in some descriptions of the application
// shell; this is that function.)
void mark_start();

// Seconds since the start instant, 0 while it is unmarked. Does not mark it.
double uptime();

// The wall clock in milliseconds since 1970-01-01 00:00 UTC, fraction kept; 0 when the clock reads earlier.
double now_ms();

}  // namespace ov_platform
