#include "ov_sim/systems/law/building_index.hpp"

#include "ov_base/numeric.hpp"

#include <cmath>

namespace ov_sim::systems::law {

namespace {

// Cells are 32 m a side.
constexpr double kPerCell = 0.03125;

}  // namespace

std::int32_t index_cell(double v) { return ov_base::saturating_cast<std::int32_t>(std::floor(v * kPerCell)); }

double footprint_radius(const ov_realm::RealmBuilding& building) {
  // std::hypot neither overflows nor underflows on the way, and gives the same bits everywhere.
  return std::hypot(building.footprint_offset.x, building.footprint_offset.z) +
         0.5 * std::hypot(building.footprint_size.x, building.footprint_size.z);
}

BuildingIndex build_building_index(const ov_realm::Realm& realm) {
  BuildingIndex index;
  double radius = 0.0;
  for (std::size_t b = 0; b < realm.buildings.size(); ++b) {
    const ov_realm::RealmBuilding& building = realm.buildings[b];
    if (!building.flag_2) continue;
    // max_num ignores a NaN radius, so one broken footprint cannot blind every query.
    radius = ov_base::max_num(radius, footprint_radius(building));
    index.cells[{index_cell(building.origin.x), index_cell(building.origin.z)}].push_back(
        static_cast<std::uint32_t>(b));
  }
  index.reach = radius + 1.0;
  return index;
}

std::shared_ptr<const BuildingIndex> building_index(BuildingIndexCache& cache,
                                                    const std::shared_ptr<const ov_realm::Realm>& realm) {
  if (cache.realm != nullptr && cache.realm == realm && cache.index != nullptr) return cache.index;
  auto built = std::make_shared<const BuildingIndex>(build_building_index(*realm));
  cache.realm = realm;
  cache.index = built;
  return built;
}

}  // namespace ov_sim::systems::law
