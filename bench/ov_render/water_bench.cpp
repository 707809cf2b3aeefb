// The water mirror's plan on the processor:
//   BM_MirrorPlainLoop / BM_MirrorPlan   100 chunks of 64 patches in view, all below the eye: a plain loop of
//                                        the same tests (the chunk box and each patch square against the five
//                                        planes, the importance, the four corners projected) against
//                                        `plan_mirror`: the ratio should stay at or below 1.5
// The water's recording on lavapipe:
//   BM_RawWaterRecording / BM_WaterRecording   100 chunks of a stream-side lake around an eye 2 m up, the
//                                        nearest drawn finely: the same commands straight through `ov_gpu`
//                                        (the visible list, the draws and the block made before the timing)
//                                        against `record_water`, which culls, merges the ranges and records
//                                        them; timed up to the encoder's finish, the submission and the wait
//                                        left out: the ratio should stay at or below 1.3
// The water mirror's GPU cost on the machine's adapter (lavapipe where there is no other):
//   BM_MirrorFrame/1 and /0               the "mirror" scene (a box in a still pond) through the whole frame at
//                                        960 × 540 with the mirror on and off, waited for: the counters
//                                        `mirror_ms` (the mirror's passes) and `frame_ms` (every timed pass)
//                                        are the means of the GPU timestamps read back
// The machine is shared: compare with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include "ov_base/mat4.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/frame.hpp"
#include "ov_render/passes/water/mirror.hpp"
#include "ov_render/testing/shots/mirror.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/core/view_planes.hpp"
#include "ov_render/passes/water/water_pass.hpp"
#include "ov_render/frame/details/world/record.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace {

using ov_render::Vec3;
using ov_render::Vec4;

ov_render::water::WaterState lakes() {
  ov_render::water::WaterState water;
  for (int c = 0; c < 100; ++c) {
    ov_render::water::WaterChunk chunk;
    chunk.offset = {-320.0f + 64.0f * static_cast<float>(c % 10), 0.0f, -660.0f + 64.0f * static_cast<float>(c / 10)};
    chunk.lowest = 0.0f;
    chunk.highest = 0.5f;
    chunk.block_size = 8.0f;
    for (int k = 0; k < 64; ++k) {
      chunk.block_centres.push_back({4.0f + 8.0f * static_cast<float>(k % 8), 4.0f + 8.0f * static_cast<float>(k / 8),
                                     0.01f * static_cast<float>(c % 7)});
    }
    water.chunks[static_cast<std::uint64_t>(c)] = std::move(chunk);
  }
  return water;
}

ov_render::FrameInput camera() {
  ov_render::FrameInput in;
  in.camera.eye = {0.0f, 30.0f, 0.0f};
  in.camera.view_proj = ov_render::shots::look_at_perspective(in.camera.eye, {0.0f, 0.0f, -300.0f}, 1.4f, 1.6f);
  return in;
}

bool inside(const std::array<Vec4, 5>& planes, const Vec3& lo, const Vec3& hi) {
  for (const Vec4& p : planes) {
    const float x = p[0] >= 0.0f ? hi[0] : lo[0];
    const float y = p[1] >= 0.0f ? hi[1] : lo[1];
    const float z = p[2] >= 0.0f ? hi[2] : lo[2];
    if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0.0f) return false;
  }
  return true;
}

void BM_MirrorPlainLoop(benchmark::State& state) {
  const ov_render::water::WaterState water = lakes();
  const ov_render::FrameInput in = camera();
  const auto planes = ov_render::view_planes(in.camera.view_proj);
  const Vec3 eye = in.camera.eye;
  std::vector<ov_render::mirror::Candidate> out;
  for (auto _ : state) {
    out.clear();
    float x0 = 1e30f, x1 = -1e30f;
    for (const auto& [key, c] : water.chunks) {
      if (!inside(planes, {c.offset[0], c.lowest, c.offset[2]}, {c.offset[0] + 64.0f, c.highest, c.offset[2] + 64.0f})) continue;
      for (const Vec3& b : c.block_centres) {
        const float cx = c.offset[0] + b[0], cz = c.offset[2] + b[1], h = b[2];
        if (!inside(planes, {cx - 4.0f, h, cz - 4.0f}, {cx + 4.0f, h, cz + 4.0f})) continue;
        const float dx = cx - eye[0], dy = h - eye[1], dz = cz - eye[2];
        const float d = std::max(8.0f, std::sqrt(dx * dx + dy * dy + dz * dz));
        out.push_back({h, 64.0f * (eye[1] - h) / (d * d * d)});
        for (const float sx : {-4.0f, 4.0f}) {
          for (const float sz : {-4.0f, 4.0f}) {
            const Vec4 p = ov_base::mat4_apply(in.camera.view_proj, {cx + sx, h, cz + sz, 1.0f});
            if (p[3] >= 0.1f) {
              x0 = std::min(x0, p[0] / p[3]);
              x1 = std::max(x1, p[0] / p[3]);
            }
          }
        }
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(x0 + x1);
  }
}
BENCHMARK(BM_MirrorPlainLoop);

void BM_MirrorPlan(benchmark::State& state) {
  const ov_render::water::WaterState water = lakes();
  const ov_render::FrameInput in = camera();
  const auto planes = ov_render::view_planes(in.camera.view_proj);
  std::vector<ov_render::mirror::Candidate> scratch;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ov_render::mirror::plan_mirror(in, planes, water, {640, 360}, scratch));
  }
  state.counters["candidates"] = static_cast<double>(scratch.size());
}
BENCHMARK(BM_MirrorPlan);

// A 65-point sheet of water, 1 m apart, 0.5 m over its bed, rippled so that its blocks differ in height.
ov_render::water::WaterMesh sheet(int c) {
  ov_render::water::WaterGridInput in;
  in.side = 65;
  in.step = 1.0f;
  for (int r = 0; r < 65; ++r) {
    for (int k = 0; k < 65; ++k) {
      const float h = 0.02f * static_cast<float>((r * 7 + k * 3 + c) % 11);
      in.surface.push_back(h);
      in.ground.push_back(h - 0.5f);
    }
  }
  in.filled = ov_render::water::fill_holes(in.side, in.step, in.surface);
  in.slopes = ov_render::water::slopes(in.side, in.step, in.surface, in.filled);
  return *ov_render::water::build_grid(in);
}

struct WaterGpu {
  std::unique_ptr<ov_render::Renderer> r = ov_render::testing::offscreen_renderer(256, 144);
  ov_render::water::WaterPass pass = ov_render::water::water_pass(r->device, r->frame_view_layout, r->sky.layout);
  ov_render::world::WorldTargets targets;
  ov_render::water::WaterFrame frame;
  WaterGpu() {
    ov_render::world::size_targets(targets, r->device, {256, 144}, 0.5f, 0.5f);
    // 10 × 10 chunks with the eye over the corner of the middle four, looking north and a little down.
    for (int c = 0; c < 100; ++c) {
      const ov_render::water::WaterMesh mesh = sheet(c);
      ov_render::water::set_chunk(pass.state, r->device, static_cast<std::uint64_t>(c), 1, &mesh,
                                  {-320.0f + 64.0f * static_cast<float>(c % 10), 0.0f,
                                   -320.0f + 64.0f * static_cast<float>(c / 10)},
                                  64.0f, false);
    }
    ov_render::FrameInput in;
    in.camera.eye = {0.0f, 2.0f, 0.0f};
    in.camera.view_proj = ov_render::shots::look_at_perspective(in.camera.eye, {0.0f, 1.7f, -1.0f}, 1.4f, 256.0f / 144.0f);
    in.camera.width = 256;
    in.camera.height = 144;
    const ov_render::View view = ov_render::write_frame_views(*r, in, nullptr);
    frame.view_proj = view.view_proj;
    frame.eye = in.camera.eye;
    frame.width = 256;
    frame.height = 144;
    frame.scene = &r->hdr_scene;
    frame.scene_view = r->hdr_scene_view;
    frame.depth_view = r->depth_view;
    frame.velocity_view = r->velocity_view;
    frame.view_group = r->views.frame_view_group;
    frame.sky_group = r->sky.group;
    frame.below = &targets.water_below;
    frame.below_view = targets.water_below_view;
    frame.mirror_view = targets.water_mirror_view;
    frame.mirror_depth_view = targets.water_mirror_depth_view;
    // One frame first: the group is made on it.
    ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("bench");
    ov_render::water::record_water(pass, r->device, r->queue, encoder, frame);
    r->queue.submit({encoder.finish()});
    r->device.poll(ov_gpu::PollType::Wait);
  }
};

WaterGpu& water_gpu() {
  static WaterGpu g;
  return g;
}

// Submits the recorded work and waits for it outside the timing, so staged queue writes never pile up.
void settle(benchmark::State& state, WaterGpu& g, ov_gpu::CommandBuffer commands) {
  state.PauseTiming();
  g.r->queue.submit({std::move(commands)});
  g.r->device.poll(ov_gpu::PollType::Wait);
  ov_render::timing::take_frame_counts();
  state.ResumeTiming();
}

void BM_WaterRecording(benchmark::State& state) {
  WaterGpu& g = water_gpu();
  for (auto _ : state) {
    ov_gpu::CommandEncoder encoder = g.r->device.create_command_encoder("bench");
    ov_render::water::record_water(g.pass, g.r->device, g.r->queue, encoder, g.frame);
    settle(state, g, encoder.finish());
  }
  state.counters["chunks"] = static_cast<double>(g.pass.visible.size());
  state.counters["draws"] = static_cast<double>(g.pass.draws);
}
BENCHMARK(BM_WaterRecording)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_RawWaterRecording(benchmark::State& state) {
  namespace water = ov_render::water;
  WaterGpu& g = water_gpu();
  const std::vector<std::uint64_t> visible = water::visible_chunks(g.pass.state, g.frame.view_proj);
  std::vector<std::pair<const water::WaterChunk*, water::ChunkDraws>> draws;
  for (const std::uint64_t key : visible) {
    const water::WaterChunk& chunk = g.pass.state.chunks.at(key);
    draws.emplace_back(&chunk, water::chunk_draws(chunk, g.frame.eye));
  }
  const water::WaterBlock block = water::water_block(g.pass, {g.frame.width, g.frame.height, nullptr});
  std::uint64_t count = 0;
  for (auto _ : state) {
    ov_gpu::CommandEncoder encoder = g.r->device.create_command_encoder("bench");
    g.r->queue.write_buffer(g.pass.water, 0, std::as_bytes(std::span(&block, 1)));
    encoder.copy_texture_to_texture({*g.frame.scene}, {*g.frame.below}, {256, 144, 1});
    ov_gpu::RenderPass rp = encoder.begin_render_pass(
        {.label = "water",
         .color_attachments = {{g.frame.scene_view, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store, {}},
                               {g.frame.velocity_view, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store, {}}},
         .depth_stencil_attachment = ov_gpu::RenderPassDepthStencilAttachment{.view = g.frame.depth_view,
                                                                              .depth_read_only = true}});
    rp.set_viewport(0.0f, 0.0f, 256.0f, 144.0f, 0.0f, 1.0f);
    rp.set_bind_group(0, g.frame.view_group);
    rp.set_bind_group(2, g.frame.sky_group);
    rp.set_bind_group(3, g.pass.group);
    count = 0;
    for (const auto& [chunk, d] : draws) {
      rp.set_bind_group(1, chunk->group);
      if (!d.coarse.empty()) {
        rp.set_pipeline(g.pass.main);
        rp.set_vertex_buffer(0, chunk->vertices);
        rp.set_index_buffer(chunk->indices, ov_gpu::IndexFormat::Uint16);
        for (const water::DrawRange& r : d.coarse) rp.draw_indexed((r.end - r.first) * 6, 1, r.first * 6, 0, 0);
      }
      if (!d.fine.empty()) {
        rp.set_pipeline(g.pass.fine);
        rp.set_vertex_buffer(0, g.pass.cell_mesh);
        rp.set_vertex_buffer(1, chunk->fine);
        for (const water::DrawRange& r : d.fine) rp.draw(water::kCellVertices, r.end - r.first, 0, r.first);
      }
      count += d.coarse.size() + d.fine.size();
    }
    rp.end();
    settle(state, g, encoder.finish());
  }
  state.counters["chunks"] = static_cast<double>(visible.size());
  state.counters["draws"] = static_cast<double>(count);
}
BENCHMARK(BM_RawWaterRecording)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_MirrorFrame(benchmark::State& state) {
  auto made = ov_render::renderer_new_offscreen(960, 540, ov_render::Construction{});
  if (!made || !(*made)->timer) {
    state.SkipWithError("no adapter with timestamp queries");
    return;
  }
  ov_render::Renderer& r = **made;
  ov_render::shots::add_mirror_scene(r);
  r.mirror.enabled = state.range(0) != 0;
  const ov_render::FrameInput input = ov_render::shots::mirror_input(960, 540);
  double mirror_ms = 0.0, frame_ms = 0.0;
  std::uint64_t read = 0, last = 0;
  const auto one = [&](bool count) {
    ov_render::frame(r, input);
    r.device.poll(ov_gpu::PollType::Wait);
    const std::optional<ov_render::timing::TimingResult>& latest = r.timer->latest();
    if (!count || !latest || latest->frame == last) return;
    last = latest->frame;
    ++read;
    frame_ms += latest->total_ms;
    for (const ov_render::timing::TimingSpan& span : latest->spans) {
      if (span.name.starts_with("mirror")) mirror_ms += span.ms;
    }
  };
  for (int k = 0; k < 5; ++k) one(false);
  for (auto _ : state) one(true);
  state.counters["mirror_ms"] = read > 0 ? mirror_ms / static_cast<double>(read) : -1.0;
  state.counters["frame_ms"] = read > 0 ? frame_ms / static_cast<double>(read) : -1.0;
  state.counters["gpu_frames"] = static_cast<double>(read);
}
BENCHMARK(BM_MirrorFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
