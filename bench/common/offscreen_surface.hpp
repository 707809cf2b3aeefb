// This file defines the window and surface the renderer's benchmarks draw into, and their frames-in-flight wait: a window of 320 x 240 with no
// real handles, and a surface whose pictures are one offscreen texture, so presenting costs nothing and a
// frame's cost is the renderer's own. Header only; benchmarks that use it link `ov_bench_common`.
#pragma once

#include "ov_render/core/output.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/core/window.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <utility>

namespace ov_bench {

// A window the renderer asks for its handles and size; it has none, as the offscreen surface needs none.
class OffscreenWindow : public ov_render::RendererWindow {
 public:
  std::expected<ov_render::NativeWindow, std::string> native_handles() const override {
    return ov_render::X11Window{};
  }
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override { return {320, 240}; }
};

// A surface standing in for the window's: every picture is the same offscreen texture.
class OffscreenSurface : public ov_render::OutputSurface {
 public:
  ov_gpu::SurfaceCapabilities capabilities(const ov_gpu::Adapter&) const override {
    return {{ov_gpu::TextureFormat::Bgra8UnormSrgb, ov_gpu::TextureFormat::Bgra8Unorm},
            {ov_gpu::PresentMode::Fifo},
            {ov_gpu::CompositeAlphaMode::Opaque},
            ov_gpu::TextureUsage::RenderAttachment};
  }
  void configure(const ov_gpu::Device& device, const ov_gpu::SurfaceConfiguration& c) override {
    ov_gpu::TextureDescriptor descriptor;
    descriptor.label = "picture";
    descriptor.size = {c.width, c.height, 1};
    descriptor.format = c.format;
    descriptor.usage = ov_gpu::TextureUsage::RenderAttachment;
    descriptor.view_format = ov_gpu::TextureFormat::Bgra8Unorm;
    texture_ = device.create_texture(descriptor);
  }
  ov_gpu::SurfaceTexture get_current_texture() override { return {texture_, ov_gpu::SurfaceStatus::Good}; }
  void present() override {}

 private:
  ov_gpu::Texture texture_;
};

// Two frames in flight, as the game keeps them: every second frame waits for the GPU.
inline void keep_two_in_flight(ov_render::Renderer& renderer, std::uint64_t& frames) {
  if (++frames % 2 == 0) renderer.device.poll(ov_gpu::PollType::Wait);
}

}  // namespace ov_bench
