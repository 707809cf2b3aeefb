/*
 * Builds indexes over small realms made by hand and checks the cell each building lands in, the
 * reach that widens a query, and the buildings a box query visits. The queries go through
 * `visited`, whose visitor never ends the walk, so its result is the full list. The last test
 * compares pointers to show when the cache hands out its index and when it builds another.
 */
#include "ov_sim/systems/law/building_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace ov_sim::systems::law {
namespace {

// The default footprint of 4 by 4 without an offset has a radius of about 2.83, so an index of
// such buildings has a reach of about 3.83.
ov_realm::RealmBuilding indexed_at(double x, double z, double w = 4.0, double d = 4.0, double ox = 0.0,
                                   double oz = 0.0) {
  ov_realm::RealmBuilding b;
  b.origin = {x, z};
  b.footprint_size = {w, d};
  b.footprint_offset = {ox, oz};
  b.flag_2 = true;
  return b;
}

std::vector<std::uint32_t> visited(const BuildingIndex& index, double x0, double z0, double x1, double z1) {
  std::vector<std::uint32_t> out;
  visit_buildings(index, x0, z0, x1, z1, [&](std::uint32_t b) {
    out.push_back(b);
    // Returning true would end the walk at the first building.
    return false;
  });
  return out;
}

TEST(BuildingIndex, NothingIndexedGivesNoCellsAndReachOne) {
  ov_realm::Realm realm;
  realm.buildings.push_back(indexed_at(0.0, 0.0));
  realm.buildings.back().flag_2 = false;
  const BuildingIndex index = build_building_index(realm);
  EXPECT_TRUE(index.cells.empty());
  EXPECT_EQ(index.reach, 1.0);
}

TEST(BuildingIndex, ListsEachBuildingUnderTheFlooredCellOfItsPosition) {
  ov_realm::Realm realm;
  // −0.5 / 32 must be floored to −1; cutting off the fraction would put the building in cell 0.
  realm.buildings.push_back(indexed_at(-0.5, 31.9));                                      // 0: cell (-1, 0)
  realm.buildings.push_back(indexed_at(10.0, 10.0));                                      // 1: cell (0, 0)
  realm.buildings.push_back(indexed_at(20.0, 5.0));                                       // 2: cell (0, 0), after 1
  realm.buildings.push_back(indexed_at(std::numeric_limits<double>::quiet_NaN(), 1e30));  // 3: (0, i32 max)
  const BuildingIndex index = build_building_index(realm);
  ASSERT_EQ(index.cells.size(), 3u);
  EXPECT_EQ(index.cells.at({-1, 0}), std::vector<std::uint32_t>{0});
  EXPECT_EQ(index.cells.at({0, 0}), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(index.cells.at({0, std::numeric_limits<std::int32_t>::max()}), std::vector<std::uint32_t>{3});
}

TEST(BuildingIndex, ReachIsTheLargestFootprintRadiusPlusOneAndIgnoresNaN) {
  ov_realm::Realm realm;
  realm.buildings.push_back(indexed_at(0.0, 0.0, 20.0, 10.0, 10.0, 0.0));
  // The NaN width makes this radius NaN. It must not replace the reach of the first building, yet
  // the building is still listed in its cell.
  realm.buildings.push_back(indexed_at(0.0, 0.0, std::numeric_limits<double>::quiet_NaN(), 1.0));
  const BuildingIndex index = build_building_index(realm);
  EXPECT_NEAR(index.reach, 10.0 + 0.5 * std::hypot(20.0, 10.0) + 1.0, 1e-12);
  EXPECT_EQ(index.cells.at({0, 0}).size(), 2u);
}

TEST(BuildingIndex, AQueryInTheNeighbouringCellFindsAFootprintStickingIntoIt) {
  ov_realm::Realm realm;
  // The position lies in cell 0 while the first query starts in cell 1. The reach of about 22.2
  // widens the query's low side from 40 to about 17.8, which brings cell 0 in.
  realm.buildings.push_back(indexed_at(30.0, 16.0, 20.0, 10.0, 10.0, 0.0));  // reaches x = 50, cell 1
  const BuildingIndex index = build_building_index(realm);
  EXPECT_EQ(visited(index, 40.0, 10.0, 45.0, 20.0), std::vector<std::uint32_t>{0});
  EXPECT_TRUE(visited(index, 200.0, 10.0, 210.0, 20.0).empty());
}

TEST(BuildingIndex, AWideBoxWalksEntriesAndFindsTheSameBuildings) {
  ov_realm::Realm realm;
  realm.buildings.push_back(indexed_at(0.0, 0.0));
  realm.buildings.push_back(indexed_at(1000.0, -1000.0));
  realm.buildings.push_back(indexed_at(5000.0, 5000.0));
  const BuildingIndex index = build_building_index(realm);
  // The low corner saturates at the i32 minimum, so the box has far more cells than the index has
  // entries and the entries are walked. The high side ends in cell 62, short of cell 156 of the
  // third building.
  std::vector<std::uint32_t> found = visited(index, -1e12, -1e12, 2000.0, 2000.0);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::uint32_t>{0, 1}));
  // Even after widening, the range runs from cell 3 down to cell 0, which counts as empty.
  EXPECT_TRUE(visited(index, 100.0, 100.0, 0.0, 0.0).empty()) << "a reversed range visits nothing";
}

TEST(BuildingIndex, TheCacheHandsOutTheSameIndexForTheSameRealmAndRebuildsForAnother) {
  auto realm = std::make_shared<const ov_realm::Realm>(ov_realm::Realm{.buildings = {indexed_at(0.0, 0.0)}});
  BuildingIndexCache cache;
  const auto first = building_index(cache, realm);
  EXPECT_EQ(building_index(cache, realm), first);
  // Equal in content but another object; the cache compares the pointers, not the buildings.
  auto equal = std::make_shared<const ov_realm::Realm>(*realm);
  const auto rebuilt = building_index(cache, equal);
  EXPECT_NE(rebuilt, first);
  EXPECT_EQ(rebuilt->cells, first->cells);
  EXPECT_EQ(cache.realm, equal);
}

}  // namespace
}  // namespace ov_sim::systems::law
