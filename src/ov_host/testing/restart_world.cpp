#include "ov_host/testing/restart_world.hpp"

#include "ov_sim/ground.hpp"
#include "ov_sim/level_curve.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/systems/climb/edges.hpp"
#include "ov_host/snapshot/event_section_writer.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace ov_host::testing {
namespace {

// The build's step that inserts the level curve.
constexpr std::string_view kLevelCurveStep = "LevelCurve";

}  // namespace

void restart_simulation(ov_sim::Simulation& sim, const ov_sim::OptionsRecord& record, bool keep_ground) {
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
  static_cast<void>(world.remove_resource<ov_sim::WaveState>());
  static_cast<void>(world.remove_resource<ov_sim::run::Run>());
  static_cast<void>(world.remove_resource<snapshot::HostEvents>());
  std::optional<ov_sim::ground::Ground> ground;
  std::optional<ov_sim::world_data::Props> props;
  std::optional<ov_sim::systems::climb::edges::ClimbEdges> edges;
  if (keep_ground) {
    ground = world.remove_resource<ov_sim::ground::Ground>();
    props = world.remove_resource<ov_sim::world_data::Props>();
    edges = world.remove_resource<ov_sim::systems::climb::edges::ClimbEdges>();
  }
  // The level curve is a thousand levels worked out from the progress tuning alone, and nothing in play
  // changes it: when the new tuning's progress is the old one's, the world's curve is the one the build makes.
  std::optional<ov_sim::LevelCurve> curve = world.remove_resource<ov_sim::LevelCurve>();
  ov_sim::Tuning tuning = ov_sim::Tuning::defaults();
  tuning.apply_options(record.options);
  if (curve && curve->params != ov_sim::progress_params(tuning)) curve.reset();
  ov_sim::BuildContext context{world, record, tuning};
  for (const ov_sim::StartingStep& step : ov_sim::starting_steps()) {
    if (step.run == nullptr) continue;
    if (curve && step.what == kLevelCurveStep) {
      world.insert_resource(std::move(*curve));
    } else {
      step.run(context);
    }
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

}  // namespace ov_host::testing
