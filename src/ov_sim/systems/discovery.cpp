/*
 * On its ticks the system lists the players taking part, then passes over that list twice: first
 * for waystones, then for fog and marks. All players write to one `Found`, so what one finds is
 * found for all, and the first in the list gets the event. During the second pass the grid's
 * vectors are lent to the rules, so cells must be read through `LentGrid` until its block ends.
 */
#include "ov_sim/systems/discovery.hpp"

#include "ov_rules/discovery.hpp"

#include <algorithm>
#include <utility>

namespace ov_sim::systems::travel {

namespace {

// Height is ignored, and the result must be compared with a squared limit: offsets 6 and 5 give
// 61, within 8 m because 61 is below 64.
double ground_distance_squared(double dx, double dz) { return dx * dx + dz * dz; }

// Lends `Found`'s grid fields to the rules' grid record for the length of a run, by moving them, so that
// revealing allocates nothing; the destructor hands them back.
class LentGrid {
 public:
  // From here until destruction `explored` and `recent` in `found` are moved from and must not be
  // read; `found` must outlive this object.
  explicit LentGrid(world_data::Found& found) : found_(found) {
    grid_.seen = std::move(found.explored);
    grid_.newly_seen = std::move(found.recent);
    grid_.n = found.side;
    grid_.cell = found.cell;
    grid_.origin = found.origin;
    grid_.radius = found.radius;
  }
  // A copy would hand the vectors back a second time and overwrite the first return.
  LentGrid(const LentGrid&) = delete;
  LentGrid& operator=(const LentGrid&) = delete;
  // Only the two vectors go back; the side, cell, origin and radius were copied in and stay
  // unchanged in `found`.
  ~LentGrid() {
    found_.explored = std::move(grid_.seen);
    found_.recent = std::move(grid_.newly_seen);
  }
  ov_rules::discovery::DiscoveryGrid& grid() { return grid_; }

 private:
  world_data::Found& found_;
  ov_rules::discovery::DiscoveryGrid grid_;
};

void find_waystones(const ov_realm::Realm& realm, world_data::Found& found, events::Events& events,
                    std::uint32_t player, const components::Body& body) {
  for (std::uint32_t k = 0; k < realm.discovery_sites.size(); ++k) {
    const ov_realm::Point3& at = realm.discovery_sites[k].position;
    if (ground_distance_squared(at.x - body.x, at.z - body.z) > kFindReach * kFindReach) continue;
    // A waystone is recorded and announced once, even when two players reach it in the same run.
    if (std::find(found.found.begin(), found.found.end(), k) != found.found.end()) continue;
    found.found.push_back(k);
    events::send(events, WaystoneFound{.player = player, .waystone = k});
  }
}

// Lifts the fog around one player and announces the marks within reach whose cells it uncovered. Returns the
// number of cells newly revealed.
std::uint32_t reveal_for(const ov_realm::Realm& realm, ov_rules::discovery::DiscoveryGrid& grid,
                         events::Events& events, std::vector<std::uint32_t>& marks, const components::Body& body) {
  // Already squared. The extra cell keeps marks near the rim as candidates: radius 30 and cell 4
  // would give 34 * 34 = 1156.
  const double reach = (grid.radius + grid.cell) * (grid.radius + grid.cell);
  const std::uint32_t waystone_kind = realm.words().waystone;
  marks.clear();
  for (std::uint32_t m = 0; m < realm.sites.size(); ++m) {
    const ov_realm::RealmSite& mark = realm.sites[m];
    if (ground_distance_squared(mark.x - body.x, mark.z - body.z) > reach || mark.kind == waystone_kind) continue;
    // Must come before the reveal: only marks still hidden now can count as newly uncovered
    // afterwards.
    if (!ov_rules::discovery::is_seen(grid, mark.x, mark.z)) marks.push_back(m);
  }
  const std::uint32_t revealed = ov_rules::discovery::reveal_around(grid, body.x, body.z);
  // With no new cell, none of the collected marks can have come into view.
  if (revealed == 0) return 0;
  for (const std::uint32_t m : marks) {
    // A candidate may lie within reach and still be in fog, so its cell is tested again.
    if (ov_rules::discovery::is_seen(grid, realm.sites[m].x, realm.sites[m].z)) {
      events::send(events, MarkFound{.mark = m});
    }
  }
  return revealed;
}

}  // namespace

void discovery_system(ov_ecs::Res<SimClock> clock, ov_ecs::Res<world_data::Realm> realm, ov_ecs::Res<ids::Ids> ids,
                      ov_ecs::ResMut<world_data::Found> found, ov_ecs::ResMut<events::Events> events,
                      Discoverers players, ov_ecs::Local<DiscoveryScratch> scratch) {
  if (clock->ticks % kDiscoveryEvery != 0 || !*realm || ids->map.empty()) return;
  auto& list = scratch->players;
  list.clear();
  for (const auto& [id, entity] : ids->map) {
    auto row = players.get(entity);
    // Ids whose entity has no matching player row are passed over.
    if (row && std::get<1>(*row).state != kNoDiscoveryState) list.emplace_back(id, entity);
  }
  if (list.empty()) return;
  const ov_realm::Realm& world = *realm->realm;
  world_data::Found& record = *found;
  // The rows are read without a check because each listed entity had one when the list was built,
  // earlier in this run.
  for (const auto& [id, entity] : list) find_waystones(world, record, *events, id, std::get<0>(*players.get(entity)));
  std::uint64_t revealed = 0;
  {
    LentGrid lent(record);
    for (const auto& [id, entity] : list) {
      revealed += reveal_for(world, lent.grid(), *events, scratch->marks, std::get<0>(*players.get(entity)));
    }
    // Places already discovered are inserted again without effect, so the walk is skipped when no
    // cell changed.
    if (revealed > 0) {
      for (std::uint32_t q = 0; q < world.places.size(); ++q) {
        const ov_realm::Point& centre = world.places[q].centre;
        if (ov_rules::discovery::is_seen(lent.grid(), centre.x, centre.z)) record.discovered.insert(q);
      }
    }
  }
  // Has to follow the block above, whose end puts `recent` back into the record.
  world_data::bound_recent(record);
}

}  // namespace ov_sim::systems::travel
