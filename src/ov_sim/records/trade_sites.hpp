// This file defines the trade tables of the installed realm, `TradeTables`, and the resource that shares
// them, `TradeData`. The tables are built once per realm by `build_trade_data`
// ("ov_sim/systems/trade/sites/build.hpp") and only read afterwards: the use system finds keepers and
// boards through them, the keeper talks and the board reading serve the use system's requests with them,
// and the shops, trade talk, postings and travelling trader look up sites, wares and stock.
//
// The realm's names for a trade entry differ from the tables' (docs/realm.md): `RealmShop::value_a` is the
// `site_id`, `value_b` the building number, `value_c` the second number (`aux`), `label` the name,
// `flag_a`/`flag_b` bits 0 and 1 of the flag byte; a board is a `TradeSpot`.
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_rules/items.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace ov_sim::systems::trade::sites {

using ov_rules::items::ItemKind;

// What a place is, from its kind word.
enum class PlaceCategory : std::uint8_t {
  City = 0,
  Town = 1,
  Village = 2,
  Hamlet = 3,  // hamlets, and also ferries, quarries and mills
  Other = 4,
};

// One shop of the realm.
struct TradeSite {
  std::optional<std::int32_t> building;  // building number within the place; none when the realm gives < 0
  std::optional<std::int32_t> aux;       // the entry's second number, carried unchanged; none when < 0
  std::uint32_t site_id = 0;             // the realm's identifier; site_id / 4096 is the place index
  std::uint32_t place = 0;               // realm place index
  std::uint32_t keeper = 0;              // the keeper's realm person index (its id in `People`)
  std::uint32_t name = 0;                // string-table index of the site's name
  bool flag0 = false;                    // bit 0 of the realm entry's flag byte
  bool flag1 = false;                    // bit 1 of the realm entry's flag byte
  std::uint8_t kind = 0;                 // trade kind 0..11, a row of `ov_rules::trade::trades::kShopKinds`
  friend bool operator==(const TradeSite&, const TradeSite&) = default;
};

// A notice board of a place.
struct Board {
  double x = 0.0;  // world metres
  double z = 0.0;
  double dir_x = 0.0;  // direction as the realm gives it, each within [-1, 1]
  double dir_z = 0.0;
  std::uint32_t place = 0;  // realm place index
  friend bool operator==(const Board&, const Board&) = default;
};

// What a place makes and what it lacks; no kind is in both lists and none is in either twice.
struct PlaceWares {
  std::vector<ItemKind> makes{};
  std::vector<ItemKind> needs{};
  friend bool operator==(const PlaceWares&, const PlaceWares&) = default;
};

struct TradeTables {
  std::vector<TradeSite> sites{};  // grouped by place, in the order of the realm's trade lists
  // Sites of place i are [site_starts[i], site_starts[i + 1]); at least one entry more than there are
  // places (and than there are trade lists).
  std::vector<std::uint64_t> site_starts{};
  std::vector<Board> boards{};                     // every place's boards, in the order of the trade lists
  std::vector<PlaceCategory> categories{};         // one per realm place
  std::vector<PlaceWares> wares{};                 // one per realm place
  std::vector<std::set<ItemKind>> stocked{};       // one per realm place: what its shops may stock
  std::shared_ptr<const ov_realm::Realm> realm{};  // the realm the tables were built from (compared by identity)
  std::map<std::uint32_t, std::uint64_t> by_keeper{};  // keeper person index -> that keeper's first site
  // (place index, building number) -> the first site in that building.
  std::map<std::pair<std::uint32_t, std::int32_t>, std::uint64_t> by_building{};

  // The sites of place `place`; empty for a place past the lists.
  std::pair<std::uint64_t, std::uint64_t> site_range(std::uint32_t place) const {
    if (std::uint64_t{place} + 1 >= site_starts.size()) return {0, 0};
    return {site_starts[place], site_starts[place + 1]};
  }
  // The first site of keeper `keeper`, null when the keeper keeps none.
  const TradeSite* keeper_site(std::uint32_t keeper) const {
    const auto found = by_keeper.find(keeper);
    return found == by_keeper.end() ? nullptr : &sites[found->second];
  }
};

// The shared trade tables; empty until a realm with trade lists is installed. The tables are replaced as a
// whole, never edited, so a reader may keep the handle for as long as its work lasts.
struct TradeData {
  std::shared_ptr<const TradeTables> tables{};

  explicit operator bool() const { return tables != nullptr; }
  const TradeTables* operator->() const { return tables.get(); }
};

}  // namespace ov_sim::systems::trade::sites
