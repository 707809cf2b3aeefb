/*
 * Each frame the player's own events start timers and flashes, the health fraction is worked out
 * and the trail follows it, and then the timers age by `dt`. Because events come first, a value
 * set in a frame has already lost that frame's `dt` when it is drawn.
 */
#include "ov_app/hud/hurt.hpp"

#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/spell_events.hpp"

#include <algorithm>

namespace ov_app::play::hud::hurt {

void step_hurt(HurtFeedback& hurt, std::span<const ov_sim::events::Event> events, std::uint32_t player,
               double health, double max_health, bool falling, double dt) {
  namespace sys = ov_sim::systems;
  for (const ov_sim::events::Event& event : events) {
    const std::uint8_t kind = event.kind();
    if (kind != 5 && kind != 7 && kind != 19 && kind != 70) continue;  // blows, no mana, hurt, healed
    if (const auto* e = event.get<sys::combat::BlowLanded>(); e && e->target == player) {
      hurt.hit_time = 0.18;
      hurt.hit_mark = e->marked ? 1 : 0;
    } else if (const auto* e = event.get<sys::player::NoMana>(); e && e->player == player) {
      hurt.second_time = 0.5;
    } else if (const auto* e = event.get<sys::combat::PlayerHurt>(); e && e->player == player) {
      // 12 damage gives 0.3 + 0.4 = 0.7, and from 24 damage on the flash is at its full 1.
      hurt.hit_flash = std::min(e->damage / 40.0 + 0.4, 1.0);
    } else if (const auto* e = event.get<sys::player::Healed>(); e && e->target == player && e->amount >= 1.0) {
      hurt.amount_time = 0.6;
      hurt.amounts.emplace_back(0.0, e->amount);
    }
  }
  // Without a positive maximum the bar is empty, which also avoids dividing by 0.
  const double v = max_health > 0.0 ? std::clamp(health / max_health, 0.0, 1.0) : 0.0;
  // The first frame sets the trail outright, so it doesn't start from its default of 0.
  if (!hurt.trail_started) {
    hurt.trail = v;
  } else if (v < hurt.trail) {
    hurt.trail = std::max(hurt.trail - kTrailFall * dt, v);
  } else {
    hurt.trail = v;
  }
  hurt.trail_started = true;
  hurt.health = v;
  hurt.hit_flash = std::max(hurt.hit_flash - 1.5 * dt, 0.0);
  hurt.down_time = falling ? hurt.down_time + dt : 0.0;
  hurt.hit_time = std::max(hurt.hit_time - dt, 0.0);
  hurt.second_time = std::max(hurt.second_time - dt, 0.0);
  hurt.amount_time = std::max(hurt.amount_time - dt, 0.0);
  for (auto& [age, amount] : hurt.amounts) age += dt;
  std::erase_if(hurt.amounts, [](const auto& entry) { return entry.first >= kAmountLife; });
}

}  // namespace ov_app::play::hud::hurt
