// This file defines `label_village`, the small village the name-label tests read their people from: one
// place "Lea" (a village of radius 100) with one household whose persons are given in order, and the trade
// tables of the shops some of them keep.
//
//   const auto tables = label_village({{"Ann", "smith"}, {"Tom", "merchant", "spices"}}, {{1, 3, -1}});
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_sim/systems/trade/sites/build.hpp"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ov_sim::testing {

// One person of the village as the labels read it.
struct Villager {
  std::string_view name;
  std::string_view role = "";
  std::string_view trade_word = "";
  bool adult = true;  // of age class 1; a child is of age class 0
  std::string_view child_name = "";
  bool woman = false;
};

// A shop of trade kind `kind` kept by the person of index `keeper`, in building `building` (-1: a stall in
// the open).
struct VillageShop {
  std::uint32_t keeper;
  std::uint8_t kind;
  std::int32_t building;
};

inline std::shared_ptr<const systems::trade::sites::TradeTables> label_village(
    const std::vector<Villager>& people, const std::vector<VillageShop>& shops = {}) {
  ov_realm::sample::RealmBuilder b;
  const std::uint32_t place = b.add_place({.name = b.text("Lea"), .kind = b.text("village"), .radius = 100});
  const std::uint32_t home = b.add_household(place);
  for (const Villager& s : people) {
    b.add_person(home, {.name = b.text(s.name),
                        .name_b = b.text(s.child_name),
                        .flag_a = s.woman,
                        .age = static_cast<std::uint8_t>(s.adult ? 1 : 0),
                        .role = b.text(s.role),
                        .name_d = b.text(s.trade_word)});
  }
  ov_realm::PlaceTrade trade;
  std::uint32_t site = 1;
  for (const VillageShop& s : shops) {
    // The third number only makes the record long enough for the format's count check.
    trade.shops.push_back(
        {.value_a = site++, .value_b = s.building, .value_c = 1000, .keeper = s.keeper, .trade_kind = s.kind});
  }
  b.realm().places_trade = {trade};
  return systems::trade::sites::trade_tables(b.decode());
}

}  // namespace ov_sim::testing
