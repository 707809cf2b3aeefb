#include "ov_realm/respawn.hpp"

#include "ov_base/fatal.hpp"

#include <limits>
#include <string_view>

namespace ov_realm {

namespace {

// The clearance in front of a shrine: it starts at half the shrine's depth plus this much...
constexpr double kShrineClearance = 3.0;
// ...and steps out by this much while the point is still inside the place's outline...
constexpr double kShrineStep = 1.0;
// ...for at most this far...
constexpr double kShrineSearch = 16.0;
// ...and once outside (or at the end of the search) this much more, so the knight does not stand on the line.
constexpr double kShrineMargin = 1.5;
// The steps of the search. Counting them as well as comparing with the search's end keeps the loop finite
// when the depth is so large (or not a number) that adding a metre no longer changes it.
constexpr int kShrineSteps = 16;

double squared_distance(double x, double z, Point p) {
  const double dx = p.x - x;
  const double dz = p.z - z;
  return dx * dx + dz * dz;
}

// Whether `p` lies inside `ring` (the last point joining the first), by the parity of the edges that cross
// the line z = p.z strictly beyond p.x.
bool inside_ring(const Path& ring, Point p) {
  bool inside = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const Point a = ring[i];
    const Point b = ring[j];
    if ((a.z > p.z) == (b.z > p.z)) continue;
    const double crossing = a.x + (p.z - a.z) * (b.x - a.x) / (b.z - a.z);
    if (crossing > p.x) inside = !inside;
  }
  return inside;
}

bool inside_any(const std::vector<Path>& rings, Point p) {
  for (const Path& ring : rings) {
    if (!ring.empty() && inside_ring(ring, p)) return true;
  }
  return false;
}

// The point `d` metres in front of `shrine`, along its local z axis.
Point in_front(const RealmBuilding& shrine, double d) {
  return Point{shrine.origin.x + shrine.rot_sin * d, shrine.origin.z + shrine.rot_cos * d};
}

// Where a knight comes back at `shrine` of `place`: in front of it, just outside the place's outline.
Point before_shrine(const RealmPlace& place, const RealmBuilding& shrine) {
  double d = shrine.footprint_size.z / 2.0 + kShrineClearance;
  const double limit = d + kShrineSearch;
  if (place.outlines_a.empty()) return in_front(shrine, d + kShrineMargin);
  for (int steps = 0; inside_any(place.outlines_a, in_front(shrine, d)); ++steps) {
    d += kShrineStep;
    if (!(d < limit) || steps + 1 == kShrineSteps) return in_front(shrine, d);
  }
  return in_front(shrine, d + kShrineMargin);
}

// The place's first building whose kind text is "shrine", or null.
const RealmBuilding* shrine_of(const Realm& realm, const RealmPlace& place, std::uint32_t index) {
  if (std::uint64_t{place.first_building} + place.building_count > realm.buildings.size()) {
    ov_base::fatal("place {}: buildings past the list", index);
  }
  for (std::uint32_t b = 0; b < place.building_count; ++b) {
    const RealmBuilding& building = realm.buildings[place.first_building + b];
    if (realm.text(building.kind) == "shrine") return &building;
  }
  return nullptr;
}

bool is_settlement(std::string_view kind) { return kind == "village" || kind == "city" || kind == "town"; }

}  // namespace

RespawnPlace nearest_respawn_place(const Realm* realm, std::span<const std::uint32_t> found,
                                   const std::set<std::uint32_t>& discovered, double x, double z) {
  RespawnPlace choice{.name = "the shrine"};
  if (realm == nullptr) return choice;
  const double centre = realm->header.centre;
  choice.point = realm->header.centre_point.value_or(Point{centre, centre});

  double best = std::numeric_limits<double>::infinity();
  for (const std::uint32_t index : found) {
    if (index >= realm->discovery_sites.size()) continue;
    const DiscoverySite& landmark = realm->discovery_sites[index];
    const Point at{landmark.position.x, landmark.position.z};
    const double d2 = squared_distance(x, z, at);
    if (!(d2 < best)) continue;
    best = d2;
    choice = RespawnPlace{.name = std::string(realm->text(landmark.name)), .point = at, .from_found = 1};
  }

  for (const std::uint32_t index : discovered) {
    if (index >= realm->places.size()) continue;
    const RealmPlace& place = realm->places[index];
    if (is_settlement(realm->text(place.kind))) {
      const double d2 = squared_distance(x, z, place.centre);
      if (!(d2 < best)) continue;
      best = d2;
      choice = RespawnPlace{.name = std::string(realm->text(place.name)), .point = place.centre};
      continue;
    }
    const RealmBuilding* shrine = shrine_of(*realm, place, index);
    if (shrine == nullptr) continue;
    // Compared by the place's centre, not by the point in front of the shrine.
    const double d2 = squared_distance(x, z, place.centre);
    if (!(d2 < best)) continue;
    best = d2;
    choice = RespawnPlace{
        .shrine = shrine->origin, .name = std::string(realm->text(place.name)), .point = before_shrine(place, *shrine)};
  }
  return choice;
}

}  // namespace ov_realm
