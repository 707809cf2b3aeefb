/*
 * Assembles a world, a focus entity and a schedule, then steps them by hand. Each frame clears the
 * settle counter, runs the systems and leaves the new count for pending() and settle() to read.
 * The worker pool passes jobs from spawn() to its threads through one queue, which shares a mutex
 * with the stop flag.
 */
#include "ov_world/testing/play_world.hpp"

#include "ov_base/fatal.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_world/chunk_loading.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/streaming.hpp"
#include "ov_world/world_plugin.hpp"
#include "ov_world/world_setup.hpp"

namespace ov_world::testing {

WorkerPool::WorkerPool(unsigned threads) {
  for (unsigned k = 0; k < threads; ++k) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    // The flag is set under the mutex so that no worker can find it false and then miss the
    // notification on its way to sleep, which would hang the join.
    std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::spawn(std::move_only_function<void()> job) {
  {
    std::lock_guard guard(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

std::function<void(std::move_only_function<void()>)> WorkerPool::starter() {
  return [this](std::move_only_function<void()> job) { spawn(std::move(job)); };
}

void WorkerPool::work() {
  std::unique_lock guard(mutex_);
  for (;;) {
    // Either condition wakes a worker, but only an empty queue ends it, so jobs queued before the
    // stop still run.
    wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping with nothing left
    std::move_only_function<void()> job = std::move(queue_.front());
    queue_.pop_front();
    // The mutex is released while the job runs, so other workers can proceed and the job itself
    // may call spawn() without deadlocking. An exception leaving the job would end the program.
    guard.unlock();
    job();
    guard.lock();
  }
}

PlayWorld::PlayWorld(const std::filesystem::path& data, WorldPos at, std::optional<Heading> heading,
                     WorkerPool* pool, const Installs& installs) {
  world_plugin(world, ov_platform::assets::Assets::start(data.string()));
  // The plugin has to run first, because this changes a resource already in the world.
  if (pool != nullptr) world.resource_mut<chunk_file::ChunkDecodeLane>().start_job = pool->starter();
  focus = heading ? world.spawn(streaming::StreamFocus{}, at, *heading) : world.spawn(streaming::StreamFocus{}, at);
  schedule.add_systems(world_systems());
  far::install_far_resources(world, ov_platform::assets::Assets::start(data.string()));
  if (installs) installs(world, schedule);
  if (auto built = schedule.initialize(world); !built) ov_base::fatal("{}", built.error().description);
}

void PlayWorld::frame() {
  ov_platform::jobs::reset_frame_budget();
  // Cleared before the run, so the count afterwards belongs to this frame alone.
  world.resource_mut<settle::Pending>().reset();
  schedule.run(world);
}

bool PlayWorld::settle(const std::function<void()>& each_frame) {
  return ov_platform::testing::eventually([&] {
    frame();
    // Called before the counter is read, so a change it makes to the counter still decides whether
    // to go on.
    if (each_frame) each_frame();
    return pending() == 0;
  });
}

// Writes the position in place, so the focus entity must still exist and carry a WorldPos.
void PlayWorld::move_focus(WorldPos at) { *world.get_mut<WorldPos>(focus) = at; }

std::uint32_t PlayWorld::pending() const { return world.resource<settle::Pending>().get(); }

std::size_t PlayWorld::chunk_count() {
  ov_ecs::QueryState<const streaming::Chunk&> chunks(world);
  return ov_ecs::Query<const streaming::Chunk&>(chunks, world, 0, world.change_tick()).count();
}

std::size_t PlayWorld::content_count() {
  ov_ecs::QueryState<const streaming::Chunk&, ov_ecs::With<chunk_data::ChunkContent>> chunks(world);
  return ov_ecs::Query<const streaming::Chunk&, ov_ecs::With<chunk_data::ChunkContent>>(chunks, world, 0,
                                                                                         world.change_tick())
      .count();
}

}  // namespace ov_world::testing
