// The cost of `upscale_chain` on lavapipe at a 1280 × 720 display and render scale 0.67 (render size
// 858 × 482), beside the floor: the same textures, views, groups and the same first write of "ao", made
// straight through the GPU layer over the same layouts, buffers and samplers. Both make the post targets each
// time (the chain's are dropped before each call) and rebuild the frame view's groups; the world is not built,
// so its targets are not made by either. Target: at most 1.2 times the floor.
// The machine is shared: compare with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/details/upscale_chain.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace ov_render;
using ov_gpu::TextureFormat;
using ov_gpu::TextureUsage;

std::unique_ptr<Renderer> make_renderer() {
  Construction construction;
  construction.instance = [] { return device::DeviceInstance{ov_gpu::testing::Lavapipe::open().instance, std::nullopt}; };
  auto made = renderer_new_offscreen(1280, 720, construction);
  if (!made) std::abort();
  RenderQuality q = (*made)->quality;
  q.render_scale = 0.67f;
  apply_quality(**made, q);
  return std::move(*made);
}

void BM_UpscaleChain(benchmark::State& state) {
  auto r = make_renderer();
  for (auto _ : state) {
    r->chain.post.reset();
    upscale_chain(*r);
    r->device.poll();
  }
}
BENCHMARK(BM_UpscaleChain)->Unit(benchmark::kMicrosecond);

struct Made {
  std::vector<ov_gpu::Texture> textures;
  std::vector<ov_gpu::TextureView> views;
  std::vector<ov_gpu::BindGroup> groups;
};

ov_gpu::TextureView add(Made& m, const ov_gpu::Device& device, const char* label, SizePair size, std::uint32_t mips,
                        TextureFormat format, TextureUsage usage) {
  m.textures.push_back(device.create_texture({label, {size.first, size.second, 1}, mips, 1, format, usage}));
  m.views.push_back(m.textures.back().create_view());
  return m.views.back();
}

// The floor: what the chain makes at the same sizes, in the same order, on the GPU layer itself.
void BM_DirectTargets(benchmark::State& state) {
  auto r = make_renderer();
  const ChainState& c = r->chain;
  const ov_gpu::Device& d = r->device;
  const SizePair render = r->render_size;
  const ao::Size a = ao::ao_size(render, r->quality.ao_scale);
  constexpr TextureUsage kTarget = TextureUsage::TextureBinding | TextureUsage::RenderAttachment;
  constexpr TextureUsage kPost = kTarget | TextureUsage::CopySrc;
  constexpr TextureUsage kStorage = TextureUsage::TextureBinding | TextureUsage::StorageBinding | TextureUsage::CopySrc;
  std::vector<std::uint16_t> open(std::size_t{render.first} * render.second * 4, 0x3C00);
  Made kept;
  for (auto _ : state) {
    Made m;
    const ov_gpu::TextureView depth = add(m, d, "depth", render, 1, TextureFormat::Depth32Float, kPost);
    m.groups.push_back(d.create_bind_group(
        {"post haze", c.post_layouts.haze, {{.binding = 0, .buffer = c.post_uniforms.haze}, {.binding = 1, .view = depth}}}));
    // The particle targets (the particle system makes its groups over them).
    add(m, d, "particles accum", render, 1, TextureFormat::Rgba16Float, kTarget);
    add(m, d, "particles reveal", render, 1, TextureFormat::R16Float, kTarget);
    add(m, d, "particles glow", render, 1, TextureFormat::Rgba16Float, kTarget);
    const auto hdr = add(m, d, "hdr scene", render, 1, TextureFormat::Rgba16Float, kPost);
    std::vector<ov_gpu::TextureView> levels;
    for (const post::Size& s : post::bloom_sizes(render)) {
      levels.push_back(add(m, d, "bloom level", s, 1, TextureFormat::Rgba16Float, kPost));
    }
    const auto graded = add(m, d, "graded", render, 1, TextureFormat::Rgba8Unorm, kPost);
    const auto edges = add(m, d, "smaa edges", render, 1, TextureFormat::Rg8Unorm, kPost);
    const auto weights = add(m, d, "smaa weights", render, 1, TextureFormat::Rgba8Unorm, kPost);
    for (std::size_t k = 0; k < post::kBloomUniforms; ++k) {
      m.groups.push_back(d.create_bind_group({"bloom",
                                              c.post_layouts.bloom,
                                              {{.binding = 0, .buffer = c.post_uniforms.bloom[k]},
                                               {.binding = 1, .view = k == 0 ? hdr : levels[k - 1]},
                                               {.binding = 2, .sampler = c.post_samplers.linear}}}));
    }
    const auto post_group = [&](const ov_gpu::TextureView& x, const ov_gpu::TextureView& y,
                                const ov_gpu::TextureView& z) {
      m.groups.push_back(d.create_bind_group({"post",
                                              c.post_layouts.post,
                                              {{.binding = 0, .buffer = c.post_uniforms.post},
                                               {.binding = 1, .view = x},
                                               {.binding = 2, .view = y},
                                               {.binding = 3, .view = z},
                                               {.binding = 4, .sampler = c.post_samplers.linear},
                                               {.binding = 5, .sampler = c.post_samplers.point}}}));
    };
    post_group(hdr, levels[0], c.smaa_search.view);
    post_group(graded, c.smaa_area.view, c.smaa_search.view);
    post_group(edges, c.smaa_area.view, c.smaa_search.view);
    post_group(graded, weights, c.smaa_search.view);
    add(m, d, "velocity", render, 1, TextureFormat::Rgba16Float, kPost);
    m.groups.push_back(d.create_bind_group({"velocity depth", c.velocity_depth_layout, {{.binding = 0, .view = depth}}}));
    // Ambient occlusion: the pyramid with its mip views, the terms, "ao" and its first write, five groups.
    m.textures.push_back(d.create_texture({"ao depths", {std::max(a.first, 16u), std::max(a.second, 16u), 1}, 5, 1,
                                           TextureFormat::R32Float, kStorage}));
    const ov_gpu::Texture pyramid = m.textures.back();
    std::vector<ov_gpu::TextureView> mips;
    for (std::uint32_t i = 0; i < 5; ++i) mips.push_back(pyramid.create_view({.base_mip_level = i, .mip_level_count = 1}));
    const ov_gpu::TextureView all = pyramid.create_view();
    const auto term = add(m, d, "ao term", a, 1, TextureFormat::Rgba8Unorm, kStorage);
    const auto smoothed = add(m, d, "ao smoothed", a, 1, TextureFormat::Rgba8Unorm, kStorage);
    const auto ao_view = add(m, d, "ao", render, 1, TextureFormat::Rgba16Float,
                             kStorage | TextureUsage::CopySrc | TextureUsage::CopyDst);
    r->queue.write_texture({.texture = m.textures.back()}, std::as_bytes(std::span(open)),
                           {.bytes_per_row = 8 * render.first}, {render.first, render.second, 1});
    const auto group = [&](const ov_gpu::BindGroupLayout& layout, std::vector<ov_gpu::BindGroupEntry> entries) {
      entries.insert(entries.begin(), ov_gpu::BindGroupEntry{.binding = 0, .buffer = c.ao_uniform});
      m.groups.push_back(d.create_bind_group({"ao", layout, std::move(entries)}));
    };
    group(c.ao_layouts.prefilter, {{.binding = 1, .view = depth}, {.binding = 2, .view = mips[0]},
                                   {.binding = 3, .view = mips[1]}, {.binding = 4, .view = mips[2]},
                                   {.binding = 5, .view = mips[3]}});
    group(c.ao_layouts.mip4, {{.binding = 6, .view = mips[3]}, {.binding = 7, .view = mips[4]}});
    group(c.ao_layouts.main, {{.binding = 8, .view = all}, {.binding = 9, .view = term}});
    group(c.ao_layouts.denoise, {{.binding = 1, .view = depth}, {.binding = 8, .view = all},
                                 {.binding = 10, .view = smoothed}, {.binding = 11, .view = ao_view}});
    group(c.ao_layouts.smooth, {{.binding = 9, .view = smoothed}, {.binding = 10, .view = term}});
    r->views.ao_view = ao_view;
    frame_view(*r);
    kept = std::move(m);  // the previous set goes now, as the chain's does
    d.poll();
  }
}
BENCHMARK(BM_DirectTargets)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
