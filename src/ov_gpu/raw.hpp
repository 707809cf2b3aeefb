// This file defines the GPU layer's raw Vulkan access for the vendor add-ons: the Vulkan handles and
// function tables behind a device, for code that must call Vulkan beside the layer (the latency pacer's
// semaphores, a vendor library's context). Raw users must not destroy what they did not create.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_gpu/vulkan.hpp"

#include <memory>
#include <optional>

namespace ov_gpu {

// The Vulkan objects behind a device; valid while a handle of the device lives.
struct RawDevice {
  VkInstance instance = VK_NULL_HANDLE;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  std::uint32_t queue_family = 0;
  vk::InstanceFns instance_fns{};
  vk::DeviceFns fns{};
  // The layer's own timeline: each of its submissions signals the next value of it (at the head of the
  // batch's chain). Others may wait on it, never signal it.
  VkSemaphore timeline = VK_NULL_HANDLE;
};

// The device's Vulkan objects; none for a device without a Vulkan back end (or an ended one).
std::optional<RawDevice> raw_device(const Device& device);

}  // namespace ov_gpu
