/*
 * Judges what a player owes by place, town and overall, finds the town for a place or point, and
 * turns dislike and notoriety into a price factor. `notorious` relies on the wanted map being
 * ordered by player and then place, and on the town map, without which only the place and overall
 * sums count.
 */
#include "ov_sim/law_word.hpp"

#include "ov_base/numeric.hpp"

#include <cmath>

namespace ov_sim::law_word {

namespace {

// Owing this much at a place, in its town or anywhere makes a player notorious.
constexpr double kNotoriousHere = 10.0;
constexpr double kNotoriousInTown = 30.0;
constexpr double kNotoriousInAll = 100.0;

}  // namespace

bool notorious(const LawWord& law, std::uint32_t player, std::uint32_t place) {
  if (const auto here = law.wanted.find({player, place}); here != law.wanted.end() && here->second >= kNotoriousHere) {
    return true;
  }
  // Without a town the town sum stays 0 and cannot decide. With one, 9 owed at each of four of its
  // places stays below 10 everywhere but makes 36, enough for the town's 30.
  const std::optional<std::uint32_t> town = law.towns ? law.towns->town_of_place(place) : std::nullopt;
  double in_town = 0.0;
  double in_all = 0.0;
  // The player's entries are one run of the map, ordered by place.
  for (auto it = law.wanted.lower_bound({player, 0}); it != law.wanted.end() && it->first.first == player; ++it) {
    in_all += it->second;
    if (town && law.towns->town_of_place(it->first.second) == town) in_town += it->second;
  }
  return (town && in_town >= kNotoriousInTown) || in_all >= kNotoriousInAll;
}

std::optional<std::uint32_t> nearest_town(const ov_realm::Realm& realm, double x, double z) {
  std::optional<std::uint32_t> best;
  double best_squared = 0.0;
  for (std::size_t t = 0; t < realm.named_points.size(); ++t) {
    const double dx = realm.named_points[t].x - x;
    const double dz = realm.named_points[t].z - z;
    const double squared = dx * dx + dz * dz;
    // Strictly nearer, so of two towns equally far the lower index wins. Squares order like
    // distances and need no root.
    if (!best || squared < best_squared) {
      best = static_cast<std::uint32_t>(t);
      best_squared = squared;
    }
  }
  return best;
}

std::optional<std::uint32_t> TownMap::town_of_place(std::uint32_t place) const {
  // A place past the table has no town, just like one listed without.
  return place < town_of_place_.size() ? town_of_place_[place] : std::nullopt;
}

std::optional<std::uint32_t> TownMap::town_at(double x, double z) const {
  return realm_ ? nearest_town(*realm_, x, z) : std::nullopt;
}

std::optional<std::string> TownMap::town_name(std::uint32_t town) const {
  if (!realm_ || town >= realm_->named_points.size()) return std::nullopt;
  return std::string(realm_->text(realm_->named_points[town].name));
}

double price_factor(double regard, double standing, bool notorious) {
  constexpr double kMostDislike = 25.0;
  constexpr double kDislikeSurcharge = 0.75;
  constexpr double kNotoriousShare = 1.25;
  // The worse of the two opinions counts, and goodwill never lowers the price below 1. At -25 or
  // worse the factor is 1.75; for a notorious player it is 2.1875, rounded to 2.19.
  const double lower = ov_base::min_num(regard, standing);
  const double dislike = std::isnan(lower) ? 0.0 : ov_base::clamp(-lower, 0.0, kMostDislike);
  double factor = 1.0 + dislike / kMostDislike * kDislikeSurcharge;
  if (notorious) factor *= kNotoriousShare;
  return ov_base::round_half_up(factor * 100.0) / 100.0;
}

}  // namespace ov_sim::law_word
