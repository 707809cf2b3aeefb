// This file defines what the renderer uses of the GPU vendor add-ons while building its Vulkan instance:
// the latency hooks' guard, the vendor hook list, the Streamline start and the notes of unavailable
// features, and the vendor upscalers and the frame generation a new device offers. `VendorServices` is the
// interface; the program installs the vendor add-ons' own (`ov_vendor::services`). `StandInVendor` is the
// renderer's default: no hooks, the guard's process-wide lock, a Streamline start that fails with
// "sl.interposer.dll not found" (the interposer and its signer check are Windows-only), the stand-in
// upscalers and frame generation.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_gpu/instance.hpp"
#include "ov_gpu/vulkan.hpp"
#include "ov_render/core/vendor_framegen.hpp"
#include "ov_render/core/vendor_upscalers.hpp"

#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ov_render::vendor {

// What a device step is told of the adapter: the raw instance with its functions, the physical device and
// the device extensions it supports.
struct AdapterDescription {
  VkInstance instance = VK_NULL_HANDLE;
  const ov_gpu::vk::InstanceFns* fns = nullptr;  // borrowed for the call
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  std::vector<VkExtensionProperties> extensions;
};

// A vendor add-on's additions to Vulkan creation (the vendors call it their Vulkan requester): instance
// extensions before the instance is made; then, inside device creation and for each add-on in order, device
// extensions, a feature structure linked at the head of the device's chain, and core features switched on
// in a block that starts all false. The device steps add nothing unless an add-on overrides them.
class VulkanHook {
 public:
  virtual ~VulkanHook() = default;
  // Appends the instance extensions the add-on needs.
  virtual void add_instance_extensions(const ov_gpu::vk::Entry& entry, std::vector<std::string>& extensions) = 0;
  // Appends the device extensions the add-on needs on this adapter.
  virtual void device_extensions(const AdapterDescription& adapter, std::vector<std::string>& extensions) {
    (void)adapter;
    (void)extensions;
  }
  // A feature structure for the device's chain (its pNext is set by the caller), or none.
  virtual VkBaseOutStructure* feature_chain() { return nullptr; }
  // Switches on the core features the add-on needs.
  virtual void core_features(VkPhysicalDeviceFeatures& features) { (void)features; }
};

// The features whose unavailability is noted: DLSS super resolution and DLSS frame generation.
enum class FeatureKind : std::uint8_t { DlssSuperResolution = 0, DlssFrameGeneration = 2 };

class VendorServices {
 public:
  virtual ~VendorServices() = default;
  // Raises the calling thread's nesting count; the outermost enter takes the hooks' process-wide lock.
  virtual void guard_enter() = 0;
  virtual void guard_leave() = 0;
  virtual std::vector<VulkanHook*> vulkan_hooks() = 0;
  // The interposer's path, or the reason Streamline did not start.
  virtual std::expected<std::string, std::string> streamline_start() = 0;
  // Keeps `text` as the reason the feature is unavailable, replacing an earlier one.
  virtual void note_unavailable(FeatureKind kind, std::string text) = 0;
  // Settles which vendor upscalers the new device offers and why the others are not, once per renderer
  // build after its device exists; the renderer keeps the answer (owned by the services for the process)
  // as its vendor upscalers. The stand-in's upscalers unless the add-ons say otherwise.
  virtual VendorUpscalers* settle_upscalers(const ov_gpu::Adapter& adapter, const ov_gpu::Device& device,
                                            const ov_gpu::Queue& queue) {
    (void)adapter;
    (void)device;
    (void)queue;
    return &stand_in_upscalers();
  }
  // The frame generation a DLSS mode is run through, borrowed for the process: the stand-in's, which never
  // runs, unless the add-ons say otherwise.
  virtual VendorFrameGeneration* frame_generation() { return &stand_in_frame_generation(); }
  // Takes the core features the add-ons switched on for the device this thread is about to create (all
  // false when none), for the latency hooks' vkCreateDevice to add. The stand-in has no hooks and drops them.
  virtual void hand_core_features(const VkPhysicalDeviceFeatures& features) { (void)features; }
};

class StandInVendor final : public VendorServices {
 public:
  void guard_enter() override;
  void guard_leave() override;
  std::vector<VulkanHook*> vulkan_hooks() override { return {}; }
  std::expected<std::string, std::string> streamline_start() override;
  void note_unavailable(FeatureKind kind, std::string text) override;
  // The noted reason for a feature; empty when none.
  std::string unavailable(FeatureKind kind) const;
  // Streamline starts tried so far.
  int starts() const;

 private:
  mutable std::mutex mutex_;  // guards notes_ and starts_
  std::map<FeatureKind, std::string> notes_;
  int starts_ = 0;
};

// The process-wide stand-in.
StandInVendor& stand_in_vendor();

}  // namespace ov_render::vendor
