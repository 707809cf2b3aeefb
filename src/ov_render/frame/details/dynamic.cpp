/*
 * Measurements flow from dynamic_resolution into dynamic_step, which refreshes the bounds and
 * averages and lets decide judge the load unless a hold is running. lower_target and try_raise
 * then move the target and start a new hold, while the applied scale creeps after the target. When
 * the bounds meet, all of that is skipped and the scale jumps to the bound.
 */
#include "ov_render/frame/details/dynamic.hpp"

#include "ov_render/frame/details/renderer.hpp"

#include <algorithm>
#include <cmath>

namespace ov_render {

namespace {

constexpr float kLongestStepMs = 250.0f;
constexpr float kHoldFrames = 6;
constexpr float kResetDelayAfterMs = 20000.0f;
constexpr float kQuickLoweringMs = 8000.0f;
constexpr float kMove = 0.008f;

// Zero stands for no average yet, so the first value is taken whole instead of being blended with
// zero.
float average(float now, float value, float weight) { return now == 0.0f ? value : now + (value - now) * weight; }

// Lowers the target towards `candidate`, at least one step, not below the lower bound.
void lower_target(DynamicScale& d, float candidate, float step) {
  const float next = std::max(d.lower, std::min(candidate, d.target - step));
  if (next < d.target) {
    // A lowering within 8 s of a raise means the raise was too much, so the next one waits twice
    // as long, 1500 ms becoming 3000. This damps swinging between two sizes.
    if (d.since_raise < kQuickLoweringMs) d.raise_delay = std::min(2.0f * d.raise_delay, kLongestRaiseDelayMs);
    // GPU time is taken to follow the pixel count, the square of the scale. Going from 1.0 to
    // 0.844 turns an average of 20 ms into about 14.3; left at 20, it would call for another
    // lowering.
    if (d.gpu_valid) d.gpu_average *= (next / d.target) * (next / d.target);
    d.target = next;
    d.hold = kHoldFrames;
    d.since_lowering = 0.0f;
  }
  d.over_count = 0;
}

// Raises the target once the time under budget reached the raise delay.
void try_raise(DynamicScale& d, float room, float step) {
  if (d.under_time < d.raise_delay) return;
  const float c = d.gpu_valid ? d.target * std::sqrt(room / std::max(d.gpu_average, 0.1f)) : 0.0f;
  // The raise is between one and three steps, up to the upper bound. Without GPU timings c is 0,
  // which leaves one step.
  const float next = std::min(std::min(std::max(c, d.target + step), d.target + 3.0f * step), d.upper);
  if (d.gpu_valid) d.gpu_average *= (next / d.target) * (next / d.target);
  d.target = next;
  d.hold = kHoldFrames;
  d.under_time = 0.0f;
  d.since_raise = 0.0f;
}

void decide(DynamicScale& d, float dt) {
  // With a budget of 16.67 ms, b is 15.33 and room 14.26. The gap between them keeps a lowered
  // scale from landing right at the limit that lowers it again.
  const float b = 0.92f * d.budget;
  const float room = 0.93f * b;
  const float step = std::max((d.upper - d.lower) * 0.05f, 0.02f);
  if (d.gpu_valid) {
    const float g = d.gpu_average;
    // With the GPU at 20 ms and the CPU at 30, 20 is under 27, so the frame is not counted against
    // the scene size.
    if (g > b && g >= 0.9f * d.cpu_average) {
      d.over_count += 1;
      d.under_time = 0.0f;
      if (d.over_count > 3) lower_target(d, d.target * std::sqrt(room / std::max(g, 0.1f)), step);
      return;
    }
    d.over_count = 0;
    if (g > b) return;  // bound by the CPU: a smaller scene would not help
    if (d.target < d.upper) {
      const float x = std::min(d.target + step, d.upper) / d.target;
      // Predicts the cost after one step up. At target 0.9 and step 0.025 the factor is about
      // 1.056, so the average must be at most 13.5 ms. One frame that fails this restarts the
      // wait.
      d.under_time = g * x * x <= room ? d.under_time + dt : 0.0f;
      try_raise(d, room, step);
    }
    return;
  }
  // Before the first GPU timing only the frame interval is known. For 16.67 ms, an average above
  // 18.67 counts as over and one up to 17.17 as under; in between, both counters are cleared.
  const float t = d.interval_average;
  if (t > 1.12f * d.budget) {
    d.over_count += 1;
    d.under_time = 0.0f;
    if (d.over_count > 3) lower_target(d, d.target - 2.0f * step, step);
    return;
  }
  d.over_count = 0;
  if (d.target < d.upper) {
    d.under_time = t <= 1.03f * d.budget ? d.under_time + dt : 0.0f;
    try_raise(d, room, step);
  }
}

}  // namespace

DynamicScale new_dynamic_scale(float s, float f) {
  DynamicScale d;
  d.upper = std::max(s, 0.01f);
  d.lower = std::min(d.upper, std::max(std::min(s, f), 0.1f));
  d.target = d.upper;
  d.applied = d.upper;
  return d;
}

void dynamic_step(DynamicScale& d, const DynamicFrame& frame) {
  // Bounds.
  const float s = frame.render_scale;
  const float m = std::max(std::min(frame.dynamic_floor, s), 0.1f);
  if (s <= 1.0f && s > m && frame.active) {
    d.upper = std::min(s, d.cap);
    // A cap below the floor pulls the lower bound down with it, so the bounds meet at the cap.
    d.lower = std::min(m, d.upper);
  } else {
    d.upper = frame.active ? std::min(s, d.cap) : s;
    d.lower = d.upper;
  }
  d.upper = std::max(d.upper, 0.01f);
  // Keeps lower at or below upper, which std::clamp requires in the next lines.
  d.lower = std::min(d.upper, std::max(d.lower, 0.01f));
  d.target = std::clamp(d.target, d.lower, d.upper);
  d.applied = std::clamp(d.applied, d.lower, d.upper);

  // The GPU sample: the newest timing once.
  std::optional<float> sample;
  if (frame.gpu_frame && frame.gpu_frame != d.last_gpu_frame) {
    // Marked as taken even if the pinned case returns below, so a timing is not averaged later,
    // after the controller resumes.
    d.last_gpu_frame = frame.gpu_frame;
    sample = static_cast<float>(frame.gpu_ms);
  }
  if (frame.camera_cut) {
    d.under_time = 0.0f;
    d.raise_delay = kFirstRaiseDelayMs;
    // The largest value reads as no recent raise, so the next lowering does not double the delay.
    d.since_raise = kLargestFloat;
  }
  if (d.upper <= d.lower) {
    d.target = d.upper;
    d.applied = d.upper;
    return;
  }

  // One long stall adds at most 250 ms, so even the shortest raise delay of 1500 ms needs six
  // frames.
  const float dt = std::min(static_cast<float>(frame.interval_ms), kLongestStepMs);
  d.since_raise = std::min(d.since_raise + dt, kLargestFloat);
  d.since_lowering = std::min(d.since_lowering + dt, kLargestFloat);
  if (d.since_lowering > kResetDelayAfterMs) d.raise_delay = kFirstRaiseDelayMs;
  const float cpu = std::max(static_cast<float>(frame.cpu_ms), 0.0f);
  if (sample) {
    d.gpu_average = d.gpu_valid ? d.gpu_average + (*sample - d.gpu_average) * 0.2f : *sample;
    d.gpu_valid = true;
  }
  d.cpu_average = average(d.cpu_average, cpu, 0.1f);
  d.interval_average = average(d.interval_average, static_cast<float>(frame.interval_ms), 0.1f);

  // The averages above keep updating during the hold, so the next decision sees timings from after
  // the move.
  if (d.hold > 0) {
    d.hold -= 1;
  } else {
    decide(d, dt);
  }
  // Runs during a hold too. A drop from 1.0 to 0.844 takes 20 frames at 0.008 each.
  d.applied += std::clamp(d.target - d.applied, -kMove, kMove);
}

bool controller_active(bool temporal_upscaler, bool vendor_upscaler, const framegen::Modes& generation) {
  // A frame pair made from scenes of two sizes would show the change the upscaler hides.
  const bool generation_off = generation.pending == framegen::kModeOff ||
                              (!generation.running && generation.pending == framegen::kNoRequest);
  return temporal_upscaler && !vendor_upscaler && generation_off;
}

void dynamic_resolution(Renderer& r, double cpu_ms, double interval_ms) {
  DynamicFrame frame;
  frame.render_scale = r.quality.render_scale;
  frame.dynamic_floor = r.quality.dynamic_floor;
  frame.active = controller_active(r.chain.temporal_set.has_value(), static_cast<bool>(r.chain.vendor.instance),
                                   r.framegen);
  if (r.stats.gpu) {
    frame.gpu_frame = r.stats.gpu->frame;
    frame.gpu_ms = r.stats.gpu->total_ms;
  }
  frame.camera_cut = r.view_state.camera_cut;
  frame.cpu_ms = cpu_ms;
  frame.interval_ms = interval_ms;
  dynamic_step(r.dynamic, frame);
  r.dynamic_scale = r.dynamic.applied;
}

}  // namespace ov_render
