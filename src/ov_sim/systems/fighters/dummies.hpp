// This file defines `swing_dummies`, the system that runs the training dummies: foes with the `Dummy` marker
// heal to full once they have gone unstruck for a while, turn towards the nearest player they may fight and
// hit back through a small cycle of their own (ready, winding up, recovering), whose strike is resolved like
// any other foe's blow.
//
// Place: set `OtherBodies`, first of the set, before the loose horses.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace ov_sim::systems::fighters {

// The dummies' numbers: the tuning's group 14, fields 9 to 16, which belong to the bodies the `OtherBodies`
// set drives. The table names the first four for an attack in general; in the dummies' own words they are the
// heal delay, the reach, the arc and the damage, and the table leaves the last four unnamed.
namespace dummy_tune {
inline double heal_delay(const Tuning& t) { return t.other_attack_interval; }  // seconds unstruck before whole again
inline double reach(const Tuning& t) { return t.other_attack_reach; }  // metres from the dummy to the target's edge
inline double arc_deg(const Tuning& t) { return t.other_attack_arc; }  // full width of the arc a strike lands in
inline double damage(const Tuning& t) { return t.other_attack_damage; }  // harm of a strike
inline double windup(const Tuning& t) { return t.g14_13; }     // seconds of wind-up
inline double recovery(const Tuning& t) { return t.g14_14; }   // seconds of recovery
inline double cooldown(const Tuning& t) { return t.g14_15; }   // seconds after recovery before the next attack
inline double turn_rate(const Tuning& t) { return t.g14_16; }  // radians a second
}  // namespace dummy_tune

// The dummies' action states.
inline constexpr std::uint8_t kDummyReady = 0;
inline constexpr std::uint8_t kDummyWindup = 4;
inline constexpr std::uint8_t kDummyRecover = 5;
inline constexpr std::uint8_t kDummyRecoverAlt = 6;

// The (id, entity) pairs of one run, kept from run to run so that its storage is reused.
struct DummyScratch {
  std::vector<std::pair<std::uint32_t, ov_ecs::Entity>> beings;
};

// The heading `heading` turned towards the wanted heading `wanted` by at most `max_turn` radians; the
// difference is wrapped into (−π, π] first and the result itself is not wrapped. A negative or NaN
// `max_turn` stops the program.
double turn_towards(double heading, double wanted, double max_turn);

// One tick of every dummy, in ascending id order: a frozen dummy only stops sliding; the others' timers run
// (at half speed while chilled), an unstruck dummy heals after three seconds, and its cycle moves on against
// the nearest player in combat state 10 or below (ties to the smaller id).
void swing_dummies(combat::FightParam fight, ov_ecs::Local<DummyScratch> scratch);

}  // namespace ov_sim::systems::fighters
