/*
 * Advances the simulation in fixed ticks and keeps the snapshots on either side of the last one,
 * so that a frame falling between ticks can show a blend of the two. Time passes through the
 * accumulator: start_ticks adds to it, run_local_ticks takes one tick off for each step, and
 * finish_ticks turns the rest into alpha. The three depend on that order, as each works on what
 * the one before left in the host.
 */
#include "ov_app/sim_link/sim_host.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/records/entity_view.hpp"
#include "ov_sim/tick.hpp"
#include "ov_sim/view/interpolate.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ov_app::play::sim_host {
SimHost host_around(ov_sim::Simulation sim, std::uint32_t player) {
  SimHost host(std::move(sim));
  host.player = player;
  refresh_snapshots(host);
  return host;
}

SimHost new_sim_host(const ov_sim::OptionsRecord& record, std::array<double, 3> start, double heading) {
  ov_sim::Simulation sim = ov_sim::new_simulation(record);
  const std::uint32_t player = ov_sim::spawn_player(sim.world, start[0], start[1], start[2], heading);
  if (record.options.horses) {
    const std::uint32_t horse = ov_sim::spawn_horse(sim.world, start[0] - 2.2, start[2] + 1.6, heading);
    ov_sim::give_horse(sim.world, horse, player);
  }
  // The world is populated before it is wrapped, because host_around takes the snapshots at once
  // and a being spawned later would be missing from them.
  return host_around(std::move(sim), player);
}

void build_views(SimHost& host, Blend blend) {
  switch (blend) {
    case Blend::All:
      ov_sim::view::interpolate_views(host.previous.entities, host.current.entities, host.alpha, host.views);
      return;
    case Blend::Own: {
      // The copy comes first: it drops beings that have left since the last frame and gives
      // apply_own_records a full list in which to change the player and the mount.
      host.views.assign(host.current.entities.begin(), host.current.entities.end());
      const std::uint32_t own = host.player;
      ov_sim::view::apply_own_records(host.previous.entities, host.current.entities, host.alpha, own,
                                      ridden_of(host.current.entities, own), host.views);
      return;
    }
  }
  ov_base::fatal("build_views: a blend out of range");
}

std::uint32_t ridden_of(std::span<const ov_sim::view::EntityView> views, std::uint32_t id) {
  const ov_sim::view::EntityView* view = ov_sim::view::find_view(views, id);
  return view ? view->partner : 0;
}

void refresh_snapshots(SimHost& host) {
  ov_sim::view::client_view(host.sim.world, host.current);
  host.previous = host.current;
  build_views(host, Blend::All);
}

double time_to_add(TickGate gate, double dt) {
  double amount = 0.0;
  if (gate.held) {
    amount = 0.0;
  } else if (!gate.online && gate.menu_holds) {
    const bool step = gate.single_step != nullptr && *gate.single_step;
    // Read first, then cleared, so one request gives one tick. A held or online frame does not get
    // here and leaves the request standing.
    if (gate.single_step != nullptr) *gate.single_step = false;
    amount = step ? ov_sim::kTickSeconds : 0.0;
  } else {
    amount = dt;
  }
  return amount > 0.0 ? amount : 0.0;  // NaN and negative amounts add nothing
}

std::uint32_t start_ticks(SimHost& host, double amount, bool online) {
  host.events.clear();
  if (online) host.online_clock += amount;
  host.accumulator += amount;
  const auto due = ov_base::saturating_cast<std::uint32_t>(std::floor(host.accumulator / ov_sim::kTickSeconds));
  const std::uint32_t count = std::min(due, kMaxTicksPerFrame);
  // Leaves exactly what run_local_ticks will take off again: 0.2 s makes six ticks due, five run,
  // and the accumulator ends near 0 instead of carrying the sixth over.
  if (due > kMaxTicksPerFrame) host.accumulator = count * ov_sim::kTickSeconds;
  return count;
}

void run_local_ticks(SimHost& host, std::uint32_t count,
                     const std::function<ov_sim::resources::PlayerInput(std::uint32_t)>& make_record) {
  if (count == 0) return;
  for (std::uint32_t i = 1; i <= count; ++i) {
    // Taken before the last step only, so that after a frame of several ticks the blend still
    // spans a single tick.
    if (i == count) ov_sim::view::client_view(host.sim.world, host.previous);
    const ov_sim::StepOutput out = ov_sim::step(host.sim, make_record(i));
    host.events.insert(host.events.end(), out.events.begin(), out.events.end());
    host.accumulator -= ov_sim::kTickSeconds;
  }
  ov_sim::view::client_view(host.sim.world, host.current);
}

void take_snapshot_events(SimHost& host) {
  auto* log = host.sim.world.get_resource_mut<ov_sim::events::Events>();
  if (log == nullptr || log->log.empty()) return;
  ov_sim::events::drain_events(*log, host.snapshot_events);
  // Appended after start_ticks has emptied the list; called before it, these events would be lost.
  host.events.insert(host.events.end(), host.snapshot_events.begin(), host.snapshot_events.end());
}

void finish_ticks(SimHost& host, Blend blend) {
  host.alpha = std::clamp(host.accumulator / ov_sim::kTickSeconds, 0.0, 1.0);
  // NaN compares false with both bounds and so comes through the clamp unchanged.
  if (std::isnan(host.alpha)) host.alpha = 0.0;
  build_views(host, blend);
}

}  // namespace ov_app::play::sim_host
