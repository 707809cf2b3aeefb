/*
 * Guards the present blit: the three members are tested before `resources` and `current` are
 * dereferenced, and the empty made index selects the real picture.
 */
#include "ov_render/passes/post/framegen/offscreen.hpp"

#include "ov_render/passes/post/framegen/passes.hpp"

#include <optional>

namespace ov_render::framegen {

bool show_offscreen(const FramegenState& state, ov_gpu::CommandEncoder& encoder, const ov_gpu::TextureView& target) {
  if (!state.pipelines || !state.resources || !state.no_worker.current) return false;
  present(encoder, *state.resources, target, *state.no_worker.current, std::nullopt);
  return true;
}

}  // namespace ov_render::framegen
