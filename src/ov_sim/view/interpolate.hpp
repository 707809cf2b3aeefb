// This file defines the blending of view snapshots that every frame draws from: the application takes a
// view snapshot of the simulation world (local or replica) before and after the last tick of a frame and
// shows the world between the two, by the fraction of a tick the frame has reached.
//
// - `interpolate_views` blends the entity views (position, heading, look pitch, state time);
// - `interpolate_boat_views` blends the boat records (position, heading, tilt, rowing stroke);
// - `apply_own_records` blends only the local player's view and its mount's into an already displayed list,
//   which the online session uses after the other beings have been placed by their own play-out.
//
// Every function reuses its output list's storage, walks the two lists side by side (no search structure)
// and cannot fail. The blend weight `alpha` runs from 0 (the previous snapshot's values) to 1 (the current
// one's); it is not clamped, so a caller that overshoots extrapolates.
//
// Names: the boats' blend is also called `fill_body_views`.
#pragma once

#include "ov_sim/records/entity_view.hpp"
#include "ov_sim/view/client_view.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace ov_sim::view {

// A being that moved this far or more between two snapshots (metres, squared) is shown where the current
// one has it rather than swept across the gap: it was carried, not walked.
inline constexpr double kJumpDistanceSquared = 25.0 * 25.0;

// The length of one rowing stroke cycle, seconds; a boat's `phase` lies in [0, kStrokeCycle).
inline constexpr double kStrokeCycle = 2.6;

// Refills `out` with one view per record of `current`, in its order, each blended toward `current` from the
// record of `previous` with the same id. Both lists are in ascending id order (unsorted input only misses
// matches). A record without a previous one, or one that moved `kJumpDistanceSquared` or more, is copied
// unchanged. A blended record takes the current record's fields except: `pos` and `player_value` (pitch)
// blended linearly, `heading` turned from the previous heading the shorter way round (not wrapped again),
// and `act_time[0]` (the state time) blended linearly only while `state` and `foe_state` are unchanged and
// the time did not run backwards.
void interpolate_views(std::span<const EntityView> previous, std::span<const EntityView> current, double alpha,
                       std::vector<EntityView>& out);

// Refills `out` with one view per boat of `current`, in its order. A boat of index k is blended from the
// view at place k of `previous` when that view has index k too, else copied unchanged. A blended boat takes
// the current view's fields except: `pos`, `pitch` and `roll` blended linearly, `heading` turned the shorter
// way round, and `phase` moved the shorter way round the stroke cycle, wrapped into [0, kStrokeCycle).
void interpolate_boat_views(std::span<const BoatView> previous, std::span<const BoatView> current, double alpha,
                            std::vector<BoatView>& out);

// Writes the local player's own view (`own_id`) and its mount's (`mount_id`, 0 for none) into `displayed`,
// each blended from `previous` toward `current` as `interpolate_views` blends one record, replacing the
// record of the same id or inserting it so that `displayed` stays in ascending id order. An id that
// `current` does not hold is left as `displayed` has it. Returns whether `displayed` changed.
bool apply_own_records(std::span<const EntityView> previous, std::span<const EntityView> current, double alpha,
                       std::uint32_t own_id, std::uint32_t mount_id, std::vector<EntityView>& displayed);

}  // namespace ov_sim::view
