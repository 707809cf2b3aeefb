#include "ov_sim/view/shop_view.hpp"

#include "ov_base/fatal.hpp"
#include "ov_rules/trade/haggle.hpp"
#include "ov_rules/trade/trades.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/law_word.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/replica.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/law/labels.hpp"
#include "ov_sim/systems/trade/shop/shop.hpp"
#include "ov_sim/systems/trade/sites/serving.hpp"
#include "ov_sim/view/people_views.hpp"

#include <algorithm>
#include <memory>
#include <span>

namespace ov_sim::view {

namespace shop_view_parts {

namespace items = ov_rules::items;
namespace shop = systems::trade::shop;
namespace sites = systems::trade::sites;
namespace haggle_rules = ov_rules::trade::haggle;

// The group a kind sorts into: 0 for categories other than the four below, then consumables, gear, trinkets
// and goods.
int goods_group(items::ItemKind kind) {
  switch (items::item_def(kind).category) {
    case items::ItemCategory::Consumable:
      return 1;
    case items::ItemCategory::Gear:
      return 2;
    case items::ItemCategory::Trinket:
      return 3;
    case items::ItemCategory::Goods:
      return 4;
    default:
      return 0;
  }
}

// The name of the realm place the shop stands in; a place past the realm's places is a fault of the tables.
std::string shop_town_name(const ov_realm::Realm& realm, std::uint32_t place) {
  if (place >= realm.places.size()) {
    ov_base::fatal("index out of bounds: the len is {} but the index is {}", realm.places.size(), place);
  }
  return std::string(realm.text(realm.places[place].name));
}

// Today's goods: the rolled kinds in their order, then the kinds only players brought, each with what is on
// offer and its price now.
void fill_goods(const shop::ShopView& inputs, const shop::Shops& shops, const sites::TradeSite& site,
                bool after_hours, double discount, double factor, std::vector<ShopGoods>& goods) {
  const shop::ShopStock stock = shop::stock_of_site(inputs, shops, site);
  auto add = [&](items::ItemKind kind) {
    goods.push_back({.count = shop::available(stock, kind),
                     .price = shop::buy_price(inputs.tables, site.place, kind, after_hours, discount, factor),
                     .kind = kind});
  };
  for (const auto& [kind, count] : stock.full) add(kind);
  for (const auto& [kind, count] : stock.bought) {
    const bool rolled = std::ranges::any_of(stock.full, [kind](const auto& entry) { return entry.first == kind; });
    if (!rolled) add(kind);
  }
  sort_goods(goods);
}

SellOffer packed_offer(const shop::SellOffer& offer) {
  switch (offer.answer) {
    case shop::SellOffer::Answer::Taken:
      return offer_taken(offer.price);
    case shop::SellOffer::Answer::Refused:
      return kOfferRefused;
    case shop::SellOffer::Answer::StolenHere:
      return kOfferStolenHere;
  }
  ov_base::fatal("sell offer answer {} past the three answers", static_cast<int>(offer.answer));
}

// What the keeper says to each place of the bag. A place the shop system would not sell from (empty, no
// units, or not an item) shows as empty.
void fill_offers(const shop::ShopView& inputs, const sites::TradeSite& site, double discount,
                 std::span<const items::ItemStack> bag, std::vector<SellOffer>& offers) {
  offers.reserve(bag.size());
  for (const items::ItemStack& stack : bag) {
    if (stack.is_empty() || stack.count == 0 || !items::is_item_kind(stack.kind)) {
      offers.push_back(kOfferEmpty);
      continue;
    }
    offers.push_back(packed_offer(shop::sell_offer(inputs.tables, inputs.law_word.towns.get(), site.place, site.kind,
                                                   stack.kind, shop::stolen_marks(stack), discount)));
  }
}

// The keeper's mood by the patience left.
HaggleMood mood_of_patience(std::int64_t patience) {
  if (patience >= 3) return HaggleMood::Patient;
  if (patience == 2) return HaggleMood::Listening;
  return HaggleMood::Short;
}

// The haggle part of the view: today's exchange when there is one, else the keeper's stance of the day.
void fill_haggle(const shop::ShopView& inputs, const shop::Shops& shops, std::uint32_t player,
                 std::span<const items::ItemStack> bag, const shop::ShopVisit& visit, const sites::TradeSite& site,
                 ShopView& view) {
  const auto found = shops.haggles.find({player, site.site_id});
  if (found != shops.haggles.end() && found->second.day == inputs.day) {
    const shop::HaggleState& state = found->second.state;
    view.haggle_lines = state.reasons;
    view.haggle_word = state.line;
    view.haggle_at = state.offer;
    view.haggle_mark = state.asked;
    view.haggle_agreed = state.settled;
    view.haggle_state = state.state;
    const bool last_word = state.state == static_cast<std::uint8_t>(shop::HaggleStanding::LastWord);
    view.haggle_mood = static_cast<std::uint8_t>(last_word || state.patience <= 0 ? HaggleMood::LastWord
                                                                                  : mood_of_patience(state.patience));
  } else {
    shop::HaggleStance stance = shop::haggle_stance(inputs, shops, player, bag, visit.haggle_mood, site);
    view.haggle_lines = std::move(stance.reasons);
    view.haggle_state =
        static_cast<std::uint8_t>(stance.refuses ? shop::HaggleStanding::Refused : shop::HaggleStanding::Open);
    view.haggle_mood = static_cast<std::uint8_t>(mood_of_patience(stance.patience));
  }
  view.haggle_step_small = haggle_rules::asked_discount(view.haggle_at, false);
  view.haggle_step_big = haggle_rules::asked_discount(view.haggle_at, true);
}

}  // namespace shop_view_parts

void sort_goods(std::vector<ShopGoods>& goods) {
  std::ranges::sort(goods, [](const ShopGoods& a, const ShopGoods& b) {
    const int ga = shop_view_parts::goods_group(a.kind);
    const int gb = shop_view_parts::goods_group(b.kind);
    return ga != gb ? ga < gb : a.kind < b.kind;
  });
}

namespace {

// The view built from gathered inputs: the shop rules' `inputs`, the shops' state, the player, the player's
// bag and the player's visit. None when the visit is at no shop, or at a site id no site of its place carries.
// A town or keeper past the realm's lists stops the program. It stays in this file so that the view's header,
// which the presenters read, names nothing of the shop system.
std::optional<ShopView> shop_view(const systems::trade::shop::ShopView& inputs,
                                  const systems::trade::shop::Shops& shops, std::uint32_t player,
                                  std::span<const ov_rules::items::ItemStack> bag,
                                  const systems::trade::shop::ShopVisit& visit) {
  using namespace shop_view_parts;
  if (!visit.site) return std::nullopt;
  const sites::TradeSite* found = sites::site_by_id(inputs.tables, *visit.site);
  if (found == nullptr) return std::nullopt;
  const sites::TradeSite& site = *found;
  const ov_realm::Realm& realm = *inputs.tables.realm;
  const ov_rules::trade::trades::ShopKind& row = ov_rules::trade::trades::shop_kind(site.kind);

  ShopView view;
  view.title = std::string(realm.text(site.name));
  view.keeper_name = systems::law::first_name(realm, site.keeper);
  view.town_name = shop_town_name(realm, site.place);
  view.shop = site.site_id;
  view.keeper = site.keeper;
  view.kind = site.kind;
  view.after_hours = visit.after_hours;
  view.fence = row.fence != 0;

  const double discount = shop::haggled_discount(shops.haggles, inputs.day, player, site.site_id, site.kind);
  view.price_factor = shop::standing_factor(inputs.people, inputs.law_word, player, site.place);
  fill_goods(inputs, shops, site, visit.after_hours, discount, view.price_factor, view.goods);
  fill_offers(inputs, site, discount, bag, view.offers);

  for (const auto& [other, other_visit] : shops.visits) {
    if (other != player && other_visit.open && other_visit.site == visit.site) ++view.others_at_counter;
  }
  view.served = visit.after_hours || sites::trade_talk_of(inputs.people, site);
  if (shop::haggles_here(site, visit)) fill_haggle(inputs, shops, player, bag, visit, site, view);

  if (row.inn != 0) {
    view.beds = 1;
    view.bed_price = shop::room_price(inputs.tables, site.place, view.price_factor);
  }
  // `shop_town_name` has stopped the program for a place past the realm's; the tables keep a class per place.
  view.strongbox = site.kind == ov_rules::trade::trades::kInnShop &&
                   inputs.tables.categories[site.place] == sites::PlaceCategory::City;
  return view;
}

}  // namespace

std::optional<ShopView> shop_view_of(const ov_ecs::World& world, std::uint32_t player) {
  namespace shop = systems::trade::shop;
  namespace sites = systems::trade::sites;
  // A replica keeps no shops: the host's view of its player's counter came with the newest snapshot.
  if (const net::replica::Replica* replica = ov_sim::replica::get_replica(world)) {
    const net::replica::SnapshotState* state = newest_state(*replica);
    if (state == nullptr || player != replica->own_id || !state->trade.trading) return std::nullopt;
    return state->trade.shop;
  }
  const shop::Shops& shops = world.resource<shop::Shops>();
  const auto visit = shops.visits.find(player);
  if (visit == shops.visits.end() || !visit->second.open) return std::nullopt;
  // One handle on the tables for the whole call: the tables of a newly installed realm cannot pull them away.
  const std::shared_ptr<const sites::TradeTables> tables = world.resource<sites::TradeData>().tables;
  if (!tables) return std::nullopt;
  const std::optional<ov_ecs::EntityRef> being = find_entity(world, player);
  if (!being) return std::nullopt;
  const fighting::Gear* gear = being->get<fighting::Gear>();
  if (gear == nullptr) return std::nullopt;
  const systems::people::People& people = world.resource<systems::people::People>();
  const shop::ShopView inputs{.tables = *tables,
                              .people = people,
                              .law_word = world.resource<law_word::LawWord>(),
                              .hour = people.last_hour,
                              .seed = world.resource<WorldSeed>().value,
                              .day = world.resource<DayClock>().day};
  return shop_view(inputs, shops, player, gear->bag, visit->second);
}

}  // namespace ov_sim::view
