/*
 * Gathers a player's talk and shop from the host world and encodes them. The two lookups are
 * independent, so either can be filled without the other, and the flags talking and trading tell
 * which one was. The encoder runs only when at least one flag is set.
 */
#include "ov_host/snapshot/own_trade_writer.hpp"

#include "ov_sim/systems/trade/talks.hpp"
#include "ov_sim/view/shop_view.hpp"

#include <optional>
#include <utility>

namespace ov_host::snapshot {

ov_sim::net::replica::OwnTrade own_trade_of(const ov_ecs::World& host, std::uint32_t player) {
  ov_sim::net::replica::OwnTrade out;
  // A world without the Trade resource, like a player without an entry in it, leaves talking
  // false.
  if (const auto* trade = host.get_resource<ov_sim::systems::trade::Trade>()) {
    if (const auto talk = trade->talks.find(player); talk != trade->talks.end()) {
      out.talking = true;
      out.talk = {.person = talk->second.person, .through_door = talk->second.door.has_value(),
                  .traded = talk->second.traded != 0};
    }
  }
  if (std::optional<ov_sim::view::ShopView> shop = ov_sim::view::shop_view_of(host, player)) {
    out.trading = true;
    out.shop = std::move(*shop);
  }
  return out;
}

ov_net::codec::Bytes own_trade_body(const ov_ecs::World& host, std::uint32_t player) {
  ov_net::codec::Bytes out;
  const ov_sim::net::replica::OwnTrade trade = own_trade_of(host, player);
  if (trade.talking || trade.trading) ov_sim::net::replica::write_own_trade(out, trade);
  return out;
}

}  // namespace ov_host::snapshot
