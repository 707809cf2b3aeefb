// Costs of the view side of a frame, on lavapipe, in one run:
// - a scene pass opened with `begin_scene_pass`, its pipeline and group 0 bound, then 1000 counted draws,
//   beside the same pass, binds and draws straight on the GPU layer, target at most 1.3 times (recording
//   only: each iteration finishes its encoder and drops it unsubmitted);
// - the cascade plan (`plan_cascades`) and the main view (`main_view`), for the note.
// The machine is shared: compare with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/core/view.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace ov_render;

constexpr std::uint32_t kDraws = 1000;

std::unique_ptr<Renderer> make_renderer() {
  Construction construction;
  construction.instance = [] { return device::DeviceInstance{ov_gpu::testing::Lavapipe::open().instance, std::nullopt}; };
  auto made = renderer_new_offscreen(320, 240, construction);
  if (!made) std::abort();
  return std::move(*made);
}

constexpr std::string_view kDraw = R"(
#ifdef OV_VERTEX
void main() { gl_Position = view.view_proj * vec4(float(gl_VertexIndex), 0.0, 0.0, 1.0); }
#endif
#ifdef OV_FRAGMENT
layout(location = 0) out vec4 colour;
void main() { colour = view.sun_color; }
#endif
)";

ov_gpu::RenderPipeline scene_pipeline(const Renderer& r) {
  return r.device.create_render_pipeline(
      {.label = "bench draws",
       .layout = r.device.create_pipeline_layout({"bench draws", {r.frame_view_layout}}),
       .module = r.device.create_shader_module("bench draws", compose_shader({kDraw})),
       .depth_stencil = ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, true,
                                                  ov_gpu::CompareFunction::GreaterEqual},
       .targets = {{ov_gpu::TextureFormat::Rgba16Float}}});
}

void BM_SceneDraws(benchmark::State& state) {
  auto r = make_renderer();
  const ov_gpu::RenderPipeline pipeline = scene_pipeline(*r);
  for (auto _ : state) {
    ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("bench");
    {
      ov_gpu::RenderPass pass = begin_scene_pass(*r, "models", encoder, r->hdr_scene_view);
      timing::set_pipeline(pass, pipeline);
      for (std::uint32_t i = 0; i < kDraws; ++i) timing::draw(pass, 0, 3, 0, 1);
    }
    benchmark::DoNotOptimize(encoder.finish());
  }
  timing::take_frame_counts();
}
BENCHMARK(BM_SceneDraws);

// The floor: the same pass, viewport, binds and draws on the GPU layer itself.
void BM_RawDraws(benchmark::State& state) {
  auto r = make_renderer();
  const ov_gpu::RenderPipeline pipeline = scene_pipeline(*r);
  const auto [w, h] = r->render_size;
  for (auto _ : state) {
    ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("bench");
    {
      ov_gpu::RenderPass pass = encoder.begin_render_pass(
          {.label = "models",
           .color_attachments = {{r->hdr_scene_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 1}}},
           .depth_stencil_attachment = ov_gpu::RenderPassDepthStencilAttachment{
               r->depth_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, 0.0f}});
      pass.set_viewport(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 0.0f, 1.0f);
      pass.set_bind_group(0, r->views.frame_view_group);
      pass.set_pipeline(pipeline);
      for (std::uint32_t i = 0; i < kDraws; ++i) pass.draw(3, 1, 0, 0);
    }
    benchmark::DoNotOptimize(encoder.finish());
  }
}
BENCHMARK(BM_RawDraws);

void BM_PlanCascades(benchmark::State& state) {
  const FrameInput input = shots::light_input(320, 240, shots::Look::Lit);
  shadow::CascadeCache cache;
  const shadow::PlanInput plan_input;
  for (auto _ : state) benchmark::DoNotOptimize(shadow::plan_cascades(input.camera, input.light, plan_input, cache));
}
BENCHMARK(BM_PlanCascades);

void BM_MainView(benchmark::State& state) {
  const FrameInput input = shots::light_input(320, 240, shots::Look::Lit);
  shadow::CascadeCache cache;
  const auto plan = shadow::plan_cascades(input.camera, input.light, shadow::PlanInput{}, cache);
  view::ViewsRecord views;
  views.jitter_phases = 8;
  for (auto _ : state) {
    views.frame_counter += 1;
    benchmark::DoNotOptimize(view::main_view(views, input, &*plan));
  }
}
BENCHMARK(BM_MainView);

}  // namespace
