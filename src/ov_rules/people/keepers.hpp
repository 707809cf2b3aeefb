// This file defines who works where in a place's buildings, decided once while the place's spots record
// is built: who keeps which building (`keepers`), which members of a shopkeeper's household work at which
// bench of the shop and in which hours (`shop_hands`), and where each merchant sets up (`merchant_stalls`).
#pragma once

#include "ov_rules/people/realm.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_rules::people::keepers {

using schedule::PlanLocation;

// A (person, building number) pair made while keepers are chosen; the shop hands are assigned from them.
using KeeperPair = std::pair<std::uint32_t, std::uint32_t>;

// A shop: its goods word and hours.
struct Shop {
  std::string_view goods;
  double opens = 0.0;
  double closes = 0.0;
};

// The shop housed in a building of kind text `kind`; nothing when the kind is no shop.
std::optional<Shop> shop_of(std::string_view kind);

// The activity code of a bench with group word `group` in a shop selling `goods`; nothing for no bench.
std::optional<std::uint8_t> bench_activity(std::string_view goods, std::string_view group);

// Fills `spots.keepers` for place `place` and appends the pairs the shop hands are assigned from.
void choose_keepers(const realm::PeopleRealm& view, std::uint32_t place, realm::PlaceSpots& spots,
                    std::vector<KeeperPair>& pairs);

// Fills `spots.shop_hands` from the pairs, reading the shops' indoor spots of `spots.building_spots`.
void assign_shop_hands(const realm::PeopleRealm& view, std::uint32_t place, const std::vector<KeeperPair>& pairs,
                       realm::PlaceSpots& spots);

// Fills `spots.merchant_stalls` from `spots.stall_groups` and the place's merchants.
void assign_merchant_stalls(const realm::PeopleRealm& view, std::uint32_t place, realm::PlaceSpots& spots);

}  // namespace ov_rules::people::keepers
