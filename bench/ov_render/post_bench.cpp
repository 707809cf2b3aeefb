// The recording of the post chain on lavapipe at 1280 × 720: bloom (eleven passes), the grade and the three
// anti-aliasing passes through `ov_render::post`'s recording, beside the floor: the same passes with the same
// pipelines, groups, viewports and draws recorded straight through the GPU layer; and the own temporal
// upscaler's five passes from 640 × 360 (with its block's write and the depth clear) beside the same passes
// recorded straight. Each records into a new encoder and finishes it each time; nothing is submitted.
// Target: at most 1.3 times the floor.
// The machine is shared: compare with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_render/frame/details/post_chain.hpp"
#include "ov_render/passes/post/passes.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/post/temporal/passes.hpp"
#include "ov_render/passes/post/temporal/targets.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace ov_render;

std::unique_ptr<Renderer> make_renderer() {
  Construction construction;
  construction.instance = [] { return device::DeviceInstance{ov_gpu::testing::Lavapipe::open().instance, std::nullopt}; };
  auto made = renderer_new_offscreen(1280, 720, construction);
  if (!made) std::abort();
  return std::move(*made);
}

void BM_PostRecording(benchmark::State& state) {
  auto r = make_renderer();
  const post::Passes& passes = post::chain_passes(*r);
  const post::PostTargets& t = *r->chain.post;
  const FrameTarget target = r->acquire();
  const post::Size size{1280, 720};
  for (auto _ : state) {
    ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("post");
    post::record_bloom(encoder, nullptr, passes, t, size);
    post::record_grade(encoder, nullptr, passes, t, r->chain.post_haze, size);
    post::record_smaa(encoder, nullptr, passes, t, target.view, size);
    benchmark::DoNotOptimize(encoder.finish());
  }
}
BENCHMARK(BM_PostRecording)->Unit(benchmark::kMicrosecond);

void raw_pass(ov_gpu::CommandEncoder& encoder, const ov_gpu::TextureView& view, ov_gpu::LoadOp load,
              const ov_gpu::RenderPipeline& pipeline, const ov_gpu::BindGroup& a, const ov_gpu::BindGroup* b,
              post::Size viewport) {
  ov_gpu::RenderPass pass = encoder.begin_render_pass({"post", {{view, load, ov_gpu::StoreOp::Store, {0, 0, 0, 0}}}});
  pass.set_viewport(0, 0, static_cast<float>(viewport.first), static_cast<float>(viewport.second), 0, 1);
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, a);
  if (b != nullptr) pass.set_bind_group(1, *b);
  pass.draw(3);
  pass.end();
}

// The floor: the same fifteen passes on the GPU layer itself.
void BM_RawRecording(benchmark::State& state) {
  auto r = make_renderer();
  const post::Passes& p = post::chain_passes(*r);
  const post::PostTargets& t = *r->chain.post;
  const FrameTarget target = r->acquire();
  const post::Size size{1280, 720};
  const auto levels = post::bloom_sizes(size);
  using ov_gpu::LoadOp;
  for (auto _ : state) {
    ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("post");
    raw_pass(encoder, t.bloom[0].view, LoadOp::Clear, p.bloom_down_first, t.bloom_groups[0], nullptr, levels[0]);
    for (std::size_t k = 1; k < post::kBloomLevels; ++k) {
      raw_pass(encoder, t.bloom[k].view, LoadOp::Clear, p.bloom_down, t.bloom_groups[k], nullptr, levels[k]);
    }
    for (std::size_t k = post::kBloomLevels - 1; k >= 1; --k) {
      raw_pass(encoder, t.bloom[k - 1].view, LoadOp::Load, p.bloom_up, t.bloom_groups[k + 1], nullptr, levels[k - 1]);
    }
    raw_pass(encoder, t.graded.view, LoadOp::Load, p.grade, t.grade, &r->chain.post_haze, size);
    raw_pass(encoder, t.smaa_edges.view, LoadOp::Clear, p.smaa_edges, t.edges, nullptr, size);
    raw_pass(encoder, t.smaa_weights.view, LoadOp::Clear, p.smaa_weights, t.weights, nullptr, size);
    raw_pass(encoder, target.view, LoadOp::Load, p.smaa_blend, t.blend, nullptr, size);
    benchmark::DoNotOptimize(encoder.finish());
  }
}
BENCHMARK(BM_RawRecording)->Unit(benchmark::kMicrosecond);

// A renderer at half scale with the own temporal upscaler set up and its pipelines made.
std::unique_ptr<Renderer> temporal_renderer() {
  auto r = make_renderer();
  r->chain.upscaler = UpscalerKind::Ombrevel;
  RenderQuality q = r->quality;
  q.render_scale = 0.5f;
  apply_quality(*r, q);
  if (!r->chain.temporal_set) std::abort();
  r->chain.temporal_pipelines = temporal::make_pipelines(r->device, *r->chain.temporal_resources, r->linear_format());
  return r;
}

temporal::FrameInputs temporal_frame(const Renderer& r) {
  return {.render = r.render_size, .jitter = {0.0f, 0.0f}, .near = 0.1f, .period = 32, .history_reset = false};
}

void BM_TemporalRecording(benchmark::State& state) {
  auto r = temporal_renderer();
  ChainState& c = r->chain;
  const FrameTarget target = r->acquire();
  const temporal::FrameInputs frame = temporal_frame(*r);
  for (auto _ : state) {
    ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("temporal");
    temporal::record_temporal(encoder, r->queue, nullptr, *c.temporal_resources, *c.temporal_pipelines,
                              *c.temporal_set, c.temporal, frame, target.linear_view);
    benchmark::DoNotOptimize(encoder.finish());
  }
}
BENCHMARK(BM_TemporalRecording)->Unit(benchmark::kMicrosecond);

void raw_dispatch(ov_gpu::CommandEncoder& encoder, const char* label, const ov_gpu::ComputePipeline& pipeline,
                  const ov_gpu::BindGroup& group, std::uint32_t x, std::uint32_t y) {
  ov_gpu::ComputePass pass = encoder.begin_compute_pass({std::string(label)});
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  pass.dispatch_workgroups(x, y);
  pass.end();
}

// The floor: the block's write, the clear and the same five passes on the GPU layer itself.
void BM_TemporalRaw(benchmark::State& state) {
  auto r = temporal_renderer();
  ChainState& c = r->chain;
  const FrameTarget target = r->acquire();
  const temporal::FrameInputs frame = temporal_frame(*r);
  const temporal::Pipelines& p = *c.temporal_pipelines;
  const temporal::TemporalSet& set = *c.temporal_set;
  const auto [w, h] = frame.render;
  const auto [dw, dh] = set.display;
  const auto n = [](std::uint32_t v, std::uint32_t per) { return (v + per - 1) / per; };
  for (auto _ : state) {
    const auto& g = set.groups[c.temporal.parity & 1u];
    r->queue.write_buffer(c.temporal_resources->uniform, 0, temporal::frame_block(c.temporal, frame));
    ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("temporal");
    encoder.clear_buffer(set.previous_depth, 0, std::uint64_t{w} * h * 4);
    raw_dispatch(encoder, "reconstruct", p.reconstruct, g[0], n(w, 8), n(h, 8));
    raw_dispatch(encoder, "shading change", p.shading, g[1], n(w, 16), n(h, 16));
    raw_dispatch(encoder, "reactivity", p.reactivity, g[2], n(w, 8), n(h, 8));
    raw_dispatch(encoder, "accumulate", p.accumulate, g[3], n(dw, 8), n(dh, 8));
    ov_gpu::RenderPass pass = encoder.begin_render_pass(
        {"sharpen", {{target.linear_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 1}}}});
    pass.set_pipeline(p.sharpen);
    pass.set_bind_group(0, g[4]);
    pass.draw(3);
    pass.end();
    benchmark::DoNotOptimize(encoder.finish());
  }
}
BENCHMARK(BM_TemporalRaw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
