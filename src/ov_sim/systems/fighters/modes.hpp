// This file defines the fight modes of fighters on foot, one step a tick each: stand off (0), fight (1), flee
// (2), hold post (3), chase (4), downed (6) and dead (7), with the weapon tables and the pieces the mounted
// mode shares (the sight update, the same-ground test and the start of a strike). `run_foot_mode` picks the
// fighter's mode and runs it; the main fighter system calls it for every fighter not mounted once the
// fighter's timers, knock-back and flinch are dealt with.
//
// A mode returns `kContinue` (the fighter fights on) or an outcome 0, 1 or 2 with which the fighter is
// dismissed (`dismiss_fighter`). The modes change the fighter's `Foe` action state:
//
//   2 ready, 3 at ease, 4 wind-up, 5 recovery, 8 block, 9 down, 10 rising, 11 fleeing, 13 to post
//
// and its working `PersonFight` copy, which the main system writes back after the step.
#pragma once

#include "ov_sim/systems/climb/over.hpp"
#include "ov_sim/systems/fighters/fighter.hpp"
#include "ov_sim/systems/fighters/steering.hpp"

#include <array>
#include <cstdint>

namespace ov_sim::systems::fighters {

// The numbers of one weapon class.
struct Weapon {
  double damage = 0.0;
  double recovery = 0.0;       // seconds after a strike
  double wind_up = 0.0;        // seconds before a strike lands
  double reach = 0.0;          // on foot, metres from the target's edge
  double reach_mounted = 0.0;  // from the saddle
};

// The weapon of class `weapon_class` (0 to 6); a class past the table is read as class 6.
const Weapon& weapon_of(std::uint8_t weapon_class);

// How far a fighter gives up the fight when its target draws away: 14 m for the watch, 9 m for anyone else.
double give_up_distance(std::uint8_t work_class);

// The steering and vault contexts of a fighter's step, on the system's solid list.
steering::SteerContext steer_context(FighterStep& step);
climb::over::VaultContext vault_context(FighterStep& step);

// Notes that the fighter sees its target (last seen becomes now): within 3 m always; else within 30 m (18 m
// in the dark) when no building stands across the line. Needs a target.
void sight_update(FighterStep& step);

// Whether the fighter and its target stand on the same ground: the same cave level, or heights within 2 m.
// Needs a target.
bool same_ground(FighterStep& step);

// Starts a strike: wind-up for the weapon's wind-up time, the strike count and heavy flag of weapon class 0
// (every third strike, or one begun from farther than 1.944 m, is heavy), and `AttackWindUp`.
void start_strike(FighterStep& step);

// Tries to plan a vault toward (dx, dz); when one is planned queues `OwnMotion` on the fighter.
bool try_vault(FighterStep& step, double dx, double dz);

// The modes on foot.
ModeOutcome stand_off_mode(FighterStep& step);
ModeOutcome fight_mode(FighterStep& step);
ModeOutcome flee_mode(FighterStep& step);
ModeOutcome hold_post_mode(FighterStep& step);
ModeOutcome chase_mode(FighterStep& step);
ModeOutcome downed_mode(FighterStep& step);
ModeOutcome dead_mode(FighterStep& step);

// Runs the fighter's mode (any mode but mounted; an unknown mode stands off).
ModeOutcome run_foot_mode(FighterStep& step);

}  // namespace ov_sim::systems::fighters
