// This file defines the shop view's record, `ShopView`: everything the trade screen shows while a player stands
// at a shop counter (the shop, its keeper and town, the goods with their counts and prices, what the keeper pays
// for each carried stack, today's haggle, beds and strongbox at an inn, whether the keeper serves now and how many
// others wait). `view::shop_view_of` (view/shop_view.hpp) builds it from a world; it lives here, below the
// systems, because a snapshot carries a member's record whole from the host to the replica, which keeps no shops
// of its own (net/replica/own_trade.hpp).
#pragma once

#include "ov_rules/items.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ov_sim::view {

// One kind of goods the shop offers.
struct ShopGoods {
  std::uint32_t count = 0;  // how many the shop has; kinds it has none of left stay listed with 0
  std::uint32_t price = 0;  // gold for one, as the shop system charges it now
  ov_rules::items::ItemKind kind = ov_rules::items::kNoItem;
  friend bool operator==(const ShopGoods&, const ShopGoods&) = default;
};

// What the keeper says to one carried stack, packed in 64 bits: the low byte is the case, the upper 32 bits
// the price of a taken unit.
using SellOffer = std::uint64_t;
inline constexpr SellOffer kOfferRefused = 1;      // the keeper does not buy this kind
inline constexpr SellOffer kOfferStolenHere = 257;  // refused: the goods were stolen nearby (1 with second byte 1)
inline constexpr SellOffer kOfferEmpty = 2;        // the inventory place is empty
// The packed form of a taken offer: case 0, the unit price above bit 32.
inline constexpr SellOffer offer_taken(std::uint32_t price) { return SellOffer{price} << 32; }
// The unit price of a packed offer; 0 unless its case is 0.
inline constexpr std::uint32_t offer_price(SellOffer offer) {
  return (offer & 0xFFu) == 0 ? static_cast<std::uint32_t>(offer >> 32) : 0;
}

// How the keeper takes the haggling (`ShopView::haggle_mood`).
enum class HaggleMood : std::uint8_t {
  Patient = 0,
  Listening = 1,  // willing to listen
  Short = 2,      // getting short with you
  LastWord = 3,   // at their last word
};

// The trade screen's record of one shop counter.
struct ShopView {
  std::string title;        // the shop's own name (a realm text; empty when its index is past the texts)
  std::string keeper_name;  // the keeper's name up to the first " of "
  std::string town_name;    // the name of the realm place the shop stands in
  std::vector<ShopGoods> goods{};   // in `sort_goods` order
  std::vector<SellOffer> offers{};  // one per place of the player's bag, in bag order
  // Today's haggle; absent when there is no haggling here now (an inn, a fence, after hours). Without an
  // exchange today these are the keeper's reasons of the day, strongest first.
  std::optional<std::vector<std::string>> haggle_lines{};
  std::string haggle_word;       // the keeper's last haggle line; empty before any haggle today
  double haggle_at = 0.0;        // the discount the keeper offers so far (0 before any haggle)
  double haggle_mark = 0.0;      // the discount the player asked for last, copied from the exchange
  double haggle_agreed = 0.0;    // the agreed discount; lowers prices only when `haggle_state` is 2
  double haggle_step_small = 0.0;  // the discount a small ask would ask for: min(at + 0.04, 0.3), hundredths
  double haggle_step_big = 0.0;  // the discount a big ask would ask for: min(at + 0.1, 0.3), hundredths
  std::uint8_t haggle_mood = 0;  // a `HaggleMood`
  std::uint8_t haggle_state = 0;  // a `shop::HaggleStanding` (2 = agreed)
  std::uint32_t beds = 0;         // 1 when the shop lets beds, else 0
  std::uint32_t bed_price = 0;    // gold for a night; meaningful only with `beds`
  double price_factor = 1.0;      // the keeper's surcharge on this player, 1 to 2.19; shown when above 1
  std::uint32_t shop = 0;         // the site id
  std::uint32_t keeper = 0;       // the keeper's realm person index
  std::int32_t others_at_counter = 0;  // other players trading at this counter
  bool served = false;       // the keeper serves: after hours, or at the counter now
  bool after_hours = false;  // let in after hours: dearer, no haggling
  bool fence = false;        // the shop kind is the fence
  bool strongbox = false;    // an inn of a city, which keeps the strongbox
  std::uint8_t kind = 0;     // the trade kind, a row of `ov_rules::trade::trades::kShopKinds`
  friend bool operator==(const ShopView&, const ShopView&) = default;
};

}  // namespace ov_sim::view
