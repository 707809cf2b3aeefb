// This file defines how a person of the realm joins a fight and leaves it. A person does not fight in its own
// body: `enlist_fighter` gives it a fresh simulation id and a `PendingFighter` (param.hpp) that
// `spawn_pending_fighters` later makes a being of kind `kKindFighter`; `dismiss_fighter` removes the being,
// keeps its wounds for the rest of the day and hands the person back; `leave_horse` takes a mounted fighter off
// its horse. The people side learns of each through its orders: a hold by the fighter's id on enlisting, a
// release where the fighter stood on dismissal. Which persons join or leave, and why, is the callers'.
//
// A person is free (no entry in `Fights::fighters`), pending (an entry and a pending record, no being yet) or
// fighting (an entry naming a live fighter).
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_realm/realm.hpp"
#include "ov_rules/people/roles.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"
#include "ov_sim/systems/fighters/param.hpp"

#include <cstdint>

namespace ov_sim::systems::fighters {

// How a dismissed fighter leaves, as the people side is told (`people::ReleaseHow`): calm, afraid of its
// target, or still held.
inline constexpr std::uint8_t kLeaveCalm = 0;
inline constexpr std::uint8_t kLeaveAfraid = 1;
inline constexpr std::uint8_t kLeaveHeld = 2;

// The radius of a fighter's body, metres.
inline constexpr double kFighterRadius = 0.36;

// A fighter's full health by its resolve: 150 for the watch, more by 30 % for each player past the first;
// 80 for resolve 1; 45 for anyone else.
double full_health(std::uint8_t work_class, std::uint64_t players);

// The action state a fighter takes when it enters `mode` (`Foe::state`): stand off at ease, fight ready,
// flee fleeing, hold post going to the post, the others ready.
std::uint8_t action_for_mode(std::uint8_t mode);

// Moves a fighter that is not downed or dead into `mode` against `target` (the mode-change tick moves only
// when the mode changes) and sets its action as the mode asks.
void change_mode(PersonFight& fight, fighting::Foe& foe, std::uint8_t mode, std::uint32_t target, std::int64_t tick);

// Enlists person `person` in `mode` against `target`, or changes the mode and target of a person already
// enlisted; `players` is the number of player views. A fallen person, one not in `People`, gone, or indoors
// with no hold on it, is left alone.
void enlist_fighter(FightersParam& fp, combat::FightParam& fight, std::uint64_t players, std::uint32_t person,
                    std::uint8_t mode, std::uint32_t target, std::uint64_t tick);

// Dismisses a fighter with a leave code (an outcome of its mode): the being goes, the person is handed back
// where the fighter stood. A dead fighter is left lying.
void dismiss_fighter(FightersParam& fp, combat::FightParam& fight, ov_ecs::Entity fighter, std::uint8_t leave);

// Takes a mounted fighter off its horse and stands it beside the horse, which is left loose where it stands.
void leave_horse(combat::FightParam& fight, HorsesQuery& horses, ov_ecs::Entity fighter);

// Spawns every pending fighter of `fp`, in ascending person id, on an entity reserved now, and enters its id
// in `Ids`; the map is left empty. A fighter spawned to hold a post (mode 3) is `Stationary` from the start;
// one spawned on horseback gets a fresh `RiderWay`.
void spawn_pending_fighters(FightersParam& fp, combat::FightParam& fight);

}  // namespace ov_sim::systems::fighters
