/*
 * Answers questions about a realm by reading its lists directly: the searches walk a whole list,
 * and the lookups index straight into one. Places and buildings are tied by runs, as a place holds
 * the start and length of its slice of the building list; the way graph slices its neighbour list
 * by offsets in the same manner. Distances are compared squared, so no search takes a root. Spans
 * and pointers handed out refer into the realm and hold only while it lives unchanged.
 */
#include "ov_realm/queries.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>

namespace ov_realm {

// Scans in list order, which is what makes the indices increase. The comparison is strict: radius
// 10 with margin 5 misses a point exactly 15 away.
std::vector<std::uint32_t> places_at(const Realm& realm, double x, double z, double margin) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < realm.places.size(); ++i) {
    const RealmPlace& p = realm.places[i];
    const double reach = p.radius + margin;
    const double dx = p.centre.x - x;
    const double dz = p.centre.z - z;
    if (reach * reach > dx * dx + dz * dz) out.push_back(static_cast<std::uint32_t>(i));
  }
  return out;
}

std::span<const RealmBuilding> buildings_of(const Realm& realm, std::uint32_t place) {
  if (place >= realm.places.size()) {
    ov_base::fatal("index out of bounds: the len is {} but the index is {} (places)", realm.places.size(), place);
  }
  const RealmPlace& p = realm.places[place];
  return std::span<const RealmBuilding>(realm.buildings).subspan(p.first_building, p.building_count);
}

// Key 2049 splits into place 1, position 1. The position is checked against the place's own count,
// since a larger one would land in the run of another place.
const RealmBuilding* building_by_key(const Realm& realm, std::uint32_t key) {
  const std::uint32_t place = key / 2048;
  const std::uint32_t n = key % 2048;
  if (place >= realm.places.size()) return nullptr;
  const RealmPlace& p = realm.places[place];
  if (n >= p.building_count) return nullptr;
  return &realm.buildings[p.first_building + n];
}

// One index serves both lists, so interiors and indoor graphs must stay parallel. It is not
// checked here: the building has to come from this realm.
std::optional<InteriorAndGraph> interior_of(const Realm& realm, const RealmBuilding& building) {
  if (!building.interior) return std::nullopt;
  const std::uint32_t i = *building.interior;
  return InteriorAndGraph{&realm.interiors[i], &realm.indoor_graphs[i]};
}

std::span<const std::uint32_t> way_neighbours(const Realm& realm, std::uint32_t node) {
  const WayGraph& g = realm.way_graph;
  // Node i's slice ends at offset i + 1, so a valid node needs one more offset after its own.
  // Widening before the addition keeps the largest 32-bit node from wrapping to 0 and passing.
  if (static_cast<std::size_t>(node) + 1 >= g.offsets.size()) {
    ov_base::fatal("index out of bounds: the len is {} but the index is {} (way-graph nodes)", g.nodes.size(), node);
  }
  return std::span<const std::uint32_t>(g.neighbours).subspan(g.offsets[node], g.offsets[node + 1] - g.offsets[node]);
}

bool near_walls(const Realm& realm, double x, double z) {
  for (const WallLine& wall : realm.wall_lines) {
    // Kinds other than 0 and 1 keep this reach whatever their width. A kind 1 wall of width 16
    // reaches 16 / 1.6 + 60 = 70.
    double reach = 6.0;
    if (wall.kind == 0) reach = 0.45 * wall.width + 60.0;
    if (wall.kind == 1) reach = wall.width / 1.6 + 60.0;
    for (std::size_t i = 0; i + 1 < wall.line.size(); ++i) {
      const Point a = wall.line[i];
      const Point b = wall.line[i + 1];
      const double dx = b.x - a.x;
      const double dz = b.z - a.z;
      const double length2 = dx * dx + dz * dz;
      // t places the closest point along the segment, clamped to its ends. A segment of zero
      // length keeps t at 0, which avoids dividing by zero and measures from its start.
      double t = 0.0;
      if (length2 > 0.0) {
        t = ((x - a.x) * dx + (z - a.z) * dz) / length2;
        if (t < 0.0) t = 0.0;
        if (t > 1.0) t = 1.0;
      }
      const double px = a.x + t * dx - x;
      const double pz = a.z + t * dz - z;
      if (reach * reach > px * px + pz * pz) return true;
    }
  }
  for (const WallRing& ring : realm.wall_rings) {
    const double reach = 1.25 * ring.radius;
    const double dx = ring.centre.x - x;
    const double dz = ring.centre.z - z;
    if (reach * reach > dx * dx + dz * dz) return true;
  }
  return false;
}

std::uint32_t level_at(const Realm& realm, double x, double z) {
  // An empty grid has to leave here, because n - 1 below would wrap.
  if (!realm.level_grid || realm.level_grid->side == 0) return 1;
  const LevelGrid& g = *realm.level_grid;
  const std::uint64_t n = g.side;
  const double last = static_cast<double>(n - 1);
  // A NaN coordinate counts as below the grid.
  const auto grid_coordinate = [&](double v) {
    // Values sit at cell centres, hence the half: with origin 0 and cell 10, coordinate 5 gives 0
    // and 10 gives 0.5. Clamping to the first and last centre also keeps the casts to an index in
    // range.
    const double c = (v - g.origin) / g.cell - 0.5;
    return std::min(ov_base::max_num(c, 0.0), last);
  };
  const double gx = grid_coordinate(x);
  const double gz = grid_coordinate(z);
  const double fx0 = std::floor(gx);
  const double fz0 = std::floor(gz);
  const auto ix = static_cast<std::uint64_t>(fx0);
  const auto iz = static_cast<std::uint64_t>(fz0);
  // On the last row or column the second sample has weight 0 but is still read, so its index must
  // stay inside the grid.
  const std::uint64_t ix1 = std::min(ix + 1, n - 1);
  const std::uint64_t iz1 = std::min(iz + 1, n - 1);
  const double fx = gx - fx0;
  const double fz = gz - fz0;
  const auto level = [&](std::uint64_t row, std::uint64_t column) {
    return static_cast<double>(g.levels[column + n * row]);
  };
  const double v = (1.0 - fz) * (level(iz, ix) * (1.0 - fx) + level(iz, ix1) * fx) +
                   fz * (level(iz1, ix) * (1.0 - fx) + level(iz1, ix1) * fx);
  const std::uint32_t r = ov_base::saturating_cast<std::uint32_t>(std::floor(v + 0.5));
  return r >= 2 ? r : 1;
}

std::optional<std::uint32_t> nearest_named_point(const Realm& realm, double x, double z) {
  std::optional<std::uint32_t> best;
  double best_d2 = 0;
  for (std::size_t i = 0; i < realm.named_points.size(); ++i) {
    const double dx = realm.named_points[i].x - x;
    const double dz = realm.named_points[i].z - z;
    const double d2 = dx * dx + dz * dz;
    // The strict comparison keeps the earlier of two equally near points.
    if (!best || d2 < best_d2) {
      best = static_cast<std::uint32_t>(i);
      best_d2 = d2;
    }
  }
  return best;
}

std::optional<std::string_view> named_point_name(const Realm& realm, std::uint32_t index) {
  if (index >= realm.named_points.size()) return std::nullopt;
  return realm.text(realm.named_points[index].name);
}

}  // namespace ov_realm
