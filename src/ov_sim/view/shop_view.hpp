// This file defines the shop view: `shop_view_of`, which builds `ShopView` (records/shop_view.hpp), everything
// the trade screen shows while a player stands at a shop counter, and which the play flow calls once a frame with
// the simulation world. On a replica world it gives the record the newest snapshot carried from the host (the
// replica keeps no shops of its own), for its own player alone.
//
// The view reads and changes nothing. Every number comes from the shop system's own rules
// (`systems::trade::shop`: `stock_of_site`, `available`, `buy_price`, `sell_offer`, `standing_factor`,
// `haggled_discount`, `haggle_stance`, `room_price`, `haggles_here`), so what the screen shows is what the trade
// costs. The shop system's records carry other names than the screen's: a player's trade record is its
// `shop::ShopVisit` in `shop::Shops` (trading = `open`, at a shop = `site` present, the byte the opening haggle
// takes = `haggle_mood`), a shop's state its `ShopStock`, the haggle record a `HaggleEntry`, the keeper's
// "opening haggle" its `haggle_stance`, and `keeper_at_counter` is `sites::trade_talk_of`. Note that
// `shop::ShopView` is the shop rules' bundle of borrowed inputs, not this record.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/records/shop_view.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::view {

// The view of the counter player `player` stands at, or none when the player trades at no shop now, the trade
// tables are empty, or the player is not a being with gear; on a replica, the newest snapshot's record of its
// own player, none for another. `shop::Shops` must exist (its absence stops the
// program with the framework's missing-resource message), as must the people, the law's word, the seed, the
// day clock and the ids, which every simulation holds.
std::optional<ShopView> shop_view_of(const ov_ecs::World& world, std::uint32_t player);

// Sorts goods for the screen: first the kinds whose item category is none of consumable, gear, trinket and
// goods, then those four categories in that order; within a group by item kind, lowest first.
void sort_goods(std::vector<ShopGoods>& goods);

}  // namespace ov_sim::view
