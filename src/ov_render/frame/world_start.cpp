/*
 * Starts the one build of the world passes, on a thread that the caller's `start` makes, or in
 * place when no thread can be had. A started build leaves the renderer pending with the shared
 * slot, while the in-place path goes straight to `world_ready`.
 */
#include "ov_render/face/renderer/world_start.hpp"

#include "ov_base/log.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/frame/details/world/slot.hpp"

#include <memory>
#include <utility>

namespace ov_render {

void start_world_passes(Renderer& renderer, std::string thread, std::size_t stack_bytes,
                        const WorldThreadStart& start) {
  // A build already running or finished makes a second call do nothing.
  if (renderer.world.state != world::WorldState::None) return;
  auto slot = std::make_shared<world::WorldSlot>();
  // Copied into the thread's work, so that the build in place can still use it when no thread is made.
  world::WorldBuildJob job = world_build_job(renderer, slot, renderer.world.parts);
  const std::expected<void, std::string> started =
      start(std::move(thread), stack_bytes, [job]() mutable { world::run_world_build(std::move(job)); });
  if (started) {
    // Set only once the thread exists: a failed start must not leave the renderer pending on a
    // build that nobody runs.
    renderer.world.slot = std::move(slot);
    renderer.world.state = world::WorldState::Pending;
    return;
  }
  ov_base::log(ov_base::LogLevel::Warn, "ov_render", "world passes: no thread ({}), made in place", started.error());
  renderer.world_ready(std::make_unique<world::WorldPasses>(
      world::build_world_passes(job.device, job.queue, job.layouts, job.ground, job.parts)));
}

}  // namespace ov_render
