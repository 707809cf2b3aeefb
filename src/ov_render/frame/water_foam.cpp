/*
 * Hands out the water look's foam colour once the world passes are in, and takes the foam record
 * back into the falls pass.
 */
#include "ov_render/face/water/foam_makers.hpp"

#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/details/world/passes.hpp"

namespace ov_render {

falls::FoamHandOver foam_hand_over(Renderer& renderer) {
  return {.foam_colour = renderer.world.passes().water.look.foam};
}

void prepare_foam(Renderer& renderer, falls::FoamHandOver& handed) {
  if (!handed.record) return;
  const falls::FoamRecord& record = *handed.record;
  falls::FallsPass& falls = renderer.world.passes().falls;
  falls.pending.foam = record.colour;
  // A record without a new mesh changes only the colour; the mesh uploaded earlier stays.
  if (record.mesh_built) falls::upload_mesh(falls.foam, renderer.device, renderer.queue, record.vertices, record.indices);
  handed.record.reset();
}

}  // namespace ov_render
