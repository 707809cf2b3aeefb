// This file defines `build_schedule`, which makes the replica world of an online game: a simulation built as
// a local one is, whose `tick` schedule is replaced by the replica schedule, the reduced list of systems that
// act for the local player, keep bodies apart and on the ground, carry remote beings forward and advance the
// weather and the clock. Everything else (people, law, trade, foes, life, graves, upkeep) reaches the replica
// only through snapshots, but for the trade tables, which are the realm's own and which
// `install_replica_trade_data` builds. The world holds a fresh `Replica` and the local player's entity.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/schedule.hpp"

#include <cstdint>
#include <span>

namespace ov_sim::net::replica {

// The replica schedule's places, in running order. Within a chained set each row runs after the one above
// it; the two rows of `PlayerItems` are not ordered against each other.
std::span<const SystemRow> replica_system_rows();

// An empty simulation schedule holding the replica's systems, not yet built.
ov_ecs::Schedule new_replica_schedule();

// Builds the replica world of the player `own_id` from the options a local game would be built from. A
// replica schedule that does not build stops the program with "the replica's schedule doesn't build: " and
// the framework's description.
Simulation build_schedule(const OptionsRecord& record, std::uint32_t own_id);

// Builds the trade tables of the realm installed in a replica world (`world_data::Realm`), as a local game's
// trade sites build them on its first tick, or leaves them empty for a realm without trade. The replica runs no
// trade system, yet its views read the tables: who keeps a shop (the prompt to talk), what a talk's title names.
// The play feed calls it whenever it installs a realm into a replica.
void install_replica_trade_data(ov_ecs::World& world);

// Lists the city gates of the realm installed in a replica world (`world_data::Realm`) in its `Gatehouses`, as
// the law lists them on a local game's first tick, or none without a realm. The replica runs no law, yet its
// body movement holds the local player at a gate the snapshots say is shut. The play feed calls it beside
// `install_replica_trade_data`.
void install_replica_gates(ov_ecs::World& world);

// What makes a world built as a local one's the replica world of the player `own_id`: local ids from
// `kLocalIdBase`, a fresh `Replica`, and the player's entity. `build_schedule` ends with it.
void start_replica(ov_ecs::World& world, std::uint32_t own_id);

}  // namespace ov_sim::net::replica
