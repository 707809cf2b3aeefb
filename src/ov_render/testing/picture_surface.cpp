/*
 * Backs a test surface with plain textures instead of a window: an acquire creates a fresh
 * texture, and nothing changes between calls but two counters and a status. The status is set from
 * outside and turns an acquire into a failure with no texture.
 */
#include "ov_render/testing/picture_surface.hpp"

#include <utility>

namespace ov_render::testing {

PictureSurface::PictureSurface(ov_gpu::Device device, std::uint32_t width, std::uint32_t height)
    : device_(std::move(device)), width_(width), height_(height) {}

ov_gpu::SurfaceCapabilities PictureSurface::capabilities(const ov_gpu::Adapter&) const {
  return {{ov_gpu::TextureFormat::Rgba8UnormSrgb},
          {ov_gpu::PresentMode::Fifo, ov_gpu::PresentMode::Immediate},
          {ov_gpu::CompositeAlphaMode::Opaque},
          ov_gpu::TextureUsage::RenderAttachment};
}

void PictureSurface::configure(const ov_gpu::Device&, const ov_gpu::SurfaceConfiguration&) { configures.fetch_add(1); }

ov_gpu::SurfaceTexture PictureSurface::get_current_texture() {
  // Loading the status once makes the tested and the returned value the same, even if another
  // thread changes it in between.
  if (const ov_gpu::SurfaceStatus s = status.load(); s != ov_gpu::SurfaceStatus::Good) return {{}, s};
  return {device_.create_texture({.label = "surface",
                                  .size = {width_, height_, 1},
                                  .format = ov_gpu::TextureFormat::Rgba8UnormSrgb,
                                  .usage = ov_gpu::TextureUsage::RenderAttachment,
                                  .view_format = ov_gpu::TextureFormat::Rgba8Unorm}),
          ov_gpu::SurfaceStatus::Good};
}

void PictureSurface::present() { presents.fetch_add(1); }

}  // namespace ov_render::testing
