// This file defines the three operations through which all fighting changes health: `apply_blow`, a player's
// blow on a foe; `guard_blow`, a player's guard against a blow aimed at it; and `hurt`, harm done to a player by
// anything. They decide guards, damage, flinches, knock-back, down and death, keep the records from which
// experience is paid, and send the events the presentation shows. A blow that kills a foe continues in
// `loot_on_kill` (kills.hpp).
#pragma once

#include "ov_rules/level_finder.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"

#include <cstdint>

namespace ov_sim::systems::combat {

// One blow as the swing or a projectile hands it over.
struct Blow {
  bool heavy = false;         // breaks a foe's guard and staggers it for `stagger_time`
  double stagger_time = 0.0;  // seconds
  bool has_direction = false; // the blow travels its own way (a projectile)
  double direction_x = 0.0;   // that way on the ground; any length
  double direction_z = 0.0;
  bool ranged = false;        // copied into `BlowLanded`
  bool no_flinch = false;     // a light blow that cannot make the foe flinch
  bool unblockable = false;   // the foe's guard is not tested
  bool fire = false;          // copied into `FoeShattered`
  std::uint8_t skill = kNoSkill;  // the skill trained: 0 melee, 1 ranged, 2 nature, 3 combat magic

  static constexpr std::uint8_t kNoSkill = 255;
};

// How a player's guard met a blow.
enum class GuardResult : std::uint8_t { Parried, Blocked, Open };

// Whether a source at (source_x, source_z) stands in front of a defender at (x, z) facing `heading`, within
// half of `arc_deg` of its facing (bounds included).
bool in_guard_arc(double x, double z, double heading, double source_x, double source_z, double arc_deg);

// A player's blow of `damage` (before the level gap, a mark and a shatter) and knock-back `knock` metres on a
// foe. True when it landed (a hit or a kill); false when the attacker is no player, the target no foe or a dead
// one (state 7, or health at or below 0 before the blow), or a light blow met the foe's guard.
bool apply_blow(FightParam& fight, ov_ecs::Entity attacker, ov_ecs::Entity target, double damage, double knock,
                const Blow& blow);

// The same for an attacker already found among the players, whose level-gap factor on the target
// (`level_gap_factor`) the caller has worked out, finding the levels of the award through `levels` (a finder
// over the curve's thresholds): for code that deals many blows in one run.
bool apply_blow(FightParam& fight, PlayerItem player, ov_ecs::Entity attacker, ov_ecs::Entity target,
                double damage, double knock, const Blow& blow, double factor,
                ov_rules::progress::LevelFinder& levels);

// A player's guard against a blow from (source_x, source_z): `Parried` within the parry window, `Blocked`
// (with chip harm, and a broken guard for a heavy blow), or `Open`, when the caller applies the blow in full.
GuardResult guard_blow(FightParam& fight, ov_ecs::Entity player, double source_x, double source_z,
                       std::uint32_t attacker_id, double damage, bool heavy);

// Harm to a player from `source_id` (0 none). With `quiet`, `PlayerHurt` is sent only when the harm takes the
// player to 0. A player already out of the fight (state above 10) is left alone. At 0 health it is downed when
// reviving is on and there are two players or more, else it dies.
void hurt(FightParam& fight, ov_ecs::Entity player, double damage, std::uint32_t source_id, bool quiet);

}  // namespace ov_sim::systems::combat
