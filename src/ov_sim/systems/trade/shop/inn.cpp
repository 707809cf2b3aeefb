// The inn: renting a room, and the night that passes once every able player lodges.
#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/trade/trades.hpp"
#include "ov_sim/systems/trade/shop/shop.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>
#include <cmath>

namespace ov_sim::systems::trade::shop {

namespace shop_inn {

// A room by the place's class: city, town, anything smaller.
constexpr std::uint32_t kCityRoom = 12;
constexpr std::uint32_t kTownRoom = 8;
constexpr std::uint32_t kVillageRoom = 6;
// A lodging lasts three game hours.
constexpr double kStayHours = 3.0;
// Sleepers wake at 6.2, or eight hours on when they lie down by day (6 <= hour < 18).
constexpr double kWakingHour = 6.2;
constexpr double kDayNap = 8.0;
// The vitals' first value a night's sleep brings a player up to.
constexpr double kRestedMana = 100.0;

// The hour of the morning after a night begun at hour `h` (4 <= h < 28).
double waking_hour(double h) {
  if (h >= 6.0 && h < 18.0) return h + kDayNap;
  if (h < 6.0) return kWakingHour;
  return kWakingHour + 24.0;
}

}  // namespace shop_inn

std::uint64_t lodging_ticks(double hour_seconds) {
  return ov_base::saturating_cast<std::uint64_t>(
      ov_base::round_half_up(hour_seconds * shop_inn::kStayHours * kTicksPerSecond));
}

std::uint32_t room_price(const sites::TradeTables& tables, std::uint32_t place, double factor) {
  using namespace shop_inn;
  if (place >= tables.categories.size()) {
    ov_base::fatal("inn place {} past the trade tables' {} places", place, tables.categories.size());
  }
  std::uint32_t price = kVillageRoom;
  if (tables.categories[place] == sites::PlaceCategory::City) price = kCityRoom;
  if (tables.categories[place] == sites::PlaceCategory::Town) price = kTownRoom;
  if (factor > 1.0) price = ov_base::saturating_cast<std::uint32_t>(std::ceil(factor * static_cast<double>(price)));
  return price;
}

void rent_room(ShopContext& ctx, std::uint32_t player, ov_ecs::Entity entity, const sites::TradeSite& site,
               double factor) {
  if (ov_rules::trade::trades::shop_kind(site.kind).inn == 0) return;
  const std::uint32_t price = room_price(ctx.view.tables, site.place, factor);
  auto item = ctx.players.get(entity);
  if (!item) return;
  ov_ecs::Mut<fighting::Gear>& gear = std::get<3>(*item);
  if (gear.read().gold < price) {
    events::send(ctx.events, ShopTooDear{.player = player, .price = price, .kind = 0});
    return;
  }
  gear->gold -= price;  // a room does not count as goods dealt
  ctx.commands.entity(entity).insert(belongings::AtInn{.until = ctx.clock.ticks + lodging_ticks(ctx.hour_seconds)});
  inn_night(ctx, player, site);
  if (const auto visit = ctx.shops.visits.find(player); visit != ctx.shops.visits.end()) visit->second.open = false;
}

void inn_night(ShopContext& ctx, std::uint32_t player, const sites::TradeSite& site) {
  using namespace shop_inn;
  const std::uint64_t now = ctx.clock.ticks;
  ctx.awake.clear();
  for (const auto& [id, entity] : ctx.collected) {
    const auto item = ctx.players.get(entity);
    if (item && std::get<2>(*item).state <= fighting::kCombatKnockedDown) ctx.awake.emplace_back(id, entity);
  }
  ctx.shops.lodgers.insert_or_assign(player, now + lodging_ticks(ctx.hour_seconds));

  auto lodging = [&](std::uint32_t id) {
    const auto it = ctx.shops.lodgers.find(id);
    return it != ctx.shops.lodgers.end() && it->second > now;
  };
  std::uint32_t up = 0;
  for (const auto& awake : ctx.awake) up += lodging(awake.first) ? 0 : 1;
  const bool passes = up == 0;
  InnNight night{.player = player,
                 .count = up,
                 .inn_place = site.place,
                 .inn_spot = site.building ? static_cast<std::uint32_t>(*site.building) : 0};
  if (passes) {
    for (const auto& awake : ctx.awake) {
      if (lodging(awake.first)) night.sleepers.push_back(awake.first);
    }
  }
  events::send(ctx.events, night);
  if (!passes) return;

  const double phase = ctx.clock.day_phase;
  const double h = day_hour(phase);
  const double moved = phase + (waking_hour(h) - h) / 24.0;
  ctx.clock.day_phase = moved - std::floor(moved);
  for (const auto& awake : ctx.awake) {
    auto item = ctx.players.get(awake.second);
    if (!item) continue;
    ov_ecs::Mut<components::Health>& health = std::get<5>(*item);
    health->current = health.read().maximum;
    ov_ecs::Mut<fighting::Vitals>& vitals = std::get<6>(*item);
    vitals->mana = ov_base::max_num(vitals.read().mana, kRestedMana);
  }
  ctx.shops.lodgers.clear();
}

}  // namespace ov_sim::systems::trade::shop
