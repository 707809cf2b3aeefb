// This file defines the building index: `BuildingIndex`, a coarse grid of 32 m cells over the footprints of
// the realm's buildings (those with flag 2), built once per realm and shared read-only; `BuildingIndexCache`,
// the small cache each user keeps; `building_index`, which hands out the cached index or builds a new one
// when the realm is another; and `visit_buildings`, the one walk over the cells near a box.
//
// The law's sight test, the people and the fighters ask it which buildings may stand between two points.
#pragma once

#include "ov_realm/realm.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace ov_sim::systems::law {

// A 32 m cell: (cx, cz), ordered by cx, then cz.
using IndexCell = std::pair<std::int32_t, std::int32_t>;

// The footprints of the realm's indexed buildings, by the cell of each building's position.
struct BuildingIndex {
  std::map<IndexCell, std::vector<std::uint32_t>> cells;  // building numbers, ascending
  double reach = 1.0;  // the largest footprint radius plus 1 m; 1 when nothing is indexed
};

// A user's cache: the realm the index was built from and the index; both absent before first use.
struct BuildingIndexCache {
  std::shared_ptr<const ov_realm::Realm> realm;
  std::shared_ptr<const BuildingIndex> index;
};

// The cell number of a coordinate: floor(v / 32), saturated to i32, NaN 0.
std::int32_t index_cell(double v);

// The radius around a building's position that holds its whole footprint.
double footprint_radius(const ov_realm::RealmBuilding& building);

// Builds the index of `realm`.
BuildingIndex build_building_index(const ov_realm::Realm& realm);

// The index of `realm`: the cached one when the cache was built for this very realm object, else a new one
// that replaces the cache's contents.
std::shared_ptr<const BuildingIndex> building_index(BuildingIndexCache& cache,
                                                    const std::shared_ptr<const ov_realm::Realm>& realm);

// Calls `visit(building)` for every building listed in the cells of the box [x0, x1] × [z0, z1] widened by
// the index's reach, rows of z outside and columns of x inside, until `visit` returns true; returns whether
// it did. A box of more cells than the index has entries walks the entries instead, in key order.
template <class Visit>
bool visit_buildings(const BuildingIndex& index, double x0, double z0, double x1, double z1, Visit&& visit) {
  const std::int64_t cx0 = index_cell(x0 - index.reach);
  const std::int64_t cx1 = index_cell(x1 + index.reach);
  const std::int64_t cz0 = index_cell(z0 - index.reach);
  const std::int64_t cz1 = index_cell(z1 + index.reach);
  if (cx1 < cx0 || cz1 < cz0 || index.cells.empty()) return false;
  // Counted in 64 bits so that a box out to the i32 limits neither wraps nor overflows.
  const std::uint64_t box_cells = static_cast<std::uint64_t>(cx1 - cx0 + 1) * static_cast<std::uint64_t>(cz1 - cz0 + 1);
  if (box_cells > index.cells.size()) {
    // Fewer entries than cells: filter the entries. They come in key order (cx, then cz), not in rows; the
    // callers only ask whether any building answers, which the order cannot change.
    for (const auto& [cell, list] : index.cells) {
      if (cell.first < cx0 || cell.first > cx1 || cell.second < cz0 || cell.second > cz1) continue;
      for (const std::uint32_t b : list) {
        if (visit(b)) return true;
      }
    }
    return false;
  }
  for (std::int64_t cz = cz0; cz <= cz1; ++cz) {
    for (std::int64_t cx = cx0; cx <= cx1; ++cx) {
      const auto found = index.cells.find({static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz)});
      if (found == index.cells.end()) continue;
      for (const std::uint32_t b : found->second) {
        if (visit(b)) return true;
      }
    }
  }
  return false;
}

}  // namespace ov_sim::systems::law
