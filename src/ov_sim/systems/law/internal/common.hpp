// This file defines what the law's steps share and no other library sees: the voices and paces of its
// orders and lines, the reaches it sends guards over, and three small look-ups of realm data.
#pragma once

#include "ov_base/fatal.hpp"
#include "ov_realm/realm.hpp"
#include "ov_rules/items.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_sim::systems::law::internal {

// `PersonCall::kind` of the law's lines: said in an ordinary voice, or called out.
inline constexpr std::uint8_t kSaid = 3;
inline constexpr std::uint8_t kCalledOut = 4;
// People order paces, m/s.
inline constexpr double kWalkingPace = 2.6;
// The sub-kind of a walk to a point (people order kind 2).
inline constexpr std::uint8_t kWalkSub = 9;
// Free guards are sent from this far after a player a deed made known.
inline constexpr double kGuardReach = 220.0;

// Whether realm place `place` has residents: its household list is not empty.
// Whether (x, z) lies within `reach` of (px, pz) on the ground: exactly std::hypot(x − px, z − pz) <= reach.
// The square round the point is tested first, which spares the long walks over every person the dear hypot:
// the distance is never below the longer of its two legs, and a leg that is not a number fails both tests.
inline bool within_reach(double x, double z, double px, double pz, double reach) {
  const double dx = x - px;
  const double dz = z - pz;
  if (!(std::fabs(dx) <= reach && std::fabs(dz) <= reach)) return false;
  return std::hypot(dx, dz) <= reach;
}

inline bool has_residents(const ov_realm::Realm& realm, std::uint32_t place) {
  return place < realm.places_households.size() && !realm.places_households[place].empty();
}

// The item kind of an item key the law names; a key the rules lack stops the program.
inline std::uint8_t kind_of(std::string_view key) {
  const std::optional<ov_rules::items::ItemKind> kind = ov_rules::items::find_item_kind(key);
  if (!kind) ov_base::fatal("no item kind \"{}\"", key);
  return *kind;
}

// The interior of a realm building, null when it has none or its index is past the list.
inline const ov_realm::RealmInterior* building_interior(const ov_realm::Realm& realm,
                                                        const ov_realm::RealmBuilding& building) {
  if (!building.interior || *building.interior >= realm.interiors.size()) return nullptr;
  return &realm.interiors[*building.interior];
}

}  // namespace ov_sim::systems::law::internal
