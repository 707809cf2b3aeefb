// This file defines the terrain presenter's two resources of the play world that the build makes before any
// presenter runs: `MeshVersions`, the count of ground meshes taken in, and `GroundJobs`, the "ground-mesh"
// lane with the newest job of each chunk. `init_ground_jobs` is the build's step.
#pragma once

#include "ov_app/present/ground/ground_codec.hpp"
#include "ov_ecs/world.hpp"
#include "ov_platform/job_lane.hpp"

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace ov_app::terrain {

// Resource: raised by one (wrapping) each time a finished ground mesh becomes a chunk's mesh.
struct MeshVersions {
  std::uint32_t value = 0;
};

// Resource: the ground-mesh lane and the newest job started for each chunk entity. `pending` and `tickets`
// hold the same pairs both ways round, so a finished job finds its chunk without a scan.
struct GroundJobs {
  ov_platform::JobLane<GroundJob, GroundAnswer> lane{kGroundMeshLane, &encode_ground_job, &decode_ground_answer};
  std::unordered_map<ov_ecs::Entity, std::uint64_t> pending;  // chunk entity → ticket of its newest job
  std::unordered_map<std::uint64_t, ov_ecs::Entity> tickets;  // the same, by ticket
  // Where jobs run: the job pool; tests put a pool of a chosen size here.
  std::function<void(std::move_only_function<void()>)> start_job = ov_platform::jobs::spawn;
};

// Adds `MeshVersions` (0) and a fresh `GroundJobs`, each only when the world holds none.
void init_ground_jobs(ov_ecs::World& play_world);

}  // namespace ov_app::terrain
