#include "ov_sim/systems/fighters/commands.hpp"

#include "ov_sim/components.hpp"

#include <utility>

namespace ov_sim::systems::fighters {

void queue_insert_stationary(ov_ecs::Commands& commands, ov_ecs::Entity fighter) {
  commands.entity(fighter).insert(components::Stationary{});
}

void queue_remove_stationary(ov_ecs::Commands& commands, ov_ecs::Entity fighter) {
  commands.entity(fighter).remove<components::Stationary>();
}

void queue_insert_own_motion(ov_ecs::Commands& commands, ov_ecs::Entity fighter) {
  commands.entity(fighter).insert(OwnMotion{});
}

void queue_remove_own_motion(ov_ecs::Commands& commands, ov_ecs::Entity fighter) {
  commands.entity(fighter).remove<OwnMotion>();
}

void queue_insert_rider(ov_ecs::Commands& commands, ov_ecs::Entity fighter, std::uint32_t horse, std::uint8_t seat) {
  commands.entity(fighter).insert(riding::Rider{.horse = horse, .passenger = seat != 0});
}

void set_rider_way(FightersParam& fp, ov_ecs::Entity fighter, mounted::RiderWay way) {
  if (auto held = fp.ways.get(fighter)) {
    std::get<0>(*held) = std::move(way);
    return;
  }
  fp.commands.entity(fighter).insert(std::move(way));
}

void set_reins(FightersParam& fp, ov_ecs::Entity horse, const riding::Reins& reins) {
  if (auto held = fp.horses.get(horse)) std::get<2>(*held) = reins;
}

}  // namespace ov_sim::systems::fighters
