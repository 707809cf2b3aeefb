/*
 * Records the GPU passes of frame generation into the caller's encoder and leaves submitting to
 * the caller. Preparation, luma and flow work on one frame slot; `made_frame` then builds one
 * in-between picture for a slot, and `present` draws either that or the slot's real picture. Slots
 * and made frames are separate indices, and one out of range is fatal. The flow and field buffers
 * are shared between made frames, so the order of passes and clears matters.
 */
#include "ov_render/passes/post/framegen/passes.hpp"

#include "ov_base/fatal.hpp"

#include <string>

namespace ov_render::framegen {

namespace {

// Rounds up so that a partly covered group at the edge still runs: 64 pixels in groups of 8 give
// 8, 65 give 9. `per_group` has to match the workgroup size in the shader, or pixels are missed or
// dispatched in vain.
std::uint32_t groups(std::uint32_t size, std::uint32_t per_group) { return (size + per_group - 1) / per_group; }

void check_slot(std::uint32_t slot) {
  if (slot >= kSlots) ov_base::fatal("framegen: slot index " + std::to_string(slot) + " out of range");
}

// Draws three vertices without a vertex buffer, a single triangle over the whole target. The
// target is cleared to opaque black first, so its old content does not matter.
void full_screen_pass(ov_gpu::CommandEncoder& encoder, const std::string& label, const ov_gpu::TextureView& target,
                      const ov_gpu::RenderPipeline& pipeline, const ov_gpu::BindGroup& group,
                      std::optional<ov_gpu::PassTimestampWrites> timestamps) {
  ov_gpu::RenderPass pass = encoder.begin_render_pass(
      {label, {{target, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 1}}}, std::nullopt, timestamps});
  timing::set_pipeline(pass, pipeline);
  timing::set_bind_group(pass, 0, group);
  timing::draw(pass, 0, 3, 0, 1);
  pass.end();
}

}  // namespace

void record_prepare(ov_gpu::CommandEncoder& encoder, const FramegenResources& resources, std::uint32_t slot,
                    timing::GpuTimer* timer) {
  check_slot(slot);
  const SlotGroups& g = resources.slot_groups[slot];
  // A slot without a prepare group is skipped whole, its `previous_depth` left as it was.
  if (!g.prepare.impl()) return;
  // Cleared ahead of the pass because an encoder takes no buffer clears while a pass is open.
  encoder.clear_buffer(resources.slots[slot].previous_depth);
  ov_gpu::ComputePass pass = encoder.begin_compute_pass({"framegen prepare", timing::scope_begin(timer, "framegen prepare")});
  timing::compute_set_pipeline(pass, resources.pipelines->prepare);
  timing::compute_set_bind_group(pass, g.prepare);
  timing::dispatch(pass, groups(resources.sizes.render.width, 8), groups(resources.sizes.render.height, 8));
  pass.end();
}

void luma_pyramid(ov_gpu::CommandEncoder& encoder, const FramegenResources& resources, std::uint32_t slot,
                  timing::GpuTimer* timer) {
  check_slot(slot);
  const FrameSlot& s = resources.slots[slot];
  const SlotGroups& g = resources.slot_groups[slot];
  const FramegenPipelines& p = *resources.pipelines;
  // Level 0 comes from the slot's picture through its own pipeline. It is also the one pass here
  // that is timed; the smaller levels carry no timestamps.
  full_screen_pass(encoder, "framegen luma", s.luma_mips[0], p.luma, g.luma,
                   timer != nullptr ? timing::scope_begin(timer, "framegen luma") : std::nullopt);
  for (std::uint32_t l = 1; l < kFlowLevels; ++l) {
    // Level 0 has no down pass, so the groups are shifted by one: `luma_down[0]` draws level 1.
    // The levels must be drawn in rising order, as each is made from the one before.
    full_screen_pass(encoder, "framegen luma down", s.luma_mips[l], p.luma_down, g.luma_down[l - 1], std::nullopt);
  }
}

// Works from the coarsest level to the finest: each level is searched and filtered, then its flow
// is scaled up as the start for the next finer one.
void record_flow(ov_gpu::CommandEncoder& encoder, const FramegenResources& resources, std::uint32_t slot) {
  check_slot(slot);
  const SlotGroups& g = resources.slot_groups[slot];
  const FramegenPipelines& p = *resources.pipelines;
  const Sizes& z = resources.sizes;
  ov_gpu::ComputePass pass = encoder.begin_compute_pass({"framegen flow"});
  // The loop ends at level 1 because scaling writes to `l - 1`. The index is unsigned, so a
  // condition of `l >= 0` would always hold and the index would wrap round.
  for (std::uint32_t l = kFlowLevels - 1; l >= 1; --l) {
    timing::compute_set_pipeline(pass, p.flow_search);
    timing::compute_set_bind_group(pass, g.flow_search[l]);
    timing::dispatch(pass, groups(z.luma[l].width, 16), groups(z.luma[l].height, 16));
    timing::compute_set_pipeline(pass, p.flow_filter);
    timing::compute_set_bind_group(pass, resources.flow_filter_groups[l]);
    timing::dispatch(pass, groups(z.flow[l].width, 16), groups(z.flow[l].height, 4));
    timing::compute_set_pipeline(pass, p.flow_scale);
    timing::compute_set_bind_group(pass, g.flow_scale[l - 1]);
    timing::dispatch(pass, groups(z.flow[l - 1].width, 4), groups(z.flow[l - 1].height, 4));
  }
  // Level 0 gets its flow from the last scaling step and is filtered but not searched.
  timing::compute_set_pipeline(pass, p.flow_filter);
  timing::compute_set_bind_group(pass, resources.flow_filter_groups[0]);
  timing::dispatch(pass, groups(z.flow[0].width, 16), groups(z.flow[0].height, 4));
  pass.end();
}

void write_frame_uniform(const ov_gpu::Queue& queue, const FramegenResources& resources, std::uint32_t made,
                         float t, float near_plane, float half_fov_tangent, std::uint32_t consecutive) {
  if (made >= resources.made_frames) ov_base::fatal("framegen: made frame index " + std::to_string(made) + " out of range");
  // Changes a copy, so the values shared by all made frames stay untouched. Each made frame has
  // its own buffer, which lets several be prepared without overwriting each other's `t`.
  FgBlock block = resources.uniform;
  block.misc[1] = t;
  block.flow[2] = near_plane;
  block.flow[3] = half_fov_tangent;
  block.counts[0] = consecutive;
  const auto bytes = bytes_of(block);
  timing::write_buffer(queue, resources.frame_uniforms[made], 0, bytes);
}

void made_frame(ov_gpu::CommandEncoder& encoder, const FramegenResources& resources, std::uint32_t slot,
                std::uint32_t made) {
  check_slot(slot);
  if (made >= resources.made_frames) ov_base::fatal("framegen: made frame index " + std::to_string(made) + " out of range");
  const MadeGroups& g = resources.slot_groups[slot].made[made];
  const FramegenPipelines& p = *resources.pipelines;
  const Sizes& z = resources.sizes;
  // These buffers serve all made frames in turn. Without the clears, vectors left by the previous
  // one would mix into this one.
  for (const ov_gpu::Buffer* b : {&resources.half_depth, &resources.game_x, &resources.game_y, &resources.flow_x,
                                  &resources.flow_y}) {
    encoder.clear_buffer(*b);
  }
  {
    ov_gpu::ComputePass pass = encoder.begin_compute_pass({"framegen vectors"});
    timing::compute_set_pipeline(pass, p.game_field);
    timing::compute_set_bind_group(pass, g.game_field);
    timing::dispatch(pass, groups(z.render.width, 8), groups(z.render.height, 8));
    pass.end();
  }
  {
    ov_gpu::ComputePass pass = encoder.begin_compute_pass({"framegen pyramid"});
    // Level 0 is built by its own pipeline and the others by the down pipeline, in rising order,
    // since each level follows from the one before.
    for (std::uint32_t j = 0; j < z.game.size(); ++j) {
      timing::compute_set_pipeline(pass, j == 0 ? p.game_pyramid : p.game_pyramid_down);
      timing::compute_set_bind_group(pass, resources.game_pyramid_groups[j]);
      timing::dispatch(pass, groups(z.game[j].width, 8), groups(z.game[j].height, 8));
    }
    timing::compute_set_pipeline(pass, p.flow_field);
    timing::compute_set_bind_group(pass, g.flow_field);
    timing::dispatch(pass, groups(z.flow[0].width, 8), groups(z.flow[0].height, 8));
    timing::compute_set_pipeline(pass, p.flow_resolve);
    timing::compute_set_bind_group(pass, resources.flow_resolve_group);
    timing::dispatch(pass, groups(z.flow[0].width, 8), groups(z.flow[0].height, 8));
    pass.end();
  }
  {
    ov_gpu::ComputePass pass = encoder.begin_compute_pass({"framegen interpolate"});
    // Disocclusion runs at the render size and must be done before interpolation, which covers the
    // display size.
    timing::compute_set_pipeline(pass, p.disocclusion);
    timing::compute_set_bind_group(pass, g.disocclusion);
    timing::dispatch(pass, groups(z.render.width, 8), groups(z.render.height, 8));
    timing::compute_set_pipeline(pass, p.interpolate);
    timing::compute_set_bind_group(pass, g.interpolate);
    timing::dispatch(pass, groups(z.display.width, 8), groups(z.display.height, 8));
    pass.end();
  }
  {
    ov_gpu::ComputePass pass = encoder.begin_compute_pass({"framegen inpainting"});
    // These groups belong to the made frame alone, not to the slot as those in `g` do. The pyramid
    // comes last because it is built from the interpolated picture.
    const auto& colour = resources.colour_pyramid_groups[made];
    for (std::uint32_t j = 0; j < z.colour.size(); ++j) {
      timing::compute_set_pipeline(pass, j == 0 ? p.colour_pyramid : p.colour_pyramid_down);
      timing::compute_set_bind_group(pass, colour[j]);
      timing::dispatch(pass, groups(z.colour[j].width, 8), groups(z.colour[j].height, 8));
    }
    pass.end();
  }
}

void present(ov_gpu::CommandEncoder& encoder, const FramegenResources& resources, const ov_gpu::TextureView& target,
             std::uint32_t slot, std::optional<std::uint32_t> made) {
  check_slot(slot);
  const SlotGroups& g = resources.slot_groups[slot];
  const FramegenPipelines& p = *resources.pipelines;
  if (made && *made >= resources.made_frames) {
    ov_base::fatal("framegen: made frame index " + std::to_string(*made) + " out of range");
  }
  // Tests whether an index is present, not its value: 0 is a valid index and shows the first made
  // frame.
  if (made) {
    full_screen_pass(encoder, "framegen present", target, p.made, g.made[*made].made, std::nullopt);
  } else {
    full_screen_pass(encoder, "framegen present", target, p.real, g.real, std::nullopt);
  }
}

}  // namespace ov_render::framegen
