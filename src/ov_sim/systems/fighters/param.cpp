/*
 * Builds the list of player views for one run by walking the id map, and finds views and persons
 * again by binary search. The walk yields ascending ids and skipped players leave no gap, so the
 * list can be searched by `find_view` as it stands; sorting it another way would break that.
 */
#include "ov_sim/systems/fighters/param.hpp"

#include <algorithm>

namespace ov_sim::systems::fighters {

void collect_player_views(FightersParam& fp, combat::FightParam& fight, std::vector<PlayerView>& out) {
  out.clear();
  for (const auto& [id, entity] : fight.ids.read().map) {
    const auto player = fight.players.get(entity);
    if (!player) continue;
    const auto& [pid, body, health, combat, vitals, gear] = *player;
    if (combat.state > fighting::kCombatKnockedDown) continue;
    PlayerView view{.vx = body.vx,
                    .vz = body.vz,
                    .x = body.x,
                    .y = body.y,
                    .z = body.z,
                    .heading = body.heading,
                    .radius = body.radius,
                    .entity = entity,
                    .id = id,
                    .footing = 0,
                    .combat = combat.state,
                    .riding = 0};
    if (const auto rider = fp.riders.get(entity)) {
      const riding::Rider& r = std::get<0>(*rider);
      if (r.horse != 0) {
        // Set before the horse is looked up, so a rider whose horse id leads nowhere still counts
        // as riding but keeps its own velocity.
        view.riding = 1;
        const auto horse = fight.ids.read().map.find(r.horse);
        if (horse != fight.ids.read().map.end()) {
          // The horses query excludes foes, so a mount that is one gives nothing here.
          if (const auto mount = fp.horses.get(horse->second)) {
            const components::Body& horse_body = std::get<0>(*mount);
            view.vx = horse_body.vx;
            view.vz = horse_body.vz;
          }
        }
      }
    }
    if (const auto footing = fp.footings.get(entity)) view.footing = std::get<0>(*footing).in_cave;
    out.push_back(view);
  }
}

const PlayerView* find_view(const std::vector<PlayerView>& views, std::uint32_t id) {
  const auto it = std::lower_bound(views.begin(), views.end(), id,
                                   [](const PlayerView& v, std::uint32_t key) { return v.id < key; });
  // With ids 2 and 5, a search for 3 stops at 5, and the equality test turns that into null. The
  // pointer is into `views` and dies when the list is refilled.
  return it != views.end() && it->id == id ? &*it : nullptr;
}

const people::Person* find_person(const people::People& people, std::uint32_t person) {
  const auto it = std::lower_bound(people.persons.begin(), people.persons.end(), person,
                                   [](const people::Person& p, std::uint32_t key) { return p.realm_index < key; });
  return it != people.persons.end() && it->realm_index == person ? &*it : nullptr;
}

}  // namespace ov_sim::systems::fighters
