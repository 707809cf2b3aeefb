/*
 * Fills the tables of Vulkan function pointers level by level, each level resolved through the one
 * before it. Control runs from the loader library to an Entry, from an Entry and an instance to
 * InstanceFns, and from that table's GetDeviceProcAddr and a device to DeviceFns. A required
 * function that is missing ends the load with an error text naming it, so a table handed back has
 * no null among its required pointers. Only Entry holds the library open, so some copy of it must
 * outlive the use of the other two tables.
 */
#include "ov_gpu/vulkan.hpp"

#include <fmt/format.h>

#include <dlfcn.h>

namespace ov_gpu::vk {

std::expected<Entry, std::string> Entry::from_lookup(PFN_vkGetInstanceProcAddr lookup, std::shared_ptr<void> library) {
  if (lookup == nullptr) return std::unexpected(std::string("no vkGetInstanceProcAddr"));
  Entry entry;
  entry.get_instance_proc_addr = lookup;
  entry.library = std::move(library);
  // Vulkan resolves the global functions with a null instance, which is why they can be fetched
  // before one exists.
  entry.create_instance = reinterpret_cast<PFN_vkCreateInstance>(lookup(nullptr, "vkCreateInstance"));
  entry.enumerate_instance_extension_properties = reinterpret_cast<PFN_vkEnumerateInstanceExtensionProperties>(
      lookup(nullptr, "vkEnumerateInstanceExtensionProperties"));
  entry.enumerate_instance_layer_properties = reinterpret_cast<PFN_vkEnumerateInstanceLayerProperties>(
      lookup(nullptr, "vkEnumerateInstanceLayerProperties"));
  // Left out of the checks below: a null here still gives a valid entry, so test it before
  // calling.
  entry.enumerate_instance_version =
      reinterpret_cast<PFN_vkEnumerateInstanceVersion>(lookup(nullptr, "vkEnumerateInstanceVersion"));
  if (entry.create_instance == nullptr) return std::unexpected(std::string("no vkCreateInstance"));
  if (entry.enumerate_instance_extension_properties == nullptr) {
    return std::unexpected(std::string("no vkEnumerateInstanceExtensionProperties"));
  }
  if (entry.enumerate_instance_layer_properties == nullptr) {
    return std::unexpected(std::string("no vkEnumerateInstanceLayerProperties"));
  }
  return entry;
}

std::expected<Entry, std::string> Entry::load_system() {
  void* handle = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return std::unexpected(std::string("no Vulkan loader"));
  // Owns the handle from here on, so the early return below also closes the library.
  std::shared_ptr<void> library(handle, [](void* h) { dlclose(h); });
  auto lookup = reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(handle, "vkGetInstanceProcAddr"));
  if (lookup == nullptr) return std::unexpected(std::string("no Vulkan loader"));
  return from_lookup(lookup, std::move(library));
}

std::expected<InstanceFns, std::string> InstanceFns::load(const Entry& entry, VkInstance instance) {
  InstanceFns fns;
// For CreateDevice this fills fns.CreateDevice from "vkCreateDevice"; the return inside the macro
// leaves load itself at the first null.
#define OV_GPU_LOAD(name)                                                                                  \
  fns.name = reinterpret_cast<PFN_vk##name>(entry.get_instance_proc_addr(instance, "vk" #name));         \
  if (fns.name == nullptr) return std::unexpected(std::string("no vk" #name));
  OV_GPU_INSTANCE_FUNCTIONS(OV_GPU_LOAD)
#undef OV_GPU_LOAD
  return fns;
}

std::expected<DeviceFns, std::string> DeviceFns::load(const InstanceFns& instance, VkDevice device) {
  DeviceFns fns;
// Names are asked for without a suffix: CmdPipelineBarrier2 is looked up as
// "vkCmdPipelineBarrier2", not under its KHR name.
#define OV_GPU_LOAD(name)                                                                                  \
  fns.name = reinterpret_cast<PFN_vk##name>(instance.GetDeviceProcAddr(device, "vk" #name));             \
  if (fns.name == nullptr) return std::unexpected(std::string("no vk" #name));
  OV_GPU_DEVICE_FUNCTIONS(OV_GPU_LOAD)
#undef OV_GPU_LOAD
  return fns;
}

const char* result_name(VkResult result) {
  switch (result) {
    case VK_SUCCESS: return "VK_SUCCESS";
    case VK_NOT_READY: return "VK_NOT_READY";
    case VK_TIMEOUT: return "VK_TIMEOUT";
    case VK_INCOMPLETE: return "VK_INCOMPLETE";
    case VK_SUBOPTIMAL_KHR: return "VK_SUBOPTIMAL_KHR";
    case VK_ERROR_OUT_OF_HOST_MEMORY: return "VK_ERROR_OUT_OF_HOST_MEMORY";
    case VK_ERROR_OUT_OF_DEVICE_MEMORY: return "VK_ERROR_OUT_OF_DEVICE_MEMORY";
    case VK_ERROR_INITIALIZATION_FAILED: return "VK_ERROR_INITIALIZATION_FAILED";
    case VK_ERROR_DEVICE_LOST: return "VK_ERROR_DEVICE_LOST";
    case VK_ERROR_LAYER_NOT_PRESENT: return "VK_ERROR_LAYER_NOT_PRESENT";
    case VK_ERROR_EXTENSION_NOT_PRESENT: return "VK_ERROR_EXTENSION_NOT_PRESENT";
    case VK_ERROR_FEATURE_NOT_PRESENT: return "VK_ERROR_FEATURE_NOT_PRESENT";
    case VK_ERROR_INCOMPATIBLE_DRIVER: return "VK_ERROR_INCOMPATIBLE_DRIVER";
    case VK_ERROR_SURFACE_LOST_KHR: return "VK_ERROR_SURFACE_LOST_KHR";
    case VK_ERROR_OUT_OF_DATE_KHR: return "VK_ERROR_OUT_OF_DATE_KHR";
    // Also reached by codes not listed above, so this text does not prove that the driver returned
    // VK_ERROR_UNKNOWN itself.
    default: return "VK_ERROR_UNKNOWN";
  }
}

}  // namespace ov_gpu::vk
