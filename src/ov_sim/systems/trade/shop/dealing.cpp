// Buying one unit from a shop and selling from an inventory slot to it.
#include "ov_rules/trade/trades.hpp"
#include "ov_sim/systems/trade/shop/shop.hpp"

namespace ov_sim::systems::trade::shop {

namespace shop_dealing {

namespace items = ov_rules::items;

// The law's notice of goods a keeper refused as stolen in his own town.
constexpr std::uint8_t kStolenHereNotice = 17;
constexpr std::uint8_t kNoCrime = 255;

// Adds `coins` to what the player and the site dealt, held at 2^32 − 1.
void add_dealt(Shops& shops, std::uint32_t player, std::uint32_t site, std::uint64_t coins) {
  std::uint32_t& dealt = shops.dealt[{player, site}];
  dealt = add_coins(dealt, coins);
}

}  // namespace shop_dealing

std::optional<std::pair<std::uint32_t, std::uint32_t>> stolen_marks(const ov_rules::items::ItemStack& stack) {
  if (stack.state != ov_rules::items::StackState::Bound) return std::nullopt;
  // The owner word holds the place in its low half and the town in its high half.
  return std::pair{static_cast<std::uint32_t>(stack.owner), static_cast<std::uint32_t>(stack.owner >> 32)};
}

void buy_one(ShopContext& ctx, std::uint32_t player, ov_ecs::Entity entity, const sites::TradeSite& site,
             bool after_hours, ItemKind kind, double factor) {
  using namespace shop_dealing;
  if (!items::is_item_kind(kind)) return;  // a peer's unknown kind does nothing
  ShopStock stock = stock_of_site(ctx.view, ctx.shops, site);
  if (available(stock, kind) == 0) return;
  const double discount = haggled_discount(ctx.shops.haggles, ctx.view.day, player, site.site_id, site.kind);
  const std::uint32_t price = buy_price(ctx.view.tables, site.place, kind, after_hours, discount, factor);
  auto item = ctx.players.get(entity);
  if (!item) return;
  ov_ecs::Mut<fighting::Gear>& gear = std::get<3>(*item);
  if (gear.read().gold < price) {
    events::send(ctx.events, ShopTooDear{.player = player, .price = price, .kind = kind});
    return;
  }
  const items::ItemDef& def = items::item_def(kind);
  if (def.slot == items::EquipSlot::Pack && items::pack_places(kind) <= gear.read().bag.size()) {
    events::send(ctx.events, ActRefused{.reason = systems::items::RefusedFor::PackNoLarger, .player = player});
    return;
  }
  if (!items::equip_special(*gear, kind) && items::inventory_add(*gear, kind, 1) == 0) {
    events::send(ctx.events, PackFull{.player = player});
    return;
  }
  gear->gold -= price;
  add_dealt(ctx.shops, player, site.site_id, price);
  take_one(stock, kind);
  ctx.shops.stocks.insert_or_assign(site.site_id, std::move(stock));
  events::send(ctx.events, ShopBought{.player = player, .price = price, .kind = kind});
}

void sell_from_slot(ShopContext& ctx, std::uint32_t player, ov_ecs::Entity entity, const sites::TradeSite& site,
                    std::uint8_t slot, bool whole_stack, double /*factor: selling pays the same to everyone*/) {
  using namespace shop_dealing;
  const double discount = haggled_discount(ctx.shops.haggles, ctx.view.day, player, site.site_id, site.kind);
  auto item = ctx.players.get(entity);
  if (!item) return;
  ov_ecs::Mut<fighting::Gear>& gear = std::get<3>(*item);
  if (slot >= gear.read().bag.size()) return;
  const items::ItemStack stack = gear.read().bag[slot];
  if (stack.is_empty() || stack.count == 0 || !items::is_item_kind(stack.kind)) return;
  const SellOffer offer = sell_offer(ctx.view.tables, ctx.view.law_word.towns.get(), site.place, site.kind, stack.kind,
                                     stolen_marks(stack), discount);
  if (offer.answer == SellOffer::Answer::StolenHere) {
    events::LawNotice notice;
    notice.place = site.place;
    notice.player = player;
    notice.flag = 0;
    notice.crime = kNoCrime;
    notice.kind = kStolenHereNotice;
    events::send(ctx.events, notice);
  }
  if (offer.answer != SellOffer::Answer::Taken) return;
  const std::uint32_t n = whole_stack ? stack.count : 1;
  // Summed in 64 bits: a full stack at a high price can pass what a u32 holds.
  const std::uint64_t paid = std::uint64_t{offer.price} * n;
  items::use_up(*gear, slot, n);
  gear->gold = add_coins(gear.read().gold, paid);
  add_dealt(ctx.shops, player, site.site_id, paid);
  if (ov_rules::trade::trades::shop_kind(site.kind).fence == 0) {
    ShopStock stock = stock_of_site(ctx.view, ctx.shops, site);
    bring(stock, stack.kind, n);
    ctx.shops.stocks.insert_or_assign(site.site_id, std::move(stock));
  }
  events::send(ctx.events,
               ShopSold{.player = player, .count = n, .coins = add_coins(0, paid), .kind = stack.kind});
}

}  // namespace ov_sim::systems::trade::shop
