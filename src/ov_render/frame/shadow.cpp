/*
 * Writes the land heights handed this frame into the renderer's height texture, then empties the
 * record so they are not written again.
 */
#include "ov_render/face/shadow.hpp"

#include "ov_base/fatal.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <span>

namespace ov_render {

void prepare_land(Renderer& renderer, shadow::LandHandOver& handed) {
  if (!handed.heights) return;
  const shadow::LandHeights& heights = *handed.heights;
  const ov_gpu::Texture& texture = renderer.shadows.land_heights;
  const ov_gpu::Extent3d size = texture.size();
  // The heights may be smaller than the texture, and the texel count must match exactly: 4 × 2
  // needs 8.
  if (heights.width > size.width || heights.height > size.height ||
      heights.texels.size() != std::size_t{heights.width} * heights.height) {
    ov_base::fatal("land shadow heights of {} texels as {} × {} into a texture of {} × {}", heights.texels.size(),
                   heights.width, heights.height, size.width, size.height);
  }
  // Rows take 8 bytes a texel: a width of 256 gives 2048.
  renderer.queue.write_texture({texture}, std::as_bytes(std::span(heights.texels)), {0, 8 * heights.width, heights.height},
                               {heights.width, heights.height, 1});
  handed.heights.reset();
}

}  // namespace ov_render
