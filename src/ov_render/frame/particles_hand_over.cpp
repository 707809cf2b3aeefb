/*
 * Builds the particles' hand-over from the renderer's particle record and the quality's particle
 * share.
 */
#include "ov_render/frame/particles_hand_over.hpp"

#include "ov_render/frame/details/renderer.hpp"

namespace ov_render {

particles::HandOver particles_hand_over(Renderer& renderer) {
  return particles::HandOver(renderer.particle_frame, renderer.quality.particles);
}

}  // namespace ov_render
