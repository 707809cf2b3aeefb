// This file defines `order_shot_targets`, the system that gives a person who is not fighting yet a fight order
// against the shooter when an arrow or a spell in flight is about to pass through it. The order is carried out
// by `carry_out_fight_orders` in the next tick's `Foes` set.
//
// Place: set `Projectiles`, after the projectiles system has flown this tick's shots.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/records/people.hpp"

namespace ov_sim::systems::fighters {

// How far ahead a shot is followed: three ticks of flight, in seconds.
inline constexpr double kShotLookAhead = 3.0 / 30.0;
// A shot passing nearer than this to a person on the ground plane is on target, metres.
inline constexpr double kShotOnTarget = 0.7;
// The height band of a person over its feet that a shot must fly through, metres (both bounds open).
inline constexpr double kShotBelowFeet = 0.3;
inline constexpr double kShotAboveFeet = 2.1;

// Whether a shot flying from (x, y, z) with ground velocity (vx, vz) passes within reach of a person standing
// at (px, pz) with its feet at `foot` over the next three ticks.
bool shot_on_target(const fighting::Projectile& shot, double px, double pz, double foot);

// For every projectile in flight, in list order, and every person in record order who is present, free, out of
// doors and not already fighting: appends an order that the person fight the shooter (style 0, stand off)
// when the shot is on target. Neither side is de-duplicated: a shot that stays on target for two ticks gives
// two orders.
void order_shot_targets(ov_ecs::Res<fighting::Projectiles> projectiles, ov_ecs::Res<people::People> people,
                        ov_ecs::Res<Fights> fights, ov_ecs::Res<ground::Ground> ground,
                        ov_ecs::ResMut<FightOrders> orders);

}  // namespace ov_sim::systems::fighters
