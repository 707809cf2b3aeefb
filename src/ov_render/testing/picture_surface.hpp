// This file defines `PictureSurface`, a window surface for tests of the frame-generation worker: each acquire
// gives a new RGBA8 picture (sRGB, its linear form as view format) of the given size, or the status set; it
// counts configurations and presents. Safe to use from the worker while the test reads its counters.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/core/output.hpp"

#include <atomic>
#include <cstdint>

namespace ov_render::testing {

class PictureSurface final : public OutputSurface {
 public:
  PictureSurface(ov_gpu::Device device, std::uint32_t width, std::uint32_t height);
  ov_gpu::SurfaceCapabilities capabilities(const ov_gpu::Adapter& adapter) const override;
  void configure(const ov_gpu::Device& device, const ov_gpu::SurfaceConfiguration& configuration) override;
  ov_gpu::SurfaceTexture get_current_texture() override;
  void present() override;

  std::atomic<int> configures{0}, presents{0};
  std::atomic<ov_gpu::SurfaceStatus> status{ov_gpu::SurfaceStatus::Good};

 private:
  ov_gpu::Device device_;
  std::uint32_t width_, height_;
};

}  // namespace ov_render::testing
