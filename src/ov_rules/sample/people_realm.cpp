/*
 * Fills one realm record by appending to flat lists that refer to each other by index: a place to
 * its run of buildings, a building to an interior, a household to its persons. The adders return
 * the numbers that later calls take, so a place comes before its buildings and households, and a
 * household before its persons. `build` then copies the record and derives the per-place lists,
 * leaving the builder usable.
 */
#include "ov_rules/sample/people_realm.hpp"

#include "ov_base/fatal.hpp"
#include "ov_realm/sample/realm_text.hpp"

#include <algorithm>
#include <vector>

namespace ov_rules::sample {

// This must be the first text added: index 0 then means no text, as `indoor` uses it for a spot
// without work.
PeopleRealmBuilder::PeopleRealmBuilder() { text(""); }

std::uint32_t PeopleRealmBuilder::text(std::string_view text) { return ov_realm::sample::realm_text(realm_, text); }

ov_realm::InteriorSpot PeopleRealmBuilder::indoor(std::string_view activity, std::string_view work, double x, double z,
                                                  std::int32_t claim, std::int32_t order, std::int32_t fixture) {
  return {.activity = text(activity),
          .work = work.empty() ? 0u : text(work),
          .at = {x, 0, z},
          .dir_x = 0,
          .dir_z = 1,
          .room = 0,
          .value_a = claim,
          .value_b = order,
          .fixture = fixture,
          .point_b = {x, z + 0.6},
          .height_b = 0.2,
          .spot_flag = true};
}

std::uint32_t PeopleRealmBuilder::add_place(ov_realm::RealmPlace place) {
  // The run starts at the present end of the building list, so a place that gets buildings must be
  // added after all buildings of earlier places.
  place.first_building = static_cast<std::uint32_t>(realm_.buildings.size());
  place.building_count = 0;
  realm_.places.push_back(std::move(place));
  return static_cast<std::uint32_t>(realm_.places.size() - 1);
}

std::uint32_t PeopleRealmBuilder::add_building(std::uint32_t place, ov_realm::RealmBuilding building) {
  ov_realm::RealmPlace& p = realm_.places.at(place);
  // The run must end where the list ends, or the new building would fall outside it. Two places
  // added together at the start both begin at 0; after one building for the first, the second
  // fails with 0 + 0 against 1.
  if (p.first_building + p.building_count != realm_.buildings.size()) {
    ov_base::fatal("the buildings of place {} must be added one after the other", place);
  }
  building.place = place;
  realm_.buildings.push_back(building);
  return p.building_count++;
}

std::uint32_t PeopleRealmBuilder::add_interior(std::uint32_t place, std::uint32_t building,
                                               ov_realm::RealmInterior interior) {
  const ov_realm::RealmPlace& p = realm_.places.at(place);
  realm_.interiors.push_back(std::move(interior));
  // Graphs grow in step with interiors, so one index serves both lists.
  realm_.indoor_graphs.emplace_back();
  const auto index = static_cast<std::uint32_t>(realm_.interiors.size() - 1);
  // The building number counts within the place: number 2 in a run starting at 9 is entry 11.
  realm_.buildings.at(p.first_building + building).interior = index;
  return index;
}

std::uint32_t PeopleRealmBuilder::add_household(std::uint32_t place, ov_realm::Household household) {
  household.place = place;
  realm_.households.push_back(std::move(household));
  return static_cast<std::uint32_t>(realm_.households.size() - 1);
}

std::uint32_t PeopleRealmBuilder::add_person(std::uint32_t household, ov_realm::RealmPerson person) {
  ov_realm::Household& h = realm_.households.at(household);
  person.household = household;
  person.place = h.place;
  realm_.persons.push_back(person);
  const auto index = static_cast<std::uint32_t>(realm_.persons.size() - 1);
  h.members.push_back(index);
  return index;
}

ov_realm::PlaceSpots& PeopleRealmBuilder::layout(std::uint32_t place) {
  // Growing the list can move its entries, so a reference from an earlier call must not be used
  // after a call for a higher place.
  if (realm_.place_spots.size() <= place) realm_.place_spots.resize(place + 1);
  return realm_.place_spots[place];
}

ov_realm::RealmNet& PeopleRealmBuilder::walk(std::uint32_t place) {
  if (realm_.nets.size() <= place) realm_.nets.resize(place + 1);
  return realm_.nets[place];
}

std::shared_ptr<const ov_realm::Realm> PeopleRealmBuilder::build() const {
  auto r = std::make_shared<ov_realm::Realm>(realm_);
  if (r->nets.size() < r->places.size()) r->nets.resize(r->places.size());
  r->places_persons.assign(r->places.size(), {});
  r->places_households.assign(r->places.size(), {});
  for (std::uint32_t i = 0; i < r->persons.size(); ++i) r->places_persons.at(r->persons[i].place).push_back(i);
  for (std::uint32_t i = 0; i < r->households.size(); ++i) r->places_households.at(r->households[i].place).push_back(i);
  return r;
}

ov_realm::RealmNet walk_record(ov_realm::Path nodes,
                               std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> edges,
                               std::vector<ov_realm::Path> polygons, std::uint32_t exempt_lo, std::uint32_t exempt_hi) {
  // Sized here because `nodes` is moved away below.
  std::vector<std::vector<std::uint32_t>> adjacent(nodes.size());
  for (const auto& [a, b] : edges) {
    adjacent.at(a).push_back(b);
    adjacent.at(b).push_back(a);
  }
  ov_realm::RealmNet net;
  net.nodes = std::move(nodes);
  // The neighbours of node i lie from `offsets[i]` up to `offsets[i + 1]`. Edges 0–1 and 1–2 over
  // three nodes give offsets 0, 1, 3, 4 and neighbours 1, 0, 2, 1. Sorting makes the result
  // independent of the order of the edges.
  net.offsets = {0};
  for (auto& list : adjacent) {
    std::sort(list.begin(), list.end());
    net.neighbours.insert(net.neighbours.end(), list.begin(), list.end());
    net.offsets.push_back(static_cast<std::uint32_t>(net.neighbours.size()));
  }
  net.lines = std::move(polygons);
  net.value_a = exempt_lo;
  net.value_b = exempt_hi;
  return net;
}

ov_realm::Path square(double x, double z, double h) {
  return {{x - h, z - h}, {x + h, z - h}, {x + h, z + h}, {x - h, z + h}};
}

}  // namespace ov_rules::sample
