/*
 * Gathers the display size, both scales and the software flag into one record.
 */
#include "ov_render/frame/view_hand_over.hpp"

#include "ov_render/frame/renderer.hpp"

namespace ov_render {

ViewHandOver view_hand_over(const Renderer& renderer) {
  const ov_gpu::Adapter& adapter = renderer.adapter;
  // An adapter with no implementation behind it is not asked for its type and counts as not
  // software.
  return {.display = renderer.display_size(),
          .render_scale = renderer.render_scale,
          .dynamic_scale = renderer.dynamic_scale,
          .software = adapter.impl() != nullptr && adapter.info().device_type == ov_gpu::DeviceType::Cpu};
}

}  // namespace ov_render
