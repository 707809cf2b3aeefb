/*
 * Keeps the renderer's door and fitting groups in step with the interiors state by queueing edits.
 * Both sync functions first remove stale groups, then give each wanted one the cheapest treatment
 * that will do: nothing, a new offset, or a full rebuild. The group maps remember the origin's
 * move counter at which a group was last placed, which is how a moved origin is noticed. The
 * `fresh` and `dirty_interiors` marks ask for rebuilds and stay set while a result is not final.
 * Both functions fill the same scratch list, so its instances must be queued before the next fill.
 */
#include "ov_app/present/interiors/groups.hpp"

#include "ov_app/present/interiors/indoors.hpp"
#include "ov_app/present/models/chunks.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/streaming.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>

namespace ov_app::interiors {
namespace {

using ov_render::models::ModelInstance;
using ov_world::chunk_data::ChunkData;

// Chunks are 64 m wide. The subtraction is done in doubles and only the small difference is
// narrowed, which keeps precision far from the world's origin: chunk 1 against an origin of 64
// gives exactly 0.
ov_render::Vec3 corner_offset(ov_world::ChunkCoord coord, const ov_world::origin::RenderOrigin& origin) {
  return {static_cast<float>(static_cast<double>(coord.i) * 64.0 - origin.origin[0]),
          static_cast<float>(0.0 - origin.origin[1]),
          static_cast<float>(static_cast<double>(coord.j) * 64.0 - origin.origin[2])};
}

bool in_reach(ov_world::ChunkCoord coord, ov_world::ChunkCoord focus) {
  // Widened to 64 bits so that coordinates at opposite ends of the 32-bit range cannot overflow.
  // The reach is a square: from focus (0, 0), chunk (4, −4) is inside and (5, 0) is not.
  return std::abs(static_cast<std::int64_t>(coord.i) - focus.i) <= kDoorReach &&
         std::abs(static_cast<std::int64_t>(coord.j) - focus.j) <= kDoorReach;
}

float swing_of(const Interiors& state, std::uint32_t door) {
  const auto found = state.door_openness.find(door);
  return found == state.door_openness.end() ? 0.0f : found->second;
}

// Turns the instances by `theta` about the vertical through `hinge`.
void turn_about(std::span<ModelInstance> instances, double theta, const std::array<float, 3>& hinge) {
  const auto c = static_cast<float>(ov_base::cos(theta));
  const auto s = static_cast<float>(ov_base::sin(theta));
  const auto turn = [&](float x, float z) { return std::pair{c * x + s * z, -s * x + c * z}; };
  // Turning about the hinge means p → R(p − h) + h, computed as Rp + h − Rh, so Rh is needed only
  // once. With c = 0, s = 1 and a hinge at x = 2, z = 0, the point (3, 0) turns to (0, −3) and
  // ends at (2, −1), still 1 m from the hinge.
  const auto [hx, hz] = turn(hinge[0], hinge[2]);
  for (ModelInstance& instance : instances) {
    // The first three columns are directions, so they are turned without the hinge shift; the
    // fourth is the position and takes it. Heights stay as they are.
    for (std::size_t axis = 0; axis < 3; ++axis) {
      auto& column = instance.transform[axis];
      const auto [x, z] = turn(column[0], column[2]);
      column[0] = x;
      column[2] = z;
    }
    auto& at = instance.transform[3];
    const auto [x, z] = turn(at[0], at[2]);
    at[0] = x + hinge[0] - hx;
    at[2] = z + hinge[2] - hz;
  }
}

struct Built {
  bool resolved = true;  // every placement found its model
  bool swinging = false;  // a door of the group is between shut and open
};

// Leaves its result in `state.scratch_instances` and returns only whether that result is final.
// One moving door means that all leaves of the chunk are built again.
Built door_instances(Interiors& state, const ChunkData& data, const models::ModelRegistry& registry) {
  Built built;
  state.scratch_instances.clear();
  // A chunk without insides counts as resolved and still, so it gets an empty group once and is
  // not built again each frame.
  if (data.insides.empty()) return built;
  const std::vector<models::TableModel> table = models::model_table(registry, data.model_names);
  for (const ov_world::chunk_data::Inside& inside : data.insides) {
    for (const ov_world::chunk_data::InsideGroup& leaf : inside.groups) {
      const double v = static_cast<double>(swing_of(state, leaf.key));
      if (v > 0.0 && v < 1.0) built.swinging = true;
      const std::size_t first = state.scratch_instances.size();
      models::append_placement_instances(state.scratch_instances, leaf.placements, table, nullptr);
      // Placements without a loaded model are left out by the append, so a shortfall in the count
      // is the sign that one is missing.
      if (state.scratch_instances.size() - first != leaf.placements.size()) built.resolved = false;
      // Only the instances from `first` on are turned, as the earlier ones already stand at their
      // own doors' angles.
      const double theta = static_cast<double>(leaf.value) * door_turn(v);
      turn_about(std::span(state.scratch_instances).subspan(first), theta, leaf.point);
    }
  }
  return built;
}

}  // namespace

std::optional<ov_world::ChunkCoord> focus_chunk(const Interiors& state) {
  if (!state.anchor) return std::nullopt;
  return ov_world::ChunkCoord::containing(state.anchor->pos.x, state.anchor->pos.z);
}

std::vector<ov_ecs::Entity> stale_door_chunks(const Interiors& state) {
  const std::optional<ov_world::ChunkCoord> focus = focus_chunk(state);
  // Collected into a list because the caller erases from `door_groups`, which must not happen
  // while that map is being walked.
  std::vector<ov_ecs::Entity> stale;
  for (const auto& [chunk, moves] : state.door_groups) {
    const auto entry = state.chunks.find(chunk);
    if (entry == state.chunks.end() || !focus || !in_reach(entry->second.coord, *focus)) stale.push_back(chunk);
  }
  return stale;
}

std::vector<std::uint32_t> stale_fitting_interiors(const Interiors& state) {
  std::vector<std::uint32_t> stale;
  for (const auto& [id, moves] : state.fitting_groups) {
    if (std::find(state.near.begin(), state.near.end(), id) == state.near.end()) stale.push_back(id);
  }
  return stale;
}

void sync_door_groups(Interiors& state, const ov_ecs::World& world, const models::ModelRegistry& registry,
                      GroupTarget& target) {
  // Must come before the return for a missing focus: without a focus all door groups are stale,
  // and this loop is what removes them.
  for (const ov_ecs::Entity chunk : stale_door_chunks(state)) {
    state.door_groups.erase(chunk);
    ov_render::models::queue_remove(target.groups, door_group_key(chunk));
    ++target.changes;
  }
  const std::optional<ov_world::ChunkCoord> focus = focus_chunk(state);
  if (!focus) return;
  const std::uint32_t moves = target.origin.moves;
  for (const auto& [chunk, entry] : state.chunks) {
    if (!in_reach(entry.coord, *focus)) continue;
    const ov_render::Vec3 offset = corner_offset(entry.coord, target.origin);
    const auto built = state.door_groups.find(chunk);
    // Openness is not looked at here, so a door that starts to move shows only once its chunk is
    // marked `fresh`.
    if (built != state.door_groups.end() && !state.fresh.contains(chunk)) {
      if (built->second != moves) {
        // The instances are relative to the chunk's corner, so a moved origin needs just a new
        // offset. This is not counted in `changes`.
        ov_render::models::queue_offset(target.groups, door_group_key(chunk), offset);
        built->second = moves;
      }
      continue;
    }
    const auto* content = world.contains(chunk) ? world.get<ov_world::chunk_data::ChunkContent>(chunk) : nullptr;
    // Nothing is recorded, so the chunk is tried again on the next call.
    if (content == nullptr) continue;
    const Built made = door_instances(state, *content->data(), registry);
    ov_render::models::queue_set(target.groups, door_group_key(chunk), offset, state.scratch_instances, 0);
    ++target.changes;
    state.door_groups[chunk] = moves;
    // Dropping the mark ends the rebuilding. At openness 0.9 the mark stays and the next call
    // builds again; at 1.0 the leaf is built at its final angle and the mark goes, provided all
    // models were found.
    if (!made.swinging && made.resolved) state.fresh.erase(chunk);
  }
}

void sync_fitting_groups(Interiors& state, const ov_ecs::World& world, const models::ModelRegistry& registry,
                         GroupTarget& target) {
  for (const std::uint32_t id : stale_fitting_interiors(state)) {
    state.fitting_groups.erase(id);
    // The mark goes with the group, so the set does not gather interiors that are no longer shown;
    // one shown again is built anyway for lack of a map entry.
    state.dirty_interiors.erase(id);
    ov_render::models::queue_remove(target.groups, fitting_group_key(id));
    ++target.changes;
  }
  const std::uint32_t moves = target.origin.moves;
  for (const std::uint32_t id : state.near) {
    const auto at = state.by_building.find(id);
    // An interior whose chunk, content or position cannot be found is passed over without an
    // entry, so it is looked up afresh on the next call.
    if (at == state.by_building.end()) continue;
    const auto [chunk, position] = at->second;
    if (!world.contains(chunk)) continue;
    const auto* where = world.get<ov_world::streaming::Chunk>(chunk);
    const auto* content = world.get<ov_world::chunk_data::ChunkContent>(chunk);
    if (where == nullptr || content == nullptr) continue;
    const ov_render::Vec3 offset = corner_offset(where->coord, target.origin);
    const auto built = state.fitting_groups.find(id);
    if (built != state.fitting_groups.end() && !state.dirty_interiors.contains(id)) {
      if (built->second != moves) {
        ov_render::models::queue_offset(target.groups, fitting_group_key(id), offset);
        built->second = moves;
      }
      continue;
    }
    const ChunkData& data = *content->data();
    if (position >= data.insides.size()) continue;
    const auto& fittings = data.insides[position].placements;
    state.scratch_instances.clear();
    models::append_placement_instances(state.scratch_instances, fittings,
                                       models::model_table(registry, data.model_names), nullptr);
    ov_render::models::queue_set(target.groups, fitting_group_key(id), offset, state.scratch_instances, 0);
    ++target.changes;
    state.fitting_groups[id] = moves;
    // An incomplete group is shown as it is but marked dirty. If 5 fittings give 4 instances, the
    // next call builds it again, until the counts agree. Unlike the door groups, the mark is also
    // set here, since a first build may not have one.
    if (state.scratch_instances.size() == fittings.size()) {
      state.dirty_interiors.erase(id);
    } else {
      state.dirty_interiors.insert(id);
    }
  }
}

}  // namespace ov_app::interiors
