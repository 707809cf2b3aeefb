// This file defines the walls presenter's chunk systems: `mark_walls` notices chunks whose content arrived or
// was replaced and marks those with buildings `BuildingWalls` (idle), and `build_walls` starts one "walls" job
// per idle chunk once the light set is loaded, takes the finished `WallMeshes` back by ticket and puts each on
// its chunk as `Walls` with a new version. While a chunk waits for its walls it holds the settle counter.
//
// A chunk whose content changes while its job runs goes back to idle and gets a second job; the first result
// then finds no chunk waiting for its ticket and is dropped, as are results for chunks that left.
#pragma once

#include "ov_app/present/lights/light_set.hpp"
#include "ov_app/present/walls/kit.hpp"
#include "ov_app/present/walls/meshes.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_platform/job_lane.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/streaming.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace ov_app::walls {

// Component of a chunk entity with buildings whose walls are to be built: idle (no ticket) or waiting for the
// job of `ticket`.
struct BuildingWalls {
  std::optional<std::uint64_t> ticket;
};

// Component of a chunk entity whose walls are built.
struct Walls {
  std::shared_ptr<const WallMeshes> meshes;  // shared read-only with whoever still uploads it
  std::uint32_t version = 0;                 // the lane's delivery count when applied; rises with every one
};

using WallsLane = ov_platform::JobLane<WallsJob, WallMeshes>;

// Resource: the "walls" lane and its deliveries. Results are carried back in memory; their byte form is read
// by the far buildings' lane decoder, which lands with the far buildings, so the lane has no decoder yet.
struct WallJobs {
  WallsLane lane{"walls", &encode_walls_job, nullptr};
  std::uint32_t delivered = 0;  // results applied; the applied `Walls::version`
  std::function<void(std::move_only_function<void()>)> start;  // the job pool unless a test says otherwise
};

using ChangedChunkContent = ov_ecs::Query<ov_ecs::Entity, const ov_world::chunk_data::ChunkContent&,
                                          ov_ecs::Changed<ov_world::chunk_data::ChunkContent>>;
using WallChunks = ov_ecs::Query<ov_ecs::Entity, const ov_world::streaming::Chunk&,
                                 const ov_world::chunk_data::ChunkContent&, ov_ecs::Mut<BuildingWalls>>;

// Queues an idle `BuildingWalls` on every changed chunk with buildings, and the removal of both components on
// every other changed chunk.
void mark_walls(ChangedChunkContent chunks, ov_ecs::Commands commands);

// Takes finished walls and applies them, then starts a job for every idle chunk once the lights are loaded.
void build_walls(ov_ecs::ResMut<WallJobs> jobs, ov_ecs::Res<ov_world::settle::Pending> pending,
                 ov_ecs::Res<lights::LightSet> lights, WallChunks chunks, ov_ecs::Commands commands);

// Puts `WallKit` over `root` and `WallJobs` into the world, `mark_walls` then `build_walls` as one chain after
// the chunk loading, and `load_kit` alone.
void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, std::string_view root);

}  // namespace ov_app::walls
