#include "ov_sim/restart.hpp"

#include "ov_sim/belongings.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/systems/coop.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace ov_sim::run {

namespace {

// Where the players are lined up: the realm's player start, or facing 0 from (-0, 0) without a realm.
struct LineStart {
  double x = -0.0;
  double z = 0.0;
  double heading = 0.0;
};

void clear_foes(ov_ecs::World& world) {
  // Every id first: a despawn moves rows, which a walk in progress must not see.
  std::vector<std::uint32_t> foes;
  ov_ecs::QueryState<const components::Id&, const components::Kind&> beings(world);
  beings.query(world).each([&](const components::Id& id, const components::Kind& kind) {
    if (components::is_foe(kind)) foes.push_back(id.value);
  });
  for (const std::uint32_t id : foes) despawn_id(world, id);
}

void renew_run_resources(ov_ecs::World& world) {
  const WaveState waves = starting_wave_state(world.resource<WorldOptions>(), world.resource<Tuning>());
  world.insert_resource(waves);
  world.insert_resource(systems::coop::Coop{});
  world.insert_resource(belongings::Loot{});
  world.insert_resource(belongings::Chests{});
  world.insert_resource(belongings::Sacks{});
  world.insert_resource(fighting::Projectiles{});
}

void reset_counters(ov_ecs::World& world) {
  Run& run = world.resource_mut<Run>();
  run.kills = 0;
  run.time = 0.0;
  ++run.restarts;
  run.restart = false;
  run.ending.reset();
  run.ending_in = 0.0;
}

LineStart start_pose(const ov_ecs::World& world) {
  const world_data::Realm* realm = world.get_resource<world_data::Realm>();
  if (realm == nullptr || !*realm) return {};
  const ov_realm::StartPose& start = (*realm)->header.player_start;
  return {.x = start.x, .z = start.z, .heading = start.heading};
}

// The players by ascending id, so that the line-up does not depend on the order the world stores them in.
std::vector<std::pair<std::uint32_t, ov_ecs::Entity>> players_by_id(ov_ecs::World& world) {
  std::vector<std::pair<std::uint32_t, ov_ecs::Entity>> players;
  ov_ecs::QueryState<ov_ecs::Entity, const components::Id&, ov_ecs::With<components::Player>> query(world);
  query.query(world).each(
      [&](ov_ecs::Entity entity, const components::Id& id) { players.emplace_back(id.value, entity); });
  std::ranges::stable_sort(players, {}, &std::pair<std::uint32_t, ov_ecs::Entity>::first);
  return players;
}

void line_up_players(ov_ecs::World& world, const LineStart& start) {
  const std::vector<std::pair<std::uint32_t, ov_ecs::Entity>> players = players_by_id(world);
  const Tuning& tuning = world.resource<Tuning>();
  const WorldOptions& options = world.resource<WorldOptions>();
  const ground::Ground& ground = world.resource<ground::Ground>();
  for (std::size_t k = 0; k < players.size(); ++k) {
    const double x = start.x + kRestartSpacing * static_cast<double>(k);
    const double z = start.z;
    // The support under a body dropped from infinitely high: the topmost floor or deck at (x, z).
    const double y = ground->support_height(x, z, std::numeric_limits<double>::infinity());
    const components::Body body{
        .x = x, .y = y, .z = z, .heading = start.heading, .radius = tuning.player_radius, .on_ground = 1};
    const components::Health health{.current = tuning.player_health, .maximum = tuning.player_health};
    // One insertion per player: the hooks' commands are applied before the next player is handled.
    world.insert(players[k].second, body, health, player_parts(tuning, options));
  }
}

}  // namespace

void restart(ov_ecs::World& world) {
  clear_foes(world);
  renew_run_resources(world);
  reset_counters(world);
  line_up_players(world, start_pose(world));
}

}  // namespace ov_sim::run
