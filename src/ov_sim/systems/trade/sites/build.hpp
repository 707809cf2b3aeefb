// This file defines `build_trade_data`, the system that builds the trade tables ("tables.hpp") from the
// installed realm and the trade kinds table, and `trade_tables`, the build itself. It runs first in the
// `Interact` set, so a newly installed realm has its tables before any press of the tick is answered.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_realm/realm.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/world_data.hpp"

#include <memory>
#include <string_view>

namespace ov_sim::systems::trade::sites {

// The category of a place kind word: "city", "town", "village", then "hamlet", "ferry", "quarry" and "mill";
// any other word is `Other`.
PlaceCategory category_of(std::string_view kind_word);

// The tables of `realm`, which must have a trade list per place or more. A place whose building run reaches
// past the realm's buildings is read as far as the buildings go.
std::shared_ptr<const TradeTables> trade_tables(const std::shared_ptr<const ov_realm::Realm>& realm);

// Keeps `TradeData` the tables of the installed realm: built when a new realm arrives, emptied when the
// realm goes or has no trade lists, untouched when the same realm is installed again.
void build_trade_data(ov_ecs::Res<world_data::Realm> realm, ov_ecs::ResMut<TradeData> trade_data);

}  // namespace ov_sim::systems::trade::sites
