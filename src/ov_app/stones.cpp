/*
 * Each pass of the presenter goes in a fixed order: finished jobs are collected, the list of
 * chunks to build is made again if something it depends on changed, jobs are started from the end
 * of that list, and the unfinished work is added to the settle count. Content is told apart by the
 * address of its attachment, compared once when a result arrives and again when stored stones are
 * checked. A job reads from its own StoneJob, so the world can change while it runs.
 */
#include "ov_app/stones.hpp"

#include "ov_app/neighbours.hpp"
#include "ov_assets/paths.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <thread>

namespace ov_app::stones {
namespace {

// The content of chunk c now, or null.
const ov_world::chunk_data::ChunkContent* content_at(const ov_world::streaming::ChunkIndex& index,
                                                     const StoneContents& contents, ov_world::ChunkCoord c) {
  // Goes from coordinate to entity to component. Null covers three cases: the chunk is not
  // indexed, its entity has no content in the query, or the content has no attachment.
  const auto found = index.chunks.find(c);
  if (found == index.chunks.end()) return nullptr;
  const auto item = contents.get(found->second);
  if (!item) return nullptr;
  const ov_world::chunk_data::ChunkContent& content = std::get<1>(*item);
  return content.attachment ? &content : nullptr;
}

// A chunk that is built or in flight must not be queued again, or it would be built twice.
bool tracked(const StoneState& state, ov_world::ChunkCoord c) {
  return state.built.contains(c) || std::any_of(state.running.begin(), state.running.end(),
                                                [&](const InFlightStone& r) { return r.coord == c; });
}

void take_results(StoneState& state, const ov_world::streaming::ChunkIndex& index, const StoneContents& contents) {
  for (auto& [ticket, result] : state.lane.collect(&run_stone_job)) {
    const auto found = std::find_if(state.running.begin(), state.running.end(),
                                    [&](const InFlightStone& r) { return r.ticket == ticket; });
    if (found == state.running.end()) continue;
    // Copied before the last record overwrites this slot; removal by swapping does not keep the
    // order of `running`.
    const InFlightStone record = *found;
    *found = state.running.back();
    state.running.pop_back();
    const ov_world::chunk_data::ChunkContent* now = content_at(index, contents, record.coord);
    // The record still holds the old attachment, so new content cannot have the same address and
    // pass for it.
    if (now == nullptr || now->attachment != record.content) continue;
    state.built.insert_or_assign(record.coord, std::pair{std::move(result), now->attachment});
    state.dirty = true;
  }
}

void recompute(StoneState& state, const ov_world::streaming::ChunkIndex& index, const StoneContents& contents,
               const ov_world::WorldPos& at, ov_world::ChunkCoord centre) {
  state.dirty = false;
  state.wanted_key = {index.generation, centre.i, centre.j};
  // This must come before the queue is filled: a reloaded chunk whose old stones stayed in `built`
  // would count as tracked and be passed over.
  std::erase_if(state.built, [&](const auto& entry) {
    const ov_world::chunk_data::ChunkContent* now = content_at(index, contents, entry.first);
    return now == nullptr || now->attachment != entry.second.second;
  });
  state.waiting.clear();
  for (std::int32_t dj = -2; dj <= 2; ++dj) {
    for (std::int32_t di = -2; di <= 2; ++di) {
      // The gap between the chunk blocks along each axis: 0 for an offset of 0 or 1, 64 m for 2.
      // As 64 exceeds 48, the 5 × 5 scan leaves the 3 × 3 block.
      const double gx = std::max(std::abs(di) - 1, 0) * 64.0, gz = std::max(std::abs(dj) - 1, 0) * 64.0;
      if (std::hypot(gx, gz) > 48.0) continue;
      const ov_world::ChunkCoord c{centre.i + di, centre.j + dj};
      if (tracked(state, c) || content_at(index, contents, c) == nullptr) continue;
      state.waiting.push_back(c);
    }
  }
  const auto distance = [&](ov_world::ChunkCoord c) {
    const double dx = at.x - (c.origin_x() + 32.0), dz = at.z - (c.origin_z() + 32.0);
    return std::sqrt(dx * dx + at.y * at.y + dz * dz);
  };
  if (state.waiting.size() >= 2) {
    // Descending, so that `pop_back` takes the nearest. With the focus at (32, 32) on the ground,
    // its own chunk is 0 m off, a side neighbour 64 m and a corner one about 90.5 m.
    // `strong_order` gives a total order even for NaN, which the sort needs.
    std::stable_sort(state.waiting.begin(), state.waiting.end(), [&](ov_world::ChunkCoord a, ov_world::ChunkCoord b) {
      return std::strong_order(distance(a), distance(b)) > 0;
    });
  }
}

}  // namespace

// Works from the job alone, whose shared pointers keep the chunk, neighbours and region map alive
// on the job thread.
BuiltStones run_stone_job(const StoneJob& job) {
  ov_world::stream_stones::StoneInputs in;
  in.chunk = job.content->data<ov_world::chunk_data::ChunkData>();
  in.neighbours = job.neighbours;
  in.coord = job.coord;
  in.regions = job.regions ? job.regions->data<ov_world::regions::RegionMap>() : nullptr;
  in.is_tree = &neighbours::is_tree_kind;
  return ov_world::stream_stones::build_stream_stones(in);
}

void update_stones(ov_ecs::ResMut<StoneState> state_param, ov_ecs::Res<ov_world::settle::Pending> pending,
                   ov_ecs::Res<ov_world::regions::RegionMapSet> regions,
                   ov_ecs::Res<ov_world::streaming::ChunkIndex> index_param, StoneFocus focus, StoneContents contents,
                   StoneChanged changed, ov_ecs::Res<ov_world::MenusOnly> menus_only,
                   ov_ecs::ResMut<models::ModelRegistry> registry) {
  if (menus_only->value) return;
  StoneState& state = *state_param;
  // Comes before the focus check, so the model is requested even while there is no focus.
  if (!state.model_requested) {
    state.model_requested = true;
    models::request_model(*registry, ov_assets::baked_model_path(kStoneModel).path);
  }
  const std::optional<ov_world::WorldPos> at = sole_focus(focus);
  if (!at) return;
  const ov_world::streaming::ChunkIndex& index = *index_param;
  const ov_world::ChunkCoord centre = ov_world::ChunkCoord::containing(at->x, at->z);
  take_results(state, index, contents);

  bool any_changed = false;
  changed.each([&](ov_ecs::Entity) { any_changed = true; });
  // A stored result has just set `dirty`, so it is handled in this same pass. The change query is
  // needed besides the key, since content replaced on the same entity leaves the index generation
  // as it was.
  if (any_changed || state.dirty || !state.wanted_key ||
      *state.wanted_key != std::tuple{index.generation, centre.i, centre.j}) {
    recompute(state, index, contents, *at, centre);
  }

  // Until the regions are loaded chunks stay queued, and are still counted as pending below.
  if (regions->loaded) {
    const unsigned processors = state.processors ? state.processors() : std::thread::hardware_concurrency();
    const unsigned workers = ov_platform::jobs::workers_for(processors);
    while (state.running.size() < 2ull * workers && !state.waiting.empty()) {
      const ov_world::ChunkCoord c = state.waiting.back();
      state.waiting.pop_back();
      const ov_world::chunk_data::ChunkContent* content = content_at(index, contents, c);
      // The list may date from an earlier pass, so the chunk can have lost its content since.
      if (content == nullptr) continue;
      StoneJob job{content->attachment, {}, c, regions->data};
      for (std::int32_t dj = -1; dj <= 1; ++dj) {
        for (std::int32_t di = -1; di <= 1; ++di) {
          const ov_world::ChunkCoord n{c.i + di, c.j + dj};
          // The block includes the chunk itself; a neighbour without content gets no entry.
          if (const auto* near = content_at(index, contents, n)) job.neighbours[n] = near->data();
        }
      }
      const std::uint64_t ticket = state.lane.spawn_on(state.start_job, std::move(job), &run_stone_job);
      state.running.push_back({c, ticket, content->attachment});
    }
  }
  // Reached only with a focus and outside the menus; the early returns add nothing.
  pending->add(std::min<std::uint64_t>(state.running.size() + state.waiting.size(),
                                       std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace ov_app::stones
