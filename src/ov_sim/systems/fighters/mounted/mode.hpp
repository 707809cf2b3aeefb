// This file defines `mounted_mode`, the fight mode of a fighter on horseback (mode 5), which the main fighter
// system runs once a tick for every fighter whose `PersonFight::horse` is not 0. The rider never moves its
// own body: it steers its horse through the horse's `Reins`, finds its way with `find_mounted_way` and its
// `RiderWay`, strikes from the saddle with a longer reach while the watch hunts the target by force, catches
// a target that gave in, dismounts when the target is out of a horse's reach, and goes on foot (chase) when
// its horse is lost.
#pragma once

#include "ov_sim/systems/fighters/fighter.hpp"

#include <array>
#include <cstdint>

namespace ov_sim::systems::fighters::mounted {

// The weapon tables by weapon class: damage, recovery and wind-up (seconds), and the reach from the saddle.
struct SaddleWeapon {
  double damage = 0.0;
  double recovery = 0.0;
  double wind_up = 0.0;
  double reach = 0.0;
};
extern const std::array<SaddleWeapon, 7> kSaddleWeapons;

// The gait a rider asks for at distance d from its target: 4 beyond 30 m, 3 beyond 12, 2 beyond 4, else 1.
std::uint8_t chase_gait(double d);

// One step of mode 5 for the fighter of `step`: `kContinue`, or outcome 2 when its target is gone.
ModeOutcome mounted_mode(FighterStep& step);

}  // namespace ov_sim::systems::fighters::mounted
