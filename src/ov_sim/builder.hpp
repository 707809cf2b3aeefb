// This file defines `Simulation` and `new_simulation`, the one entry that creates a simulation: given a game's
// `OptionsRecord` it returns a fresh world in which every simulation resource already holds its starting value,
// together with the `tick` and `paused` schedules, both built against the world. Whatever depends on the realm,
// the player or the network is added by the caller afterwards (the world access, the realm, the player).
//
// The resources are inserted in the order of `starting_steps`, one row per resource or event channel, whether
// or not its type exists yet; a row without an insert is skipped until the code that owns the type lands.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_rules/progress.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/level_curve.hpp"
#include "ov_sim/options.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ov_sim {

struct Tuning;

// A simulation: its world, the two schedules that advance it, and the output of the last step. (The
// simulation interface calls it `Sim` and the last two fields together its step output.)
struct Simulation {
  ov_ecs::World world;
  // The schedule called "tick": the 20 chained sets and their systems, run once per tick of 1/30 s.
  ov_ecs::Schedule tick_schedule{"tick"};
  // The schedule called "paused": the item and trade systems, which apply one player action while the world
  // stands still.
  ov_ecs::Schedule paused_schedule{"paused"};
  // The events drained after the last step.
  std::vector<events::Event> last_events;
  // `ticks` of `SimClock` after the last step.
  std::uint64_t last_tick = 0;
};

// Creates a simulation from `record` (`ov_sim::new` elsewhere: `new` cannot name a C++ function). A schedule that does
// not build stops the program with "the tick schedule doesn't build: " or "the paused schedule doesn't build: " and the
// framework's description of the error. The record is not checked: its codes must be valid.
Simulation new_simulation(const OptionsRecord& record);

// What a step of the build has at hand.
struct BuildContext {
  ov_ecs::World& world;
  const OptionsRecord& record;
  const Tuning& tuning;  // built with the defaults and the options before any step
};

// One step of the build: a resource to insert or an event channel to open, with the code that does it, or
// null while its type does not exist yet.
struct StartingStep {
  std::string_view what;
  void (*run)(BuildContext& context);
};

// The steps of the build in order: the 63 starting resources (the wave state and the run only in a waves
// game) and, between them, the 22 listens of the event channels.
std::span<const StartingStep> starting_steps();

// The progress parameters of a tuning table: its level-curve group, in order.
ov_rules::progress::ProgressParams progress_params(const Tuning& tuning);

}  // namespace ov_sim
