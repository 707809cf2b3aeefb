/*
 * Hands out the water's foam colour and a callback that sets the falls' pending foam colour on
 * each call, but uploads a mesh only when one was built.
 */
#include "ov_render/frame/foam_hand_over.hpp"

#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/details/world/passes.hpp"

namespace ov_render {

falls::FoamHandOver foam_hand_over(Renderer& renderer) {
  Renderer* owner = &renderer;
  return {.foam_colour = renderer.world.passes().water.look.foam,
          .hand_in = [owner](const falls::FoamRecord& record) {
            // Looked up on each call, so the passes installed by then are written; the renderer
            // must outlive the callback.
            falls::FallsPass& falls = owner->world.passes().falls;
            falls.pending.foam = record.colour;
            if (record.mesh_built) {
              falls::upload_mesh(falls.foam, owner->device, owner->queue, record.vertices, record.indices);
            }
          }};
}

}  // namespace ov_render
