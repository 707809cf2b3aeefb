// This file defines `PlayWorld`, a headless play world for tests and benchmarks of the chunk layer: the world
// plugin over a data folder, the far set-up's resources, one focus entity and the world's five systems in
// a schedule, driven frame by frame as the game step drives it:
//
//   ov_world::testing::PlayWorld play(dir.path(), {.x = 32, .z = 32});
//   ASSERT_TRUE(play.settle());                 // frames until the world around the focus has settled
//   play.move_focus({.x = 96, .z = 32});
//   play.frame();
//
// and `WorkerPool`, a job pool of a chosen size to run the chunk-decode lane's jobs on.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_world/play_state.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ov_world::testing {

// A fixed number of threads running jobs in the order given, as the program's job pool does.
class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads);
  // Lets the queued jobs finish, then stops the threads.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void spawn(std::move_only_function<void()> job);
  // A job starter for `ChunkDecodeLane::start_job`; the pool must outlive the lane's use of it.
  std::function<void(std::move_only_function<void()>)> starter();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::move_only_function<void()>> queue_;  // guarded by mutex_
  bool stopping_ = false;                              // guarded by mutex_
  std::vector<std::thread> threads_;
};

class PlayWorld {
 public:
  // Adds further resources and systems (a presenter's) before the schedule is first initialised.
  using Installs = std::function<void(ov_ecs::World&, ov_ecs::Schedule&)>;

  // A play world streaming `data` around a focus at `at`, with `heading` when given. With `pool`, decode
  // jobs run there instead of on the job pool; `installs`, when given, runs after the world's own set-up.
  PlayWorld(const std::filesystem::path& data, WorldPos at, std::optional<Heading> heading = std::nullopt,
            WorkerPool* pool = nullptr, const Installs& installs = {});

  // One frame: the frame budget and the settle counter reset, then one run of the schedule.
  void frame();
  // Runs frames until a frame ends with the settle counter at 0 (at most ten seconds); returns whether it
  // did. `each_frame` is called after every frame.
  bool settle(const std::function<void()>& each_frame = {});

  void move_focus(WorldPos at);
  // The settle counter as the last frame left it.
  std::uint32_t pending() const;
  // Chunk entities, and those of them that carry their content.
  std::size_t chunk_count();
  std::size_t content_count();

  ov_ecs::World world;
  ov_ecs::Schedule schedule{"play"};
  ov_ecs::Entity focus;
};

}  // namespace ov_world::testing
