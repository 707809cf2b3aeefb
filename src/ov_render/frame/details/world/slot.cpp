#include "ov_render/frame/details/world/slot.hpp"

#include "ov_base/thread_name.hpp"

#include <thread>
#include <utility>

namespace ov_render::world {

void WorldSlot::fill(std::unique_ptr<WorldPasses> passes) {
  std::unique_ptr<WorldPasses> old;
  {
    std::lock_guard lock(mutex_);
    old = std::exchange(passes_, std::move(passes));
  }
  // The replaced record's GPU objects are released outside the lock.
}

std::unique_ptr<WorldPasses> WorldSlot::take() {
  std::lock_guard lock(mutex_);
  return std::move(passes_);
}

void run_world_build(WorldBuildJob job) {
  // The builder never waits on anything, so its first (and only) poll yields the record.
  auto passes = std::make_unique<WorldPasses>(build_world_passes(job.device, job.queue, job.layouts, job.ground, job.parts));
  // The device, queue and layout handles go before the record is handed over: once it is taken, this thread
  // touches no GPU object, so the last handle of a dropped renderer's device is never let go here while the
  // taker (or the process's exit) tears the device down.
  const std::shared_ptr<WorldSlot> slot = std::move(job.slot);
  job = {};
  slot->fill(std::move(passes));
}

void start_world_build(WorldBuildJob job) {
  std::thread([job = std::move(job)]() mutable {
    ov_base::set_current_thread_name("ov world passes");
    run_world_build(std::move(job));
  }).detach();
}

}  // namespace ov_render::world
