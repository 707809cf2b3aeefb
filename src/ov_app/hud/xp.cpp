/*
 * Turns changes in experience totals into short-lived bars, at most one for each skill.
 * `step_bars` compares the new totals with the stored baseline, opens or extends a bar for each
 * gain, then fades and eases all bars and removes those whose time is up. Its level and fraction
 * come from `bar_level` and `bar_fraction`, which read the same ascending curve of thresholds.
 */
#include "ov_app/hud/xp.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::play::hud::xp {

std::uint32_t bar_level(std::span<const double> curve, double total) {
  if (!(total > 0.0) || curve.empty()) return 0;
  // The last threshold not above the total.
  const auto it = std::upper_bound(curve.begin(), curve.end(), total);
  // The curve must start no higher than the total. For {0, 100, 300} and a total of 150, the first
  // threshold above is at index 2, so the level is 1.
  const auto index = static_cast<std::uint32_t>(std::distance(curve.begin(), it)) - 1;
  return std::min(index, ov_rules::progress::kMaxLevel);
}

float bar_fraction(std::span<const double> curve, double total, std::uint32_t level) {
  if (curve.empty()) return 0.0f;
  const auto at = [&](std::uint32_t l) {
    return curve[std::min<std::size_t>(std::min(l, ov_rules::progress::kMaxLevel), curve.size() - 1)];
  };
  const double t0 = at(level);
  const double t1 = at(level + 1);
  // At the top level both lookups are held to the same threshold, so the span is 0 and the bar
  // stays empty instead of dividing by zero. With 100, 300 and a total of 150 the result is 0.25.
  if (!(t1 - t0 > 0.0)) return 0.0f;
  return static_cast<float>(std::min((std::max(total, 0.0) - t0) / (t1 - t0), 1.0));
}

void step_bars(XpBars& state, const std::optional<ov_rules::progress::Experience>& totals,
               std::span<const double> curve, double hold, bool enabled, float dt) {
  if (!totals) {
    state.baseline.reset();
  } else {
    // The first totals after a reset only set the baseline. While disabled the baseline still
    // follows, so gains made then do not appear later in one lump.
    if (state.baseline && enabled) {
      for (std::uint8_t k = 0; k < 4; ++k) {
        const double delta = (*totals)[k] - (*state.baseline)[k];
        if (!(delta > kMinGain)) continue;
        const std::uint32_t level = bar_level(curve, (*totals)[k]);
        const float fraction = bar_fraction(curve, (*totals)[k], level);
        const auto bar = std::find_if(state.bars.begin(), state.bars.end(), [&](const XpBar& b) { return b.skill == k; });
        if (bar != state.bars.end()) {
          // A bar already fading out starts a new count; one still held adds the gain to its sum.
          if (bar->hold <= 0.0f) bar->gained = 0.0;
          if (level > bar->level) {
            bar->flash = kFlash;
            // On a new level the bar fills again from empty rather than sliding back from its old
            // fraction.
            bar->shown = 0.0f;
          }
          bar->level = level;
          bar->fraction = fraction;
          bar->gained += delta;
          bar->hold = static_cast<float>(hold);
        } else {
          state.bars.push_back({.gained = delta, .level = level, .fraction = fraction, .shown = fraction,
                                .hold = static_cast<float>(hold), .alpha = 0.0f, .flash = 0.0f, .skill = k});
        }
      }
    }
    state.baseline = *totals;
  }
  // The exponential makes the easing independent of the frame rate: two steps of half the time
  // cover the same share as one. A dt of 0.1 covers about 63 percent.
  const float ease = 1.0f - std::exp(-10.0f * dt);
  for (XpBar& bar : state.bars) {
    bar.hold -= dt;
    const float target = bar.hold > 0.0f ? 1.0f : 0.0f;
    const float step = dt / kFade;
    bar.alpha = target > bar.alpha ? std::min(bar.alpha + step, target) : std::max(bar.alpha - step, target);
    bar.alpha = std::clamp(bar.alpha, 0.0f, 1.0f);
    bar.flash = std::max(bar.flash - dt, 0.0f);
    bar.shown += (bar.fraction - bar.shown) * ease;
  }
  // Removal goes by `hold`, which keeps falling while the bar fades, and not by alpha.
  std::erase_if(state.bars, [](const XpBar& bar) { return bar.hold <= kGone; });
}

void reset_bars(XpBars& state) {
  state.baseline.reset();
  state.bars.clear();
}

}  // namespace ov_app::play::hud::xp
