/*
 * Prepares the renderer's figures for a view, records the depth prepass and then the colour pass
 * into one encoder, submits it and returns the HDR scene as float texels.
 */
#include "ov_render/testing/figures_drawn.hpp"

#include "ov_render/core/timing.hpp"
#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/testing/shots/shots.hpp"

namespace ov_render::testing {

std::vector<std::array<float, 4>> draw_figures(Renderer& r, const figures::PlanView& view, const char* label) {
  figures::prepare(r.figures, r.device, r.queue, view);
  ov_gpu::CommandEncoder encoder = r.device.create_command_encoder(label);
  {
    ov_gpu::RenderPass pass = begin_scene_pass(r, "depth figures", encoder, r.hdr_scene_view,
                                               {.clear = true, .clear_color = {-1.0, -1.0, -1.0, 1.0}});
    figures::draw_camera(r.figures, pass, figures::CameraPass::Depth);
    // The pass must end before the encoder can open the colour pass.
    pass.end();
  }
  figures::record_figures_pass(r, encoder, r.figures);
  // Submitted before the read-back, which would otherwise miss these draws.
  submit(r.queue, {encoder.finish()});
  return shots::read_rgba16f(r, r.hdr_scene);
}

}  // namespace ov_render::testing
