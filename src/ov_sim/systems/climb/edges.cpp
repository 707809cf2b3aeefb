#include "ov_sim/systems/climb/edges.hpp"

#include "ov_base/fatal.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_world/chunk_data.hpp"

#include <utility>

namespace ov_sim::systems::climb::edges {

EdgeGrid stand_in_edge_grid(const ov_world::chunk_data::ChunkData& /*chunk*/, double /*reach*/) { return EdgeGrid{}; }

void EdgeResults::post(FinishedEdges result) {
  {
    std::lock_guard guard(mutex);
    finished.push_back(std::move(result));
  }
  posted.notify_one();
}

std::vector<FinishedEdges> EdgeResults::take() {
  std::vector<FinishedEdges> taken;
  std::lock_guard guard(mutex);
  taken.swap(finished);
  return taken;
}

void ClimbEdgesJob::run() {
  auto grid =
      std::make_shared<const EdgeGrid>(stand_in_edge_grid(*chunk->data<ov_world::chunk_data::ChunkData>(), reach));
  // Let go of the chunk before posting: once its result can be collected the job holds no share of it, so
  // a chunk the simulation has removed is freed by then.
  chunk.reset();
  results->post(FinishedEdges{generation, std::move(grid)});
  results.reset();
}

void start_on_job_pool(ClimbEdgesJob job) {
  ov_platform::jobs::spawn([job = std::move(job)]() mutable { job.run(); });
}

void request_edges(ClimbEdges& edges, std::shared_ptr<const ov_world::chunk_data::ChunkData> chunk, double reach) {
  const ov_world::ChunkCoord coord = chunk->coord;
  auto blob = ov_platform::LaneAttachment::make(std::move(chunk));
  const std::uint64_t generation = edges.next_generation;
  ++edges.next_generation;
  ++edges.in_flight;
  edges.start_job(ClimbEdgesJob{std::move(blob), reach, edges.results, generation});
  edges.slots.insert_or_assign(coord, Pending{generation});
}

void collect(ClimbEdges& edges) {
  std::vector<FinishedEdges> taken = edges.results->take();
  if (taken.size() > edges.in_flight) {
    ov_base::fatal("{} climb-edge results with {} jobs in flight", taken.size(), edges.in_flight);
  }
  edges.in_flight -= taken.size();
  for (FinishedEdges& result : taken) {
    // Generations are never reused, so at most one slot waits for each; the scan is over the chunks held,
    // a few hundred at most.
    for (auto& [coord, slot] : edges.slots) {
      const Pending* pending = std::get_if<Pending>(&slot);
      if (pending == nullptr || pending->generation != result.generation) continue;
      slot = Ready{std::move(result.grid)};
      break;
    }
  }
}

void collect_climb_edges(ov_ecs::ResMut<ClimbEdges> edges) { collect(*edges); }

}  // namespace ov_sim::systems::climb::edges
