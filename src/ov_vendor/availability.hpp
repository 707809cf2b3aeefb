// This file defines how the vendor features a renderer may offer are settled, once per renderer build:
// `extension_requests` makes the two Vulkan requesters (latency first, XeSS second) with the cells they
// report into, before the instance and device are made; `vendor_support`, once the device exists, probes
// DLSS super resolution and DLSS frame generation through Streamline on the adapter, reads the XeSS
// outcome, logs one line per feature, notes why a feature is unavailable and returns the renderer's
// `VendorUpscalerState` with the availability fields filled.
#pragma once

#include "ov_gpu/instance.hpp"
#include "ov_vendor/latency/request.hpp"
#include "ov_vendor/reasons.hpp"
#include "ov_vendor/streamline.hpp"
#include "ov_vendor/vendor_thread.hpp"
#include "ov_vendor/xess.hpp"

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace ov_vendor {

struct ExtensionRequests {
  std::vector<std::unique_ptr<ov_render::vendor::VulkanHook>> requests;  // latency, then XeSS
  std::shared_ptr<std::atomic<std::uint8_t>> latency_outcome;  // 0 none, 1 NVIDIA, 2 AMD
  std::shared_ptr<std::atomic<bool>> xess_ready;
};

// The two requesters with their cells (0 and false), consulting the process's Streamline and XeSS table.
ExtensionRequests extension_requests();

// The frame-generation viewport of the state query (the renderer's frame generation uses the same id).
inline constexpr std::uint32_t kFrameGenerationViewport = 0x4f560001;

// What `vendor_support` is told of the device.
struct SupportInputs {
  std::shared_ptr<std::atomic<std::uint8_t>> latency_outcome;
  std::shared_ptr<std::atomic<bool>> xess_ready;
  ov_gpu::Device device;
  ov_gpu::Queue queue;
  std::uint32_t adapter_vendor = 0;  // PCI vendor id
  VkPhysicalDevice physical = VK_NULL_HANDLE;  // none when the device has no Vulkan back end
};

// `1` NVIDIA, `2` AMD, anything else neither.
latency::pacer::LatencyVendor latency_vendor_for(std::uint8_t outcome);

// Settles the state; `api` is the Streamline record probed (the process's unless a test gives one).
VendorUpscalerState vendor_support(const SupportInputs& inputs, const streamline::SlApi* api, Reasons& reasons);
VendorUpscalerState vendor_support(const SupportInputs& inputs);

}  // namespace ov_vendor
