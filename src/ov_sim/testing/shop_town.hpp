// This file defines `ShopTown`, a test world for the shops: three places with their shops and keepers at work,
// players with gear, and helpers to open a visit, press a shop action and run the shop system once.
//
//   ShopTown town;
//   const std::uint32_t p = town.add_player(50);          // 50 coins
//   town.visit(p, ShopTown::kSmithy);                      // an open visit, in hours
//   town.stock(ShopTown::kSmithy, {{kSword1, 2}});         // today's stock, instead of the roll
//   town.act(p, shop::ShopAction::Buy, kSword1);
//   town.run();
//   town.w.sent<shop::ShopBought>();
//
// The keepers stand at their work spot all day, so every shop deals from its opening to its closing hour; the
// people's hour is 12 until a test sets `people().last_hour`. Set a stock before buying: the rolled stock of a
// site is whatever the rules' roll gives.
#pragma once

#include "ov_realm/sample/realm_writer.hpp"
#include "ov_sim/systems/trade/shop/shop.hpp"
#include "ov_sim/systems/trade/sites/build.hpp"
#include "ov_sim/systems/trade/sites/serving.hpp"
#include "ov_sim/testing/acts_world.hpp"

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ov_sim::testing {

class ShopTown {
 public:
  // The city "Burg" (place 0, town 0) and its shops.
  static constexpr std::uint32_t kSmithy = 1;   // keeper 0
  static constexpr std::uint32_t kCityInn = 2;  // keeper 1, building 4
  static constexpr std::uint32_t kFence = 3;    // keeper 2
  static constexpr std::uint32_t kStore = 4;    // keeper 3, the general store
  // The town "Holt" (place 1, also town 0) and the village "Lea" (place 2, town 1), an inn each.
  static constexpr std::uint32_t kTownInn = 4096 + 1;     // keeper 4
  static constexpr std::uint32_t kVillageInn = 8192 + 1;  // keeper 5
  static constexpr std::uint32_t kKeepers = 6;

  ActsWorld w;

  // `tempers` gives the keepers' tempers, 0.5 each by default.
  explicit ShopTown(std::vector<double> tempers = std::vector<double>(kKeepers, 0.5)) {
    ov_realm::sample::RealmBuilder b;
    const std::uint32_t city = b.add_place({.name = b.text("Burg"), .kind = b.text("city"), .radius = 100});
    const std::uint32_t town = b.add_place({.name = b.text("Holt"), .kind = b.text("town"), .radius = 100});
    const std::uint32_t village = b.add_place({.name = b.text("Lea"), .kind = b.text("village"), .radius = 100});
    const std::uint32_t homes[] = {b.add_household(city), b.add_household(town), b.add_household(village)};
    const std::uint32_t home_of[kKeepers] = {0, 0, 0, 0, 1, 2};
    for (std::uint32_t k = 0; k < kKeepers; ++k) {
      b.add_person(homes[home_of[k]], {.id = 100 + k, .value_b = tempers.at(k)});
    }
    b.realm().places_trade = {
        ov_realm::PlaceTrade{.shops = {{.value_a = kSmithy, .value_b = 3, .keeper = 0, .trade_kind = 0},
                                       {.value_a = kCityInn, .value_b = 4, .keeper = 1, .trade_kind = 3},
                                       {.value_a = kFence, .keeper = 2, .trade_kind = 10},
                                       {.value_a = kStore, .value_b = 5, .keeper = 3, .trade_kind = 1}}},
        ov_realm::PlaceTrade{.shops = {{.value_a = kTownInn, .value_b = 1, .keeper = 4, .trade_kind = 3}}},
        ov_realm::PlaceTrade{.shops = {{.value_a = kVillageInn, .value_b = 1, .keeper = 5, .trade_kind = 3}}},
    };
    const std::shared_ptr<const ov_realm::Realm> realm = b.decode();
    w.world.insert_resource(systems::trade::sites::TradeData{systems::trade::sites::trade_tables(realm)});
    w.world.insert_resource(systems::trade::shop::Shops{});
    law_word::LawWord word;
    word.towns = std::make_shared<const law_word::TownMap>(
        std::vector<std::optional<std::uint32_t>>{0u, 0u, 1u}, realm);
    w.world.insert_resource(std::move(word));
    w.world.insert_resource(WorldSeed{.value = 77});
    systems::people::People people;
    for (std::uint32_t k = 0; k < kKeepers; ++k) people.persons.push_back(keeper_at_work(k));
    people.last_hour = 12.0;
    w.world.insert_resource(std::move(people));
    set_hour(12.0);
  }

  // A player with `coins` and the gear, vitals and health the shop reaches; returns its id.
  std::uint32_t add_player(std::uint32_t coins = 0, fighting::Combat combat = {}) {
    const std::uint32_t id = w.add_player(0.0, 0.0, std::move(combat));
    fighting::Gear gear;
    gear.gold = coins;
    w.world.insert(w.entity(id), std::move(gear), fighting::Vitals{});
    return id;
  }

  // Opens a visit of `player` at `site`.
  void visit(std::uint32_t player, std::uint32_t site, bool after_hours = false, std::uint8_t mood = 0) {
    shops().visits.insert_or_assign(
        player, systems::trade::shop::ShopVisit{.site = site, .open = true, .after_hours = after_hours,
                                                .haggle_mood = mood});
  }
  // Presses a shop action (or any tag) for the next run.
  void act(std::uint32_t player, systems::trade::shop::ShopAction action, std::uint8_t p1 = 0, std::uint8_t p2 = 0) {
    tag(player, static_cast<std::uint8_t>(action), p1, p2);
  }
  void tag(std::uint32_t player, std::uint8_t command, std::uint8_t p1 = 0, std::uint8_t p2 = 0) {
    resources::PlayerInput& input = w.input(player);
    input.command = command;
    input.p1 = p1;
    input.p2 = p2;
  }
  // Stores today's stock of `site` as exactly `full`, nothing sold or brought.
  void stock(std::uint32_t site, std::vector<std::pair<std::uint8_t, std::uint32_t>> full) {
    const std::uint32_t day = w.world.resource<DayClock>().day;
    shops().stocks.insert_or_assign(site, systems::trade::shop::ShopStock{
                                              .full = std::move(full),
                                              .period = systems::trade::shop::restock_period(site, day),
                                              .day = day});
  }
  // Sets the clock's phase and the people's hour to `hour` (4 <= hour < 28).
  void set_hour(double hour) {
    double phase = 0.73 + (hour - 24.0) / 24.0;
    phase -= std::floor(phase);
    w.world.resource_mut<SimClock>().day_phase = phase;
    people().last_hour = hour;
  }
  // Runs the shop system once, after emptying the event log; the inputs are cleared afterwards.
  void run() {
    w.clear_events();
    w.run<&systems::trade::shop::shop_system>();
    w.clear_inputs();
  }

  systems::trade::shop::Shops& shops() { return w.world.resource_mut<systems::trade::shop::Shops>(); }
  systems::people::People& people() { return w.world.resource_mut<systems::people::People>(); }
  law_word::LawWord& law() { return w.world.resource_mut<law_word::LawWord>(); }
  fighting::Gear& gear(std::uint32_t player) { return *w.get<fighting::Gear>(player); }
  const systems::trade::sites::TradeTables& tables() {
    return *w.world.resource<systems::trade::sites::TradeData>().tables;
  }
  const systems::trade::sites::TradeSite& site(std::uint32_t id) {
    return *systems::trade::sites::site_by_id(tables(), id);
  }
  // What the price, stock and stance rules read, as the system would hand it over now.
  systems::trade::shop::ShopView view() {
    return systems::trade::shop::ShopView{.tables = tables(),
                                          .people = w.world.resource<systems::people::People>(),
                                          .law_word = w.world.resource<law_word::LawWord>(),
                                          .hour = w.world.resource<systems::people::People>().last_hour,
                                          .seed = w.world.resource<WorldSeed>().value,
                                          .day = w.world.resource<DayClock>().day};
  }

 private:
  // Keeper `k` at a work spot, all day, where he stands.
  static systems::people::Person keeper_at_work(std::uint32_t k) {
    using ov_rules::people::schedule::ActivityCode;
    systems::people::PlanEntry stay;
    stay.start = 4.0;
    stay.end = 28.0;
    stay.activity = ActivityCode::Serve;
    stay.place.kind = ov_rules::people::schedule::kind_code(ov_rules::people::schedule::SpotKind::Work);
    systems::people::Person p;
    p.realm_index = k;
    p.gone = 0;
    p.plan_entries = std::make_shared<const std::vector<systems::people::PlanEntry>>(std::vector{stay});
    p.plan_entry = 0;
    p.act = static_cast<std::uint8_t>(ActivityCode::Serve);
    return p;
  }
};

}  // namespace ov_sim::testing
