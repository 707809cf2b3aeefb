// This file defines the terrain presenter's two resources of the play world that the build makes before any
// presenter runs: `MeshVersions`, the count of ground meshes taken in, and `GroundJobs`, the "ground-mesh"
// lane with the jobs submitted and not yet collected. `init_ground_jobs` is the build's step.
#pragma once

#include "ov_app/terrain/ground_codec.hpp"
#include "ov_ecs/world.hpp"
#include "ov_platform/job_lane.hpp"
#include "ov_world/chunk_coord.hpp"

#include <cstdint>
#include <unordered_map>

namespace ov_app::terrain {

// Resource: raised by one each time a finished ground mesh becomes a chunk's mesh.
struct MeshVersions {
  std::uint32_t value = 0;
};

// Resource: the ground-mesh lane and the chunk of each job in flight (ticket → chunk).
struct GroundJobs {
  ov_platform::JobLane<GroundJob, GroundAnswer> lane{kGroundMeshLane, &encode_ground_job, &decode_ground_answer};
  std::unordered_map<std::uint64_t, ov_world::ChunkCoord> pending;
};

// Adds `MeshVersions` (0) and a fresh `GroundJobs`, each only when the world holds none.
void init_ground_jobs(ov_ecs::World& play_world);

}  // namespace ov_app::terrain
