// This file defines the renderer's face on the GPU layer's side, for the vendor add-ons, the tools and the tests
// (the application reaches none of it): what construction is handed (`Construction`, the instance and the
// window's surface makers and the vendor services), the texture compression the adapter's features choose, the
// adapter itself, and what a low-latency pacer reads of the device (`pacer_start`).
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_gpu/instance.hpp"
#include "ov_render/core/device.hpp"
#include "ov_render/core/output.hpp"
#include "ov_render/core/vendor_services.hpp"
#include "ov_render/core/vendor_upscalers.hpp"
#include "ov_render/core/window.hpp"
#include "ov_render/face/renderer.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace ov_render {

// The first family whose feature the adapter has, in the order Bc, Astc, Etc2; else `Plain`.
TextureCompression choose_texture_compression(ov_gpu::Features adapter_features);

// Makes the window's surface on the instance; the error text goes into "surface: {}".
using SurfaceMaker = std::function<std::expected<std::unique_ptr<OutputSurface>, std::string>(
    const ov_gpu::Instance& instance, const NativeWindow& window)>;

// What construction is handed besides the window: how the instance is made (the renderer's own Vulkan
// instance by default) and how the window's surface is.
struct Construction {
  std::function<device::DeviceInstance()> instance = [] { return device::create_instance(); };
  SurfaceMaker surface = window_surface;
  // Whose latency hooks' guard is held while a Vulkan device opens; borrowed for the construction.
  vendor::VendorServices* vendor = &vendor::stand_in_vendor();
};

// The adapter the renderer runs on.
const ov_gpu::Adapter& adapter(const Renderer& renderer);

// What starting a low-latency pacer reads of a renderer: the vendor upscalers its build settled (their latency
// mechanism), its device, and whether it draws offscreen (no pacer then).
struct PacerStart {
  const vendor::VendorUpscalers* upscalers = nullptr;
  const ov_gpu::Device& device;
  bool offscreen = false;
};
PacerStart pacer_start(const Renderer& renderer);

}  // namespace ov_render
