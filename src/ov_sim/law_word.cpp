#include "ov_sim/law_word.hpp"

namespace ov_sim::law_word {

std::optional<std::uint32_t> nearest_town(const ov_realm::Realm& realm, double x, double z) {
  std::optional<std::uint32_t> best;
  double best_squared = 0.0;
  for (std::size_t t = 0; t < realm.named_points.size(); ++t) {
    const double dx = realm.named_points[t].x - x;
    const double dz = realm.named_points[t].z - z;
    const double squared = dx * dx + dz * dz;
    if (!best || squared < best_squared) {
      best = static_cast<std::uint32_t>(t);
      best_squared = squared;
    }
  }
  return best;
}

std::optional<std::uint32_t> TownMap::town_of_place(std::uint32_t place) const {
  return place < town_of_place_.size() ? town_of_place_[place] : std::nullopt;
}

std::optional<std::uint32_t> TownMap::town_at(double x, double z) const {
  return realm_ ? nearest_town(*realm_, x, z) : std::nullopt;
}

std::optional<std::string> TownMap::town_name(std::uint32_t town) const {
  if (!realm_ || town >= realm_->named_points.size()) return std::nullopt;
  return std::string(realm_->text(realm_->named_points[town].name));
}

}  // namespace ov_sim::law_word
