// This file defines the Vulkan hooks of the vendor add-ons: the entry record the GPU layer is handed
// (`load_entry`, the system library opened with dlopen) whose vkGetInstanceProcAddr is a hook, so that the
// layer gets hooked versions of six entry points while everything else passes straight to the library:
//
//   vkCreateDevice         ORs the thread's extra core features (`set_extra_core_features`) into the device's
//                          enabled features: the create info's block or a features-2 block in its chain
//   vkCreate/DestroySwapchainKHR  records the paced device's current swapchain (latency mode for NVIDIA's)
//   vkQueueSubmit          a single-batch submission on the paced queue is followed, in the same call, by a
//                          batch that signals the pacer's timeline with the next value
//   vkQueuePresentKHR      carries the frame number as a present id for VK_NV_low_latency2
//   vkGetDeviceProcAddr    hands out the hooks for the hooked names
//
// It also owns the process's current `LatencyContext`, which the latency pacer installs, and the hooks'
// guard that serialises device creation across the process.
#pragma once

#include "ov_gpu/vulkan.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace ov_vendor::latency::hooks {

// Pacer time: microseconds since the process's first use of it, plus 1, so that 0 means "no time".
std::uint64_t pacer_now();

// What the hooks and the pacer share about the paced device. Made by the pacer's start, installed as the
// process's current context; when its last reference goes it waits up to 1 s for the timeline to reach the
// last submitted value, then destroys the timeline.
struct LatencyContext {
  std::mutex submit_lock;      // makes each hooked submission with its timeline signal one step
  std::uint64_t signalled = 0;  // guarded by submit_lock: the last value a hooked submission signalled
  ov_gpu::vk::DeviceFns fns{};  // the device's functions, for the pacer's waits and the timeline's end
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  VkSemaphore timeline = VK_NULL_HANDLE;
  std::atomic<std::uint64_t> submitted{0};          // value of the last successful hooked submission
  std::atomic<std::uint64_t> submit_present_id{0};  // frame of the last RenderSubmitStart; 0 none
  std::atomic<std::uint64_t> present_id{0};         // frame for the next present; taken by the present hook
  std::atomic<std::uint64_t> swapchain{0};          // last swapchain created through the hook; 0 none
  std::atomic<std::uint64_t> swapchain_generation{0};
  std::atomic<std::uint64_t> submit_stamp{0};       // pacer time of the first submission after the request
  std::atomic<bool> stamp_request{false};
  bool nv_latency = false;  // the device paces with VK_NV_low_latency2

  LatencyContext() = default;
  LatencyContext(const LatencyContext&) = delete;
  ~LatencyContext();
};

// Opens the Vulkan library at `path` and returns the entry record with the hooked lookup first. The first
// library's vkGetInstanceProcAddr stays the real one for the process; a later load resolves through it too.
// None when the library or its lookup is missing (nothing is logged).
std::optional<ov_gpu::vk::Entry> load_entry(std::string_view path);
// The record `load_entry` returns: the hooked lookup, then the global entry points resolved through `real`
// with a null instance, each one missing replaced by one that fails with VK_ERROR_INITIALIZATION_FAILED; but
// the version query, which a Vulkan 1.0 loader lacks, stays null then.
ov_gpu::vk::Entry entry_record(PFN_vkGetInstanceProcAddr real);

// The hooks' guard: the outermost enter on a thread takes the process-wide lock and returns it; the caller
// releases it after the matching `guard_leave`.
std::optional<std::unique_lock<std::mutex>> guard_enter();
void guard_leave();

// The current context slot.
void install(std::shared_ptr<LatencyContext> context);
// Removes the current context when it is `context`.
void remove_if_current(const LatencyContext* context);
std::shared_ptr<LatencyContext> current();

// The calling thread's extra core features for its next vkCreateDevice; a block with no feature on is none.
void set_extra_core_features(const VkPhysicalDeviceFeatures& features);

// Make `create` (`submit`) the vkCreateDevice (vkQueueSubmit) the hook hands its calls to, and return the one
// replaced: tests put a recorder in front of the driver's. Only once the hooked device table exists, and while
// no hook runs.
PFN_vkCreateDevice replace_real_create_device(PFN_vkCreateDevice create);
PFN_vkQueueSubmit replace_real_queue_submit(PFN_vkQueueSubmit submit);

}  // namespace ov_vendor::latency::hooks
