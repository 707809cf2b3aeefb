/*
 * Turns chunk content into ground meshes on the job lane and puts the results on the chunk
 * entities. Between frames `GroundJobs` holds two maps that change together: `tickets` leads from
 * a job to its chunk, `pending` from a chunk to its newest job. Each run of `build_meshes` first
 * collects results, then forgets departed chunks, then starts new jobs, so a result is judged by
 * the tickets of earlier runs.
 */
#include "ov_app/present/ground/terrain.hpp"

#include "ov_render/face/ground.hpp"
#include "ov_world/chunk_loading.hpp"
#include "ov_world/ground_mesh.hpp"

#include <utility>
#include <vector>

namespace ov_app::terrain {
namespace {

// Applies the finished meshes in the order they finished; only the newest job of a chunk still present counts.
void take_results(GroundJobs& jobs, MeshVersions& versions, const ChunkEntities& chunks, ov_ecs::Commands& commands) {
  for (auto& [ticket, answer] : jobs.lane.collect(&run_ground_job)) {
    const auto found = jobs.tickets.find(ticket);
    if (found == jobs.tickets.end()) continue;  // superseded or departed
    const ov_ecs::Entity entity = found->second;
    jobs.tickets.erase(found);
    // A ticket still found is the chunk's newest, because starting a newer job erases the older
    // ticket; so this cannot forget a later job.
    jobs.pending.erase(entity);
    if (!chunks.contains(entity)) continue;
    if (!answer) {
      // Without a mesh in the answer the chunk also loses its earlier one, which was built from
      // older content.
      commands.entity(entity).remove<TerrainMesh>();
      continue;
    }
    versions.value += 1;  // wraps at 2^32
    commands.entity(entity).insert(TerrainMesh{std::make_shared<const GroundMesh>(std::move(*answer)), versions.value});
  }
}

void forget_departed(GroundJobs& jobs, const ChunkEntities& chunks) {
  std::erase_if(jobs.pending, [&](const auto& entry) {
    if (chunks.contains(entry.first)) return false;
    // Both maps lose the chunk in one pass; a result that comes in later finds no ticket and is
    // skipped.
    jobs.tickets.erase(entry.second);
    return true;
  });
}

}  // namespace

GroundAnswer run_ground_job(const GroundJob& job) {
  // Regions and paving may be absent and then reach the builder as null; content and falls are
  // read without a check, so a job must carry them.
  const auto regions = job.regions ? job.regions->data<ov_world::regions::RegionMap>() : nullptr;
  const auto paving = job.paving ? job.paving->data<paved::PavingTable>() : nullptr;
  const auto falls = job.falls->data<falls::FallList>();
  return ov_world::ground::build_ground_mesh(job.content->data<ov_world::chunk_data::ChunkData>(), regions.get(),
                                             *falls, paving.get(), &ov_render::terrain::pack_vertex,
                                             ov_render::terrain::grid_indices());
}

void mark_changed(ChangedContent chunks, ov_ecs::Commands commands) {
  chunks.each([&](ov_ecs::Entity entity) { commands.entity(entity).insert(NeedsMesh{}); });
}

void build_meshes(ov_ecs::ResMut<GroundJobs> jobs_param, ov_ecs::ResMut<MeshVersions> versions,
                  ov_ecs::Res<ov_world::settle::Pending> pending, ov_ecs::Res<ov_world::regions::RegionMapSet> regions,
                  ov_ecs::Res<falls::Falls> falls, ov_ecs::Res<paved::PavingSet> paving, MarkedChunks marked,
                  ChunkEntities chunks, ov_ecs::Commands commands) {
  GroundJobs& jobs = *jobs_param;
  take_results(jobs, *versions, chunks, commands);
  forget_departed(jobs, chunks);
  if (!(regions->loaded && falls->loaded && paving->ready)) {
    // The chunks keep their marker for a later run, and counting them holds the settle counter up
    // meanwhile.
    std::uint64_t waiting = 0;
    marked.each([&](ov_ecs::Entity, const ov_world::chunk_data::ChunkContent&) { ++waiting; });
    pending->add(waiting);
    return;
  }
  marked.each([&](ov_ecs::Entity entity, const ov_world::chunk_data::ChunkContent& content) {
    GroundJob job{content.attachment, falls->list, regions->data, paving->table};
    const std::uint64_t ticket = jobs.lane.spawn_on(jobs.start_job, std::move(job), &run_ground_job);
    // This has to run before `pending` is overwritten, which is where the older ticket is found:
    // with ticket 4 pending and 5 new, 4 leaves `tickets` and its result is ignored.
    if (const auto older = jobs.pending.find(entity); older != jobs.pending.end()) jobs.tickets.erase(older->second);
    jobs.pending[entity] = ticket;
    jobs.tickets[ticket] = entity;
    commands.entity(entity).remove<NeedsMesh>();
  });
  pending->add(jobs.lane.in_flight());
}

void install(ov_ecs::World& world, ov_ecs::Schedule& schedule) {
  init_ground_jobs(world);
  // After the chunk loading, so that content decoded this frame gets its job in the same frame and the settle
  // counter never reads 0 between a chunk's content and its job.
  schedule.add_systems(ov_ecs::chain(ov_ecs::system<mark_changed>(), ov_ecs::system<build_meshes>())
                           .after(&ov_world::chunk_file::load_chunk_files));
}

}  // namespace ov_app::terrain
