#include "ov_sim/systems/items/use_target_view.hpp"

#include "ov_sim/records/item_commands.hpp"

namespace ov_sim::systems::items {

// File-local helpers, in a named namespace so that they cannot meet another file's in a unity build.
namespace use_view_detail {

// Builds the cache's queries on the first call and brings them up to date with new archetypes after.
void refresh(UseTargetCache& cache, const ov_ecs::World& world) {
  // A query state takes its world mutably for the systems' sake; making one only reads the world's id, change
  // tick and archetypes.
  auto& readable = const_cast<ov_ecs::World&>(world);  // NOLINT(cppcoreguidelines-pro-type-const-cast): read only
  if (cache.players) {
    cache.players->update_archetypes(world);
  } else {
    cache.players.emplace(readable);
  }
  if (cache.horses) {
    cache.horses->update_archetypes(world);
  } else {
    cache.horses.emplace(readable);
  }
}

bool is_player(const ov_ecs::World& world, const UseTargetCache& cache, ov_ecs::Entity entity) {
  return cache.players->matches_archetype(world.location(entity).archetype);
}

acts::CoopSnapshot snapshot(const ov_ecs::World& world, ov_ecs::Entity entity, std::uint32_t id) {
  const auto& body = *world.get<components::Body>(entity);
  return {.x = body.x, .y = body.y, .z = body.z, .radius = body.radius, .id = id,
          .state = world.get<fighting::Combat>(entity)->state, .on_horse = world.get<riding::Rider>(entity)->horse != 0};
}

// Every player in ascending id order, as the use system lists them.
void gather_players(const ov_ecs::World& world, const ids::Ids& ids, UseTargetCache& cache) {
  cache.summaries.clear();
  for (const auto& [id, entity] : ids.map) {
    if (is_player(world, cache, entity)) cache.summaries.push_back(snapshot(world, entity, id));
  }
}

// Every horse in the order the use system's query walks them: tables by creation, rows in order. The entries
// point into the world mutably because the use system's acts write through them; the searches the view runs
// only read.
void gather_horses(const ov_ecs::World& world, const ids::Ids& ids, UseTargetCache& cache) {
  cache.horse_entries.clear();
  for (const ov_ecs::ArchetypeId table : cache.horses->matched_archetypes()) {
    for (const ov_ecs::Entity entity : world.archetype(table).entities()) {
      const auto& horse = *world.get<riding::Horse>(entity);
      bool held = false;
      if (horse.rider != 0) {
        const auto it = ids.map.find(horse.rider);
        held = it != ids.map.end() && is_player(world, cache, it->second);
      }
      cache.horse_entries.push_back(
          {.body = const_cast<components::Body*>(world.get<components::Body>(entity)),  // NOLINT: read only
           .horse = const_cast<riding::Horse*>(&horse),                                 // NOLINT: read only
           .id = world.get<components::Id>(entity)->value,
           .in_water = world.get<collision::Footing>(entity)->swimming,
           .held_by_player = held});
    }
  }
}

}  // namespace use_view_detail

void use_target_view(UseTarget& out, const ov_ecs::World& world, std::uint32_t player, UseTargetCache& cache,
                     const people::People* people, std::span<const HorseEntry> more_horses) {
  using namespace use_view_detail;
  out = UseTarget::nothing();
  const auto& ids = world.resource<ids::Ids>();
  refresh(cache, world);
  const auto found = ids.map.find(player);
  if (found == ids.map.end() || !is_player(world, cache, found->second)) return;
  const ov_ecs::Entity entity = found->second;
  // A player without footing is none the use system acts for.
  const auto* footing = world.get<collision::Footing>(entity);
  if (footing == nullptr) return;
  const auto* aboard = world.get<boating::Aboard>(entity);
  const resources::PlayerInput* input = find_input(world.resource<resources::Inputs>(), player);
  const resources::PlayerInput input_or_default = input != nullptr ? *input : resources::PlayerInput{.player = player};

  gather_players(world, ids, cache);
  gather_horses(world, ids, cache);
  cache.horse_entries.insert(cache.horse_entries.end(), more_horses.begin(), more_horses.end());
  const UseContext context = use_context_from(
      world.resource<Tuning>(), world.resource<WorldOptions>(), world.resource<SimClock>(),
      world.resource<belongings::Loot>(), world.resource<belongings::Chests>(), world.resource<world_data::Props>(),
      world.resource<belongings::Picked>(), world.resource<ground::Ground>(), world.resource<boating::Boats>(),
      people != nullptr ? *people : world.resource<people::People>(), world.resource<trade::sites::TradeData>(),
      world.resource<trader::Trader>(),
      cache.summaries, cache.horse_entries);

  const auto& body = *world.get<components::Body>(entity);
  const auto& rider = *world.get<riding::Rider>(entity);
  const PlayerSummary summary{.at = snapshot(world, entity, player), .heading = body.heading};
  const Actor actor{.x = body.x, .y = body.y, .z = body.z, .yaw = input_or_default.yaw, .id = player,
                    .horse = rider.horse, .passenger = rider.passenger,
                    .state = world.get<fighting::Combat>(entity)->state, .grounded = body.on_ground != 0,
                    .in_water = footing->swimming};
  const std::optional<boating::Aboard> aboard_copy =
      aboard != nullptr ? std::optional<boating::Aboard>(*aboard) : std::nullopt;
  out = use_target(context, summary, actor, aboard_copy, cache.scratch);
}

}  // namespace ov_sim::systems::items
