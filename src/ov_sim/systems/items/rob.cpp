#include "ov_sim/systems/items/rob.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ov_sim::systems::items {

namespace {

const resources::PlayerInput* rob_input_of(const resources::Inputs& inputs, std::uint32_t player) {
  const auto it = std::lower_bound(inputs.list.begin(), inputs.list.end(), player,
                                   [](const resources::PlayerInput& in, std::uint32_t id) { return in.player < id; });
  return it != inputs.list.end() && it->player == player ? &*it : nullptr;
}

// Lists `player` in `taken`, keeping the list ascending: the use system may have listed higher ids already.
void take_press(UseTaken& taken, std::uint32_t player) {
  const auto at = std::lower_bound(taken.ids.begin(), taken.ids.end(), player);
  if (at == taken.ids.end() || *at != player) taken.ids.insert(at, player);
}

}  // namespace

void rob_fighters(ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<world_data::Realm> realm,
                  ov_ecs::ResMut<UseTaken> taken, ov_ecs::ResMut<law::Robs> robs, ov_ecs::Res<ids::Ids> ids,
                  RobbingPlayers players, FallenFighters bodies, ov_ecs::Res<fighters::Fights> fights) {
  if (!*realm || fights->fallen.empty()) return;
  const std::size_t persons = (*realm)->persons.size();
  for (const auto& [id, entity] : ids->map) {
    const auto player = players.get(entity);
    if (!player) continue;
    const auto& [player_id, body, combat, rider] = *player;
    const resources::PlayerInput* input = rob_input_of(*inputs, player_id.value);
    if (input == nullptr || !input->interact_pressed) continue;
    if (combat.state >= fighting::kCombatDown || (rider != nullptr && rider->horse != 0)) continue;
    if (taken->contains(player_id.value)) continue;

    double best = kRobReach;
    const fighters::PersonFight* victim = nullptr;
    std::uint32_t victim_id = 0;
    std::uint32_t victim_town = 0;
    for (const auto& [person, fallen] : fights->fallen) {
      if (fallen.fighter == 0) continue;
      const auto found = ids->map.find(fallen.fighter);
      if (found == ids->map.end()) continue;
      const auto other = bodies.get(found->second);
      if (!other) continue;
      const auto& [other_id, other_body, fight] = *other;
      const double d = std::hypot(other_body.x - body.x, other_body.z - body.z);
      // Strict comparisons: a later body at the same distance stays out, and a NaN distance never wins.
      if (best > d && std::fabs(other_body.y - body.y) < kRobHeight) {
        best = d;
        victim = &fight;
        victim_id = other_id.value;
        victim_town = fallen.town;
      }
    }
    // The law looks the person up in the realm's persons and stops the program on a bad index; a body that
    // names no person of this realm cannot be searched.
    if (victim == nullptr || victim->person >= persons) continue;
    take_press(*taken, player_id.value);
    robs->list.push_back(law::RobEntry{.player = player_id.value,
                                       .body = victim_id,
                                       .person = victim->person,
                                       .place = victim_town,
                                       .take = victim->robbed});
  }
}

}  // namespace ov_sim::systems::items
