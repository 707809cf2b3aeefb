// This file defines `loose_horses`, which moves every horse without a rider: it stands and wanders around its
// anchor, comes to its owner when called, bolts after throwing its rider, and holds still at the edge of the
// loaded world (ridden horses too). Like the reins it only sets heading, speed and horizontal velocity.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/tuning.hpp"

#include <optional>

namespace ov_sim::systems::horse {

// Where a loose horse's owner is: the owner's body and, when aboard, the boat.
struct OwnerInfo {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double radius = 0.0;
  std::optional<boating::Boat> boat{};
};

// One loose horse's tick. Draws from `rng` only in the stand and walk modes: one draw each tick, two more
// when the mode changes.
void loose_horse_step(const Tuning& tuning, SimRng& rng, ::ov_sim::riding::Horse& horse, components::Body& body,
                      const collision::Footing& footing, const std::optional<OwnerInfo>& owner);

// Turns `body` toward (px, pz) by at most the turn limit at `speed` for one tick; no smoothing.
void turn_horse_toward(const Tuning& tuning, double speed, components::Body& body, double px, double pz);

using LooseHorses = ov_ecs::Query<components::Body&, ::ov_sim::riding::Horse&, const collision::Footing&,
                                  ov_ecs::Without<components::Player>>;
using HorseOwners = ov_ecs::Query<const components::Body&, const fighting::Combat&,
                                  ov_ecs::Option<const boating::Aboard&>, ov_ecs::With<components::Player>>;

// Place: set `OtherBodies`, second. Horses in ascending id order, so the draws are in id order.
void loose_horses(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<ground::Ground> ground, ov_ecs::Res<ids::Ids> ids,
                  ov_ecs::ResMut<SimRng> rng, ov_ecs::Res<boating::Boats> boats, LooseHorses horses,
                  HorseOwners owners);

// The same pass on plain values.
void loose_all(const Tuning& tuning, const ground::WorldAccess& world, const ids::Ids& ids, SimRng& rng,
               const boating::Boats& boats, const LooseHorses& horses, const HorseOwners& owners);

}  // namespace ov_sim::systems::horse
