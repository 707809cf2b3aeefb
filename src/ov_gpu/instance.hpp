// This file defines the GPU instance and its adapters. An instance is made over the system's Vulkan loader,
// or wraps a Vulkan instance its caller made (with its own `vkGetInstanceProcAddr`, which may be a vendor
// interposer or a test's stand-in). Without a loader the instance has no back end and lists no adapter.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_gpu/types.hpp"
#include "ov_gpu/vulkan.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ov_gpu {

namespace internal {
struct InstanceCore;
struct AdapterImpl;
}  // namespace internal

// A Vulkan instance made by the caller, handed to `Instance::from_raw`.
struct RawInstance {
  vk::Entry entry;
  VkInstance instance = VK_NULL_HANDLE;
  std::uint32_t api_version = VK_API_VERSION_1_3;
  std::vector<std::string> extensions{};
  // Whether the instance is destroyed with the GPU layer's instance.
  bool owned = true;
  // Runs just before the instance is destroyed (the caller's own instance-level objects go there).
  std::function<void()> before_destroy{};
};

// What a device-creation callback is shown and may add, inside `request_device` on the calling thread: the
// adapter's raw instance, functions, physical device and supported extensions; extensions to enable, a
// structure chain put at the head of the device's chain (its last pNext is set by the layer), and core
// features to switch on besides the layer's own.
struct DeviceCreation {
  VkInstance instance = VK_NULL_HANDLE;
  const vk::InstanceFns* fns = nullptr;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  std::vector<VkExtensionProperties> supported{};
  std::vector<std::string> extensions{};
  VkBaseOutStructure* chain_head = nullptr;
  VkPhysicalDeviceFeatures core_features{};
};

struct DeviceDescriptor {
  std::string label{};
  Features required_features = Features::None;
  Limits required_limits{};
  // Runs inside the device's creation (the vendor add-ons' device steps); none by default.
  std::function<void(DeviceCreation&)> on_create{};
};

struct RequestAdapterOptions {
  PowerPreference power_preference = PowerPreference::None;
};

class Adapter {
 public:
  Adapter() = default;
  explicit Adapter(std::shared_ptr<internal::AdapterImpl> impl) : impl_(std::move(impl)) {}
  const AdapterInfo& info() const;
  Features features() const;
  const Limits& limits() const;
  // Opens a device with exactly the features and limits asked for. A request the adapter cannot meet is
  // refused with a text naming what is missing ("feature texture-compression-astc is not supported",
  // "max_bind_groups: asked 8, the adapter allows 4").
  std::expected<Device, std::string> request_device(const DeviceDescriptor& descriptor) const;
  const std::shared_ptr<internal::AdapterImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<internal::AdapterImpl> impl_;
};

class Instance {
 public:
  Instance() = default;
  explicit Instance(std::shared_ptr<internal::InstanceCore> core) : core_(std::move(core)) {}
  // The instance extensions the GPU layer enables when the loader offers them: surfaces of X11 and Wayland,
  // and portability enumeration.
  static std::vector<std::string> wanted_extensions(const vk::Entry& entry);
  // An instance over the system loader; one without a back end when there is no loader.
  static Instance create();
  // Wraps a Vulkan instance made by the caller.
  static std::expected<Instance, std::string> from_raw(RawInstance raw);
  // An instance without a back end: it lists no adapter.
  static Instance without_backend() { return Instance(); }

  bool has_vulkan() const { return core_ != nullptr; }
  std::vector<Adapter> enumerate_adapters() const;
  // The first adapter by preference (discrete before integrated for high performance, the reverse for low
  // power); none when the instance lists none.
  std::optional<Adapter> request_adapter(const RequestAdapterOptions& options = {}) const;
  const std::shared_ptr<internal::InstanceCore>& core() const { return core_; }

 private:
  std::shared_ptr<internal::InstanceCore> core_;
};

}  // namespace ov_gpu
