/*
 * Keeps the water meshes of streamed chunks and middle-distance tiles, and the reflection map, up
 * to date by running jobs on worker lanes and taking their answers back in later runs. All systems
 * share one resource, which holds the lanes, the requests in flight and the version counters. A
 * request is remembered by its ticket, and an answer whose ticket is no longer held is dropped, so
 * forgetting the entry is enough to cancel. Work still open is added to the pending count. The
 * systems run as a chain: rivers, clean-up, chunk water, middle water, reflection map.
 */
#include "ov_app/present/water/chunks.hpp"

#include "ov_app/present/water/wakes_sync.hpp"
#include "ov_base/log.hpp"
#include "ov_base/utf8.hpp"
#include "ov_world/chunk_index.hpp"
#include "ov_world/chunk_loading.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ov_app::water {
namespace {

using ov_world::ChunkCoord;
using ContentMap = std::unordered_map<ChunkCoord, std::shared_ptr<const ov_platform::LaneAttachment>,
                                      ov_world::streaming::ChunkCoordHash>;

// Slot k of the 3 × 3 block around c, i running fastest: k = 0 is (i - 1, j - 1), 4 is c itself, 5
// is (i + 1, j). The mask's bits and the job's slots use the same numbering.
ChunkCoord neighbour(ChunkCoord c, int k) { return {c.i - 1 + k % 3, c.j - 1 + k / 3}; }

// One bit for each slot whose content is decoded. The chunk's own bit 4 is set without a lookup,
// so a chunk standing alone has 16, and one with only its +i neighbour has 16 + 32 = 48. A mesh
// built under another mask is out of date.
std::int16_t neighbour_mask(const ContentMap& contents, ChunkCoord c) {
  std::int16_t mask = 0;
  for (int k = 0; k < 9; ++k) {
    if (k == 4 || contents.contains(neighbour(c, k))) mask = static_cast<std::int16_t>(mask | (1 << k));
  }
  return mask;
}

// A chunk whose water is missing or was built with other neighbours. The mask is the one computed
// this run and goes into the request, so the finished mesh is later judged by what it was built
// from.
struct Candidate {
  ov_ecs::Entity entity;
  ChunkCoord coord;
  std::int64_t ring = 0;
  std::int16_t mask = 0;
  std::shared_ptr<const ov_platform::LaneAttachment> content;
};

// Nearest first on the ring distance alone: a few by insertion sort (equal rings keep the query's order),
// more by an unstable sort in place.
void sort_candidates(std::vector<Candidate>& list) {
  const auto nearer = [](const Candidate& a, const Candidate& b) { return a.ring < b.ring; };
  if (list.size() <= 20) {
    for (std::size_t k = 1; k < list.size(); ++k) {
      // The comparison is strict, so equal rings are never swapped.
      for (std::size_t m = k; m > 0 && nearer(list[m], list[m - 1]); --m) std::swap(list[m], list[m - 1]);
    }
    return;
  }
  std::sort(list.begin(), list.end(), nearer);
}

// Takes the finished jobs back; gives the entities whose `WaterBuilt` was queued this run.
std::unordered_set<ov_ecs::Entity> take_results(WaterJobs& jobs, const WaterChunks& chunks, ov_ecs::Commands& commands) {
  std::unordered_set<ov_ecs::Entity> applied;
  // Answers come back under the ticket they were started with; the search goes through the pending
  // entries because those are keyed by entity.
  for (auto& [ticket, result] : jobs.water_lane.collect(&run_water_job)) {
    const auto found = std::find_if(jobs.water_pending.begin(), jobs.water_pending.end(),
                                    [&](const auto& entry) { return entry.second.ticket == ticket; });
    if (found == jobs.water_pending.end()) continue;  // replaced or forgotten
    const ov_ecs::Entity entity = found->first;
    // Copied out before the entry is erased, as the erase ends the life of what the iterator
    // points to.
    const std::int16_t mask = found->second.neighbours;
    jobs.water_pending.erase(found);
    // The chunk may have gone while its job ran; inserting on it is skipped.
    if (!chunks.contains(entity)) continue;
    // Raised for each applied answer, a missing mesh included, so that every new component has a
    // number of its own.
    jobs.mesh_version += 1;
    std::shared_ptr<const ov_render::water::WaterMesh> mesh;
    // An empty answer leaves the pointer null: the chunk counts as built under this mask, with
    // nothing to draw.
    if (result) mesh = std::make_shared<const ov_render::water::WaterMesh>(std::move(*result));
    commands.entity(entity).insert(WaterBuilt{std::move(mesh), jobs.mesh_version, mask});
    applied.insert(entity);
  }
  return applied;
}

// A NaN height marks a spot without water; a single real height is enough to need a mesh.
bool any_water(const ov_world::chunk_data::ChunkData& data) {
  return std::any_of(data.water.begin(), data.water.end(), [](float h) { return !std::isnan(h); });
}

}  // namespace

std::optional<ov_render::water::WaterMesh> run_water_job(const WaterJob& job) { return chunk_water_mesh(job); }

// Asks for the rivers file once and then polls for the reply over later runs. Chunk water starts
// no job until this is settled, so each way out that ends the wait has to set the loaded flag.
void load_rivers(ov_ecs::ResMut<WaterJobs> jobs_param, ov_ecs::Res<ov_world::settle::Pending> pending,
                 ov_ecs::Res<ov_world::MenusOnly> menus_only) {
  WaterJobs& jobs = *jobs_param;
  if (jobs.rivers_loaded) return;
  if (!jobs.rivers_request) {
    // While only menus are shown nothing is requested and nothing is counted as pending; the
    // request goes out in the first run after that.
    if (menus_only->value) return;
    if (!jobs.assets) {
      // A world without a data folder has no file to wait for.
      jobs.rivers_loaded = true;
      return;
    }
    jobs.rivers_request = jobs.assets->request(kRiversPath);
  }
  for (ov_platform::assets::AssetReply& reply : jobs.assets->collect()) {
    // Replies to other request numbers are passed over.
    if (reply.number != *jobs.rivers_request) continue;
    if (reply.result) {
      const std::string text = ov_base::from_utf8_lossy(std::span<const std::uint8_t>(*reply.result));
      jobs.rivers = ov_platform::LaneAttachment::make(std::make_shared<const RiverList>(parse_rivers(text)));
    } else {
      ov_base::log(ov_base::LogLevel::Warn, "ov_app::water",
                   "{}: {}; the rivers have no standing waves (the world tool's rivers step bakes this file)",
                   kRiversPath, ov_platform::assets::to_string(reply.result.error()));
    }
    // Set after a failed read too; otherwise the pending count would never fall and the chunks
    // would wait for ever.
    jobs.rivers_loaded = true;
  }
  if (!jobs.rivers_loaded) pending->add_one();
}

// A changed chunk loses its mesh and its request. A job still running can't be stopped, but its
// answer finds no entry and is dropped, so a mesh from the old content is not put back.
void drop_changed_water(ov_ecs::ResMut<WaterJobs> jobs, ChangedWater changed, ov_ecs::Commands commands) {
  changed.each([&](ov_ecs::Entity entity) {
    commands.entity(entity).remove<WaterBuilt>();
    jobs->water_pending.erase(entity);
  });
}

// Takes answers in first, then finds every chunk whose water is missing or stale, then starts jobs
// nearest first. Entries stay candidates until their component is in place, so each run works the
// list out afresh and nothing has to be queued between runs.
void update_chunk_water(ov_ecs::ResMut<WaterJobs> jobs_param, ov_ecs::Res<ov_world::settle::Pending> pending,
                        ov_ecs::Res<ov_world::streaming::ChunkIndex> index, WaterChunks chunks, FocusQuery focus,
                        ov_ecs::Commands commands) {
  WaterJobs& jobs = *jobs_param;
  // 1. Finished jobs. A chunk whose result is queued this run is no candidate until the insert applies (it
  // would otherwise be built a second time from the same inputs).
  const std::unordered_set<ov_ecs::Entity> applied = take_results(jobs, chunks, commands);
  // Forgets requests of chunks that are gone, so their late answers are dropped.
  std::erase_if(jobs.water_pending, [&](const auto& entry) { return !chunks.contains(entry.first); });
  // 2. The focus chunk, the contents by coordinate and the candidates.
  const std::optional<ov_world::WorldPos> at = sole_focus(focus);
  // Without a single focus the order is by distance from chunk (0, 0); the work goes on all the
  // same.
  const ChunkCoord centre = at ? ChunkCoord::containing(at->x, at->z) : ChunkCoord{0, 0};
  ContentMap contents;
  // The map has to be complete before the second pass, since each mask looks up neighbours that
  // may come later in the query.
  chunks.each([&](ov_ecs::Entity, const ov_world::streaming::Chunk& chunk,
                  const ov_world::chunk_data::ChunkContent& content,
                  const WaterBuilt*) { contents.emplace(chunk.coord, content.attachment); });
  std::vector<Candidate> candidates;
  chunks.each([&](ov_ecs::Entity entity, const ov_world::streaming::Chunk& chunk,
                  const ov_world::chunk_data::ChunkContent& content, const WaterBuilt* built) {
    if (applied.contains(entity)) return;
    const std::int16_t mask = neighbour_mask(contents, chunk.coord);
    // Up to date when the mask is unchanged. A chunk marked as having no water is left alone
    // whatever its neighbours do, until a change of the chunk removes the component.
    if (built != nullptr && (built->neighbours == kNoWater || built->neighbours == mask)) return;
    // The larger of the two axis distances, so all chunks of one square ring are equal. The centre
    // is widened to 64 bits first so that the subtraction can't overflow.
    const std::int64_t ring = std::max(std::llabs(std::int64_t{centre.i} - chunk.coord.i),
                                       std::llabs(std::int64_t{centre.j} - chunk.coord.j));
    candidates.push_back({entity, chunk.coord, ring, mask, content.attachment});
  });
  // Counted before the rivers check and with chunks already in flight, so the world is not taken
  // as settled while any of them lacks its mesh.
  if (!candidates.empty()) pending->add(candidates.size());
  if (!jobs.rivers_loaded) return;
  sort_candidates(candidates);
  // 3. A job for each candidate, while the pool has room.
  for (const Candidate& c : candidates) {
    // Only a request made under the same mask counts. If a neighbour was decoded since, the chunk
    // falls through and a new job may replace the old one.
    if (const auto found = jobs.water_pending.find(c.entity);
        found != jobs.water_pending.end() && found->second.neighbours == c.mask) {
      continue;  // in flight
    }
    // A dry chunk is finished here without a job, and so needs neither its neighbours nor room on
    // the lane.
    if (!any_water(*c.content->data<ov_world::chunk_data::ChunkData>())) {
      jobs.mesh_version += 1;
      commands.entity(c.entity).insert(WaterBuilt{nullptr, jobs.mesh_version, kNoWater});
      continue;
    }
    bool waits = false;
    for (int k = 0; k < 9 && !waits; ++k) {
      const ChunkCoord n = neighbour(c.coord, k);
      // Waiting saves a mesh that would be stale as soon as the neighbour is decoded. A neighbour
      // that is not streamed in at all does not hold the chunk back; if it arrives later, the mask
      // changes and the mesh is built again.
      waits = !contents.contains(n) && index->chunks.contains(n);  // streamed in, not decoded yet
    }
    // Goes on to the next candidate instead of leaving the loop when the lane is full, so dry
    // chunks further down are still finished in this run.
    if (waits || jobs.water_lane.in_flight() >= jobs.most_in_flight) continue;
    WaterJob job;
    job.rivers = jobs.rivers;
    for (int k = 0; k < 9; ++k) {
      // Slots of neighbours without content keep their default value, which matches the bits left
      // clear in the mask.
      if (const auto found = contents.find(neighbour(c.coord, k)); found != contents.end()) job.slots[k] = found->second;
    }
    const std::uint64_t ticket = jobs.water_lane.spawn_on(jobs.start_job, std::move(job), &run_water_job);
    // Overwrites any request under an older mask; with its ticket gone, that job's answer will be
    // dropped.
    jobs.water_pending[c.entity] = {ticket, c.mask};
  }
}

// The same pattern as the chunk water, but keyed by tile and without neighbours: a tile is built
// once and kept while it stays loaded. Results live in the shared resource, not on entities, so
// tiles that leave have to be cleared out here.
void update_middle_water(ov_ecs::ResMut<WaterJobs> jobs_param, ov_ecs::Res<ov_world::settle::Pending> pending,
                         ov_ecs::Res<ov_world::far::FarMap> far_param) {
  WaterJobs& jobs = *jobs_param;
  const ov_world::far::FarMap& far = *far_param;
  // Gives the tile's data, or null when the coordinate is unknown or the tile is in another state;
  // the rest of this function takes null as "not loaded".
  const auto loaded = [&](const ov_world::far::FineCoord& c) -> ov_world::far::SharedTile {
    const auto found = far.fine.find(c);
    if (found == far.fine.end()) return nullptr;
    const auto* tile = std::get_if<ov_world::far::TileState::Loaded>(&found->second.state);
    return tile != nullptr ? tile->value : nullptr;
  };
  // 1–2. Tiles no longer loaded: their meshes go, and their jobs' answers will find no request.
  std::erase_if(jobs.middle_built, [&](const auto& entry) { return loaded(entry.first) == nullptr; });
  std::erase_if(jobs.middle_pending, [&](const auto& entry) { return loaded(entry.first) == nullptr; });
  // 3–4. Finished jobs.
  for (auto& [ticket, result] : jobs.middle_lane.collect(&run_middle_water_job)) {
    const auto found = std::find_if(jobs.middle_pending.begin(), jobs.middle_pending.end(),
                                    [&](const auto& entry) { return entry.second.ticket == ticket; });
    if (found == jobs.middle_pending.end()) continue;
    jobs.mesh_version += 1;
    std::shared_ptr<const ov_render::water::WaterMesh> mesh;
    if (result) mesh = std::make_shared<const ov_render::water::WaterMesh>(std::move(*result));
    // The origin comes from the request, so it belongs to the tile the job was given. A null mesh
    // is stored as well, or a tile without water would be built again in every run.
    jobs.middle_built[found->first] =
        MiddleBuilt{std::move(mesh), jobs.mesh_version, found->second.origin_x, found->second.origin_z};
    jobs.middle_pending.erase(found);
  }
  // 5–6. Every loaded tile not yet built, in tile order (the far map keeps its tiles sorted by i, then j).
  for (const auto& [coord, state] : far.fine) {
    if (jobs.middle_built.contains(coord)) continue;
    const ov_world::far::SharedTile tile = loaded(coord);
    if (tile == nullptr) continue;
    // Counted before the check for a running job, so a tile in flight keeps the world pending
    // until its answer is stored.
    pending->add_one();
    if (jobs.middle_pending.contains(coord)) continue;
    // Unlike the chunk water, these jobs are not held to the limit on jobs in flight.
    const std::uint64_t ticket = jobs.middle_lane.spawn_on(jobs.start_job, MiddleWaterJob{tile}, &run_middle_water_job);
    jobs.middle_pending[coord] = MiddlePending{ticket, tile->origin[0], tile->origin[1]};
  }
}

namespace {

// The registry's count of models whose bounds are known.
std::uint64_t models_with_bounds(const models::ModelRegistry& registry) {
  // Serves as a cheap sign that the registry has changed: a new model with bounds raises the count
  // and makes the map and its tree table stale.
  return static_cast<std::uint64_t>(std::count_if(registry.entries.begin(), registry.entries.end(),
                                                  [](const auto& entry) { return !entry.second.part_bounds.empty(); }));
}

// Rounds down, where a plain cast would round towards zero: -1 m belongs to chunk -1, not 0.
std::int64_t floor_div64(double v) { return static_cast<std::int64_t>(std::floor(v / 64.0)); }

}  // namespace

// Keeps one map around the focus and replaces it when the focus has moved far enough or when
// chunks or models have arrived. The old map stays in use while the new one is made, and at most
// one request is held at a time.
void update_reflection_map(ov_ecs::ResMut<WaterJobs> jobs_param, ov_ecs::Res<ov_world::settle::Pending> pending,
                           ov_ecs::Res<models::ModelRegistry> registry, WaterChunks chunks, FocusQuery focus) {
  WaterJobs& jobs = *jobs_param;
  // 1–2. The map asked for; any other answer is of a request forgotten or replaced.
  for (auto& [ticket, map] : jobs.map_lane.collect(&build_reflection_map)) {
    if (!jobs.map_request || jobs.map_request->ticket != ticket) continue;
    // Copied before the reset, as the values are needed for the record of the map below.
    const MapRequest asked = *jobs.map_request;
    jobs.map_request.reset();
    ov_base::log(ov_base::LogLevel::Debug, "ov_app::water", "water reflection map round ({:.0}, {:.0}): {} chunks, {} models",
                 asked.centre_x, asked.centre_z, asked.chunks, asked.models);
    // Records the counts from the time of the request, not today's. If more chunks came in while
    // the job ran, the comparison further down sees the difference and asks for another map.
    jobs.map_round = MapRound{asked.centre_x, asked.centre_z, asked.chunks, asked.models};
    jobs.map = std::make_shared<const ReflectionMap>(std::move(map));
    jobs.map_version += 1;
  }
  // 3. The focus.
  const std::optional<ov_world::WorldPos> at = sole_focus(focus);
  if (!at) return;
  const double fx = at->x;
  const double fz = at->z;
  // 4. No map is wanted away from water.
  bool near_water = false;
  chunks.each([&](ov_ecs::Entity, const ov_world::streaming::Chunk& chunk, const ov_world::chunk_data::ChunkContent&,
                  const WaterBuilt* built) {
    if (near_water || built == nullptr || !built->mesh) return;
    // Measured from the chunk's centre, 32 m in from its corner on both axes.
    const double dx = static_cast<double>(chunk.coord.i) * 64.0 + 32.0 - fx;
    const double dz = static_cast<double>(chunk.coord.j) * 64.0 + 32.0 - fz;
    near_water = std::sqrt(dx * dx + dz * dz) < 400.0;
  });
  if (!near_water) {
    // The request is forgotten and its answer will be dropped, but the map already held is kept
    // and may still be current when the focus comes back to water.
    jobs.map_request.reset();
    return;
  }
  // 5. One request at a time.
  if (jobs.map_request) {
    pending->add_one();
    return;
  }
  // 6–7. The map held is current while the focus stays within 128 m of its centre and the counts hold.
  std::uint64_t chunk_count = 0;
  chunks.each([&](ov_ecs::Entity, const ov_world::streaming::Chunk& chunk, const ov_world::chunk_data::ChunkContent&,
                  const WaterBuilt*) {
    // Measured from the chunk's corner, within 320 m on each axis; 320 is the map's half width of
    // 256 m plus one chunk. The count stands for "the same chunks as last time" and is compared
    // for equality only.
    if (std::abs(static_cast<double>(chunk.coord.i) * 64.0 - fx) < 320.0 &&
        std::abs(static_cast<double>(chunk.coord.j) * 64.0 - fz) < 320.0) {
      ++chunk_count;
    }
  });
  const std::uint64_t model_count = models_with_bounds(*registry);
  // All four must hold. Because the centre lies in the middle of a 512 m window, a focus 128 m
  // away still has at least 128 m of map ahead of it.
  if (jobs.map_round && std::abs(fx - jobs.map_round->centre_x) <= 128.0 &&
      std::abs(fz - jobs.map_round->centre_z) <= 128.0 && jobs.map_round->chunks == chunk_count &&
      jobs.map_round->models == model_count) {
    return;
  }
  // 8. A new map: its window of chunks, 12 m past its edges so that trees standing outside reach in.
  const double cx = std::floor(fx - 256.0) + 256.0;
  const double cz = std::floor(fz - 256.0) + 256.0;
  const double x0 = cx - 256.0;
  const double z0 = cz - 256.0;
  // With the window starting at -156, the first chunk is floor(-168 / 64) = -3 and the last
  // floor(368 / 64) = 5, nine chunks along x.
  const std::int64_t i0 = floor_div64(x0 - 12.0);
  const std::int64_t i1 = floor_div64(x0 + 512.0 + 12.0);
  const std::int64_t j0 = floor_div64(z0 - 12.0);
  const std::int64_t j1 = floor_div64(z0 + 512.0 + 12.0);
  const std::int64_t ni = i1 - i0 + 1;
  const std::int64_t nj = j1 - j0 + 1;
  ReflectionMapJob job;
  // One slot for each chunk of the window, those without content staying at their default.
  job.slots.resize(static_cast<std::size_t>(ni * nj));
  chunks.each([&](ov_ecs::Entity, const ov_world::streaming::Chunk& chunk,
                  const ov_world::chunk_data::ChunkContent& content, const WaterBuilt*) {
    const std::int64_t i = chunk.coord.i;
    const std::int64_t j = chunk.coord.j;
    // Must come before the index is worked out: a chunk outside the range would give an index
    // beyond the list or in another row.
    if (i < i0 || i > i1 || j < j0 || j > j1) return;
    // Rows of constant j, i running fastest. In the example above, chunk i = 0 of the first row is
    // slot 3.
    job.slots[static_cast<std::size_t>((j - j0) * ni + (i - i0))] = content.attachment;
  });
  // The table is rebuilt only when the number of models with bounds has changed; otherwise the
  // jobs share the attachment made earlier.
  if (model_count != jobs.tree_models_count) {
    jobs.tree_models = ov_platform::LaneAttachment::make(std::make_shared<const TreeModelTable>(tree_model_table(*registry)));
    jobs.tree_models_count = model_count;
  }
  job.trees = jobs.tree_models;
  job.centre_x = cx;
  job.centre_z = cz;
  const std::uint64_t ticket = jobs.map_lane.spawn_on(jobs.start_job, std::move(job), &build_reflection_map);
  // Stores the snapped centre rather than the focus, since the 128 m check must measure from the
  // middle of the map that was really made.
  jobs.map_request = MapRequest{cx, cz, chunk_count, model_count, ticket};
  pending->add_one();
}

// Puts the shared resources in place before the systems that use them are scheduled. The chain
// fixes the order: rivers that arrive in a run can serve the chunk water of the same run.
void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, std::optional<ov_platform::assets::Assets> assets) {
  WaterJobs jobs;
  jobs.assets = std::move(assets);
  world.insert_resource(std::move(jobs));
  world.insert_resource(MapSent{});
  // Inputs already in the world are kept instead of being replaced by empty ones.
  if (!world.contains_resource<wakes::WakeInputs>()) world.insert_resource(wakes::WakeInputs{});
  // After the chunk loading, so that content decoded this frame is seen in the same frame: the clean-up
  // queues its removals before the chunk water looks for candidates.
  schedule.add_systems(ov_ecs::chain(ov_ecs::system<load_rivers>(), ov_ecs::system<drop_changed_water>(),
                                     ov_ecs::system<update_chunk_water>(), ov_ecs::system<update_middle_water>(),
                                     ov_ecs::system<update_reflection_map>())
                           .after(&ov_world::chunk_file::load_chunk_files));
}

}  // namespace ov_app::water
