/*
 * Turns the id map into the tick's watcher list and steps the life id counter. The map is walked
 * in its own order and nothing is sorted afterwards, so the list's ascending ids rest on that
 * order.
 */
#include "ov_sim/residency.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"

namespace ov_sim::residency {

std::uint32_t take_life_id(LifeIds& ids) {
  const std::uint32_t v = ids.next;
  if (v == 0) ov_base::fatal("ids past zero");
  // Unsigned addition wraps, so 0xFFFFFFFF gives w = 0, which the comparison below sends back to
  // 2^31.
  const std::uint32_t w = v + 1u;
  // At most 2^31 after the step means v was the last id (or, against the invariant, below 2^31): wrap back.
  ids.next = w <= kFirstLifeId ? kFirstLifeId : w;
  return v;
}

void rebuild_watchers(const ids::Ids& ids, const WatcherPlayers& players, Watchers& watchers) {
  watchers.list.clear();
  for (const auto& [id, entity] : ids.map) {
    const auto player = players.get(entity);
    if (!player) continue;
    const auto& [who, body, combat] = *player;
    if (combat.state > kLastUpState) continue;
    // Heading 0 faces −z, and heading pi/2 faces −x.
    watchers.list.push_back(Watcher{.x = body.x,
                                    .z = body.z,
                                    .facing_x = -ov_base::sin(body.heading),
                                    .facing_z = -ov_base::cos(body.heading),
                                    .id = who.value});
  }
}

void watchers_system(ov_ecs::Res<ids::Ids> ids, ov_ecs::ResMut<Watchers> watchers, WatcherPlayers players) {
  rebuild_watchers(*ids, players, *watchers);
}

}  // namespace ov_sim::residency
