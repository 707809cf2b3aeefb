#include "ov_sim/systems/trader/restock.hpp"

#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/foes/waves.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ov_sim::systems::trader {

namespace {

// One ware in four is a trinket.
constexpr double kTrinketShare = 0.25;
constexpr std::uint8_t kFirstTrinket = 26;
constexpr int kTrinketCount = 6;
constexpr int kGearLines = 5;

// The item kind of tier 1 to 3 of gear line 0 to 4.
constexpr ov_rules::items::ItemKind gear_kind(int line, int tier) {
  return static_cast<ov_rules::items::ItemKind>(3 * line + 10 + tier);
}

// floor(u × n) for a draw u in [0, 1): always below n.
int pick_below(double u, int n) { return static_cast<int>(std::floor(u * n)); }

// One ware as drawn, before the check against the wares already on sale.
ov_rules::items::ItemKind draw_ware(SimRng& rng, const TierShares& shares) {
  if (rng.draw() < kTrinketShare) {
    return static_cast<ov_rules::items::ItemKind>(kFirstTrinket + pick_below(rng.draw(), kTrinketCount));
  }
  const int line = pick_below(rng.draw(), kGearLines);
  const double u = rng.draw();
  int tier = 3;
  if (u < shares.low) {
    tier = 1;
  } else if (u - shares.low < shares.middle) {
    tier = 2;
  }
  return gear_kind(line, tier);
}

}  // namespace

TierShares tier_shares(std::uint32_t progress) {
  // 3 × progress in 64 bits: no wrap for any progress.
  const double c = static_cast<double>(std::min<std::uint64_t>(3 * std::uint64_t{progress}, 40));
  const double low = (70.0 - c) / 100.0;
  const double middle = (c / 2.0 + 25.0) / 100.0;
  return {.low = low, .middle = middle, .top = 1.0 - low - middle};
}

void restock(TraderRecord& record, SimRng& rng, std::uint64_t now, events::Events& events) {
  const TierShares shares = tier_shares(record.progress);
  record.wares.clear();
  for (std::size_t n = 0; n < kWareCount; ++n) {
    ov_rules::items::ItemKind ware = draw_ware(rng, shares);
    for (int redraw = 0; redraw < kMostRedraws && std::ranges::find(record.wares, ware) != record.wares.end();
         ++redraw) {
      ware = draw_ware(rng, shares);
    }
    record.wares.push_back(ware);
  }
  ++record.stock;
  record.next_restock = now + kRestockTicks;
  events::send(events, TraderRestocked{});
}

void tick_trader(ov_ecs::Res<SimClock> clock, ov_ecs::ResMut<Trader> trader, ov_ecs::ResMut<SimRng> rng,
                 ov_ecs::ResMut<events::Events> events) {
  const std::size_t cleared_camps = events::read<foes::camps::CampCleared>(*events).size();
  const bool won = !events::read<foes::waves::WaveCleared>(*events).empty();
  if (!trader.read().trader) return;
  if (cleared_camps == 0 && !won) return;
  TraderRecord& record = *trader->trader;
  // Several waves won in one tick count once. Held at the u32 top, where the odds stopped moving long before.
  const std::uint64_t progress = std::uint64_t{record.progress} + cleared_camps + (won ? 1u : 0u);
  record.progress = static_cast<std::uint32_t>(std::min<std::uint64_t>(progress, UINT32_MAX));
  if (won) restock(record, *rng, clock->ticks, *events);
}

}  // namespace ov_sim::systems::trader
