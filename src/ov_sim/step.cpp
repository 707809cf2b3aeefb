#include "ov_sim/step.hpp"

#include "ov_sim/clock.hpp"
#include "ov_sim/restart.hpp"
#include "ov_sim/run.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace ov_sim {

namespace {

// The steps around the schedule that both calls share. A missing resource names this file's lines.
void take_input(Simulation& sim, const resources::PlayerInput& input) {
  set_inputs(sim.world.resource_mut<resources::Inputs>(), input);
}

StepOutput hand_over(Simulation& sim) {
  sim.last_tick = sim.world.resource<SimClock>().ticks;
  events::drain_events(sim.world.resource_mut<events::Events>(), sim.last_events);
  return StepOutput{.events = sim.last_events, .tick = sim.last_tick};
}

StepOutput run_tick(Simulation& sim) {
  sim.tick_schedule.run(sim.world);
  // Read without marking the run changed: only a restart writes it.
  if (const run::Run* current = sim.world.get_resource<run::Run>(); current != nullptr && current->restart) {
    run::restart(sim.world);
  }
  return hand_over(sim);
}

}  // namespace

StepOutput step(Simulation& sim, const resources::PlayerInput& input) {
  take_input(sim, input);
  return run_tick(sim);
}

StepOutput step(Simulation& sim, std::span<const resources::PlayerInput> inputs) {
  set_inputs(sim.world.resource_mut<resources::Inputs>(), inputs);
  return run_tick(sim);
}

StepOutput step_paused(Simulation& sim, const resources::PlayerInput& input) {
  take_input(sim, input);
  sim.paused_schedule.run(sim.world);
  return hand_over(sim);
}

void set_inputs(resources::Inputs& inputs, const resources::PlayerInput& record) {
  inputs.list.clear();
  if (inputs.list.capacity() == 0) inputs.list.reserve(1);
  inputs.list.push_back(record);
}

void set_inputs(resources::Inputs& inputs, std::span<const resources::PlayerInput> records) {
  inputs.list.assign(records.begin(), records.end());
  // A stable insertion sort: a tick holds at most a few dozen records, and `std::stable_sort` would take a
  // buffer from the heap every tick.
  const auto by_player = [](std::uint32_t id, const resources::PlayerInput& in) { return id < in.player; };
  for (auto at = inputs.list.begin(); at != inputs.list.end(); ++at) {
    std::rotate(std::upper_bound(inputs.list.begin(), at, at->player, by_player), at, at + 1);
  }
  // Keep the last record of each run of one player: the latest the caller gave.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < inputs.list.size(); ++i) {
    if (kept > 0 && inputs.list[kept - 1].player == inputs.list[i].player) {
      inputs.list[kept - 1] = inputs.list[i];
    } else {
      if (kept != i) inputs.list[kept] = inputs.list[i];
      ++kept;
    }
  }
  inputs.list.resize(kept);
}

}  // namespace ov_sim
