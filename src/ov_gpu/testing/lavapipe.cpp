#include "ov_gpu/testing/lavapipe.hpp"

#include <ov_base/fatal.hpp>

#include <fmt/format.h>

#include <dlfcn.h>

#include <cstdlib>

namespace ov_gpu::testing {

PFN_vkGetInstanceProcAddr loader_lookup() {
  static PFN_vkGetInstanceProcAddr lookup = [] {
    // Only lavapipe: the machine's other drivers would fail without their hardware, or pick real GPUs.
    setenv("VK_DRIVER_FILES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 0);
    setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 0);
    void* loader = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_NODELETE);
    if (loader == nullptr) ov_base::fatal("ov_gpu tests: libvulkan.so.1 is not installed (scripts/setup)");
    return reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(loader, "vkGetInstanceProcAddr"));
  }();
  return lookup;
}

Lavapipe Lavapipe::open(PFN_vkGetInstanceProcAddr lookup) {
  auto entry = vk::Entry::from_lookup(lookup != nullptr ? lookup : loader_lookup());
  if (!entry) ov_base::fatal("ov_gpu tests: {}", entry.error());
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "ov_gpu tests";
  app.apiVersion = VK_API_VERSION_1_3;
  VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  info.pApplicationInfo = &app;
  VkInstance raw = VK_NULL_HANDLE;
  if (entry->create_instance(&info, nullptr, &raw) != VK_SUCCESS) ov_base::fatal("ov_gpu tests: vkCreateInstance");
  auto instance = Instance::from_raw({*entry, raw, VK_API_VERSION_1_3, {}, true});
  if (!instance) ov_base::fatal("ov_gpu tests: {}", instance.error());
  auto adapter = instance->request_adapter();
  if (!adapter) ov_base::fatal("ov_gpu tests: lavapipe lists no adapter");
  // Pins the driver the loader opened, so that it stays when the instance goes.
  dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  auto device = adapter->request_device({"test device", adapter->features(), Limits::defaults()});
  if (!device) ov_base::fatal("ov_gpu tests: {}", device.error());
  Lavapipe out{*instance, *adapter, *device, device->queue()};
  std::weak_ptr<Reports> reports = out.reports;
  out.device.set_uncaptured_error_handler([reports](ErrorType, const std::string& message) {
    if (auto r = reports.lock()) {
      std::lock_guard lock(r->mutex);
      r->errors.push_back(message);
    }
  });
  out.device.set_device_lost_handler([reports](DeviceLostReason reason, const std::string& message) {
    if (auto r = reports.lock()) {
      std::lock_guard lock(r->mutex);
      r->losses.emplace_back(reason, message);
    }
  });
  return out;
}

std::vector<std::string> Lavapipe::errors() const {
  std::lock_guard lock(reports->mutex);
  return reports->errors;
}

std::vector<std::pair<DeviceLostReason, std::string>> Lavapipe::losses() const {
  std::lock_guard lock(reports->mutex);
  return reports->losses;
}

void Lavapipe::clear_errors() const {
  std::lock_guard lock(reports->mutex);
  reports->errors.clear();
}

}  // namespace ov_gpu::testing
