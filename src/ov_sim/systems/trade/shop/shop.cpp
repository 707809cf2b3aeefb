// The shop system: each player's shop action of the tick, one player at a time in ascending id order, so a unit
// bought by a lower id is gone for a higher one.
#include "ov_sim/systems/trade/shop/shop.hpp"

#include "ov_rules/trade/trades.hpp"
#include "ov_sim/records/item_commands.hpp"
#include "ov_sim/systems/trade/sites/serving.hpp"

namespace ov_sim::systems::trade::shop {

namespace shop_run {

// The shop's actions are the tags 8 to 12.
constexpr std::uint8_t kFirstAction = static_cast<std::uint8_t>(ShopAction::Buy);
constexpr std::uint8_t kLastAction = static_cast<std::uint8_t>(ShopAction::Leave);
// Turns the day's length into the length of a game hour: a day of 1200 seconds has hours of 50,
// and a lodging of three hours then lasts 150 seconds.
constexpr double kHoursPerDay = 24.0;

}  // namespace shop_run

// The haggle action is dropped without an event where this is false. The inn and fence part
// repeats the rule in haggled_discount, so the two must change together.
bool haggles_here(const sites::TradeSite& site, const ShopVisit& visit) {
  const ov_rules::trade::trades::ShopKind& row = ov_rules::trade::trades::shop_kind(site.kind);
  return site.kind != ov_rules::trade::trades::kInnShop && row.fence == 0 && !visit.after_hours;
}

// Runs in two passes: the first collects the players and ends lodgings that have run out, the
// second checks each player's input and visit and hands the action on. A failed check skips that
// player, and only a closed shop is answered with an event.
void shop_system(ov_ecs::Res<DayClock> day, ov_ecs::Res<WorldOptions> options, ov_ecs::Res<WorldSeed> seed,
                 ov_ecs::Res<sites::TradeData> trade_data, ov_ecs::Res<people::People> people,
                 ov_ecs::Res<law_word::LawWord> law_word, ov_ecs::ResMut<SimClock> clock,
                 ov_ecs::ResMut<Shops> shops, ov_ecs::ResMut<events::Events> events,
                 ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<ids::Ids> ids, ShopPlayers players,
                 Lodged lodged, ov_ecs::Commands commands, ov_ecs::Local<ShopScratch> scratch) {
  using namespace shop_run;
  // One handle on the tables for the whole run: a realm installed meanwhile cannot pull them away.
  const std::shared_ptr<const sites::TradeTables> tables = trade_data->tables;
  // The scratch lists outlive the run, so the last tick's players must be cleared out.
  scratch->players.clear();
  for (const auto& [id, entity] : ids->map) {
    if (players.contains(entity)) scratch->players.emplace_back(id, entity);
    // Stands outside the players test and before the early return, so a stay also ends for an
    // entity that is not among the shop players. A stay whose end equals the current tick is over,
    // as in inn_night.
    if (const auto room = lodged.get(entity); room && std::get<0>(*room).until <= clock.read().ticks) {
      commands.entity(entity).remove<belongings::AtInn>();
    }
  }
  if (scratch->players.empty()) return;
  const double hour_seconds = day_length_seconds(options->dayLength) / kHoursPerDay;

  // Needs the finished list: inn_night walks all of it to see who is still up, so collecting and
  // acting cannot be merged into one loop.
  for (const auto& [id, entity] : scratch->players) {
    const resources::PlayerInput* input = systems::items::find_input(*inputs, id);
    if (input == nullptr || input->command < kFirstAction || input->command > kLastAction) continue;
    const auto action = static_cast<ShopAction>(input->command);
    // Handled before the site, table and combat checks, so a player can leave even when the site
    // is gone or the player is down. Only the open flag changes; the rest of the visit stays
    // stored.
    if (action == ShopAction::Leave) {
      if (const auto visit = shops.read().visits.find(id); visit != shops.read().visits.end()) {
        shops->visits.at(id).open = false;
      }
      continue;
    }
    const auto stored = shops.read().visits.find(id);
    if (stored == shops.read().visits.end()) continue;
    // A copy, because the actions get the visits through ctx and may change them; rent_room closes
    // this very entry.
    const ShopVisit visit = stored->second;
    if (!visit.site || !tables) continue;
    const sites::TradeSite* found = sites::site_by_id(*tables, *visit.site);
    if (found == nullptr) continue;
    const sites::TradeSite& site = *found;
    const auto item = players.get(entity);
    if (!item || !visit.open || std::get<2>(*item).state > fighting::kCombatKnockedDown) continue;
    // An after-hours visit skips this check, so it can go on while nobody is there to trade.
    if (!visit.after_hours && !sites::trade_talk_of(*people, site)) {
      events::send(*events, ShopShut{.player = id});
      continue;
    }
    // Mostly references to the shared resources, so what one player's action changes is seen by
    // the next. The awake list is scratch space that inn_night clears and refills.
    ShopContext ctx{.view = ShopView{.tables = *tables,
                                     .people = *people,
                                     .law_word = *law_word,
                                     .hour = people->last_hour,
                                     .seed = seed->value,
                                     .day = day->day},
                    .shops = *shops,
                    .events = *events,
                    .clock = *clock,
                    .players = players,
                    .collected = scratch->players,
                    .awake = scratch->awake,
                    .ids = *ids,
                    .commands = commands,
                    .hour_seconds = hour_seconds};
    const double factor = standing_factor(*people, *law_word, id, site.place);
    switch (action) {
      case ShopAction::Buy:
        buy_one(ctx, id, entity, site, visit.after_hours, input->p1, factor);
        break;
      case ShopAction::Sell:
        // Only the lowest bit of p2 is read as the flag.
        sell_from_slot(ctx, id, entity, site, input->p1, (input->p2 & 1u) != 0, factor);
        break;
      case ShopAction::Room:
        rent_room(ctx, id, entity, site, factor);
        break;
      case ShopAction::Haggle:
        // A step above 4 is no step: the haggle ignores it.
        if (haggles_here(site, visit)) haggle(ctx, id, entity, visit.haggle_mood, site, static_cast<HaggleStep>(input->p1));
        break;
      // Already dealt with above, so control does not get here; the case keeps the switch complete
      // over the actions.
      case ShopAction::Leave:
        break;
    }
  }
}

}  // namespace ov_sim::systems::trade::shop
