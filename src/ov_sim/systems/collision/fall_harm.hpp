// This file defines `apply_fall_hurts`, which hurts the bodies that landed hard this tick: it drains
// `FallHurts` (filled by the body movement just before it) and hurts each body, in the order the movement
// listed them. Until the fighting systems' shared harm routine is here, the harm is the least a blow from
// nobody does: the body's health falls by the amount (not below 0) and a knight's wounds record it.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/records/collision.hpp"

namespace ov_sim::systems::collision {

// The beings fall harm may hurt.
using HurtBodies = ov_ecs::Query<components::Health&, ov_ecs::Option<belongings::Wounds&>>;

// Hurts `entity` by `amount` from nobody. An entity that is gone or has no health is passed over.
void hurt_from_nobody(const HurtBodies& bodies, ov_ecs::Entity entity, double amount);

// The fall harm system.
//
// Place: set `Move`, second of its chain, after the body movement and before the boats.
void apply_fall_hurts(ov_ecs::ResMut<FallHurts> hurts, HurtBodies bodies);

}  // namespace ov_sim::systems::collision
