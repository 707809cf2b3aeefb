// This file defines chunk file loading: `load_chunk_files`, the fourth system of the world's chain, hands
// each chunk entity's file bytes to a decode job on the job threads and, in a later frame, puts the decoded
// content on the entity as `ChunkContent`. The bookkeeping lives in the "chunk-decode" lane resource,
// `ChunkDecodeLane`. Decoding never happens on the main thread on this road.
//
// The system belongs to the chunk_file module with the reader it runs (chunk_file.hpp); it has a file of its
// own because it is a system over the play world and the reader is a pure function.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_platform/job_lane.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/chunk_decode_lane.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/streaming.hpp"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace ov_world::chunk_file {

using DecodeLane = ov_platform::JobLane<chunk_decode_lane::ChunkDecodeJob, chunk_data::ChunkRead>;

// Resource: the "chunk-decode" lane with the entities its jobs are for.
struct ChunkDecodeLane {
  DecodeLane lane{chunk_decode_lane::kLaneName, chunk_decode_lane::encode_chunk_job,
                  chunk_decode_lane::decode_chunk_read};
  std::unordered_map<std::uint64_t, ov_ecs::Entity> requests;  // job ticket → chunk entity, until taken
  std::unordered_set<ov_ecs::Entity> requested;  // entities with a job, until seen with content or gone
  // Where jobs run: the job pool; tests put a pool of a chosen size here.
  std::function<void(std::move_only_function<void()>)> start_job = ov_platform::jobs::spawn;
};

using WaitingChunks =
    ov_ecs::Query<ov_ecs::Entity, const streaming::Chunk&, ov_ecs::Without<chunk_data::ChunkContent>>;

// Takes finished decodes (queueing their `ChunkContent`), starts a job for every chunk whose bytes are there
// and which has none, and adds the jobs in flight to the settle counter.
void load_chunk_files(ov_ecs::ResMut<ChunkDecodeLane> lane, ov_ecs::Res<settle::Pending> pending,
                      WaitingChunks chunks, ov_ecs::Commands commands);

}  // namespace ov_world::chunk_file
