// This file defines the frame pacing of the game window as plain arithmetic on milliseconds: the smoothed
// frame interval, the frame limit with its background caps, the redraws that input forces and the wait
// until the next frame. The window handler (`window_events.cpp`) feeds it the instants and acts on the
// answers; nothing here reads a clock, so the rules are tested with chosen times.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace ov_app {

// The frame-pacing fields of the application state; all times are milliseconds since its reference instant.
struct FramePacing {
  double limit = 0.0;                // effective frames per second; 0 = no limit
  double next_deadline = -1.0;       // negative = none
  double last_frame = -1.0;          // negative = none
  double smoothed = 1000.0 / 60.0;   // smoothed frame interval
};

// Counts one frame at `now`: an interval strictly between 1 and 100 ms replaces a longer smoothed interval
// at once and pulls a shorter one up by 2 % of the difference; the last frame time becomes `now`.
void smooth_interval(FramePacing& pacing, double now);

// What the frame limit makes of a redraw.
enum class LimitStep : std::uint8_t { Draw, Skip };

// Applies the effective limit to a redraw at `now`. With a limit, the first deadline is `now` + the period;
// a redraw more than half a smoothed interval before the deadline is skipped, else the deadline advances by
// a period (restarting from `now` when that lies in the past: no catching up). Without one, no deadline.
LimitStep limit_frame(FramePacing& pacing, double now);

// The play flow's run state, which selects the cap while the window is in the background.
enum class RunState : std::uint8_t {
  Free = 0,    // no cap
  Capped = 1,  // always 30
  Play = 2,    // 30 while a menu is open or the window is not focused
};

// Frames per second of the background cap: 10 while hidden, else by the run state; 0 = no cap.
double background_cap(bool hidden, RunState run_state, bool menu_open, bool focused);

// The environment variable that caps the frame rate while the front-end menus are up, in frames per second.
// The game's process tests set it: they wait on the menus for seconds at a time (for the world behind the
// title, between keys), and every frame the sanitizer build draws on the software driver costs more than half
// a CPU-second. An input event still draws at once, as under a background cap. Players never set it.
inline constexpr const char* kMenuCapVariable = "OV_MENU_FPS";

// The menu cap that variable's value gives: the number, or 0 (no cap) for no value or one that is not a finite
// number above 0.
double menu_cap_from(const char* value);

// The cap in force: the background cap, and while the front-end menus are up (`menus`) the smaller of it and
// the menu cap, whichever of them is set (each 0 when not).
double frame_cap(double background, double menu_cap, bool menus);

// The user's limit per rendered frame: the settings' limit over the frame generation factor (0 = none).
double user_limit_per_frame(double fps_limit, double framegen_factor);

// The effective limit: the smaller of the user's limit and the cap, whichever of them is set; 0 with
// neither; never below 0.
double effective_limit(double user_limit, double cap);

// Stores a changed effective limit and clears the deadline; an unchanged one changes nothing.
void set_effective_limit(FramePacing& pacing, double limit);

// Whether an input event forces a redraw at `now` (and, if so, notes it in `last_forced`): only under a
// background cap; never when the user's limit is at or below the cap; cursor moves within the throttle
// (the larger of 16 ms and one user frame) of the last forced redraw are ignored.
bool force_redraw(double cap, double user_limit, bool cursor_move, double now, double& last_forced);

// How long the loop waits before the next frame: with a limit and a deadline, until half a smoothed
// interval before the deadline (at least 0 ms); none means "redraw at once".
std::optional<double> wait_before_next_frame(const FramePacing& pacing, double now);

// The lowest time, for "no forced redraw yet".
inline constexpr double kNeverForced = std::numeric_limits<double>::lowest();

}  // namespace ov_app
