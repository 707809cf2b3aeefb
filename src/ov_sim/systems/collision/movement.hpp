// This file defines `move_bodies`, the one place where bodies are carried through the world each tick: it
// integrates the horizontal velocity, keeps the body out of solids, slides it along rises it cannot step up,
// keeps bodies that shun deep water out of it, lands it on its floor, lets it fall or float, and records its
// `Footing`. It measures falls with `measure_fall` and lists the harm of hard landings in `FallHurts`, which
// `apply_fall_hurts` (next in the chain) drains. Velocities are chosen elsewhere, before the `Move` set.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/records/gates.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/tuning.hpp"

#include <cstdint>
#include <vector>

namespace ov_sim::systems::collision {

// The standing height of a body of `kind` (a ridden horse stands taller with its rider), m.
double body_height(const Tuning& tuning, components::Kind kind, bool ridden_horse);

// The rise per metre from which ground does not end a fall (the body slides down it).
double slip_slope(const Tuning& tuning);

// Measures a kind-0 body's fall at the end of its tick and writes `footing.fall`; returns the harm of a
// landing that ends a fall, 0 when none. `combat_down`: the body's combat state is down (11 or more).
double measure_fall(const ground::WorldAccess& world, const Tuning& tuning, const components::Body& body,
                    Footing& footing, bool combat_down);

// The bodies the movement visits.
using MovedBodies =
    ov_ecs::Query<ov_ecs::Entity, const components::Id&, const components::Kind&, components::Body&, Footing&,
                  ov_ecs::Has<components::Stationary>, ov_ecs::Has<RefusesDeepWater>,
                  ov_ecs::Option<const fighting::Combat&>, ov_ecs::Option<const riding::Rider&>,
                  ov_ecs::Option<const boating::Aboard&>, ov_ecs::Option<riding::Horse&>,
                  ov_ecs::Option<const climb::Climber&>, ov_ecs::Has<fighters::OwnMotion>>;

// The solid list the movement refills for every body, kept between runs.
struct MoveScratch {
  std::vector<ground::Solid> solids;
  std::vector<ov_world::waves::Lake> lakes;  // the lakes handed to the wave sampling
};

// The body movement system: every body in ascending id order, once per tick.
//
// Place: set `Move`, first of its chain, before the fall harm.
void move_bodies(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<ground::Ground> ground,
                 ov_ecs::Res<ground::OpenDoors> open_doors, ov_ecs::Res<ids::Ids> ids,
                 ov_ecs::Res<law::Gatehouses> gates, ov_ecs::Option<ov_ecs::Res<boating::WaterWaves>> waves,
                 ov_ecs::ResMut<events::Events> events, ov_ecs::ResMut<FallHurts> hurts, MovedBodies bodies,
                 ov_ecs::Local<MoveScratch> scratch);

// The same pass on plain values, for code outside a schedule. Without `waves` the water lies still.
void move_all(const Tuning& tuning, const ground::WorldAccess& world, const ground::OpenDoors& open_doors,
              const law::Gatehouses& gates, const boating::WaterWaves* waves, const ids::Ids& ids,
              events::Events& events, FallHurts& hurts, const MovedBodies& bodies, MoveScratch& scratch);

}  // namespace ov_sim::systems::collision
