// This file defines the rob system `rob_fighters`: a player who presses interact right beside the body of a
// person fallen in a fight (within 1.9 m across the ground and less than 1.5 m above or below) searches it.
// The system takes the press (`UseTaken`) and writes a `law::RobEntry` into `law::Robs`; the law, later in
// the tick, shows the player what the body carries and hands it over on a second search.
//
// It runs third in the `Interact` set: after the use system, whose presses it leaves alone, and before the
// keeper talks, the board reading and the fixtures, which see the presses it took.
//
// Names: the fights' records that name a body are the `fighters::Fights::fallen` entries, the body being the
// fallen fighter (`Fallen::fighter`, 0 once the body is gone). A rob record's two tags are the fighter's
// realm person index (`PersonFight::person`) and the dead person's town (`Fallen::town`), which the law's
// `RobEntry` calls `person` and `place`; its robbed flag is the entry's `take`.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/systems/items/use_taken.hpp"
#include "ov_sim/systems/law/state.hpp"
#include "ov_sim/world_data.hpp"

namespace ov_sim::systems::items {

// How far a press reaches for a body across the ground, and the height difference it must stay below.
inline constexpr double kRobReach = 1.9;
inline constexpr double kRobHeight = 1.5;

using RobbingPlayers = ov_ecs::Query<const components::Id&, const components::Body&, const fighting::Combat&,
                                     ov_ecs::Option<const ::ov_sim::riding::Rider&>, ov_ecs::With<components::Player>>;
using FallenFighters = ov_ecs::Query<const components::Id&, const components::Body&, const fighters::PersonFight&,
                                     ov_ecs::Without<components::Player>>;

// Place: set `Interact`, row 3.
void rob_fighters(ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<world_data::Realm> realm,
                  ov_ecs::ResMut<UseTaken> taken, ov_ecs::ResMut<law::Robs> robs, ov_ecs::Res<ids::Ids> ids,
                  RobbingPlayers players, FallenFighters bodies, ov_ecs::Res<fighters::Fights> fights);

}  // namespace ov_sim::systems::items
