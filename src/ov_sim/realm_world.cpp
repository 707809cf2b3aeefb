#include "ov_sim/realm_world.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_realm/queries.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace ov_sim {

using ov_realm::Realm;
using ov_realm::RealmBuilding;
using ov_realm::RealmInterior;

namespace {

constexpr double kBuildingCell = 32.0;  // side of a cell of the building index, metres
constexpr double kBuildingSpare = 4.0;  // a building reaches this far past half its diagonal
constexpr double kBoundsSlack = 0.01;   // a floor counts this far outside the interior's bounds
constexpr double kAreaSlack = 0.05;     // a floor area holds a point this far outside its box
constexpr double kBelowFloor = 0.4;     // a body this far under a floor area's floor is still in it
constexpr double kStoreyHeight = 2.6;   // ... and at most this far above it, below the area's top
constexpr double kCapStep = 0.6;        // floors more than this above the cap are passed over
constexpr double kRealmEdgeMargin = 300.0;
constexpr std::size_t kShortList = 20;
// The most cells one building is filed under: a square of 1 km. Only a damaged realm has larger
// buildings; they are kept apart and tested on every query, so the answers stay the same.
constexpr std::int64_t kMaxBuildingCells = 1024;

std::int32_t building_cell(double v) { return ov_base::saturating_cast<std::int32_t>(std::floor(v / kBuildingCell)); }

// The entrance kind of a building of a public interior, by its kind name.
std::uint8_t entrance_kind(std::string_view kind_name) {
  if (kind_name == "inn") return 1;
  if (kind_name == "watchHouse") return 2;
  return 3;
}

const Realm& checked(const std::shared_ptr<const Realm>& realm) {
  if (!realm) ov_base::fatal("a realm world needs a realm");
  return *realm;
}

// The realm's square around (centre, centre).
ov_world::terrain::Bounds play_square(const Realm& realm) {
  const double centre = static_cast<double>(realm.header.centre);
  const double half = realm.header.half_extent;
  return {centre - half, centre - half, centre + half, centre + half};
}

// The realm's play circle, around its anchor point or else (centre, centre).
ov_world::terrain::Arena play_circle(const Realm& realm) {
  const double centre = static_cast<double>(realm.header.centre);
  const ov_realm::Point at = realm.header.centre_point.value_or(ov_realm::Point{centre, centre});
  return {at.x, at.z, realm.header.extra_value};
}

}  // namespace

void RealmWorld::BuildingList::push(std::uint32_t index) {
  if (size_ < inline_.size()) {
    inline_[size_++] = index;
    return;
  }
  if (size_ == inline_.size()) spill_.assign(inline_.begin(), inline_.end());
  spill_.push_back(index);
  ++size_;
}

std::span<std::uint32_t> RealmWorld::BuildingList::items() {
  if (size_ <= inline_.size()) return {inline_.data(), size_};
  return {spill_.data(), size_};
}

void RealmWorld::BuildingList::resize(std::size_t n) {
  if (size_ > inline_.size() && n <= inline_.size()) std::copy_n(spill_.begin(), n, inline_.begin());
  size_ = n;
  if (size_ > inline_.size()) spill_.resize(size_);
}

RealmWorld::RealmWorld(std::shared_ptr<const Realm> realm)
    : PlainWorld(play_square(checked(realm)), play_circle(checked(realm))), realm_(std::move(realm)) {
  for (std::size_t b = 0; b < realm_->buildings.size(); ++b) {
    const RealmBuilding& building = realm_->buildings[b];
    if (!building.interior) continue;
    const auto index = static_cast<std::uint32_t>(b);
    const double reach = reach_of(building);
    const std::int64_t cx0 = building_cell(building.origin.x - reach);
    const std::int64_t cx1 = building_cell(building.origin.x + reach);
    const std::int64_t cz0 = building_cell(building.origin.z - reach);
    const std::int64_t cz1 = building_cell(building.origin.z + reach);
    const std::int64_t columns = cx1 - cx0 + 1;
    const std::int64_t rows = cz1 - cz0 + 1;
    if (columns > kMaxBuildingCells || rows > kMaxBuildingCells || columns * rows > kMaxBuildingCells) {
      wide_buildings_.push_back(index);
      continue;
    }
    for (std::int64_t cx = cx0; cx <= cx1; ++cx) {
      for (std::int64_t cz = cz0; cz <= cz1; ++cz)
        building_cells_[{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz)}].push_back(index);
    }
  }
}

double RealmWorld::reach_of(const RealmBuilding& building) const {
  const double sx = building.footprint_size.x;
  const double sz = building.footprint_size.z;
  return 0.5 * std::sqrt(sx * sx + sz * sz) + kBuildingSpare;
}

const RealmBuilding& RealmWorld::building(std::uint64_t index) const {
  if (index >= realm_->buildings.size()) ov_base::fatal("building index past the realm's buildings");
  return realm_->buildings[index];
}

const RealmInterior& RealmWorld::interior_of(const RealmBuilding& building) const {
  const std::uint32_t index = *building.interior;
  if (index >= realm_->interiors.size() || index >= realm_->indoor_graphs.size())
    ov_base::fatal("interior index past the realm's interiors");
  return realm_->interiors[index];
}

void RealmWorld::collect_near(double x, double z, double radius, BuildingList& list) const {
  const std::int32_t cx0 = building_cell(x - radius);
  const std::int32_t cx1 = building_cell(x + radius);
  const std::int32_t cz0 = building_cell(z - radius);
  const std::int32_t cz1 = building_cell(z + radius);
  const auto take = [&](const std::vector<std::uint32_t>& cell) {
    for (const std::uint32_t b : cell) list.push(b);
  };
  if (cx1 >= cx0 && cz1 >= cz0) {
    // Column by column while there are fewer columns than filed cells; a wider range (a huge radius) walks
    // the filed cells instead, so no query counts through billions of empty columns.
    if (static_cast<std::int64_t>(cx1) - cx0 < static_cast<std::int64_t>(building_cells_.size())) {
      for (std::int64_t cx = cx0; cx <= cx1; ++cx) {
        const auto column = static_cast<std::int32_t>(cx);
        for (auto it = building_cells_.lower_bound({column, cz0});
             it != building_cells_.end() && it->first.first == column && it->first.second <= cz1; ++it)
          take(it->second);
      }
    } else {
      for (auto it = building_cells_.lower_bound({cx0, cz0}); it != building_cells_.end() && it->first.first <= cx1;
           ++it) {
        if (it->first.second >= cz0 && it->first.second <= cz1) take(it->second);
      }
    }
  }
  take(wide_buildings_);

  const std::span<std::uint32_t> items = list.items();
  if (items.size() > kShortList) {
    std::sort(items.begin(), items.end());
  } else {
    for (auto it = items.begin(); it != items.end(); ++it) {
      for (auto k = it; k != items.begin() && *k < *(k - 1); --k) std::iter_swap(k, k - 1);
    }
  }
  const auto unique_end = std::unique(items.begin(), items.end());
  const auto kept_end = std::remove_if(items.begin(), unique_end, [&](std::uint32_t b) {
    const RealmBuilding& near = building(b);
    const double dx = x - near.origin.x;
    const double dz = z - near.origin.z;
    return !(std::sqrt(dx * dx + dz * dz) <= reach_of(near) + radius);
  });
  list.resize(static_cast<std::size_t>(kept_end - items.begin()));
}

void RealmWorld::buildings_near(double x, double z, double radius, std::vector<std::uint32_t>& out) const {
  BuildingList list;
  collect_near(x, z, radius, list);
  const std::span<std::uint32_t> items = list.items();
  out.assign(items.begin(), items.end());
}

// The realm world has no second ground layer.
std::uint8_t RealmWorld::second_class_at(double, double) const { return 0; }

std::optional<ground::PlainPatch> RealmWorld::plain_patch(double x0, double z0, double x1, double z1,
                                                          double reach) const {
  if (!(std::isfinite(x0) && std::isfinite(z0) && std::isfinite(x1) && std::isfinite(z1) && x0 <= x1 && z0 <= z1))
    return std::nullopt;
  // The disc around the rectangle's middle, a centimetre wider than its half diagonal, files every building a
  // point of it would meet.
  const double half_x = (x1 - x0) / 2;
  const double half_z = (z1 - z0) / 2;
  BuildingList near;
  collect_near(x0 + half_x, z0 + half_z, std::sqrt(half_x * half_x + half_z * half_z) + 0.01, near);
  if (!near.items().empty()) return std::nullopt;
  return PlainWorld::plain_patch(x0, z0, x1, z1, reach);
}

std::optional<double> RealmWorld::raised_top_at(double x, double z, std::optional<double> cap) const {
  const std::optional<double> terrain = PlainWorld::raised_top_at(x, z, cap);
  std::optional<double> floor;
  BuildingList near;
  collect_near(x, z, 0.0, near);
  for (const std::uint32_t b : near.items()) {
    const RealmBuilding& home = building(b);
    const RealmInterior& inside = interior_of(home);
    const ov_realm::Point local = home.to_local({x, z});
    const ov_realm::Rect& bounds = inside.bounds;
    if (!(local.x >= bounds.min_x - kBoundsSlack && local.x <= bounds.max_x + kBoundsSlack &&
          local.z >= bounds.min_z - kBoundsSlack && local.z <= bounds.max_z + kBoundsSlack))
      continue;
    for (const ov_realm::InteriorFloor& f : inside.floors) {
      const ov_realm::Rect& box = f.area;
      if (!(local.x >= box.min_x && local.x <= box.max_x && local.z >= box.min_z && local.z <= box.max_z)) continue;
      double height = f.height_start;
      if (f.height_start != f.height_end) {
        const double t = f.axis != 0 ? (local.z - box.min_z) / (box.max_z - box.min_z)
                                     : (local.x - box.min_x) / (box.max_x - box.min_x);
        height = f.height_start + (f.height_end - f.height_start) * t;
      }
      height += home.base_height;
      // An upper storey out of a body's step is passed over, so it cannot hide the floor the body is on.
      if (cap && height > *cap + kCapStep) continue;
      floor = floor ? ov_base::max_num(*floor, height) : height;
    }
  }
  if (terrain && floor) return ov_base::max_num(*terrain, *floor);
  return terrain ? terrain : floor;
}

std::optional<ground::RoomHit> RealmWorld::room_at(double x, double y, double z) const {
  BuildingList near;
  collect_near(x, z, 1.0, near);
  for (const std::uint32_t b : near.items()) {
    const RealmBuilding& home = building(b);
    const RealmInterior& inside = interior_of(home);
    const ov_realm::Point local = home.to_local({x, z});
    const double h = y - home.base_height;
    for (std::size_t k = 0; k < inside.rooms.size(); ++k) {
      const ov_realm::InteriorRoom& area = inside.rooms[k];
      const ov_realm::Rect& box = area.area;
      if (!(local.x >= box.min_x - kAreaSlack && local.x <= box.max_x + kAreaSlack &&
            local.z >= box.min_z - kAreaSlack && local.z <= box.max_z + kAreaSlack))
        continue;
      if (h < area.floor - kBelowFloor) continue;
      if (h > ov_base::min_num(area.top, area.floor + kStoreyHeight)) continue;
      if (home.place >= realm_->places.size()) ov_base::fatal("building's place past the realm's places");
      const std::uint32_t first = realm_->places[home.place].first_building;
      ground::RoomHit hit;
      if (area.link >= 0) hit.floor_number = static_cast<std::uint32_t>(area.link);
      hit.room = (home.place << 11) + (b - first);
      hit.floor = static_cast<std::uint32_t>(k);
      hit.floor_flag = area.room_flag ? 1 : 0;
      hit.interior_flag = inside.open_flag ? 1 : 0;
      return hit;
    }
  }
  return std::nullopt;
}

void RealmWorld::doors_near(double x, double y, double z, double r, std::vector<ground::DoorHit>& out) const {
  PlainWorld::doors_near(x, y, z, r, out);
  for (ground::DoorHit& door : out) {
    const std::uint32_t place = door.room_key >> 11;
    const std::uint32_t room = door.room_key & 0x7ff;
    if (place >= realm_->places.size() || room >= realm_->places[place].building_count) continue;
    const RealmBuilding& home = building(std::uint64_t{realm_->places[place].first_building} + room);
    if (!home.interior) continue;
    const RealmInterior& inside = interior_of(home);
    if (door.entrance) {
      door.building_kind = inside.open_flag ? entrance_kind(realm_->text(home.kind)) : 0;
      continue;
    }
    // An inner door belongs to whoever its floor area belongs to, whatever the chunk says of it.
    door.owner.reset();
    if (door.floor_index >= 0 && static_cast<std::size_t>(door.floor_index) < inside.rooms.size()) {
      const std::int32_t number = inside.rooms[static_cast<std::size_t>(door.floor_index)].link;
      if (number >= 0) door.owner = static_cast<std::uint32_t>(number);
    }
    door.building_kind = 0;
  }
}

double RealmWorld::edge_margin() const { return kRealmEdgeMargin; }

bool RealmWorld::near_way(double x, double z) const { return ov_realm::near_walls(*realm_, x, z); }

std::unique_ptr<RealmWorld> interiors_world(std::shared_ptr<const Realm> realm) {
  return std::make_unique<RealmWorld>(std::move(realm));
}

void install_interiors_world(ov_ecs::World& world, std::shared_ptr<const Realm> realm) {
  world.insert_resource(ground::Ground{interiors_world(std::move(realm))});
}

}  // namespace ov_sim
