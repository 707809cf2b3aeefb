/*
 * Gives the effects presenter an empty record with the quality's particle share, then hands what
 * it filled to the frame's particles.
 */
#include "ov_render/face/particles.hpp"

#include "ov_render/frame/details/renderer.hpp"

namespace ov_render {

particles::HandOver particles_hand_over(Renderer& renderer) {
  return {.share = renderer.quality.particles, .record = std::nullopt};
}

void prepare_particles(Renderer& renderer, particles::HandOver& handed) {
  particles::hand_particles(renderer.particle_frame, handed);
  handed.record.reset();
}

}  // namespace ov_render
