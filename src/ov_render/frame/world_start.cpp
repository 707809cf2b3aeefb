#include "ov_render/frame/world_start.hpp"

#include "ov_base/log.hpp"
#include "ov_render/frame/renderer.hpp"
#include "ov_render/frame/world.hpp"
#include "ov_render/frame/world/slot.hpp"

#include <memory>
#include <utility>

namespace ov_render {

void start_world_passes(Renderer& renderer, std::string thread, std::size_t stack_bytes,
                        const WorldThreadStart& start) {
  if (renderer.world.state != world::WorldState::None) return;
  auto slot = std::make_shared<world::WorldSlot>();
  const world::SharedLayouts layouts{renderer.frame_view_layout, renderer.shadow_caster_view_layout,
                                     renderer.sky.layout, {}};
  world::WorldBuildJob job{renderer.device, renderer.queue, layouts, slot, ground_detail(renderer),
                           renderer.world.parts};
  const std::expected<void, std::string> started =
      start(std::move(thread), stack_bytes,
            [job = std::move(job)]() mutable { world::run_world_build(std::move(job)); });
  if (started) {
    renderer.world.slot.reset();
    renderer.world.slot = std::move(slot);
    renderer.world.state = world::WorldState::Pending;
    return;
  }
  ov_base::log(ov_base::LogLevel::Warn, "ov_render", "world passes: no thread ({}), made in place", started.error());
  renderer.world_ready(std::make_unique<world::WorldPasses>(world::build_world_passes(
      renderer.device, renderer.queue, layouts, ground_detail(renderer), renderer.world.parts)));
}

}  // namespace ov_render
