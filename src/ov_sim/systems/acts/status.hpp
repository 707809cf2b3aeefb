// This file defines the combat status system `combat_status`, last of the set `Status`: it advances the
// effects spells leave on foes, brambles (a small blow on the caster's behalf every `bramble_interval`) and
// burning (health every tick, burning out faster in rain), counts down three further effect timers, credits
// the burner with the health his fire took and ends a foe the effects kill.
//
// A foe is killed at most once: its turn ends as soon as it is dead, whether a bramble blow or the burning
// killed it, so that `loot_on_kill` (loot and experience) never runs twice for one foe in a tick.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/records/play_weather.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace ov_sim::systems::acts {

// The skill credited for burning (combat magic, which fire-bolt blows carry) and for bramble blows (nature
// magic).
inline constexpr std::uint8_t kFireSource = 3;
inline constexpr std::uint8_t kBrambleSource = 2;
// The foe kinds that burn and count their timers: dummies, skeletons, wolves, bears; kind 4 is never touched.
inline constexpr std::uint8_t kUntouchedKind = 4;

// The (id, entity) pairs of a run; kept between runs for its storage.
struct StatusScratch {
  std::vector<std::pair<std::uint32_t, ov_ecs::Entity>> list{};
};

// The entities of the fight parameter's foes: the same match as its foe query, so that both walk the same
// tables in the same order and the walk of one names the entity of the other's row. It reads nothing but ids.
using StatusFoeEntities =
    ov_ecs::Query<ov_ecs::Entity, const components::Id&, ov_ecs::With<components::Kind>,
                  ov_ecs::With<components::Body>, ov_ecs::With<components::Health>, ov_ecs::With<fighting::Foe>,
                  ov_ecs::Without<components::Player>>;

// The combat status system.
void combat_status(combat::FightParam fight, ov_ecs::Res<combat::status::PlayWeather> weather,
                   StatusFoeEntities foe_entities, ov_ecs::Local<StatusScratch> scratch);

}  // namespace ov_sim::systems::acts
