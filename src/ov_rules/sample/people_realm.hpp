// This file defines a builder of small decoded realms for the sample world's people, the people rules' tests
// and benchmarks: places with their building runs, interiors, households and persons, with the per-place lists
// the decoder derives (residents, households, a walk record per place) filled in as the decoder would.
// It builds the record in memory; the realm file's own round trip is tested with the realm reader.
#pragma once

#include "ov_realm/realm.hpp"

#include <cstdint>
#include <memory>
#include <string_view>

namespace ov_rules::sample {

class PeopleRealmBuilder {
 public:
  // Starts with the empty text at index 0.
  PeopleRealmBuilder();

  // The index of `text` in the text table, added on first use.
  std::uint32_t text(std::string_view text);

  // Adds a place; its buildings must be added one after the other.
  std::uint32_t add_place(ov_realm::RealmPlace place = {});
  // Adds a building to `place` and returns its building number within the place.
  std::uint32_t add_building(std::uint32_t place, ov_realm::RealmBuilding building = {});
  // Gives building number `building` of `place` an interior (with an empty indoor graph).
  std::uint32_t add_interior(std::uint32_t place, std::uint32_t building, ov_realm::RealmInterior interior);
  // Adds a household of `place`.
  std::uint32_t add_household(std::uint32_t place, ov_realm::Household household = {});
  // Adds a person to `household`, living at the household's place.
  std::uint32_t add_person(std::uint32_t household, ov_realm::RealmPerson person = {});

  // An indoor spot for `activity` (and its `work`, none when empty) at (x, z) on the floor, facing +z, in room
  // 0, claimed by household slot `claim` (−1: any) in `order`, at `fixture` (−1: none), its second point 0.6 m
  // along +z at 0.2 m.
  ov_realm::InteriorSpot indoor(std::string_view activity, std::string_view work, double x, double z,
                                std::int32_t claim = -1, std::int32_t order = 0, std::int32_t fixture = -1);

  // The layout lists of `place` (the list of layouts grows to hold it).
  ov_realm::PlaceSpots& layout(std::uint32_t place);
  // The walk record of `place`.
  ov_realm::RealmNet& walk(std::uint32_t place);

  ov_realm::Realm& realm() { return realm_; }

  // The finished record: a walk record per place and the per-place resident and household lists.
  std::shared_ptr<const ov_realm::Realm> build() const;

 private:
  ov_realm::Realm realm_;
};

// A walk record over `nodes` joined by two-way edges between the pairs of `edges`.
ov_realm::RealmNet walk_record(ov_realm::Path nodes,
                               std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> edges,
                               std::vector<ov_realm::Path> polygons = {}, std::uint32_t exempt_lo = 0,
                               std::uint32_t exempt_hi = 0);

// A square obstacle of side 2·h around (x, z).
ov_realm::Path square(double x, double z, double h);

}  // namespace ov_rules::sample
