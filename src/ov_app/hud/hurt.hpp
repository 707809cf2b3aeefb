// This file defines the hurt feedback the HUD shows every frame: the health bar with its lagging trail, the
// short flashes of a hit, of a second blow and of being hurt, the floating healing amounts and the time since
// the fall on death began. `step_hurt` derives them once a frame, on frames with a player view, from the
// frame's events and the player's health.
#pragma once

#include "ov_sim/events.hpp"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace ov_app::play::hud::hurt {

// How fast the trail falls towards the health, fractions a second; how long an amount floats, seconds.
inline constexpr double kTrailFall = 0.6;
inline constexpr double kAmountLife = 1.2;

struct HurtFeedback {
  double health = 0.0;  // 0..1 this frame
  double trail = 0.0;   // the lagging health
  bool trail_started = false;
  double hit_time = 0.0;  // 0.18 on a hit
  std::uint8_t hit_mark = 0;
  double second_time = 0.0;  // 0.5 on a second blow
  double hit_flash = 0.0;    // 0..1 on being hurt
  double amount_time = 0.0;  // 0.6 on a healing amount
  double down_time = 0.0;    // seconds since the fall on death began; 0 while up
  std::vector<std::pair<double, double>> amounts;  // (age, amount), oldest first
};

// One frame: `health` and `max_health` are the player's, `falling` whether the fall on death runs.
void step_hurt(HurtFeedback& hurt, std::span<const ov_sim::events::Event> events, std::uint32_t player,
               double health, double max_health, bool falling, double dt);

}  // namespace ov_app::play::hud::hurt
