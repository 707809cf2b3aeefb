#include "ov_world/chunk_loading.hpp"

#include "ov_base/log.hpp"
#include "ov_world/chunk_file.hpp"

#include <utility>

namespace ov_world::chunk_file {
namespace {

// A job's work. The lane hands the job by reference, and the reader reads the job's bytes in place.
chunk_data::ChunkRead decode(const chunk_decode_lane::ChunkDecodeJob& job) {
  return read_chunk_file(job.bytes, job.coord);
}

// Takes the finished decodes and queues the content of each whose chunk still waits for it.
void take_results(ChunkDecodeLane& lane, const WaitingChunks& chunks, ov_ecs::Commands& commands) {
  // This lane never defers a job to the main thread, so the poll inside `collect` finds nothing to run.
  auto results = lane.lane.collect(decode);
  for (auto& [ticket, read] : results) {
    const auto asked = lane.requests.find(ticket);
    if (asked == lane.requests.end()) continue;
    const ov_ecs::Entity entity = asked->second;
    lane.requests.erase(asked);
    const auto chunk = chunks.get(entity);
    if (!chunk) continue;  // unloaded, or content already there: dropped without a word
    if (read.problem) {
      ov_base::log(ov_base::LogLevel::Error, "ov_world::chunk_file", "chunk {}: {}", std::get<1>(*chunk).coord,
                   *read.problem);
    }
    commands.entity(entity).insert(chunk_data::ChunkContent::make(std::move(read.data)));
  }
}

// Starts a job for every chunk with bytes and without a job.
void start_jobs(ChunkDecodeLane& lane, const WaitingChunks& chunks) {
  chunks.each([&](ov_ecs::Entity entity, const streaming::Chunk& chunk) {
    const auto* bytes = std::get_if<streaming::Chunk::Loaded>(&chunk.file);
    if (bytes == nullptr || lane.requested.contains(entity)) return;
    lane.requested.insert(entity);
    const std::uint64_t ticket =
        lane.lane.spawn_on(lane.start_job, chunk_decode_lane::ChunkDecodeJob{*bytes, chunk.coord}, decode);
    lane.requests.emplace(ticket, entity);
  });
}

}  // namespace

void load_chunk_files(ov_ecs::ResMut<ChunkDecodeLane> lane_param, ov_ecs::Res<settle::Pending> pending,
                      WaitingChunks chunks, ov_ecs::Commands commands) {
  ChunkDecodeLane& lane = lane_param.bypass_change_detection();
  take_results(lane, chunks, commands);
  start_jobs(lane, chunks);
  // Chunks whose content has arrived (applied after an earlier run) or that were unloaded leave the set; a
  // chunk whose content was queued this run still lacks it and stays, so it gets no second job.
  std::erase_if(lane.requested, [&](ov_ecs::Entity e) { return !chunks.contains(e); });
  pending->add(lane.lane.in_flight());
}

}  // namespace ov_world::chunk_file
