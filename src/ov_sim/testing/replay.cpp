#include "ov_sim/testing/replay.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/testing/digest.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/testing/resource_bytes.hpp"

#include <algorithm>
#include <iterator>

namespace ov_sim::testing {

namespace {

constexpr ReplayRow kScript[] = {
    {0, ReplayAct::SpawnPlayer, 0.0, 40.0, 0.0},
    {0, ReplayAct::Steer, 0.0, 1.0, 0.0},
    {30, ReplayAct::SpawnPlayer, 12.0, 40.0, -5.0},
    {90, ReplayAct::Steer, 0.5, -1.0, 1.25},
    {200, ReplayAct::AskRestart},
    {300, ReplayAct::Steer, 0.0, 0.0, -0.5},
    {450, ReplayAct::AskRestart},
    {451, ReplayAct::SpawnPlayer, -64.0, 12.5, 64.0},
};
static_assert(std::ranges::is_sorted(kScript, {}, &ReplayRow::before_step), "rows are in step order");
static_assert(std::size(kScript) > 0 && kScript[std::size(kScript) - 1].before_step < kReplaySteps,
              "every row acts within the steps the harness runs");

Simulation replay_simulation() {
  WorldOptions options;
  options.type = GameType::Waves;
  return new_simulation(OptionsRecord{.seed = 0x0EB1A7E5, .options = options});
}

}  // namespace

std::span<const ReplayRow> replay_script() { return kScript; }

Replay::Replay() : sim_(replay_simulation()) {}

StepOutput Replay::step() {
  const std::span<const ReplayRow> rows = replay_script();
  while (next_row_ < rows.size() && rows[next_row_].before_step == steps_taken_) act(rows[next_row_++]);
  ++steps_taken_;
  return ov_sim::step(sim_, input_);
}

void Replay::act(const ReplayRow& row) {
  ov_ecs::World& world = sim_.world;
  switch (row.act) {
    case ReplayAct::SpawnPlayer: {
      // As plainly as a spawn can be until players are spawned with their full set of components.
      ids::Ids& ids = world.resource_mut<ids::Ids>();
      const std::uint32_t id = ids.next++;
      const ov_ecs::Entity entity = world.spawn(
          components::Id{id}, components::Kind{components::kKindPlayer},
          components::Body{.x = row.a, .y = row.b, .z = row.c, .radius = 0.4, .grounded = 1}, components::Player{});
      ids.map[id] = entity;
      // The input speaks for the first player.
      if (input_.player == 0) input_.player = id;
      return;
    }
    case ReplayAct::Steer:
      input_.move_x = row.a;
      input_.move_y = row.b;
      input_.yaw = row.c;
      return;
    case ReplayAct::AskRestart:
      world.resource_mut<run::Run>().restart = true;
      return;
  }
  ov_base::fatal("replay act {}", static_cast<int>(row.act));
}

std::uint64_t step_digest(const Simulation& sim, const StepOutput& output) {
  ov_base::testing::Digest digest;
  digest.bytes(resource_bytes(sim.world));
  digest.word(output.tick);
  digest.word(output.events.size());
  for (const events::Event& event : output.events) digest.byte(event.kind());
  return digest.value();
}

}  // namespace ov_sim::testing
