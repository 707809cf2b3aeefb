// This file defines what the test-only snapshot writer sends of a player's own trade (section 22,
// net/replica/own_trade.hpp): `own_trade_of` reads the host's talk of the player (`ov_sim::systems::trade::Trade`) and
// the host's view of the counter he trades at (`ov_sim::view::shop_view_of`), and `own_trade_body` codes it, or gives
// nothing while he neither talks nor trades.
//
//   const ov_net::codec::Bytes body = own_trade_body(host.world, own_id);  // empty: no talk, no shop
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_net/codec/write.hpp"
#include "ov_sim/net/replica/own_trade.hpp"

#include <cstdint>

namespace ov_host::snapshot {

// The trade of `player` in the host world: his talk (the person, whether through a door, whether the person
// agreed to trade) and his shop view.
ov_sim::net::replica::OwnTrade own_trade_of(const ov_ecs::World& host, std::uint32_t player);

// Section 22's body for `player`; empty while he has neither a talk nor a shop.
ov_net::codec::Bytes own_trade_body(const ov_ecs::World& host, std::uint32_t player);

}  // namespace ov_host::snapshot
