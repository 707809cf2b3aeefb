/*
 * Records the post effects of a frame: the uniforms are written first, then bloom is recorded if
 * wanted, then the grade, with the bloom and grade sized by the same pass_size result. The
 * pipelines stay in the renderer between frames.
 */
#include "ov_render/frame/details/post_chain.hpp"

#include "ov_render/frame/details/renderer.hpp"

namespace ov_render::post {

const Passes& chain_passes(Renderer& r) {
  // Compared on each call, so a changed output format is picked up the next time the chain is
  // recorded.
  if (!r.post_passes || r.post_passes->srgb_format != r.srgb_format()) {
    r.post_passes = make_passes(r.device, r.chain.post_layouts, r.chain.upscale_layout, r.srgb_format());
  }
  return *r.post_passes;
}

Haze frame_haze(const FrameInput& input, const View& main_view) {
  Haze haze = input.post.haze;
  haze.inv_view_proj = main_view.inv_view_proj;
  // Overwrites whatever the input carried in this field.
  haze.on = haze.shape[0] > 0.0f;
  if (input.flags.sky_hidden == 0) {
    haze.veil = {0.0f, 0.0f, 0.0f};
    haze.veil_strength = 0.0f;
  }
  return haze;
}

void record_chain(Renderer& r, ov_gpu::CommandEncoder& encoder, const FrameInput& input, const View& main_view) {
  if (!r.chain.post) return;
  const PostTargets& targets = *r.chain.post;
  const Size render = pass_size(r.scene_size(), targets);
  write_uniforms(r.chain.post_uniforms, r.queue, input.post.look, frame_haze(input, main_view), render, targets);
  const Passes& passes = chain_passes(r);
  timing::GpuTimer* timer = r.timer ? &*r.timer : nullptr;
  if (input.post.look.bloom_share > 0.0f) record_bloom(encoder, timer, passes, targets, render);
  record_grade(encoder, timer, passes, targets, r.chain.post_haze, render);
}

}  // namespace ov_render::post
