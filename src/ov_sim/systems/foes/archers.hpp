// This file defines the step of skeleton archers (skeletons whose mind's role is 2): they keep their
// distance from their player, circle, draw their bow and loose an arrow aimed where the player will be,
// appended to `Projectiles` for the projectiles system to fly. Archers hold no engagement slot.
#pragma once

#include "ov_sim/systems/foes/skeletons.hpp"

namespace ov_sim::systems::foes::skeletons {

// The role of an archer in `Mind::role`.
inline constexpr std::uint8_t kArcherRole = 2;

// Where an arrow is aimed before its spread: the heading to the lead point and the launch pitch.
struct ArrowAim {
  double yaw = 0.0;
  double pitch = 0.0;
};

// The pitch that carries a shot at `speed` under `gravity` over `distance` horizontally to a point `rise`
// above the start: the lower of the two arcs, or π/4 when the point is out of range.
double launch_pitch(double speed, double gravity, double distance, double rise);

// The aim of an archer at `body` on `target`: the target's position led twice by its velocity.
ArrowAim aim_arrow(const Tuning& tuning, const components::Body& body, const SkeletonTarget& target);

// The archer's part of a skeleton's step (after the timers). False when the state is none of the archer's
// own (`Waiting`, `Stagger`, ...): the hand-to-hand watchdog and state table take it.
bool archer_step(StepContext& context, SkeletonView& view, const SkeletonTarget* target, double dt);

}  // namespace ov_sim::systems::foes::skeletons
