// This file defines the simulation step, the one call through which the application advances a local
// simulation: `step` once per due tick of 1/30 s, `step_paused` instead while the game is paused. Each writes
// the player's input record into `resources::Inputs`, runs its schedule once and hands back the tick's events
// and the clock's tick count (`StepOutput`). Everything else the application does with a simulation (spawning,
// installing the realm, adding chunks, reading views) happens between steps, never inside one.
//
//   ov_sim::Simulation sim = ov_sim::new_simulation(record);
//   const ov_sim::StepOutput out = ov_sim::step(sim, input);
//   for (const ov_sim::events::Event& event : out.events) { ... }   // valid until the next step
#pragma once

#include "ov_sim/builder.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/resources.hpp"

#include <cstdint>
#include <span>

namespace ov_sim {

// What the latest step gave: the events sent during its schedule, in sending order, and `ticks` of `SimClock`
// read after it. A view of `Simulation::last_events` and `last_tick`: the next step on the same simulation
// releases the records, so a caller copies what it keeps.
struct StepOutput {
  std::span<const events::Event> events;
  std::uint64_t tick = 0;
};

// Runs one tick: sets `input` as the tick's only input record, runs the `tick` schedule, carries out a run
// restart when `run::Run` asks for one (the world as the tick left it; the clock untouched; the restart sends
// no events of its own), then drains the tick's events into the simulation's output. A simulation without
// `resources::Inputs`, `SimClock` or `events::Events` stops the program with the framework's missing-resource
// message; one without `run::Run` (an exploration game) never restarts.
StepOutput step(Simulation& sim, const resources::PlayerInput& input);

// `step` for a host with several players: the tick's records are `inputs`, one per player (the local player's
// and each remote player's, each with its `seen_tick`), put in ascending order of `player` before the tick;
// of two records of one player the later in `inputs` is kept.
StepOutput step(Simulation& sim, std::span<const resources::PlayerInput> inputs);

// `step` for a paused game: runs the `paused` schedule instead, never restarts the run, and leaves the clock
// where it stands, so the tick count it returns does not move.
StepOutput step_paused(Simulation& sim, const resources::PlayerInput& input);

// Makes `record` the list's only record. The list keeps its storage (room for one record is made the first
// time), so a step allocates nothing for its input.
void set_inputs(resources::Inputs& inputs, const resources::PlayerInput& record);

// Makes `records` the list, ascending by player with one record each (the later of a player's records kept).
// The list keeps its storage, so once it has held as many records a step allocates nothing for its input.
void set_inputs(resources::Inputs& inputs, std::span<const resources::PlayerInput> records);

}  // namespace ov_sim
