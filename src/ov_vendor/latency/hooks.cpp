#include "ov_vendor/latency/hooks.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_vendor/latency/vk_vendor.hpp"

#include <dlfcn.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>

namespace ov_vendor::latency::hooks {
namespace {

constexpr std::string_view kTarget = "ov_vendor::latency::hooks";
constexpr std::size_t kCoreFeatureCount = sizeof(VkPhysicalDeviceFeatures) / sizeof(VkBool32);
static_assert(kCoreFeatureCount == 55);

// Set once: the first library's lookup.
std::atomic<PFN_vkGetInstanceProcAddr> real_lookup{nullptr};

// The real device-level functions, resolved with the first instance that asks for a hooked name. Empty
// (create_device null) when any of them is missing.
struct DeviceTable {
  PFN_vkCreateDevice create_device = nullptr;
  PFN_vkGetDeviceProcAddr get_device_proc_addr = nullptr;
  PFN_vkQueueSubmit queue_submit = nullptr;
  PFN_vkQueuePresentKHR queue_present = nullptr;
  PFN_vkCreateSwapchainKHR create_swapchain = nullptr;
  PFN_vkDestroySwapchainKHR destroy_swapchain = nullptr;
};
std::once_flag table_once;
std::atomic<bool> table_resolved{false};
DeviceTable table;  // written once under table_once

std::shared_mutex slot_lock;
std::shared_ptr<LatencyContext> slot;  // guarded by slot_lock

std::mutex guard_lock;
thread_local std::uint32_t guard_nesting = 0;

struct ExtraFeatures {
  bool present = false;
  VkPhysicalDeviceFeatures features{};
};
thread_local ExtraFeatures extra;

const DeviceTable& device_table() {
  if (!table_resolved.load(std::memory_order_acquire)) ov_base::fatal("Vulkan hooks used before an instance");
  return table;
}

PFN_vkGetInstanceProcAddr real() {
  PFN_vkGetInstanceProcAddr lookup = real_lookup.load(std::memory_order_acquire);
  if (lookup == nullptr) ov_base::fatal("Vulkan entry loaded");
  return lookup;
}

template <class F>
F resolve(VkInstance instance, const char* name) {
  return reinterpret_cast<F>(real()(instance, name));
}

void resolve_table(VkInstance instance) {
  std::call_once(table_once, [instance] {
    DeviceTable t;
    t.create_device = resolve<PFN_vkCreateDevice>(instance, "vkCreateDevice");
    t.get_device_proc_addr = resolve<PFN_vkGetDeviceProcAddr>(instance, "vkGetDeviceProcAddr");
    t.queue_submit = resolve<PFN_vkQueueSubmit>(instance, "vkQueueSubmit");
    t.queue_present = resolve<PFN_vkQueuePresentKHR>(instance, "vkQueuePresentKHR");
    t.create_swapchain = resolve<PFN_vkCreateSwapchainKHR>(instance, "vkCreateSwapchainKHR");
    t.destroy_swapchain = resolve<PFN_vkDestroySwapchainKHR>(instance, "vkDestroySwapchainKHR");
    if (t.create_device != nullptr && t.get_device_proc_addr != nullptr && t.queue_submit != nullptr &&
        t.queue_present != nullptr && t.create_swapchain != nullptr && t.destroy_swapchain != nullptr) {
      table = t;
    }
    table_resolved.store(true, std::memory_order_release);
  });
}

// The size of a structure that may stand ahead of a features-2 block in a device's chain: the vendor add-ons'
// feature structures, which the device-creation callback links at the head, and Vulkan's own per-version
// blocks. 0 for any other: a structure of unknown size cannot be copied.
std::size_t known_link_size(VkStructureType type) {
  if (type == vk_vendor::kAntiLagFeatures) return sizeof(vk_vendor::PhysicalDeviceAntiLagFeaturesAMD);
  switch (type) {
    case VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR: return sizeof(VkPhysicalDevicePresentIdFeaturesKHR);
    case VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MUTABLE_DESCRIPTOR_TYPE_FEATURES_EXT:
      return sizeof(VkPhysicalDeviceMutableDescriptorTypeFeaturesEXT);
    case VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_1_FEATURES: return sizeof(VkPhysicalDeviceVulkan11Features);
    case VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES: return sizeof(VkPhysicalDeviceVulkan12Features);
    case VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES: return sizeof(VkPhysicalDeviceVulkan13Features);
    default: return 0;
  }
}

// A copy of one structure of a chain; the largest `known_link_size` fits.
struct alignas(8) LinkCopy {
  std::array<std::byte, 256> bytes;
};
static_assert(sizeof(VkPhysicalDeviceVulkan12Features) <= sizeof(LinkCopy) &&
              sizeof(VkPhysicalDeviceVulkan11Features) <= sizeof(LinkCopy) &&
              sizeof(VkPhysicalDeviceVulkan13Features) <= sizeof(LinkCopy));
// Structures ahead of the features-2 block that are copied: one per requester with some to spare.
constexpr std::size_t kChainCopies = 8;

// Stand-ins for global entry points the library lacks: each fails when called, so that the device set-up ends
// its Vulkan road on the call's result.
VKAPI_ATTR VkResult VKAPI_CALL failing_create_instance(const VkInstanceCreateInfo*, const VkAllocationCallbacks*,
                                                       VkInstance*) {
  return VK_ERROR_INITIALIZATION_FAILED;
}
VKAPI_ATTR VkResult VKAPI_CALL failing_enumerate_extensions(const char*, std::uint32_t*, VkExtensionProperties*) {
  return VK_ERROR_INITIALIZATION_FAILED;
}
VKAPI_ATTR VkResult VKAPI_CALL failing_enumerate_layers(std::uint32_t*, VkLayerProperties*) {
  return VK_ERROR_INITIALIZATION_FAILED;
}

template <class F>
F resolve_global(PFN_vkGetInstanceProcAddr real, const char* name) {
  return reinterpret_cast<F>(real(VK_NULL_HANDLE, name));
}

template <class F>
F or_failing(F found, F failing) {
  return found != nullptr ? found : failing;
}

VKAPI_ATTR VkResult VKAPI_CALL hooked_create_device(VkPhysicalDevice physical, const VkDeviceCreateInfo* info,
                                                    const VkAllocationCallbacks* allocator, VkDevice* device) {
  const DeviceTable& t = device_table();
  const ExtraFeatures taken = std::exchange(extra, ExtraFeatures{});
  if (!taken.present) return t.create_device(physical, info, allocator, device);
  // The device's enabled features are either the create info's own block or a features-2 structure in its
  // chain (the Vulkan 1.1 form of the same block); the caller's structures are never written.
  VkDeviceCreateInfo copy = *info;
  auto add = [&](VkPhysicalDeviceFeatures& into) {
    auto* to = reinterpret_cast<VkBool32*>(&into);
    const auto* from = reinterpret_cast<const VkBool32*>(&taken.features);
    for (std::size_t i = 0; i < kCoreFeatureCount; ++i) to[i] = (to[i] != VK_FALSE || from[i] != VK_FALSE) ? VK_TRUE : VK_FALSE;
  };
  if (info->pEnabledFeatures != nullptr) {
    VkPhysicalDeviceFeatures block = *info->pEnabledFeatures;
    add(block);
    copy.pEnabledFeatures = &block;
    return t.create_device(physical, &copy, allocator, device);
  }
  // The GPU layer's features-2 block stands behind the vendors' feature structures: those ahead of it are
  // copied, in order, so that the copied chain reaches the copy of the block; the rest of the chain is shared.
  std::array<LinkCopy, kChainCopies> ahead;
  std::size_t copied = 0;
  for (const auto* s = static_cast<const VkBaseInStructure*>(info->pNext); s != nullptr; s = s->pNext) {
    if (s->sType == VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2) {
      VkPhysicalDeviceFeatures2 features2 = *reinterpret_cast<const VkPhysicalDeviceFeatures2*>(s);
      add(features2.features);
      void* next = &features2;
      for (std::size_t i = copied; i-- > 0;) {
        reinterpret_cast<VkBaseOutStructure*>(ahead[i].bytes.data())->pNext = static_cast<VkBaseOutStructure*>(next);
        next = ahead[i].bytes.data();
      }
      copy.pNext = next;
      return t.create_device(physical, &copy, allocator, device);
    }
    const std::size_t size = known_link_size(s->sType);
    if (size == 0 || copied == kChainCopies) break;
    std::memcpy(ahead[copied++].bytes.data(), s, size);
  }
  ov_base::log(ov_base::LogLevel::Warn, kTarget, "vendor: a device without core features: the vendors' extra ones not added");
  return t.create_device(physical, info, allocator, device);
}

VKAPI_ATTR VkResult VKAPI_CALL hooked_create_swapchain(VkDevice device, const VkSwapchainCreateInfoKHR* info,
                                                       const VkAllocationCallbacks* allocator,
                                                       VkSwapchainKHR* swapchain) {
  const DeviceTable& t = device_table();
  std::shared_lock lock(slot_lock);
  if (slot == nullptr || slot->device != device) return t.create_swapchain(device, info, allocator, swapchain);
  VkSwapchainCreateInfoKHR copy = *info;
  vk_vendor::SwapchainLatencyCreateInfoNV latency{};
  if (slot->nv_latency) {
    latency.pNext = copy.pNext;
    latency.latencyModeEnable = VK_TRUE;
    copy.pNext = &latency;
  }
  const VkResult r = t.create_swapchain(device, &copy, allocator, swapchain);
  if (r == VK_SUCCESS) {
    slot->swapchain.store(reinterpret_cast<std::uint64_t>(*swapchain));
    slot->swapchain_generation.fetch_add(1);
  }
  return r;
}

VKAPI_ATTR void VKAPI_CALL hooked_destroy_swapchain(VkDevice device, VkSwapchainKHR swapchain,
                                                    const VkAllocationCallbacks* allocator) {
  const DeviceTable& t = device_table();
  std::shared_lock lock(slot_lock);
  if (slot != nullptr && slot->device == device) {
    std::uint64_t expected = reinterpret_cast<std::uint64_t>(swapchain);
    slot->swapchain.compare_exchange_strong(expected, 0);
  }
  t.destroy_swapchain(device, swapchain, allocator);
}

// The first submission after `RenderSubmitStart` stamps its time; a plain load first spares the others a
// locked exchange.
void take_stamp_request(LatencyContext& c) {
  if (c.stamp_request.load(std::memory_order_relaxed) && c.stamp_request.exchange(false)) {
    c.submit_stamp.store(pacer_now());
  }
}

VKAPI_ATTR VkResult VKAPI_CALL hooked_queue_submit(VkQueue queue, std::uint32_t count, const VkSubmitInfo* submits,
                                                   VkFence fence) {
  const DeviceTable& t = device_table();
  std::shared_lock lock(slot_lock);
  LatencyContext* c = slot.get();
  if (c == nullptr || c->queue != queue || count != 1) return t.queue_submit(queue, count, submits, fence);
  // The caller's batch goes as it was made (with NVIDIA's present id in front of its chain), and the pacer's
  // signal in a batch of its own after it: a signal operation waits for all the work submitted before it, so
  // the timeline marks where this batch ends whatever the batch itself waits for, runs or signals.
  std::array<VkSubmitInfo, 2> infos{submits[0], VkSubmitInfo{VK_STRUCTURE_TYPE_SUBMIT_INFO}};
  vk_vendor::LatencySubmissionPresentIdNV present_id{};
  if (const std::uint64_t frame = c->submit_present_id.load(); frame != 0 && c->nv_latency) {
    present_id.pNext = infos[0].pNext;
    present_id.presentID = frame;
    infos[0].pNext = &present_id;
  }
  std::lock_guard submit(c->submit_lock);
  const std::uint64_t next = c->signalled + 1;
  VkTimelineSemaphoreSubmitInfo values{VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO};
  values.signalSemaphoreValueCount = 1;
  values.pSignalSemaphoreValues = &next;
  infos[1].pNext = &values;
  infos[1].signalSemaphoreCount = 1;
  infos[1].pSignalSemaphores = &c->timeline;
  take_stamp_request(*c);
  const VkResult r = t.queue_submit(queue, 2, infos.data(), fence);
  if (r == VK_SUCCESS) {
    c->signalled = next;
    c->submitted.store(next);
  }
  return r;
}

VKAPI_ATTR VkResult VKAPI_CALL hooked_queue_present(VkQueue queue, const VkPresentInfoKHR* info) {
  const DeviceTable& t = device_table();
  std::shared_lock lock(slot_lock);
  LatencyContext* c = slot.get();
  if (c == nullptr || c->queue != queue || !c->nv_latency) return t.queue_present(queue, info);
  const std::uint64_t id = c->present_id.exchange(0);
  if (id == 0 || info->swapchainCount != 1) return t.queue_present(queue, info);
  VkPresentInfoKHR copy = *info;
  VkPresentIdKHR ids{VK_STRUCTURE_TYPE_PRESENT_ID_KHR};
  ids.pNext = copy.pNext;
  ids.swapchainCount = 1;
  ids.pPresentIds = &id;
  copy.pNext = &ids;
  return t.queue_present(queue, &copy);
}

PFN_vkVoidFunction hook_for(std::string_view name);

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL hooked_get_device_proc_addr(VkDevice device, const char* name) {
  const PFN_vkVoidFunction found = device_table().get_device_proc_addr(device, name);
  if (found == nullptr) return nullptr;
  const PFN_vkVoidFunction hook = hook_for(name);
  return hook != nullptr ? hook : found;
}

PFN_vkVoidFunction hook_for(std::string_view name) {
  if (name == "vkQueueSubmit") return reinterpret_cast<PFN_vkVoidFunction>(&hooked_queue_submit);
  if (name == "vkCreateDevice") return reinterpret_cast<PFN_vkVoidFunction>(&hooked_create_device);
  if (name == "vkQueuePresentKHR") return reinterpret_cast<PFN_vkVoidFunction>(&hooked_queue_present);
  if (name == "vkGetDeviceProcAddr") return reinterpret_cast<PFN_vkVoidFunction>(&hooked_get_device_proc_addr);
  if (name == "vkCreateSwapchainKHR") return reinterpret_cast<PFN_vkVoidFunction>(&hooked_create_swapchain);
  if (name == "vkDestroySwapchainKHR") return reinterpret_cast<PFN_vkVoidFunction>(&hooked_destroy_swapchain);
  return nullptr;
}

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL hooked_get_instance_proc_addr(VkInstance instance, const char* name) {
  if (std::strcmp(name, "vkGetInstanceProcAddr") == 0) {
    return reinterpret_cast<PFN_vkVoidFunction>(&hooked_get_instance_proc_addr);
  }
  if (instance != VK_NULL_HANDLE) {
    if (const PFN_vkVoidFunction hook = hook_for(name); hook != nullptr) {
      resolve_table(instance);
      if (table.create_device != nullptr) return hook;
    }
  }
  return real()(instance, name);
}

}  // namespace

std::uint64_t pacer_now() {
  static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  const auto since = std::chrono::steady_clock::now() - start;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
  return static_cast<std::uint64_t>(seconds.count()) * 1'000'000u + 1u + static_cast<std::uint64_t>(nanos.count()) / 1000u;
}

LatencyContext::~LatencyContext() {
  if (timeline == VK_NULL_HANDLE || fns.DestroySemaphore == nullptr) return;
  const std::uint64_t value = submitted.load();
  VkSemaphoreWaitInfo wait{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
  wait.semaphoreCount = 1;
  wait.pSemaphores = &timeline;
  wait.pValues = &value;
  if (fns.WaitSemaphores != nullptr) (void)fns.WaitSemaphores(device, &wait, 1'000'000'000u);
  fns.DestroySemaphore(device, timeline, nullptr);
}

std::optional<ov_gpu::vk::Entry> load_entry(std::string_view path) {
  void* handle = dlopen(std::string(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return std::nullopt;
  auto lookup = reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(handle, "vkGetInstanceProcAddr"));
  if (lookup == nullptr) {
    dlclose(handle);
    return std::nullopt;
  }
  // The library stays loaded for the process: the hooks may hand out its functions at any time.
  PFN_vkGetInstanceProcAddr none = nullptr;
  real_lookup.compare_exchange_strong(none, lookup);
  return entry_record(real());
}

ov_gpu::vk::Entry entry_record(PFN_vkGetInstanceProcAddr real) {
  ov_gpu::vk::Entry entry;
  entry.get_instance_proc_addr = &hooked_get_instance_proc_addr;
  entry.create_instance = or_failing(resolve_global<PFN_vkCreateInstance>(real, "vkCreateInstance"), &failing_create_instance);
  entry.enumerate_instance_extension_properties = or_failing(
      resolve_global<PFN_vkEnumerateInstanceExtensionProperties>(real, "vkEnumerateInstanceExtensionProperties"),
      &failing_enumerate_extensions);
  entry.enumerate_instance_layer_properties = or_failing(
      resolve_global<PFN_vkEnumerateInstanceLayerProperties>(real, "vkEnumerateInstanceLayerProperties"),
      &failing_enumerate_layers);
  // A loader without a version query is a Vulkan 1.0 loader, which the device set-up asks for 1.0: it stays
  // without one.
  entry.enumerate_instance_version = resolve_global<PFN_vkEnumerateInstanceVersion>(real, "vkEnumerateInstanceVersion");
  return entry;
}

std::optional<std::unique_lock<std::mutex>> guard_enter() {
  if (guard_nesting++ != 0) return std::nullopt;
  return std::unique_lock<std::mutex>(guard_lock);
}

void guard_leave() {
  if (guard_nesting == 0) ov_base::fatal("vendor: the Vulkan hooks' guard left more often than entered");
  --guard_nesting;
}

void install(std::shared_ptr<LatencyContext> context) {
  std::shared_ptr<LatencyContext> previous;
  {
    std::unique_lock lock(slot_lock);
    previous = std::exchange(slot, std::move(context));
  }
  // The previous context's end waits for its timeline: outside the lock.
}

void remove_if_current(const LatencyContext* context) {
  std::shared_ptr<LatencyContext> removed;
  std::unique_lock lock(slot_lock);
  if (slot.get() == context) removed = std::exchange(slot, nullptr);
  lock.unlock();
}

std::shared_ptr<LatencyContext> current() {
  std::shared_lock lock(slot_lock);
  return slot;
}

PFN_vkCreateDevice replace_real_create_device(PFN_vkCreateDevice create) {
  (void)device_table();
  return std::exchange(table.create_device, create);
}

PFN_vkQueueSubmit replace_real_queue_submit(PFN_vkQueueSubmit submit) {
  (void)device_table();
  return std::exchange(table.queue_submit, submit);
}

void set_extra_core_features(const VkPhysicalDeviceFeatures& features) {
  const auto* bits = reinterpret_cast<const VkBool32*>(&features);
  bool any = false;
  for (std::size_t i = 0; i < kCoreFeatureCount; ++i) any = any || bits[i] != VK_FALSE;
  extra.present = any;
  extra.features = any ? features : VkPhysicalDeviceFeatures{};
}

}  // namespace ov_vendor::latency::hooks
