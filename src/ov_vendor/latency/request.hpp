// This file defines the latency requester, the first of the two Vulkan requesters (the XeSS one is second):
// at device creation it settles which low-latency mechanism the device will offer the pacer, in this order
// of preference: NVIDIA Reflex through Streamline when Streamline runs and supports it on the adapter
// (nothing added to the device), VK_NV_low_latency2 with VK_KHR_present_id and the present-id feature, or
// VK_AMD_anti_lag with its feature. The outcome goes into the shared cell (0 none, 1 NVIDIA, 2 AMD) and the
// process-wide `streamline_reflex` flag.
#pragma once

#include "ov_render/core/vendor_services.hpp"
#include "ov_vendor/latency/vk_vendor.hpp"
#include "ov_vendor/streamline.hpp"

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

namespace ov_vendor::latency::request {

// Whether Reflex through Streamline was settled (`STREAMLINE_REFLEX`); read by the pacer's start.
bool streamline_reflex();

// Streamline's feature test for the adapter, under the vendor lock: success or "not supported: {} ({})".
std::expected<void, std::string> is_feature_supported(
    streamline::SlResult (*is_supported)(std::uint32_t, const streamline::AdapterInfo*), std::uint32_t feature,
    VkPhysicalDevice physical);

class LatencyRequester final : public ov_render::vendor::VulkanHook {
 public:
  // `api` is the Streamline record consulted (the process's when null is not wanted, pass `streamline::api()`).
  LatencyRequester(std::shared_ptr<std::atomic<std::uint8_t>> outcome, const streamline::SlApi* api);
  void add_instance_extensions(const ov_gpu::vk::Entry&, std::vector<std::string>&) override {}
  void device_extensions(const ov_render::vendor::AdapterDescription& adapter,
                         std::vector<std::string>& extensions) override;
  VkBaseOutStructure* feature_chain() override;

 private:
  std::shared_ptr<std::atomic<std::uint8_t>> outcome_;
  const streamline::SlApi* api_;
  VkPhysicalDevicePresentIdFeaturesKHR present_id_{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR};
  vk_vendor::PhysicalDeviceAntiLagFeaturesAMD anti_lag_{};
};

}  // namespace ov_vendor::latency::request
