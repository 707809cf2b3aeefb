// This file defines how the travelling trader's stock is renewed: `restock`, which draws four new wares from
// the shared generator with better tiers the more progress the players have made, and `tick_trader`, the system
// that counts cleared camps and won waves into that progress and restocks after a won wave. The timed restock
// of the exploration game and the trader's set-up are in setup.hpp.
//
// The wares: five gear lines (swords, shields, bows, foci, armour) of three tiers each, item kind
// 3 × line + 10 + tier, and the six trinkets, kinds 26 to 31 (ov_rules/items.hpp).
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/records/trader.hpp"
#include "ov_sim/seed.hpp"

#include <cstdint>

namespace ov_sim::systems::trader {

// The stock was renewed. It has no channel: only its log record is written.
struct TraderRestocked {
  static constexpr std::uint8_t kKind = 0x4e;
  friend bool operator==(const TraderRestocked&, const TraderRestocked&) = default;
};

// The odds of the three gear tiers for a trader's progress; they sum to 1.
struct TierShares {
  double low = 0.0;     // (70 - c) / 100 with c = min(3 × progress, 40)
  double middle = 0.0;  // (c / 2 + 25) / 100
  double top = 0.0;     // the rest: 5 % with no progress, 25 % from progress 14 on
};

TierShares tier_shares(std::uint32_t progress);

// Wares on sale after a restock.
inline constexpr std::size_t kWareCount = 4;
// A ware already on sale is drawn again at most this many times; the last redraw is kept whatever it is.
inline constexpr int kMostRedraws = 8;
// Ticks from one restock to the next timed one: five minutes.
inline constexpr std::uint64_t kRestockTicks = 9000;

// Draws a new stock into `record`: four wares, each a trinket (one in four) or a gear line and tier by
// `tier_shares` of its progress, redrawn when already on sale; then counts the stock, sets the next timed
// restock to `now` + 9000 and sends `TraderRestocked`. Two draws a trinket, three a gear ware.
void restock(TraderRecord& record, SimRng& rng, std::uint64_t now, events::Events& events);

// The trader's counting: adds this tick's cleared camps, and one for any won waves, to the progress of a trader
// that is set up, and restocks after a won wave. Place: set `Director`, after the camps.
void tick_trader(ov_ecs::Res<SimClock> clock, ov_ecs::ResMut<Trader> trader, ov_ecs::ResMut<SimRng> rng,
                 ov_ecs::ResMut<events::Events> events);

}  // namespace ov_sim::systems::trader
