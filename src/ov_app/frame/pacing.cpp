/*
 * These functions turn the window's state and the settings into one frame limit, and that limit
 * into draw, skip or wait decisions. The caps and the user's limit meet in `effective_limit`,
 * whose result `set_effective_limit` stores in the shared `FramePacing`. `limit_frame` and
 * `wait_before_next_frame` then work from the same deadline and smoothed interval. Throughout, a
 * limit or cap of 0 means none is set.
 */
#include "ov_app/frame/pacing.hpp"

#include "ov_base/float_text.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace ov_app {

void smooth_interval(FramePacing& pacing, double now) {
  if (pacing.last_frame >= 0.0) {
    const double interval = now - pacing.last_frame;
    // A stall (100 ms or more) or two frames in one tick (1 ms or less) say nothing about the frame rate.
    if (interval > 1.0 && interval < 100.0) {
      if (interval < pacing.smoothed) {
        pacing.smoothed = interval;
      } else {
        pacing.smoothed += (interval - pacing.smoothed) * 0.02;
      }
    }
  }
  // This is noted even when the interval was ignored, so after a stall the next interval is
  // measured from this frame.
  pacing.last_frame = now;
}

LimitStep limit_frame(FramePacing& pacing, double now) {
  if (pacing.limit <= 0.0) {
    pacing.next_deadline = -1.0;
    return LimitStep::Draw;
  }
  const double period = 1000.0 / pacing.limit;
  if (pacing.next_deadline < 0.0) {
    pacing.next_deadline = now + period;
    return LimitStep::Draw;
  }
  // The slack picks the redraw nearest the deadline, as the next one would come about one smoothed
  // interval later.
  if (pacing.next_deadline > now + 0.5 * pacing.smoothed) return LimitStep::Skip;
  // Advancing from the old deadline, not from `now`, keeps small early or late draws from adding
  // up.
  pacing.next_deadline += period;
  if (pacing.next_deadline < now) pacing.next_deadline = now + period;
  return LimitStep::Draw;
}

double background_cap(bool hidden, RunState run_state, bool menu_open, bool focused) {
  if (hidden) return 10.0;
  switch (run_state) {
    case RunState::Free:
      return 0.0;
    case RunState::Capped:
      return 30.0;
    case RunState::Play:
      return menu_open || !focused ? 30.0 : 0.0;
  }
  return 0.0;  // a run state the play flow does not write: no cap
}

double menu_cap_from(const char* value) {
  if (value == nullptr) return 0.0;
  const std::optional<double> cap = ov_base::parse_f64(std::string_view(value));
  return cap && std::isfinite(*cap) && *cap > 0.0 ? *cap : 0.0;
}

double frame_cap(double background, double menu_cap, bool menus) {
  return menus ? effective_limit(menu_cap, background) : background;
}

double user_limit_per_frame(double fps_limit, double framegen_factor) {
  // The negated comparison also turns NaN away.
  if (!(fps_limit > 0.0) || !(framegen_factor > 0.0)) return 0.0;
  return fps_limit / framegen_factor;
}

double effective_limit(double user_limit, double cap) {
  double limit = 0.0;
  if (user_limit > 0.0) {
    limit = cap > 0.0 ? std::min(user_limit, cap) : user_limit;
  } else if (cap > 0.0) {
    limit = cap;
  }
  return std::max(limit, 0.0);
}

void set_effective_limit(FramePacing& pacing, double limit) {
  if (limit == pacing.limit) return;
  pacing.limit = limit;
  // The old deadline was spaced for the old limit: set at 10 frames per second, it can lie 100 ms
  // ahead and would hold up a faster limit.
  pacing.next_deadline = -1.0;
}

bool force_redraw(double cap, double user_limit, bool cursor_move, double now, double& last_forced) {
  if (!(cap > 0.0)) return false;
  if (user_limit > 0.0 && user_limit <= cap) return false;
  const double throttle = user_limit > 0.0 ? std::max(16.0, 1000.0 / user_limit) : 16.0;
  if (cursor_move && now - last_forced < throttle) return false;
  // Ignored cursor moves do not reach this line, so a steady stream of them cannot keep putting
  // off the next redraw.
  last_forced = now;
  return true;
}

std::optional<double> wait_before_next_frame(const FramePacing& pacing, double now) {
  if (pacing.limit <= 0.0 || pacing.next_deadline < 0.0) return std::nullopt;
  // This is the same half interval that `limit_frame` allows, so the loop wakes when a redraw is
  // first accepted.
  return std::max(0.0, pacing.next_deadline - 0.5 * pacing.smoothed - now);
}

}  // namespace ov_app
