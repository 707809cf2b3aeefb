// This file defines the GPU layer's raw Vulkan access for the vendor add-ons: the Vulkan handles and
// function tables behind a device, for code that must call Vulkan beside the layer (the latency pacer's
// semaphores, a vendor library's context), and the native handles of textures, views and encoders, for a
// vendor library that records its own work (an upscaler's dispatch). Raw users must not destroy what they
// did not create.
//
// Raw recording and the layer's own commands do not mix in one encoder: the layer follows the state of
// every texture through the commands it recorded itself, and cannot see what raw commands did. A raw user
// therefore moves its textures with `transition` in an encoder the layer records (submitted first), records
// its own commands in a fresh encoder through `native_commands`, and leaves every texture in the state it
// found it in there.
#pragma once

#include "ov_gpu/command.hpp"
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

// The Vulkan image of a texture (valid while a handle of it lives); none for an empty handle.
std::optional<VkImage> native_image(const Texture& texture);
// The Vulkan image view of a view (valid while a handle of it lives); none for an empty handle.
std::optional<VkImageView> native_view(const TextureView& view);
// The usages a texture was made with, which a vendor library is told of; none for an empty handle.
TextureUsage usage_of(const Texture& texture);
// The Vulkan format the layer makes a texture format with (VK_FORMAT_UNDEFINED for `Undefined`).
VkFormat native_format(TextureFormat format);

// What raw commands do with a texture.
enum class RawUse : std::uint8_t {
  // Read by compute shaders as a sampled image: shader read-only layout, a depth format in the read-only
  // depth layout (as the layer samples depth).
  Sampled,
  // Read and written by compute shaders as a storage image: the general layout.
  Storage,
};

// Records in `encoder`, through the layer's own tracking, the move of every mip and layer of `texture` into
// the state `use` names, so that commands submitted after the encoder find it there. Nothing for an encoder
// that can't record (as any other command of it).
void transition(CommandEncoder& encoder, const Texture& texture, RawUse use);

// The Vulkan command buffer of an encoder, in the recording state, for commands recorded beside the layer:
// none when the encoder can't record (its device ended, it is finished, a pass is open). Once taken, the
// encoder must not be given the layer's own commands; `finish` and submission work as for any encoder.
std::optional<VkCommandBuffer> native_commands(CommandEncoder& encoder);

}  // namespace ov_gpu
