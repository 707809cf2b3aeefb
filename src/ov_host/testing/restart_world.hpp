// This file defines `restart_simulation`, for fuzz targets that run far more inputs than they could build
// simulations for: it empties a simulation's world and builds it anew as `new_simulation` builds a new one,
// keeping the schedules, which take longer to build than most inputs take to run.
//
//   static ov_sim::Simulation& sim = *new ov_sim::Simulation(ov_sim::new_simulation(record));  // once
//   ov_host::testing::restart_simulation(sim, record);  // before every input: as new
//   ov_host::testing::restart_simulation(sim, record, true);  // the same, its ground and chunks kept
//
// Traps:
// - What the world holds after a restart equals what a new simulation's does, but for the entity handles
//   (each a generation on; the slots in a new world's order only when no entity was despawned before the
//   restart), the change ticks (later ones) and the tables: a query walks the tables in the order the world
//   first made them, which may differ from a new world's. A handle of an entity from before names nothing.
// - The resources dropped besides the build's own are those the simulation inserts after its build (the waves
//   and the run of a Waves game, the host's kept events). A caller that inserts one of its own drops it itself.
#pragma once

#include "ov_sim/builder.hpp"

namespace ov_host::testing {

// Despawns every entity of `sim`'s world, drops the resources the simulation inserts after its build, and
// inserts every starting resource and event channel from `record` again; the last step's events go too. With
// `keep_ground` the ground stays, with the chunks added to it, their records and their climb grids (nothing
// in play changes them): as a simulation whose ground and chunks were just installed again, the chunks' arrival
// waiting for the next tick, their climb grids already filed (a tick files them before anything reads them).
void restart_simulation(ov_sim::Simulation& sim, const ov_sim::OptionsRecord& record, bool keep_ground = false);

}  // namespace ov_host::testing
