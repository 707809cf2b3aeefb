// A site's stock: the assortment rolled for the site's restock period, aged from the stored record to today.
#include "ov_base/fatal.hpp"
#include "ov_rules/trade/trades.hpp"
#include "ov_sim/systems/trade/shop/shop.hpp"

#include <algorithm>

namespace ov_sim::systems::trade::shop {

namespace shop_stock_rules {

// Goods players sold to a shop never count for more than this many units of a kind.
constexpr std::uint32_t kMostBrought = 9;
// Each site rolls a fresh assortment every this many days, staggered by its id.
constexpr std::uint32_t kRestockDays = 3;

// The count of `kind` in the rolled list; none when it was not rolled.
std::optional<std::uint32_t> full_count(const ShopStock& stock, ItemKind kind) {
  for (const auto& [k, n] : stock.full) {
    if (k == kind) return n;
  }
  return std::nullopt;
}

// The assortment of `site` for `period`: the rules' roll seeded with the world seed, the site id and the
// period, for the site's place name and class.
std::vector<std::pair<ItemKind, std::uint32_t>> roll(const ShopView& view, const sites::TradeSite& site,
                                                     std::uint32_t period) {
  const sites::TradeTables& tables = view.tables;
  if (site.place >= tables.categories.size()) {
    ov_base::fatal("shop place {} past the trade tables' {} places", site.place, tables.categories.size());
  }
  std::string_view name;
  if (tables.realm && site.place < tables.realm->places.size()) {
    name = tables.realm->text(tables.realm->places[site.place].name);
  }
  const auto place_class = static_cast<std::uint8_t>(tables.categories[site.place]);
  return ov_rules::trade::trades::shop_stock(view.seed, site.site_id, period, site.kind, name, place_class);
}

// Ages `stock` from its day to `day`: each day a sold kind comes back by half its full count (rounded up), and
// each brought kind loses one unit. A day before the stock's own ages by nothing.
void age_to(ShopStock& stock, std::uint32_t day) {
  if (stock.day == day) return;
  const std::uint64_t days = day > stock.day ? day - stock.day : 0;
  for (auto it = stock.sold.begin(); it != stock.sold.end();) {
    const std::uint64_t full = full_count(stock, it->first).value_or(1);
    const std::uint64_t back = (full - full / 2) * days;
    if (back >= it->second) {
      it = stock.sold.erase(it);
    } else {
      it->second -= static_cast<std::uint32_t>(back);
      ++it;
    }
  }
  for (auto it = stock.bought.begin(); it != stock.bought.end();) {
    if (days >= it->second) {
      it = stock.bought.erase(it);
    } else {
      it->second -= static_cast<std::uint32_t>(days);
      ++it;
    }
  }
  stock.day = day;
}

}  // namespace shop_stock_rules

std::uint32_t restock_period(std::uint32_t site, std::uint32_t day) {
  return (day + site % shop_stock_rules::kRestockDays) / shop_stock_rules::kRestockDays;
}

ShopStock stock_of_site(const ShopView& view, const Shops& shops, const sites::TradeSite& site) {
  using namespace shop_stock_rules;
  const std::uint32_t period = restock_period(site.site_id, view.day);
  const auto stored = shops.stocks.find(site.site_id);
  if (stored == shops.stocks.end()) {
    return ShopStock{.full = roll(view, site, period), .period = period, .day = view.day};
  }
  ShopStock stock;
  if (stored->second.period == period) {
    stock = stored->second;
  } else {
    // A new period: a fresh roll; what is still missing carries over only for kinds rolled again, and no more
    // than their new count.
    stock.full = roll(view, site, period);
    for (const auto& [kind, missing] : stored->second.sold) {
      if (const std::optional<std::uint32_t> full = full_count(stock, kind)) {
        const std::uint32_t kept = std::min(*full, missing);
        if (kept != 0) stock.sold.emplace(kind, kept);
      }
    }
    stock.bought = stored->second.bought;
    stock.period = period;
    stock.day = stored->second.day;
  }
  age_to(stock, view.day);
  return stock;
}

std::uint32_t available(const ShopStock& stock, ItemKind kind) {
  std::uint32_t count = shop_stock_rules::full_count(stock, kind).value_or(0);
  if (const auto it = stock.sold.find(kind); it != stock.sold.end()) count -= std::min(count, it->second);
  if (const auto it = stock.bought.find(kind); it != stock.bought.end()) count = add_coins(count, it->second);
  return count;
}

void take_one(ShopStock& stock, ItemKind kind) {
  if (const auto it = stock.bought.find(kind); it != stock.bought.end()) {
    if (--it->second == 0) stock.bought.erase(it);
    return;
  }
  std::uint32_t& sold = stock.sold[kind];
  sold = add_coins(sold, 1);
}

void bring(ShopStock& stock, ItemKind kind, std::uint32_t count) {
  if (count == 0) return;  // an entry is never 0
  std::uint32_t& brought = stock.bought[kind];
  brought = std::min(add_coins(brought, count), shop_stock_rules::kMostBrought);
}

}  // namespace ov_sim::systems::trade::shop
