#include "ov_sim/step.hpp"

#include "ov_sim/clock.hpp"
#include "ov_sim/run.hpp"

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

}  // namespace

StepOutput step(Simulation& sim, const resources::PlayerInput& input) {
  take_input(sim, input);
  sim.tick_schedule.run(sim.world);
  // Read without marking the run changed: only a restart writes it.
  if (const run::Run* current = sim.world.get_resource<run::Run>(); current != nullptr && current->restart) {
    run::restart(sim.world);
  }
  return hand_over(sim);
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

}  // namespace ov_sim
