/*
 * Turns a realm's per-place trade lists into flat tables that other systems look up by place,
 * keeper or building. The build goes in stages that lean on each other: sites and boards are
 * copied first, the lookup maps then store positions in that site list, and the place categories
 * feed both the wares and the stocked goods. `build_trade_data` decides when a build is due by
 * comparing the realm handle kept in the tables with the installed one. The finished tables are
 * shared as const, so a new realm means a new set, not an edit of the old one.
 */
#include "ov_sim/systems/trade/sites/build.hpp"

#include "ov_rules/trade/trades.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>

namespace ov_sim::systems::trade::sites {

namespace {

namespace items = ov_rules::items;
namespace trades = ov_rules::trade::trades;

// A place's own wares, by its name.
struct NamedWares {
  std::string_view name;
  std::initializer_list<ItemKind> makes;
  std::initializer_list<ItemKind> needs;
};

// Names are compared exactly and the search in `wares_of` stops at the first match, so a second
// row with the same name would have no effect. The order inside a row is the order in which the
// wares are listed.
const std::array<NamedWares, 13> kNamedWares = {{
    {"Moen", {items::kHerbs}, {items::kCloth, items::kTools, items::kSalt, items::kPots}},
    {"Engen", {items::kApples, items::kFlour}, {}},
    {"Grenda", {items::kApples}, {items::kSalt}},
    {"Sundet", {items::kWool}, {items::kPots}},
    {"Bakken", {items::kHides}, {}},
    {"Bergset", {items::kHides, items::kWool}, {items::kSalt, items::kPots}},
    {"Furuset", {items::kHerbs}, {items::kCloth}},
    {"Kaupstad", {items::kSalt, items::kCloth, items::kPots, items::kCandles}, {items::kWool, items::kHides}},
    {"Elvestad", {items::kFlour}, {items::kSalt}},
    {"Djupgruva", {items::kTools}, {items::kBread, items::kCheese, items::kApples, items::kCloth, items::kFlour}},
    {"Strandheim", {items::kWool}, {}},
    {"Konungsheim", {items::kTools}, {items::kWool, items::kSmokedFish, items::kCheese}},
    {"Steinbrotet", {}, {items::kBread, items::kAle}},
}};

// What each category adds to a place's needs.
std::span<const ItemKind> category_needs(PlaceCategory category) {
  // The arrays must be static, as the returned span only points at them and outlives the call.
  static constexpr std::array<ItemKind, 3> kCountryNeeds = {items::kSalt, items::kCloth, items::kPots};
  static constexpr std::array<ItemKind, 2> kCityNeeds = {items::kWool, items::kHides};
  switch (category) {
    case PlaceCategory::City:
      return kCityNeeds;
    case PlaceCategory::Village:
    case PlaceCategory::Hamlet:
      return kCountryNeeds;
    case PlaceCategory::Town:
    case PlaceCategory::Other:
      return {};
  }
  return {};
}

// Keeps first-come order and drops repeats, so the wares lists stay in a fixed order that a set
// would not preserve.
void add_once(std::vector<ItemKind>& list, ItemKind kind) {
  if (std::find(list.begin(), list.end(), kind) == list.end()) list.push_back(kind);
}

bool holds(const std::vector<ItemKind>& list, ItemKind kind) {
  return std::find(list.begin(), list.end(), kind) != list.end();
}

// Sites, their starts and the boards, from the trade lists in order.
void copy_sites(const ov_realm::Realm& realm, TradeTables& tables) {
  for (std::size_t i = 0; i < realm.places_trade.size(); ++i) {
    const ov_realm::PlaceTrade& list = realm.places_trade[i];
    // Recorded before the place's shops are added, so it is the index of its first site. A place
    // without accepted shops gets the same start as the next one, which makes its range empty.
    tables.site_starts.push_back(tables.sites.size());
    for (const ov_realm::RealmShop& shop : list.shops) {
      // Every site kept here has a kind below the count, which `stock_of` relies on when it looks
      // the kind up.
      if (shop.trade_kind >= trades::kShopKindCount) continue;
      tables.sites.push_back(TradeSite{
          .building = shop.value_b >= 0 ? std::optional<std::int32_t>(shop.value_b) : std::nullopt,
          .aux = shop.value_c >= 0 ? std::optional<std::int32_t>(shop.value_c) : std::nullopt,
          .site_id = shop.value_a,
          .place = static_cast<std::uint32_t>(i),
          .keeper = shop.keeper,
          .name = shop.label,
          .flag0 = shop.flag_a,
          .flag1 = shop.flag_b,
          .kind = shop.trade_kind,
      });
    }
    for (const ov_realm::TradeSpot& spot : list.spots) {
      tables.boards.push_back(
          Board{.x = spot.x, .z = spot.z, .dir_x = spot.dx, .dir_z = spot.dz, .place = static_cast<std::uint32_t>(i)});
    }
  }
  // The closing entry, repeated until every place has an end.
  do {
    // One entry is added at least, as the end of the last list. With 2 lists for 4 places, three
    // are added and the size becomes 5, so places without a list get empty ranges at the end.
    tables.site_starts.push_back(tables.sites.size());
  } while (tables.site_starts.size() <= realm.places.size());
}

void index_sites(TradeTables& tables) {
  for (std::size_t s = 0; s < tables.sites.size(); ++s) {
    const TradeSite& site = tables.sites[s];
    // `try_emplace` leaves an existing key alone, so the first site in list order wins for a
    // keeper. The value is an index into `sites`, so that list must not be reordered afterwards.
    tables.by_keeper.try_emplace(site.keeper, s);
    if (site.building) tables.by_building.try_emplace({site.place, *site.building}, s);
  }
}

// Whether a building of `place` has the kind word `word`.
bool has_building_of(const ov_realm::Realm& realm, const ov_realm::RealmPlace& place, std::string_view word) {
  // Both ends are clamped to the building list, so a start past it gives an empty run and a count
  // that is too long is cut.
  const std::size_t first = std::min<std::size_t>(place.first_building, realm.buildings.size());
  const std::size_t end = std::min<std::size_t>(first + place.building_count, realm.buildings.size());
  for (std::size_t b = first; b < end; ++b) {
    if (realm.text(realm.buildings[b].kind) == word) return true;
  }
  return false;
}

PlaceWares wares_of(const ov_realm::Realm& realm, const ov_realm::RealmPlace& place, PlaceCategory category) {
  PlaceWares wares;
  const std::string_view name = realm.text(place.name);
  for (const NamedWares& named : kNamedWares) {
    if (named.name != name) continue;
    for (const ItemKind kind : named.makes) add_once(wares.makes, kind);
    for (const ItemKind kind : named.needs) add_once(wares.needs, kind);
    break;
  }
  // The boathouse is asked before the mill so that the order of the makes doesn't depend on the
  // order of the buildings.
  if (has_building_of(realm, place, "boathouse")) add_once(wares.makes, items::kSmokedFish);
  if (has_building_of(realm, place, "mill")) add_once(wares.makes, items::kFlour);
  for (const ItemKind kind : category_needs(category)) {
    if (!holds(wares.makes, kind)) add_once(wares.needs, kind);
  }
  // Named needs went in before the buildings added their makes, so they are sifted again:
  // Djupgruva needs flour by name, but loses that need when it has a mill.
  std::erase_if(wares.needs, [&](ItemKind kind) { return holds(wares.makes, kind); });
  return wares;
}

// The goods the shops of a place may stock; the fence stocks nothing.
std::set<ItemKind> stock_of(const TradeTables& tables, std::uint32_t place, PlaceCategory category,
                            std::string_view name) {
  std::set<ItemKind> goods;
  const auto [first, end] = tables.site_range(place);
  for (std::uint64_t s = first; s < end; ++s) {
    const TradeSite& site = tables.sites[s];
    if (site.kind == trades::kFenceShop) continue;
    for (const trades::StockEntry& entry : trades::shop_kind(site.kind).stock) {
      // An entry without zones or places is open to all; one with both must pass both.
      if (entry.zones && !entry.zones->contains(static_cast<std::uint8_t>(category))) continue;
      if (entry.places && !entry.places->contains(name)) continue;
      switch (entry.how) {
        case trades::StockHow::Fixed:
          goods.insert(entry.kind);
          break;
        case trades::StockHow::OneOf:
          // The whole list goes in, as this set holds what may be stocked and not what a given
          // roll picks.
          goods.insert(entry.list.begin(), entry.list.end());
          break;
        case trades::StockHow::Graded:
          break;  // names a line of gear, not a kind
      }
    }
  }
  return goods;
}

}  // namespace

PlaceCategory category_of(std::string_view kind_word) {
  if (kind_word == "city") return PlaceCategory::City;
  if (kind_word == "town") return PlaceCategory::Town;
  if (kind_word == "village") return PlaceCategory::Village;
  if (kind_word == "hamlet" || kind_word == "ferry" || kind_word == "quarry" || kind_word == "mill") {
    return PlaceCategory::Hamlet;
  }
  return PlaceCategory::Other;
}

std::shared_ptr<const TradeTables> trade_tables(const std::shared_ptr<const ov_realm::Realm>& realm_handle) {
  const ov_realm::Realm& realm = *realm_handle;
  auto tables = std::make_shared<TradeTables>();
  copy_sites(realm, *tables);
  index_sites(*tables);
  tables->categories.reserve(realm.places.size());
  tables->wares.reserve(realm.places.size());
  tables->stocked.reserve(realm.places.size());
  for (const ov_realm::RealmPlace& place : realm.places) {
    tables->categories.push_back(category_of(realm.text(place.kind)));
  }
  for (std::size_t p = 0; p < realm.places.size(); ++p) {
    tables->wares.push_back(wares_of(realm, realm.places[p], tables->categories[p]));
  }
  for (std::size_t p = 0; p < realm.places.size(); ++p) {
    tables->stocked.push_back(stock_of(*tables, static_cast<std::uint32_t>(p), tables->categories[p],
                                       realm.text(realm.places[p].name)));
  }
  // The tables share ownership of the realm, so name references kept in the sites can still be
  // resolved through it. The handle is also what `build_trade_data` compares.
  tables->realm = realm_handle;
  return tables;
}

void build_trade_data(ov_ecs::Res<world_data::Realm> realm, ov_ecs::ResMut<TradeData> trade_data) {
  // Reading through `read()` until something is written keeps the tables' change mark for real changes.
  if (!realm.is_changed() && trade_data.read().tables) return;
  const std::shared_ptr<const ov_realm::Realm>& installed = realm->realm;
  if (!installed) {
    if (trade_data.read().tables) trade_data->tables.reset();
    return;
  }
  // Compares handles, not content: an equal realm under another handle is built again.
  if (trade_data.read().tables && trade_data.read().tables->realm == installed) return;
  if (installed->places_trade.empty()) {
    if (trade_data.read().tables) trade_data->tables.reset();
    return;
  }
  trade_data->tables = trade_tables(installed);
}

}  // namespace ov_sim::systems::trade::sites
