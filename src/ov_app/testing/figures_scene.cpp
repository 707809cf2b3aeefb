#include "ov_app/testing/figures_scene.hpp"

#include "ov_app/game/sync_figures.hpp"
#include "ov_render/figures.hpp"
#include "ov_render/frame_view.hpp"
#include "ov_render/shots.hpp"
#include "ov_sim/components.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ov_app::testing {
namespace {

constexpr float kDepth = 5.5f;

std::vector<ov_sim::view::EntityView> scene_views() {
  const double pi = std::acos(-1.0);
  struct Being {
    std::uint8_t kind;
    double x;
    double heading;
  };
  // Facing the camera (heading π faces +Z); the horse side on, so its length shows.
  const std::array<Being, 4> beings{{{ov_sim::components::kKindPlayer, -2.3, pi},
                                     {ov_sim::components::kKindSkeleton, -1.2, pi},
                                     {ov_sim::components::kKindWolf, -0.1, pi},
                                     {ov_sim::components::kKindHorse, 1.6, 0.5 * pi}}};
  std::vector<ov_sim::view::EntityView> views;
  for (std::size_t k = 0; k < beings.size(); ++k) {
    ov_sim::view::EntityView v;
    v.id = kSceneBeings[k];
    v.kind = beings[k].kind;
    v.pos = {beings[k].x, 0.0, -static_cast<double>(kDepth)};
    v.heading = beings[k].heading;
    v.body_flag = 1;
    views.push_back(v);
  }
  return views;
}

}  // namespace

figures::Figures present_scene_figures(int frames) {
  figures::Figures presented = figures::new_figures();
  const std::vector<ov_sim::view::EntityView> views = scene_views();
  for (int f = 0; f < frames; ++f) {
    figures::FigureFrameInput in;
    in.views = views;
    in.dt = 1.0f / 30.0f;
    in.player = 1;  // no being of the scene: every knight is drawn
    figures::step_figures(presented, in);
  }
  return presented;
}

ov_render::figures::PlanView draw_figures_scene(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                                                const std::array<double, 4>& clear) {
  const auto [w, h] = renderer.render_size;
  ov_render::FrameInput in = ov_render::shots::light_input(w, h, ov_render::shots::Look::Anchor);
  in.camera.eye = {0.0f, 1.3f, 0.0f};
  in.camera.view_proj = ov_render::shots::look_at_perspective(in.camera.eye, {0.0f, 0.8f, -kDepth}, 1.0f,
                                                              static_cast<float>(w) / static_cast<float>(h));
  in.light.sun_dir = {0.4f, 0.7f, 0.6f};
  ov_render::write_frame_views(renderer, in, nullptr);

  if (play_world.get_resource<figures::Figures>() != nullptr) play_world.remove_resource<figures::Figures>();
  play_world.insert_resource(present_scene_figures(8));
  ov_render::figures::Figures& drawn = ov_render::figures::renderer_figures(renderer);
  ov_render::figures::clear_figures(drawn.frame);
  game::push_presented_figures(play_world, renderer);

  ov_render::figures::PlanView view;
  std::copy(in.camera.view_proj.begin(), in.camera.view_proj.end(), view.view_proj.begin());
  view.eye = in.camera.eye;
  ov_render::figures::prepare(drawn, renderer.device, renderer.queue, view);
  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("figures scene");
  {
    ov_gpu::RenderPass pass = ov_render::begin_scene_pass(
        renderer, "depth figures", encoder, renderer.hdr_scene_view,
        {.clear = true, .clear_color = {clear[0], clear[1], clear[2], clear[3]}});
    ov_render::figures::draw_camera(drawn, pass, ov_render::figures::CameraPass::Depth);
    pass.end();
  }
  ov_render::figures::record_figures_pass(renderer, encoder, drawn);
  ov_render::submit(renderer.queue, {encoder.finish()});
  renderer.device.poll(ov_gpu::PollType::Wait);
  return view;
}

}  // namespace ov_app::testing
