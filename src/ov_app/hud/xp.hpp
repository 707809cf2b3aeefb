// This file defines the skill experience bars: when the player gains experience in a skill the HUD shows a
// small bar for it (progress towards the next level, the experience of the current burst, a flash on a
// level-up) that fades after a hold time without gains. `step_bars` runs once a frame after the notices;
// `reset_bars` clears everything when the player wakes.
#pragma once

#include "ov_rules/progress.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ov_app::play::hud::xp {

// A gain must exceed this to count.
inline constexpr double kMinGain = 1e-6;
// The level-up flash, seconds; the fade time and how long past its hold a bar stays, seconds.
inline constexpr float kFlash = 1.2f;
inline constexpr float kFade = 0.35f;
inline constexpr float kGone = -0.6f;
// How long a bar holds after its last gain, seconds (the tuning's default).
inline constexpr double kDefaultHold = 4.0;

struct XpBar {
  double gained = 0.0;   // experience since the bar (re)started counting
  std::uint32_t level = 0;
  float fraction = 0;  // 0..1 from the level's threshold to the next
  float shown = 0;     // the drawn fraction, easing towards `fraction`
  float hold = 0;      // seconds before the bar fades; negative while fading
  float alpha = 0;     // 0..1
  float flash = 0;     // seconds of level-up flash left
  std::uint8_t skill = 0;
};

struct XpBars {
  std::optional<ov_rules::progress::Experience> baseline;  // the totals of the last frame
  std::vector<XpBar> bars;                                 // at most one per skill, by first appearance
};

// The level of a total (0 when not above 0; capped at 1000) and its fraction towards the next level.
std::uint32_t bar_level(std::span<const double> curve, double total);
float bar_fraction(std::span<const double> curve, double total, std::uint32_t level);

// One frame: `totals` are the player's four totals (none without gear), `enabled` the `xpBars` setting.
void step_bars(XpBars& bars, const std::optional<ov_rules::progress::Experience>& totals,
               std::span<const double> curve, double hold, bool enabled, float dt);

// Clears the baseline and all bars (the next frame takes a fresh baseline without a bar).
void reset_bars(XpBars& bars);

}  // namespace ov_app::play::hud::xp
