#include "ov_sim/testing/restart_world.hpp"

#include "ov_sim/ground.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/systems/climb/edges.hpp"
#include "ov_sim/testing/event_section_writer.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace ov_sim::testing {

void restart_simulation(Simulation& sim, const OptionsRecord& record, bool keep_ground) {
  ov_ecs::World& world = sim.world;
  world.flush();
  // Every entity first: a despawn moves rows, which a walk in progress must not see.
  std::vector<ov_ecs::Entity> all;
  all.reserve(world.entity_count());
  for (ov_ecs::ArchetypeId a = 0; a < world.archetype_count(); ++a) {
    const auto& entities = world.archetype(a).entities();
    all.insert(all.end(), entities.begin(), entities.end());
  }
  // Highest slot first: the slots go back on the world's free list, whose last comes out first, so the
  // next spawns take them lowest first, as a new world hands its slots out.
  std::ranges::sort(all, std::greater<>(), &ov_ecs::Entity::index);
  for (const ov_ecs::Entity entity : all) world.despawn(entity);
  world.flush();
  // Inserted after the build, when at all: a new simulation has none of them.
  static_cast<void>(world.remove_resource<WaveState>());
  static_cast<void>(world.remove_resource<run::Run>());
  static_cast<void>(world.remove_resource<HostEvents>());
  std::optional<ground::Ground> ground;
  std::optional<world_data::Props> props;
  std::optional<systems::climb::edges::ClimbEdges> edges;
  if (keep_ground) {
    ground = world.remove_resource<ground::Ground>();
    props = world.remove_resource<world_data::Props>();
    edges = world.remove_resource<systems::climb::edges::ClimbEdges>();
  }
  Tuning tuning = Tuning::defaults();
  tuning.apply_options(record.options);
  BuildContext context{world, record, tuning};
  for (const StartingStep& step : starting_steps()) {
    if (step.run != nullptr) step.run(context);
  }
  if (ground) world.insert_resource(std::move(*ground));
  if (props) {
    props->arrived.clear();
    for (const auto& [coord, record] : props->props) props->arrived.insert(coord);
    world.insert_resource(std::move(*props));
  }
  if (edges) world.insert_resource(std::move(*edges));
  sim.last_events.clear();
  sim.last_tick = 0;
}

}  // namespace ov_sim::testing
