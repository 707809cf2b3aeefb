// This file defines `LaneWorld`, the small world of a presenter's lane tests: a world holding the settle count,
// the schedule of the systems under test, and the jobs the lane hands out, kept in order until the test runs
// them:
//
//   struct WaterWorld : ov_app::testing::LaneWorld {
//     WaterWorld() : LaneWorld("water") {
//       WaterJobs jobs;
//       jobs.start_job = keep_jobs();
//       world.insert_resource(std::move(jobs));
//       schedule.add_systems(ov_ecs::system<update_chunk_water>());
//       if (!schedule.initialize(world)) ADD_FAILURE();
//     }
//   };
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/chunk_data.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/streaming.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::testing {

struct LaneWorld {
  explicit LaneWorld(std::string name) : schedule(std::move(name)) {
    world.init_resource<ov_world::settle::Pending>();
  }
  LaneWorld(const LaneWorld&) = delete;
  LaneWorld& operator=(const LaneWorld&) = delete;

  // What a lane's `start_job` is set to: the job is kept in `queued`.
  std::function<void(std::move_only_function<void()>)> keep_jobs() {
    return [this](std::move_only_function<void()> job) { queued.push_back(std::move(job)); };
  }
  // One run of the schedule, from a settle count of 0.
  void run() {
    world.resource_mut<ov_world::settle::Pending>().reset();
    schedule.run(world);
  }
  // Runs the jobs handed out so far, in order.
  void finish_jobs() {
    std::vector<std::move_only_function<void()>> now = std::move(queued);
    queued.clear();
    for (auto& job : now) job();
  }
  // A chunk entity listed in the chunk index (the world must hold one), with no content yet.
  ov_ecs::Entity streamed(ov_world::ChunkCoord c) {
    const ov_ecs::Entity e = world.spawn(ov_world::streaming::Chunk{.file = {}, .coord = c});
    world.resource_mut<ov_world::streaming::ChunkIndex>().chunks[c] = e;
    return e;
  }
  // A listed chunk with `data` decoded.
  ov_ecs::Entity chunk(ov_world::chunk_data::ChunkData data) {
    const ov_ecs::Entity e = streamed(data.coord);
    world.insert(e, ov_world::chunk_data::ChunkContent::make(std::move(data)));
    return e;
  }
  std::uint32_t pending() { return world.resource<ov_world::settle::Pending>().get(); }

  ov_ecs::World world;
  ov_ecs::Schedule schedule;
  std::vector<std::move_only_function<void()>> queued;
};

}  // namespace ov_app::testing
