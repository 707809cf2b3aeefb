/*
 * Turns the view's graves into instance lists and ground cover clearings once a frame.
 * `update_graves` takes `GraveViews` out of the world, asks for the models, runs `build_graves` on
 * the simulation host's current view, passes changed clearings to `CoverClears` and puts the state
 * back. `build_graves` splits the graves by whether they have finished rising, and
 * `rebuild_settled` runs when the settled set or the models' state differs from the last build.
 * `init_graves` must have run before the first update.
 */
#include "ov_app/present/props/graves.hpp"

#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/present/props/graves_look.hpp"
#include "ov_base/fatal.hpp"

#include <algorithm>

namespace ov_app::graves {
namespace {

namespace clearing = ov_world::cover::clearing;

// A NaN progress fails the comparison, so such a grave counts as still rising.
bool settled_grave(const ov_sim::view::GraveView& g) { return g.grave_rise >= 1.0; }

std::optional<GraveBuild> build_one(const GraveViews& state, const ov_sim::view::GraveView& grave,
                                    const models::ModelRegistry& registry, const ov_sim::ground::Ground& ground) {
  // Calling an empty `std::function` would throw, so a missing presenter is treated like models
  // not loaded.
  if (!state.build) return std::nullopt;
  return state.build(grave, registry, ground);
}

void rebuild_settled(GraveViews& state, const models::ModelRegistry& registry, const ov_sim::ground::Ground& ground,
                     std::span<const ov_sim::view::GraveView> graves, std::vector<std::uint32_t> ids, bool loaded) {
  state.settled.clear();
  std::optional<std::array<double, 3>> anchor;
  for (const ov_sim::view::GraveView& grave : graves) {
    if (!settled_grave(grave)) continue;
    std::optional<GraveBuild> built = build_one(state, grave, registry, ground);
    if (!built) continue;
    // The anchor is the first settled grave that could be built, not simply the first in the list.
    if (!anchor) anchor = built->pos;
    for (presenters::PropInstance* p : {&built->marker, &built->mound}) {
      for (std::size_t k = 0; k < 3; ++k) {
        // The difference is taken in double before narrowing, so graves far from the world's
        // origin keep their precision: x = 14 with the anchor at 10 adds 4. It is added because
        // the offset already holds the part's own drop.
        p->offset[k] += static_cast<float>(built->pos[k] - (*anchor)[k]);
      }
      state.settled.push_back(*p);
    }
  }
  state.anchor = anchor.value_or(std::array<double, 3>{});
  // Stored even when nothing could be built, so that the same result is not tried again each
  // frame; the loaded flag triggers the next try.
  state.settled_ids = std::move(ids);
  state.models_loaded = loaded ? 1 : 0;
  state.settled_changed = true;
}

}  // namespace

void build_graves(GraveViews& state, const models::ModelRegistry& registry, const ov_sim::ground::Ground& ground,
                  std::span<const ov_sim::view::GraveView> graves, std::int64_t tick) {
  const bool loaded = models::model_variant(registry.entries, kMarkerModel, 0).has_value() &&
                      models::model_variant(registry.entries, kMoundModel, 0).has_value();
  std::vector<std::uint32_t> ids;
  for (const ov_sim::view::GraveView& g : graves) {
    if (settled_grave(g)) ids.push_back(g.serial);
  }
  // `settled_ids` starts empty, so the first call builds even without graves. The comparison is by
  // serial and order, so the same graves in another order are rebuilt too.
  if (!state.settled_ids || *state.settled_ids != ids || state.models_loaded != (loaded ? 1 : 0)) {
    rebuild_settled(state, registry, ground, graves, std::move(ids), loaded);
  }
  state.rising.clear();
  for (const ov_sim::view::GraveView& grave : graves) {
    if (settled_grave(grave)) continue;
    const std::optional<GraveBuild> built = build_one(state, grave, registry, ground);
    if (!built) continue;
    // Copies are made because the build is const; these carry the absolute position in `pos` and
    // need no anchor.
    for (presenters::PropInstance p : {built->marker, built->mound}) {
      p.pos = built->pos;
      state.rising.push_back(p);
    }
  }
  state.clearings.clear();
  for (const ov_sim::view::GraveView& g : graves) {
    // `try_emplace` keeps the tick of an earlier frame. A grave first seen at tick 100 still
    // measures its age from 100 at tick 103.
    const std::int64_t made = state.first_seen.try_emplace(g.serial, tick).first->second;
    state.clearings.push_back(
        {g.x, g.z, g.heading, static_cast<std::int32_t>(g.serial), clearing::spot_age(tick, made)});
  }
  // Graves gone from the view are forgotten, which keeps the map from growing; a serial that comes
  // back starts again at age 0.
  std::erase_if(state.first_seen, [&](const auto& entry) {
    return std::none_of(graves.begin(), graves.end(), [&](const auto& g) { return g.serial == entry.first; });
  });
  state.grave_count = graves.size();
}

void update_graves(ov_ecs::World& world) {
  // Taken out so that the state can be changed while other resources of the same world are
  // borrowed. It must be put back on the way out, or the next update stops the program.
  std::optional<GraveViews> taken = world.remove_resource<GraveViews>();
  if (!taken) ov_base::fatal("graves::init first");
  GraveViews& state = *taken;
  // In a menus-only world the flag stays false, so the request is still made if play begins later.
  if (!state.models_requested && !world.resource<ov_world::MenusOnly>().value) {
    auto& registry = world.resource_mut<models::ModelRegistry>();
    models::request_model(registry, kMarkerModel);
    models::request_model(registry, kMoundModel);
    state.models_requested = true;
  }
  const auto& host = world.resource<play::sim_host::SimHost>();
  const auto& registry = world.resource<models::ModelRegistry>();
  const auto& ground = host.sim.world.resource<ov_sim::ground::Ground>();
  build_graves(state, registry, ground, host.current.graves, host.current.tick);
  auto& clears = world.resource<clearing::CoverClears>();
  // Compared through the const reference first; the resource is borrowed for writing only when the
  // spots differ.
  if (clears.spots != state.clearings) world.resource_mut<clearing::CoverClears>().update(state.clearings);
  world.insert_resource(std::move(state));
}

void init_graves(ov_ecs::World& world) {
  // Existing state is kept, together with whatever presenter it holds.
  if (world.get_resource<GraveViews>() != nullptr) return;
  GraveViews views;
  views.build = sync_graves;
  world.insert_resource(std::move(views));
}

}  // namespace ov_app::graves
