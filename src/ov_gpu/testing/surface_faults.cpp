/*
 * Puts wrappers between the GPU layer and the driver, so a test can dictate what an acquire or a
 * surface capabilities query answers and count swapchain creations. `lookup` replaces the
 * instance-level lookup and hands out a wrapped `vkGetDeviceProcAddr`, which in turn hands out the
 * wrapped device functions. Each lookup stores the real function before it returns the wrapper.
 * The settings and the real pointers are globals of the process, shared by every device opened
 * through `lookup`.
 */
#include "ov_gpu/testing/surface_faults.hpp"

#include "ov_gpu/testing/lavapipe.hpp"

#include <atomic>
#include <cstring>

namespace ov_gpu::testing {

namespace {

// VK_SUCCESS stands for "nothing forced": forcing success itself changes nothing either.
std::atomic<VkResult> forced_result{VK_SUCCESS};
std::atomic<bool> without_area{false};
std::atomic<std::uint32_t> swapchain_count{0};
// The real functions, resolved once; the same on every device and instance of lavapipe.
PFN_vkAcquireNextImageKHR real_acquire = nullptr;
PFN_vkCreateSwapchainKHR real_create_swapchain = nullptr;
PFN_vkGetDeviceProcAddr real_device_lookup = nullptr;
PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR real_capabilities = nullptr;

// The exchange takes the forced result and clears it in one step, so it serves a single acquire. A
// forced error returns before the driver is called: `index` is not written, and the semaphore and
// fence get no signal. With VK_SUBOPTIMAL_KHR the driver acquires first, and its own result wins
// unless it is VK_SUCCESS.
VkResult VKAPI_CALL faulty_acquire(VkDevice device, VkSwapchainKHR swapchain, std::uint64_t timeout,
                                   VkSemaphore semaphore, VkFence fence, std::uint32_t* index) {
  const VkResult forced = forced_result.exchange(VK_SUCCESS);
  if (forced != VK_SUCCESS && forced != VK_SUBOPTIMAL_KHR) return forced;
  const VkResult real = real_acquire(device, swapchain, timeout, semaphore, fence, index);
  return real == VK_SUCCESS ? forced : real;
}

VkResult VKAPI_CALL counted_create_swapchain(VkDevice device, const VkSwapchainCreateInfoKHR* info,
                                             const VkAllocationCallbacks* allocator, VkSwapchainKHR* swapchain) {
  // Counted before the driver answers, so a creation that fails counts as well.
  ++swapchain_count;
  return real_create_swapchain(device, info, allocator, swapchain);
}

VkResult VKAPI_CALL faulty_capabilities(VkPhysicalDevice physical, VkSurfaceKHR surface,
                                        VkSurfaceCapabilitiesKHR* caps) {
  const VkResult r = real_capabilities(physical, surface, caps);
  // The driver's other fields stay as it filled them; only the three extents become 0 by 0.
  if (without_area) caps->currentExtent = caps->minImageExtent = caps->maxImageExtent = {0, 0};
  return r;
}

PFN_vkVoidFunction VKAPI_CALL faulty_device_lookup(VkDevice device, const char* name) {
  PFN_vkVoidFunction real = real_device_lookup(device, name);
  // A null result is passed on unwrapped, so a function the driver lacks still looks absent to the
  // caller.
  if (real != nullptr && std::strcmp(name, "vkAcquireNextImageKHR") == 0) {
    real_acquire = reinterpret_cast<PFN_vkAcquireNextImageKHR>(real);
    return reinterpret_cast<PFN_vkVoidFunction>(&faulty_acquire);
  }
  if (real != nullptr && std::strcmp(name, "vkCreateSwapchainKHR") == 0) {
    real_create_swapchain = reinterpret_cast<PFN_vkCreateSwapchainKHR>(real);
    return reinterpret_cast<PFN_vkVoidFunction>(&counted_create_swapchain);
  }
  return real;
}

}  // namespace

PFN_vkVoidFunction VKAPI_CALL SurfaceFaults::lookup(VkInstance instance, const char* name) {
  PFN_vkVoidFunction real = loader_lookup()(instance, name);
  if (real != nullptr && std::strcmp(name, "vkGetDeviceProcAddr") == 0) {
    real_device_lookup = reinterpret_cast<PFN_vkGetDeviceProcAddr>(real);
    return reinterpret_cast<PFN_vkVoidFunction>(&faulty_device_lookup);
  }
  if (real != nullptr && std::strcmp(name, "vkGetPhysicalDeviceSurfaceCapabilitiesKHR") == 0) {
    real_capabilities = reinterpret_cast<PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR>(real);
    return reinterpret_cast<PFN_vkVoidFunction>(&faulty_capabilities);
  }
  return real;
}

void SurfaceFaults::force_acquire(VkResult result) { forced_result = result; }
void SurfaceFaults::set_without_area(bool without) { without_area = without; }
std::uint32_t SurfaceFaults::swapchains_made() { return swapchain_count; }

// Clears the settings only; the real function pointers stay, since wrappers already handed out
// still call through them.
void SurfaceFaults::reset() {
  forced_result = VK_SUCCESS;
  without_area = false;
  swapchain_count = 0;
}

}  // namespace ov_gpu::testing
