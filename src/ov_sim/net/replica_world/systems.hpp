// This file defines the systems that only a replica world runs: `replica_teams`, which rebuilds the cart
// teams from the people of the newest snapshot (a local game keeps them with its people systems), and
// `replica_vitals`, the players' health and mana step, which a local game runs inside its swing system. The
// dead reckoning of remote beings, `reckon_remote_bodies`, lives with the replica's records in
// net/replica/remote.hpp.
//
// This folder holds the replica world, the schedule and the systems that stand above the views (the team
// rebuild reads the people as the client view shows them); net/replica below it holds only the replica's
// records and their decoding, which the views read. Both keep the namespace `ov_sim::net::replica`.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"
#include "ov_sim/systems/teams.hpp"
#include "ov_sim/view/people_views.hpp"

#include <vector>

namespace ov_sim::net::replica {

struct Replica;

// The person views `replica_teams` works from, kept from run to run (cleared, not freed).
struct TeamsScratch {
  std::vector<view::PersonView> views;
};

// Rebuilds `Teams` once per clock tick from the people of the replica's newest snapshot, placed at the
// clock's tick: every person walking beside a cart (act 33, not at a height of its own) keeps or gets a team,
// the others lose theirs. Does nothing without `Replica` or `Teams` (the snapshot application takes the
// replica out while it replays), or when the first team was already updated at this tick or a later one (the
// clock was set back by a snapshot). With no applied snapshot, or a ring slot holding another tick, every team
// is removed.
void replica_teams(ov_ecs::Res<SimClock> clock, ov_ecs::Res<ground::Ground> ground,
                   ov_ecs::Option<ov_ecs::Res<Replica>> replica,
                   ov_ecs::Option<ov_ecs::ResMut<systems::people::team::Teams>> teams,
                   ov_ecs::Local<TeamsScratch> scratch);

// The entities `replica_vitals` steps, kept from run to run (cleared, not freed).
struct VitalsScratch {
  std::vector<ov_ecs::Entity> entities;
};

// Runs the vitals step for every player, in ascending id order; ids whose entity is gone or no player are
// passed over.
void replica_vitals(systems::combat::FightParam fight, ov_ecs::Local<VitalsScratch> scratch);

}  // namespace ov_sim::net::replica
