// This file defines the renderer's GPU instance step: the Vulkan instance made by the renderer itself (so
// that vendor add-ons can add extensions and hook entry points) and handed to the GPU layer, or, when any
// step of that road fails, the GPU layer's instance over the other back ends, which here is none.
#pragma once

#include "ov_gpu/instance.hpp"
#include "ov_gpu/vulkan.hpp"
#include "ov_render/core/vendor_services.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ov_render::device {

// The raw Vulkan objects of an instance made on the Vulkan road.
struct RawVulkan {
  ov_gpu::vk::Entry entry;
  VkInstance instance = VK_NULL_HANDLE;
  std::uint32_t api_version = 0;
  std::vector<std::string> extensions;
  bool optimus = false;  // "VK_LAYER_NV_optimus" is present
};

struct DeviceInstance {
  ov_gpu::Instance instance;
  std::optional<RawVulkan> vulkan;  // absent after a fallback
};

// Where the plain Vulkan entry comes from: the system loader, or a test's stand-in.
using LoaderSource = std::function<std::expected<ov_gpu::vk::Entry, std::string>()>;

// Makes the instance with the process-wide stand-in vendor and the system loader. Never fails.
DeviceInstance create_instance();
DeviceInstance create_instance(vendor::VendorServices& vendor, const LoaderSource& loader);

// The device step of the vendor add-ons, run inside device creation: for each hook in order its device
// extensions, its feature structure linked at the head of the chain, and its core features on a block that
// starts all false, handed to `vendor` on the creating thread and added to the device's. `vendor` is
// borrowed for the life of the step.
std::function<void(ov_gpu::DeviceCreation&)> device_steps(std::vector<vendor::VulkanHook*> hooks,
                                                          vendor::VendorServices& vendor);

// The API version asked for: 1.3.0 from a loader of 1.1.0 or newer, else 1.0.0 (a loader without the
// version query counts as 1.0.0).
std::uint32_t api_version_for(std::optional<std::uint32_t> loader_version);

// `names` without repeats: the first occurrence of each stays, the order otherwise kept.
std::vector<std::string> without_duplicates(std::vector<std::string> names);

}  // namespace ov_render::device
