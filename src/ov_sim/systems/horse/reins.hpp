// This file defines the systems that carry a ridden horse through a tick: `player_riding` hands a mounted
// player's input to the horse's `Reins`, `horse_reins` turns the reins into gait, heading, speed, side-steps
// and jumps, and `riders_follow` puts every rider back on its horse after the bodies have moved. Loose horses
// are `loose_horses`' (loose.hpp); getting off is `dismount` (dismount.hpp).
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/tuning.hpp"

#include <vector>

namespace ov_sim::systems::horse {

// Players that may sit on a horse.
using RidingPlayers = ov_ecs::Query<const components::Id&, components::Body&, components::Player&,
                                    fighting::Combat&, const ::ov_sim::riding::Rider&>;
// Horses whose reins a rider writes.
using ReinedHorses = ov_ecs::Query<const components::Body&, ::ov_sim::riding::Reins&,
                                   ov_ecs::Without<components::Player>>;

// Place: set `PlayerMove`, third (after player controls, before the horse reins).
void player_riding(ov_ecs::Res<ids::Ids> ids, ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<Tuning> tuning,
                   RidingPlayers riders, ReinedHorses horses);

// The same pass on plain values.
void ride_all(const ids::Ids& ids, const resources::Inputs& inputs, const Tuning& tuning, const RidingPlayers& riders,
              const ReinedHorses& horses);

// Horses moved by their reins.
using ReinsHorses = ov_ecs::Query<components::Body&, ::ov_sim::riding::Horse&, const ::ov_sim::riding::Reins&,
                                  const collision::Footing&>;

// The solid list the jump look-ahead refills, kept between runs.
struct ReinsScratch {
  std::vector<ground::Solid> solids;
};

// One ridden horse's tick: gait, turn, speed, side-step and jump. Sends `Dodged` and `Jumped` with `rider`.
void rein_horse(const Tuning& tuning, const ground::WorldAccess& world, events::Events& events,
                components::Body& body, ::ov_sim::riding::Horse& horse, const ::ov_sim::riding::Reins& reins,
                const collision::Footing& footing, std::vector<ground::Solid>& solids);

// Place: set `PlayerMove`, fourth (after the player riding).
void horse_reins(ov_ecs::Res<ids::Ids> ids, ov_ecs::Res<Tuning> tuning, ov_ecs::Res<ground::Ground> ground,
                 ov_ecs::ResMut<events::Events> events, ReinsHorses horses, ov_ecs::Local<ReinsScratch> scratch);

// Riders, and the horses they sit on.
using FollowingRiders =
    ov_ecs::Query<components::Body&, ::ov_sim::riding::Rider&, ov_ecs::Without<::ov_sim::riding::Horse>>;
using FollowedHorses =
    ov_ecs::Query<const components::Body&, ::ov_sim::riding::Horse&, ov_ecs::Without<::ov_sim::riding::Rider>>;

// Place: set `Separate`, fourth (after the fighters' spacing, before keeping bodies aboard).
void riders_follow(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<ids::Ids> ids, FollowingRiders riders,
                   FollowedHorses horses);

// The same pass on plain values.
void follow_all(const Tuning& tuning, const ids::Ids& ids, const FollowingRiders& riders, const FollowedHorses& horses);

}  // namespace ov_sim::systems::horse
