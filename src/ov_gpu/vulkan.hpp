// This file defines the Vulkan dispatch tables of the GPU layer: every Vulkan call of `ov_gpu` goes through
// a table filled from one `vkGetInstanceProcAddr`, taken either from the system loader (`libvulkan.so.1`,
// opened with dlopen) or handed over by a caller that made its own loader or hooks it (the renderer's
// vendor path, and tests that replace single entry points). Nothing links against libvulkan.
//
// Levels: `Entry` (the lookup and the global functions, no instance yet), `InstanceFns` (per instance),
// `DeviceFns` (per device, resolved through `vkGetDeviceProcAddr`, which the instance table resolves).
#pragma once

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

#include <expected>
#include <memory>
#include <string>

namespace ov_gpu::vk {

// The global level: the lookup itself and the functions that exist before any instance.
struct Entry {
  PFN_vkGetInstanceProcAddr get_instance_proc_addr = nullptr;
  PFN_vkCreateInstance create_instance = nullptr;
  PFN_vkEnumerateInstanceExtensionProperties enumerate_instance_extension_properties = nullptr;
  PFN_vkEnumerateInstanceLayerProperties enumerate_instance_layer_properties = nullptr;
  // Null on a 1.0 loader, which has no version query.
  PFN_vkEnumerateInstanceVersion enumerate_instance_version = nullptr;
  // Keeps the shared library open for as long as any copy of the entry lives; empty for a handed lookup.
  std::shared_ptr<void> library;

  // Resolves the global functions through `lookup`; fails naming the first required one missing.
  static std::expected<Entry, std::string> from_lookup(PFN_vkGetInstanceProcAddr lookup,
                                                       std::shared_ptr<void> library = {});
  // Opens the system loader `libvulkan.so.1`; fails with "no Vulkan loader" when it or its lookup is absent.
  static std::expected<Entry, std::string> load_system();
};

#define OV_GPU_INSTANCE_FUNCTIONS(X)                                                                          \
  X(DestroyInstance) X(EnumeratePhysicalDevices) X(GetPhysicalDeviceProperties) X(GetPhysicalDeviceProperties2) \
  X(GetPhysicalDeviceFeatures2) X(GetPhysicalDeviceQueueFamilyProperties) X(GetPhysicalDeviceMemoryProperties) \
  X(GetPhysicalDeviceFormatProperties) X(EnumerateDeviceExtensionProperties) X(CreateDevice)                  \
  X(GetDeviceProcAddr)

#define OV_GPU_DEVICE_FUNCTIONS(X)                                                                            \
  X(DestroyDevice) X(GetDeviceQueue) X(QueueSubmit) X(QueueWaitIdle) X(DeviceWaitIdle) X(CreateBuffer)        \
  X(DestroyBuffer) X(GetBufferMemoryRequirements) X(AllocateMemory) X(FreeMemory) X(BindBufferMemory)         \
  X(MapMemory) X(UnmapMemory) X(CreateImage) X(DestroyImage) X(GetImageMemoryRequirements) X(BindImageMemory) \
  X(CreateImageView) X(DestroyImageView) X(CreateSampler) X(DestroySampler) X(CreateShaderModule)             \
  X(DestroyShaderModule) X(CreateDescriptorSetLayout) X(DestroyDescriptorSetLayout) X(CreatePipelineLayout)  \
  X(DestroyPipelineLayout) X(CreateDescriptorPool) X(DestroyDescriptorPool) X(AllocateDescriptorSets)        \
  X(UpdateDescriptorSets) X(CreateGraphicsPipelines) X(CreateComputePipelines) X(DestroyPipeline)            \
  X(CreateCommandPool) X(DestroyCommandPool) X(ResetCommandPool) X(AllocateCommandBuffers)                   \
  X(BeginCommandBuffer) X(EndCommandBuffer) X(CreateSemaphore) X(DestroySemaphore) X(GetSemaphoreCounterValue) \
  X(WaitSemaphores) X(CreateQueryPool) X(DestroyQueryPool) X(ResetQueryPool) X(CmdPipelineBarrier2)          \
  X(CmdBeginRendering) X(CmdEndRendering) X(CmdBindPipeline) X(CmdBindDescriptorSets) X(CmdBindVertexBuffers) \
  X(CmdBindIndexBuffer) X(CmdDraw) X(CmdDrawIndexed) X(CmdDrawIndirect) X(CmdDrawIndexedIndirect) X(CmdDispatch) \
  X(CmdSetViewport) X(CmdSetScissor) X(CmdCopyBuffer) X(CmdCopyBufferToImage) X(CmdCopyImageToBuffer) X(CmdCopyImage) \
  X(CmdFillBuffer) X(CmdCopyQueryPoolResults) X(CmdResetQueryPool) X(CmdWriteTimestamp2) X(CmdSetBlendConstants)          \
  X(CmdSetDepthWriteEnable) X(CmdSetDepthCompareOp)

#define OV_GPU_DECLARE_FUNCTION(name) PFN_vk##name name = nullptr;

// The functions of one instance.
struct InstanceFns {
  OV_GPU_INSTANCE_FUNCTIONS(OV_GPU_DECLARE_FUNCTION)
  // Resolves every function through the entry's lookup; fails naming the first one missing.
  static std::expected<InstanceFns, std::string> load(const Entry& entry, VkInstance instance);
};

// The functions of one device.
struct DeviceFns {
  OV_GPU_DEVICE_FUNCTIONS(OV_GPU_DECLARE_FUNCTION)
  static std::expected<DeviceFns, std::string> load(const InstanceFns& instance, VkDevice device);
};

#undef OV_GPU_DECLARE_FUNCTION

// The text of a Vulkan result code ("VK_ERROR_DEVICE_LOST"), for messages.
const char* result_name(VkResult result);

}  // namespace ov_gpu::vk
