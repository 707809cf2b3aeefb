// This file defines the hand-over of the world passes from their build thread: `WorldSlot`, the locked
// slot the build fills and the renderer empties; `WorldBuildJob`, what the thread is given; `run_world_build`,
// the thread's whole work; and `start_world_build`, which starts the thread "ov world passes".
//
// The two threads share only the slot (under its lock) and the GPU layer's reference-counted handles. The
// lock is held only to move the boxed result in or out: the renderer never waits for the build. A build
// whose renderer was dropped still finishes and fills its slot, which goes with its last handle.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/frame/details/world/passes.hpp"

#include <memory>
#include <mutex>

namespace ov_render::world {

// The hand-over slot: at most one finished `WorldPasses`.
class WorldSlot {
 public:
  // Puts `passes` in, releasing whatever the slot still held.
  void fill(std::unique_ptr<WorldPasses> passes);
  // Moves the content out; null when the build has not finished (or it was taken before).
  std::unique_ptr<WorldPasses> take();

 private:
  std::mutex mutex_;
  std::unique_ptr<WorldPasses> passes_;  // guarded by mutex_
};

// The build thread's work: the device, the queue and the layouts as shared handles, the slot, and the land's
// detail.
struct WorldBuildJob {
  ov_gpu::Device device;
  ov_gpu::Queue queue;
  SharedLayouts layouts;
  std::shared_ptr<WorldSlot> slot;
  terrain::GroundDetail ground = terrain::GroundDetail::Full;
  WorldParts parts = kAllParts;
};

// Builds the world passes, moves them to the heap and into the slot, then releases the job's handles.
void run_world_build(WorldBuildJob job);

// Starts the detached thread "ov world passes" running `run_world_build` on `job`.
void start_world_build(WorldBuildJob job);

}  // namespace ov_render::world
