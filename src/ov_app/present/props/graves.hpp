// This file defines `GraveViews`, the play world's state of the graves as drawn, and its per-frame update by the
// game step: the two grave models asked for once; one instance list for the graves that have finished rising,
// rebuilt only when that set or the models' state changes, kept relative to one anchor so that it stays one
// unchanged group while the render origin moves; one list for the graves still rising, rebuilt every frame;
// and the clear spots in the ground cover around every grave (`CoverClears`), re-marked only where they changed.
//
// The look of one grave (marker and mound variants, ground fitting, tilt, the rising animation) is the graves
// presenter's (graves_look.hpp), plugged in as `GraveViews::build` by `init_graves`; without it every grave
// reports its models not loaded.
#pragma once

#include "ov_app/present/models/models.hpp"
#include "ov_app/present/props/props.hpp"
#include "ov_ecs/world.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/view/client_view.hpp"
#include "ov_world/cover/clearing.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ov_app::graves {

inline constexpr std::string_view kMarkerModel = "baked/burial/marker.glb";
inline constexpr std::string_view kMoundModel = "baked/burial/mound.glb";

// One grave as the graves presenter builds it: its position with the ground height, and its two instances
// (positions zero, transforms about the grave).
struct GraveBuild {
  std::array<double, 3> pos{};
  presenters::PropInstance marker;
  presenters::PropInstance mound;
};

// The graves presenter's build of one grave; none when a model is not loaded.
using BuildGrave = std::function<std::optional<GraveBuild>(const ov_sim::view::GraveView&,
                                                           const models::ModelRegistry&, const ov_sim::ground::Ground&)>;

// Resource of the play world, made by the build when absent; taken out of the world for the update.
struct GraveViews {
  // The settled graves, marker then mound each; positions zero, column 3 carrying the offset from `anchor`.
  std::vector<presenters::PropInstance> settled;
  std::vector<presenters::PropInstance> rising;  // absolute positions, rebuilt every frame
  std::vector<ov_world::cover::clearing::ClearSpot> clearings;  // rebuilt every frame in the same storage
  std::optional<std::vector<std::uint32_t>> settled_ids;  // the graves `settled` was last built for
  std::uint8_t models_loaded = 0;                          // at the last build
  std::array<double, 3> anchor{};                          // the first grave drawn at the last build
  std::uint64_t grave_count = 0;
  bool models_requested = false;
  bool settled_changed = false;  // cleared by the frame sync when it hands `settled` on
  // The tick each grave id was first seen at: the view carries no digging tick, and a grave is seen in the
  // frame it is dug (graves of a loaded game count from the load).
  std::unordered_map<std::uint32_t, std::int64_t> first_seen;
  BuildGrave build;  // the graves presenter's `sync_graves`, set by `init_graves`
};

// The update's core over the view's graves and tick: the settled and rising lists and the new clear spots.
void build_graves(GraveViews& state, const models::ModelRegistry& registry, const ov_sim::ground::Ground& ground,
                  std::span<const ov_sim::view::GraveView> graves, std::int64_t tick);

// The game step's update. No `GraveViews` stops the program with "graves::init first"; `SimHost`,
// `ModelRegistry`, the simulation's `Ground`, `CoverClears` and `MenusOnly` must exist.
void update_graves(ov_ecs::World& play_world);

// Makes the default `GraveViews` when the world holds none.
void init_graves(ov_ecs::World& play_world);

}  // namespace ov_app::graves
