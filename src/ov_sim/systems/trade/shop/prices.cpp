// The shop's price rules: the standing factor, the buying price, the selling offer and today's haggled discount.
#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/trade/trades.hpp"
#include "ov_sim/systems/trade/shop/shop.hpp"
#include "ov_sim/systems/trader/dealings.hpp"

#include <algorithm>
#include <cmath>

namespace ov_sim::systems::trade::shop {

namespace shop_prices {

namespace items = ov_rules::items;
using ov_rules::trade::trades::ShopKind;

// The shares multiply an item's value. Worth 150, it counts as 105 where it is made; worth 20, it
// counts as 30 where it is needed.
constexpr double kCheapShare = 0.7;
constexpr double kDearShare = 1.5;
constexpr double kAfterHoursShare = 1.25;

// The per-place wares of `place`; a place past the lists is a fault in the trade tables.
const sites::PlaceWares& wares_of(const sites::TradeTables& tables, std::uint32_t place) {
  if (place >= tables.wares.size()) {
    ov_base::fatal("shop place {} past the trade tables' {} places", place, tables.wares.size());
  }
  return tables.wares[place];
}

// How a place prices a kind: cheaper where it is made, dearer where it is needed (the made list first).
double place_share(const sites::PlaceWares& wares, ItemKind kind) {
  // A kind on both lists stops here and counts as cheap.
  if (std::ranges::find(wares.makes, kind) != wares.makes.end()) return kCheapShare;
  if (std::ranges::find(wares.needs, kind) != wares.needs.end()) return kDearShare;
  return 1.0;
}

// Whether a shop of `row` deals in `kind` at all (before theft is looked at).
bool shop_takes(const ShopKind& row, ItemKind kind, const items::ItemDef& def) {
  // Stands before the buys_anything test, so even a shop that buys anything turns gold and sealed
  // goods away.
  if (def.category == items::ItemCategory::Gold || def.category == items::ItemCategory::Sealed) return false;
  // Gear of tier 0 goes on to the lists below only when the row is a fence.
  if (def.category == items::ItemCategory::Gear && def.tier == 0 && row.fence == 0) return false;
  if (row.buys_anything != 0) return true;
  if (row.buys_kinds.contains(kind) || row.buys_categories.contains(def.category)) return true;
  // The bound is tested first, so buys_slots is never asked about a slot numbered 5 or higher.
  return static_cast<std::uint8_t>(def.slot) < 5 && row.buys_slots.contains(def.slot);
}

}  // namespace shop_prices

std::uint32_t add_coins(std::uint32_t a, std::uint64_t b) {
  // The larger operand is capped before the addition, since a 64-bit sum with b near its maximum
  // would wrap to a small number. The second cap then holds the sum itself.
  const std::uint64_t sum = std::uint64_t{a} + std::min<std::uint64_t>(b, kMostCoins);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, kMostCoins));
}

// Rounds twice, and the order matters. The value with place share, after-hours share and discount
// is rounded half up to whole coins, and only then does the standing factor apply and round up.
// Value 20 after hours is 25, and a factor of 1.31 makes 32.75, so 33.
std::uint32_t buy_price(const sites::TradeTables& tables, std::uint32_t place, ItemKind kind, bool after_hours,
                        double discount, double factor) {
  using namespace shop_prices;
  const sites::PlaceWares& wares = wares_of(tables, place);
  double x = place_share(wares, kind) * static_cast<double>(trader::item_value(kind));
  if (after_hours) x *= kAfterHoursShare;
  const double y = (1.0 - discount) * x;
  // The floor of 1 comes before the factor: a price that rounds to 0 becomes 1, and a factor of
  // 1.3 then asks 2.
  std::uint32_t p = std::max<std::uint32_t>(ov_base::saturating_cast<std::uint32_t>(ov_base::round_half_up(y)), 1);
  if (factor > 1.0) p = ov_base::saturating_cast<std::uint32_t>(std::ceil(factor * static_cast<double>(p)));
  return p;
}

// The pair in stolen is the place and the town of the theft. What the shop does not deal in is
// refused before theft is looked at, so such goods never give the stolen_here answer.
SellOffer sell_offer(const sites::TradeTables& tables, const law_word::TownMap* towns, std::uint32_t place,
                     std::uint8_t trade_kind, ItemKind kind, std::optional<std::pair<std::uint32_t, std::uint32_t>> stolen,
                     double discount) {
  using namespace shop_prices;
  const sites::PlaceWares& wares = wares_of(tables, place);
  const ShopKind& row = ov_rules::trade::trades::shop_kind(trade_kind);
  const items::ItemDef& def = items::item_def(kind);
  if (!shop_takes(row, kind, def)) return SellOffer::refused();
  // A fence leaves the theft mark out of account: it neither turns the goods away nor halves the
  // offer.
  const bool marked = stolen.has_value() && row.fence == 0;
  if (marked) {
    if (stolen->first == place) return SellOffer::stolen_here();
    // Without a map, or for a place in no town, only the place itself can match; goods from a
    // neighbouring place are then taken at half.
    if (towns != nullptr) {
      const std::optional<std::uint32_t> town = towns->town_of_place(place);
      if (town && *town == stolen->second) return SellOffer::stolen_here();
    }
  }
  double x = row.share * (place_share(wares, kind) * static_cast<double>(trader::item_value(kind)));
  if (marked) x /= 2.0;
  // Half of the haggled discount is added to the offer, so 0.2 gives a factor of 1.1. Rounding
  // down happens once, at the end: 3.6 halved is 1.8 and pays 1.
  const std::uint32_t p = ov_base::saturating_cast<std::uint32_t>(std::floor(x * (1.0 + discount * 0.5)));
  return SellOffer::taken(std::max<std::uint32_t>(p, 1));
}

// The town's standing stays 0 when there is no map, no town for the place or no entry for the
// player.
double standing_factor(const people::People& people, const law_word::LawWord& law_word, std::uint32_t player,
                       std::uint32_t place) {
  using namespace shop_prices;
  const double regard = people.standing_of(static_cast<std::int32_t>(place), player);
  double standing = 0.0;
  if (law_word.towns) {
    if (const std::optional<std::uint32_t> town = law_word.towns->town_of_place(place)) {
      if (const auto it = law_word.standing.find({player, *town}); it != law_word.standing.end()) standing = it->second;
    }
  }
  return law_word::price_factor(regard, standing, notorious(law_word, player, place));
}

double haggled_discount(const std::map<std::pair<std::uint32_t, std::uint32_t>, HaggleEntry>& haggles,
                        std::uint32_t day, std::uint32_t player, std::uint32_t site, std::uint8_t trade_kind) {
  using namespace shop_prices;
  const ShopKind& row = ov_rules::trade::trades::shop_kind(trade_kind);
  // Checked before the lookup, so an entry stored for an inn or a fence still gives nothing.
  if (trade_kind == ov_rules::trade::trades::kInnShop || row.fence != 0) return 0.0;
  const auto it = haggles.find({player, site});
  // An entry counts on its own day only, so old ones need no removal to lose their effect.
  if (it == haggles.end() || it->second.day != day) return 0.0;
  if (it->second.state.state != static_cast<std::uint8_t>(HaggleStanding::Settled)) return 0.0;
  return it->second.state.settled;
}

}  // namespace ov_sim::systems::trade::shop
