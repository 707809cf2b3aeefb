// This file defines `carry_out_fight_orders`, the system through which the rest of the simulation brings
// persons into fights and out of them. The shots check and the law append fight orders to `FightOrders`; once
// a tick this system carries them all out in the order they came, enlists every person a player's swing struck
// this tick against that player, and spawns the fighters enlisted but not spawned yet.
//
// The orders keep the law's codes; each stands for one of six deeds:
//
//   code                    deed        fields read
//   FightPlayer (2)         enlist      person, player (the target), style (the mode)
//   StopFighting (3)        dismiss     person, style (the leave code)
//   HoldGatePost (1)        post        x, z, heading, place, building (the post), person, player
//   LeaveGateLine (0)       unpost      person (a post order without a post)
//   StruckDown (5)          stand down  player (the target)
//   WatchHunts (6)          feud        player (the killer), place (the key of the feud)
//   PersonFights (7)        provoke     person, player (the target)
//
// Place: set `Foes` 5, after the nearby index and the foes' systems, before the main fighter system.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"
#include "ov_sim/systems/fighters/param.hpp"

#include <cstdint>
#include <vector>

namespace ov_sim::systems::fighters {

// Ticks a `PersonFights` order keeps the person attacking its target on sight: one minute.
inline constexpr std::uint64_t kProvokedTicks = 1800;
// Body radius of a fighter holding a post, metres.
inline constexpr double kPostRadius = 0.6;

// The lists the system keeps from run to run (cleared, never freed).
struct OrdersScratch {
  std::vector<FightOrder> orders;        // this tick's orders, taken out of `FightOrders`
  std::vector<Strike> strikes;           // this tick's strikes, taken out and put back
  std::vector<PlayerView> views;         // the players of this run
  std::vector<ov_ecs::Entity> standing;  // fighters a stand-down sends home
};

// Carries out one order; `players` is the number of player views.
void carry_out_fight_order(FightersParam& fp, combat::FightParam& fight, OrdersScratch& scratch,
                           std::uint64_t players, const FightOrder& order);

// Without a realm every order and strike of the tick is dropped unread and the pending fighters wait.
// Otherwise: every order in turn, then every strike enlists its person against the striking player standing
// off (the strikes are left for the main fighter system to deliver), then the pending fighters are spawned.
void carry_out_fight_orders(FightersParam fp, combat::FightParam fight, ov_ecs::Local<OrdersScratch> scratch);

}  // namespace ov_sim::systems::fighters
