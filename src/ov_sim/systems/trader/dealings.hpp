// This file defines the trader dealings: `trader_dealings`, the system through which players buy from and sell
// to the travelling trader (`Trader`, trader.hpp) standing within 3 m of its stall, and its events. The price
// rules it uses, `item_value` (what one item is worth to the trader) and `sale_price`, with the staples, are
// records/trader_prices.hpp, below the systems, where the trade screens read them. The town a player
// stands in and how much dearer a disliked or wanted player pays there are the law view's `town_at` and
// `price_factor` (systems/law/view.hpp).
//
// Names: other descriptions call the trader's wares its `goods` and its `stock` its visit number.
// The events named here are declared in records/trader_events.hpp, below the systems, where the presentation
// reads them.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_realm/realm.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/trader.hpp"
#include "ov_sim/records/trader_events.hpp"
#include "ov_sim/records/trader_prices.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/systems/law/state.hpp"
#include "ov_sim/world_data.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_sim::systems::trader {

// A player farther than this from the stall (horizontally) cannot trade, metres.
inline constexpr double kTradeReach = 3.0;

using TraderPlayers =
    ov_ecs::Query<const components::Id&, const components::Body&, const fighting::Combat&, ov_ecs::Mut<fighting::Gear>,
                  ov_ecs::Option<const riding::Rider&>, ov_ecs::With<components::Player>>;

// The dealings system: carries out each player's `Buy` and `Sell` in ascending id order.
void trader_dealings(ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<ids::Ids> ids, ov_ecs::Res<Trader> trader,
                     ov_ecs::Res<law::Law> law, ov_ecs::Res<people::People> people,
                     ov_ecs::Res<world_data::Realm> realm, ov_ecs::ResMut<events::Events> events,
                     TraderPlayers players);

}  // namespace ov_sim::systems::trader
