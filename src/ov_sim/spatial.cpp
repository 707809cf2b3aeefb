#include "ov_sim/spatial.hpp"

#include <cmath>

#include "ov_base/numeric.hpp"

namespace ov_sim::spatial {

namespace internal {

std::int64_t cell_of(double v) { return ov_base::saturating_cast<std::int64_t>(std::floor(v * 0.25)); }

}  // namespace internal

std::uint64_t cell_key(double x, double z) { return cell_key_of(internal::cell_of(x), internal::cell_of(z)); }

void rebuild(Nearby& nearby, const ids::Ids& ids, const IndexedBeings& beings) {
  nearby.entries.clear();
  nearby.cells.clear();
  nearby.players.clear();

  for (const auto& [id, entity] : ids.map) {
    const auto item = beings.get(entity);
    if (!item) continue;
    const auto& [kind, body, combat, foe] = *item;
    // Combat decides for a being that has both: a foe that is up fights on whatever its foe state says.
    bool active = true;
    if (combat != nullptr) {
      active = combat->state < fighting::kCombatDown;
    } else if (foe != nullptr) {
      active = foe->state != fighting::kFoeKilled;
    }
    nearby.entries.push_back({
        .position = {body.x, body.y, body.z},
        .velocity = {body.vx, body.vy, body.vz},
        .radius = body.radius,
        .entity = entity,
        .id = id,
        .kind = kind.code,
        .active = active,
    });
  }

  for (std::uint32_t i = 0; i < nearby.entries.size(); ++i) {
    const NearbyEntry& entry = nearby.entries[i];
    nearby.cells.push_back({cell_key(entry.position[0], entry.position[2]), i});
    if (entry.kind == components::kKindPlayer) nearby.players.push_back(i);
  }
  // (key, entry) is a total order, so any sort gives the same list.
  if (nearby.cells.size() >= 2) {
    std::sort(nearby.cells.begin(), nearby.cells.end(), [](const NearbyCell& a, const NearbyCell& b) {
      return a.key != b.key ? a.key < b.key : a.entry < b.entry;
    });
  }
}

void rebuild_nearby(ov_ecs::Res<ids::Ids> ids, ov_ecs::ResMut<Nearby> nearby, IndexedBeings beings) {
  rebuild(*nearby, *ids, beings);
}

}  // namespace ov_sim::spatial
