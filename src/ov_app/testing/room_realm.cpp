/*
 * Puts the realm together by hand, with each building pointing at one shared interior, so the
 * caller's origins decide only how many buildings there are and where they stand.
 */
#include "ov_app/testing/room_realm.hpp"

#include <cstdint>

namespace ov_app::testing {

ov_realm::Realm room_realm(std::span<const std::array<double, 2>> origins) {
  ov_realm::Realm realm;
  ov_realm::RealmPlace place;
  place.building_count = static_cast<std::uint32_t>(origins.size());
  realm.places.push_back(place);
  ov_realm::RealmInterior interior;
  interior.bounds = {0.0, 0.0, 4.0, 4.0};
  ov_realm::InteriorRoom room;
  room.area = {0.0, 0.0, 4.0, 4.0};
  room.floor = 0.0;
  room.top = 3.0;
  interior.rooms.push_back(room);
  realm.interiors.push_back(interior);
  for (const std::array<double, 2>& origin : origins) {
    ov_realm::RealmBuilding building;
    building.origin = {origin[0], origin[1]};
    // An index into realm.interiors, which holds just the one interior pushed above.
    building.interior = 0;
    realm.buildings.push_back(building);
  }
  return realm;
}

}  // namespace ov_app::testing
