// This file defines the terrain mesh presenter: `mark_changed` marks a chunk entity whose content arrived
// with `NeedsMesh`; `build_meshes` hands one "ground-mesh" job per marked chunk to the job threads once the
// region map, the falls and the paving table are in, takes finished meshes back by ticket and puts each on
// its chunk as `TerrainMesh` with a new version, which the frame sync uploads. Results of superseded jobs and
// of chunks that left are dropped. Until every mesh is back the presenter holds the settle counter up.
//
// The two systems run as one chain among the presenters (`install`); the lane and the versions are made
// by the play world's build (ground_jobs.hpp).
#pragma once

#include "ov_app/present/water/falls.hpp"
#include "ov_app/present/ground/paved.hpp"
#include "ov_app/present/ground/ground_jobs.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/streaming.hpp"

#include <cstdint>
#include <memory>

namespace ov_app::terrain {

// Marker of a chunk entity whose ground mesh has to be (re)built and that has no job for its newest content.
struct NeedsMesh {};

// A chunk's built ground mesh. Consecutive meshes never carry the same version (short of a wrap).
struct TerrainMesh {
  std::shared_ptr<const GroundMesh> mesh;  // shared read-only with whoever still uploads it
  std::uint32_t version = 0;               // `MeshVersions` right after it was raised for this mesh
};

// Builds one job's mesh: the ground mesh of the job's chunk content with its side inputs. Any thread.
GroundAnswer run_ground_job(const GroundJob& job);

using ChangedContent = ov_ecs::Query<ov_ecs::Entity, ov_ecs::Changed<ov_world::chunk_data::ChunkContent>,
                                     ov_ecs::With<ov_world::streaming::Chunk>>;
using MarkedChunks = ov_ecs::Query<ov_ecs::Entity, const ov_world::chunk_data::ChunkContent&, ov_ecs::With<NeedsMesh>,
                                   ov_ecs::With<ov_world::streaming::Chunk>>;
using ChunkEntities = ov_ecs::Query<ov_ecs::Entity, ov_ecs::With<ov_world::streaming::Chunk>>;

// Queues `NeedsMesh` on every chunk whose content was added or replaced since the last run.
void mark_changed(ChangedContent chunks, ov_ecs::Commands commands);

// Takes finished meshes (running jobs queued for the main thread first, within the frame budget), forgets
// departed chunks, starts a job for every marked chunk once the side inputs are in, and adds what it still
// waits for to the settle counter.
void build_meshes(ov_ecs::ResMut<GroundJobs> jobs, ov_ecs::ResMut<MeshVersions> versions,
                  ov_ecs::Res<ov_world::settle::Pending> pending, ov_ecs::Res<ov_world::regions::RegionMapSet> regions,
                  ov_ecs::Res<falls::Falls> falls, ov_ecs::Res<paved::PavingSet> paving, MarkedChunks marked,
                  ChunkEntities chunks, ov_ecs::Commands commands);

// Adds `init_ground_jobs`' resources and `mark_changed` then `build_meshes` to the schedule as one chain,
// after the chunk loading. The world must hold the falls, the paving and the region map set.
void install(ov_ecs::World& world, ov_ecs::Schedule& schedule);

}  // namespace ov_app::terrain
