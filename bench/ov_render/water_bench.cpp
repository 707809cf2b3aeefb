// The water mirror's plan on the processor:
//   BM_MirrorPlainLoop / BM_MirrorPlan   100 chunks of 64 patches in view, all below the eye: a plain loop of
//                                        the same tests (the chunk box and each patch square against the five
//                                        planes, the importance, the four corners projected) against
//                                        `plan_mirror`: the ratio should stay at or below 1.5
#include "ov_render/mirror.hpp"
#include "ov_render/shots.hpp"
#include "ov_render/view_planes.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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
            const Vec4 p = ov_render::mat4_apply(in.camera.view_proj, {cx + sx, h, cz + sz, 1.0f});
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

}  // namespace
