/*
 * Builds the land light's hand-over from the queue and land heights alone.
 */
#include "ov_render/frame/land_hand_over.hpp"

#include "ov_render/frame/renderer.hpp"

namespace ov_render {

shadow::LandHandOver land_hand_over(Renderer& renderer) { return {renderer.queue, renderer.shadows.land_heights}; }

}  // namespace ov_render
