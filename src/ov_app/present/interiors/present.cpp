#include "ov_app/present/interiors/present.hpp"

#include "ov_app/frame/time.hpp"
#include "ov_app/present/interiors/block.hpp"
#include "ov_app/present/interiors/groups.hpp"
#include "ov_app/present/interiors/indoors.hpp"
#include "ov_app/present/lights/light_set.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/sim_link/feed_state.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/sky.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ov_app::interiors {

void note_in_range(Interiors& state) {
  const std::optional<ov_world::ChunkCoord> focus = focus_chunk(state);
  // Nearly every frame the focus stays in its chunk and no chunk comes or goes: the set stands unwalked.
  if (state.in_range_at && state.in_range_at->first == focus && state.in_range_at->second == state.version) return;
  // Gathered into a kept list and compared with the set: a frame where nothing came or went (nearly every
  // frame) builds no new set.
  std::vector<std::uint32_t>& ids = state.in_range_scratch;
  ids.clear();
  if (focus) {
    for (const auto& [chunk, entry] : state.chunks) {
      if (std::abs(static_cast<std::int64_t>(entry.coord.i) - focus->i) > kDoorReach ||
          std::abs(static_cast<std::int64_t>(entry.coord.j) - focus->j) > kDoorReach) {
        continue;
      }
      ids.insert(ids.end(), entry.interior_ids.begin(), entry.interior_ids.end());
    }
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  if (ids.size() != state.in_range.size() ||
      !std::all_of(ids.begin(), ids.end(), [&](std::uint32_t id) { return state.in_range.contains(id); })) {
    state.in_range.clear();
    for (const std::uint32_t id : ids) state.in_range.emplace(id, 1);
    ++state.version;
  }
  state.in_range_at.emplace(focus, state.version);
}

void hand_shown(Interiors& state, ov_render::models::InteriorsHandOver& handed) {
  state.handed_shown.assign(state.near.begin(), state.near.end());
  std::sort(state.handed_shown.begin(), state.handed_shown.end());
  handed.shown = std::span<const std::uint32_t>(state.handed_shown);
}

namespace {

// One frame of the presenter over `state`, which stays in `world` (nothing the presenter reads of the world is
// written by it).
void present(Interiors& state, const ov_ecs::World& world, ov_render::models::InteriorsHandOver& interiors_hand) {
  const models::ModelRegistry& registry = world.resource<models::ModelRegistry>();
  const ov_world::origin::RenderOrigin origin = world.resource<ov_world::origin::RenderOrigin>();

  note_in_range(state);
  if (interiors_hand.models_made) {
    GroupTarget target{interiors_hand.groups, origin, interiors_hand.model_changes};
    sync_door_groups(state, world, registry, target);
    sync_fitting_groups(state, world, registry, target);
  }
  hand_shown(state, interiors_hand);

  BlockInputs in;
  if (const auto* time = world.get_resource<ov_world::sky::TimeOfDay>()) in.time_of_day = time->value;
  if (const auto* weather = world.get_resource<ov_world::sky::Weather>()) in.weather = *weather;
  // Far from every building (no interior shown) the block holds the day's light alone: the buildings' inputs
  // are read only when there is one to place.
  if (!state.near.empty()) {
    if (const auto* feed = world.get_resource<play::feed::FeedState>()) in.realm = feed->chosen_realm().get();
    in.world = &world;
    in.lights = world.get_resource<lights::LightSet>();
    if (const auto* clock = world.get_resource<game::Clock>()) in.clock = clock->seconds;
    in.origin = origin.origin;
  }
  build_indoor_block(state, in);
  hand_indoors(interiors_hand.indoors, state.indoor_block, state.last_indoors);
  hand_shelters(interiors_hand.shelter.emplace(), state.shelters);
}

}  // namespace

void sync_interiors(ov_ecs::World& world, ov_render::models::InteriorsHandOver& interiors_hand) {
  // Worked on where it lies: the presenter only reads the rest of the world, so the state is neither moved
  // out and back nor looked up twice each frame.
  if (Interiors* state = world.get_resource_mut<Interiors>()) present(*state, world, interiors_hand);
}

}  // namespace ov_app::interiors
