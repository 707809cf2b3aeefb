// This file defines the wake system `wake_sleepers`, which ends the sleep of players restored from a save
// (`ov_sim::save::Wake`): it holds each sleeper still until the ground around its saved spot is loaded, then
// puts it down there at its saved heading, clears its footing and climbing, brings back its horses with fresh
// ids and raises `PlayerWoke`. It is the only system of the set `Wake`.
// The events named here are declared in records/act_events.hpp, below the systems, where the presentation reads them.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/act_events.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/save.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::systems::acts {

// Half the side of the square that must be loaded around a saved spot before its sleeper wakes, metres.
inline constexpr double kWakeLoadedAround = 24.0;

using Sleepers =
    ov_ecs::Query<ov_ecs::Entity, const components::Id&, components::Body&, components::Player&,
                  const save::Wake&, ov_ecs::Option<collision::Footing&>, ov_ecs::Option<climb::Climber&>>;

// The sleepers of a run in ascending id order; kept between runs for its storage.
struct SleeperScratch {
  std::vector<std::pair<std::uint32_t, ov_ecs::Entity>> list{};
};

// The wake system. Horses are spawned through commands; their ids enter `Ids` at once.
void wake_sleepers(ov_ecs::Res<ground::Ground> ground, ov_ecs::Res<world_data::Realm> realm,
                   ov_ecs::Res<Tuning> tuning, ov_ecs::ResMut<ids::Ids> ids, ov_ecs::ResMut<events::Events> events,
                   ov_ecs::Commands commands, Sleepers sleepers, ov_ecs::Local<SleeperScratch> scratch);

}  // namespace ov_sim::systems::acts
