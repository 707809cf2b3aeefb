/*
 * Chooses where the anti-aliased frame goes from what the renderer's post chain holds. Both routes
 * blend at the render size, and a renderer without a timer passes null on to the passes.
 */
#include "ov_render/upscaler.hpp"

#include "ov_render/post/chain.hpp"
#include "ov_render/renderer.hpp"

namespace ov_render::upscaler {

void vendor_upscale(Renderer& /*renderer*/, bool /*keep_temporal*/) {}

void record_output_path(Renderer& r, ov_gpu::CommandEncoder& encoder, const FrameTarget& target) {
  if (!r.chain.post) return;
  const post::Passes& passes = post::chain_passes(r);
  timing::GpuTimer* timer = r.timer ? &*r.timer : nullptr;
  const post::Size render = post::pass_size(r.scene_size(), *r.chain.post);
  if (r.chain.scaled) {
    // The blend comes first because it fills the scaled picture that the upscale then stretches.
    post::record_smaa(encoder, timer, passes, *r.chain.post, r.chain.scaled->view, render);
    post::record_upscale(encoder, timer, passes, r.chain.scaled->group, target.linear_view);
    return;
  }
  post::record_smaa(encoder, timer, passes, *r.chain.post, target.view, render);
}

}  // namespace ov_render::upscaler
