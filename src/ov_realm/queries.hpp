// This file defines the queries over a decoded `Realm` that recur across the game: the places around a
// point, a place's buildings, a building by key, a building's interior, way-graph neighbours, nearness to
// the realm's walls, the level at a point and the nearest named point. All are pure reads of the immutable
// record, safe from any thread, and allocate at most their result list.
#pragma once

#include "ov_realm/realm.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ov_realm {

// The indices, increasing, of the places whose radius plus `margin` reaches strictly past the point.
std::vector<std::uint32_t> places_at(const Realm& realm, double x, double z, double margin);

// The run of buildings that belongs to place `place`. A place index past the places stops the program.
std::span<const RealmBuilding> buildings_of(const Realm& realm, std::uint32_t place);

// The building named by a building key (place index * 2048 + position in the place's run), or null.
const RealmBuilding* building_by_key(const Realm& realm, std::uint32_t key);

// A building's interior together with its indoor graph.
struct InteriorAndGraph {
  const RealmInterior* interior;
  const IndoorGraph* graph;
};

// The interior and indoor graph of a building of this realm, or nothing when it has no interior.
std::optional<InteriorAndGraph> interior_of(const Realm& realm, const RealmBuilding& building);

// The neighbours of a way-graph node. A node index past the way graph stops the program.
std::span<const std::uint32_t> way_neighbours(const Realm& realm, std::uint32_t node);

// True when the point lies within the reach of one of the realm's wall lines or wall rings.
bool near_walls(const Realm& realm, double x, double z);

// The level grid sampled bilinearly at the point and rounded half up; at least 1, and 1 without a grid.
std::uint32_t level_at(const Realm& realm, double x, double z);

// The index of the named point nearest to (x, z) (the earlier one of equally near points), or nothing when
// the realm has none.
std::optional<std::uint32_t> nearest_named_point(const Realm& realm, double x, double z);

// The name of named point `index`: nothing past the list, the empty text for a name past the table.
std::optional<std::string_view> named_point_name(const Realm& realm, std::uint32_t index);

}  // namespace ov_realm
