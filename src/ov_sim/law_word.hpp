// This file defines `LawWord`, the law's published summary: who owes what where, how each player stands
// with each town, and the places on alert; and `TownMap`, the shared per-realm answer to which town a place
// or a point belongs to. The law rebuilds the maps at the end of every law tick (and `towns` when the realm
// changes), so the postings, the shops and trade talk, which read only this, see the previous law tick.
//
// Names: the realm's towns are its named points (`ov_realm::NamedPoint`); "districts" of older texts are
// towns, "marks" are `wanted` and the "theft set" is `alert`.
#pragma once

#include "ov_realm/realm.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ov_sim::law_word {

// The towns of a realm's places and points; shared read-only by every reader of `LawWord`.
class TownMap {
 public:
  TownMap(std::vector<std::optional<std::uint32_t>> town_of_place, std::shared_ptr<const ov_realm::Realm> realm)
      : town_of_place_(std::move(town_of_place)), realm_(std::move(realm)) {}

  // The town of realm place `place`; none for a place without one or past the list.
  std::optional<std::uint32_t> town_of_place(std::uint32_t place) const;
  // The town nearest to (x, z) by squared ground distance, the first of equals; none without towns.
  std::optional<std::uint32_t> town_at(double x, double z) const;
  // The name of town `town` (empty when its name is past the realm's texts); none for a town past the list.
  std::optional<std::string> town_name(std::uint32_t town) const;

 private:
  std::vector<std::optional<std::uint32_t>> town_of_place_;
  std::shared_ptr<const ov_realm::Realm> realm_;
};

// The town whose centre is nearest to (x, z), strictly nearer replacing the best so the first of equals wins;
// none when the realm has no towns.
std::optional<std::uint32_t> nearest_town(const ov_realm::Realm& realm, double x, double z);

// The law's summary, rebuilt each law tick.
struct LawWord {
  std::shared_ptr<const TownMap> towns;                                // set when the realm changes
  std::map<std::pair<std::uint32_t, std::uint32_t>, double> wanted;    // (player, place) -> gold owed
  std::map<std::pair<std::uint32_t, std::uint32_t>, double> standing;  // (player, town) -> standing
  std::set<std::uint32_t> alert;  // places where someone owes at least 1 gold or a report is pending
};

// Whether the law counts the player notorious at `place`: owing at least 10 gold there, 30 in its town or 100
// in all places. Keepers charge a notorious player more and the watch's boards refuse him.
bool notorious(const LawWord& law, std::uint32_t player, std::uint32_t place);

// The factor a keeper puts on a player's prices: the lower of the town's `regard` and the law's `standing` for
// the player (a side that is not a number is left out) gives a dislike up to 25, which adds up to 0.75; a
// notorious player pays a quarter more on top. Rounded half up to hundredths: 1.00 to 2.19.
double price_factor(double regard, double standing, bool notorious);

}  // namespace ov_sim::law_word
