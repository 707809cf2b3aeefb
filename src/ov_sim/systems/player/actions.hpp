// This file defines `player_actions_system`, which turns each player's input record of the tick into combat
// acts: the three-step sword combo and the charged heavy swing, the raised shield with its block time, the
// dodge, crouching, drawing, sheathing and changing the held slot (sword, bow or a spell page), drawing and
// loosing the bow, and casting and charging spells. A jump press goes to `jump_or_climb` (jump.hpp); the
// spells, shots and heals are spells.hpp's. The blows the swings deal are the blow system's (set `Hits`),
// the arrows and bolts fly in the projectiles system.
//
// Players act one after another in ascending id, so a later one sees what an earlier one did this tick.
//
// Place: set `PlayerActions`, after the horse call and before the players move.
// The events named here are declared in records/swing_events.hpp, below the systems, where the presentation reads them.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/swing_events.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/systems/climb/climbing.hpp"
#include "ov_sim/systems/climb/edges.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"
#include "ov_sim/systems/player/spells.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::systems::player {

// The players the actions move: what `FightParam`'s player query does not hold.
using ActorsQuery = ov_ecs::Query<const collision::Footing&, climb::Climber&, components::Player&,
                                  ov_ecs::Option<const riding::Rider&>>;
// The horses a rider may hold.
using HorseBodies = ov_ecs::Query<const components::Body&, ov_ecs::With<riding::Horse>,
                                  ov_ecs::Without<components::Player>, ov_ecs::Without<fighting::Foe>>;

// The lists the system keeps between ticks (cleared, never freed).
struct ActionScratch {
  std::vector<std::pair<std::uint32_t, ov_ecs::Entity>> order;
  std::vector<ground::Solid> solids;
  std::vector<climb::WallSegment> segments;
};

// The player actions system.
void player_actions_system(combat::FightParam fight, ov_ecs::Res<resources::Inputs> inputs,
                           ov_ecs::ResMut<fighting::Projectiles> projectiles,
                           ov_ecs::Res<ground::OpenDoors> open_doors,
                           ov_ecs::Res<climb::edges::ClimbEdges> edges, ActorsQuery actors, HorseBodies horses,
                           ov_ecs::Local<ActionScratch> scratch);

}  // namespace ov_sim::systems::player
