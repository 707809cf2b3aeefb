// This file defines how a renderer texture is described to Streamline: the resource record (`SlResource`,
// `sl::Resource`) made from a `TargetTexture` and the Vulkan layout Streamline finds it in (`sl_resource`),
// and the tag that names a record's part in a frame (`ResourceTag`, `sl::ResourceTag`). DLSS's upscaler
// (sl_dlss.hpp) tags its four targets with them; the SDK's records are declared only as far as this program
// fills them.
#pragma once

#include "ov_gpu/vulkan.hpp"
#include "ov_vendor/streamline.hpp"
#include "ov_vendor/upscaler.hpp"

#include <cstdint>

namespace ov_vendor {

// `sl::Resource` (version 1), in the SDK's order.
struct SlResource {
  streamline::Header header{nullptr, {}, 1};
  std::uint32_t type = 0;     // 0: a 2D texture
  void* native = nullptr;     // the Vulkan image; none when the texture has none
  void* memory = nullptr;
  void* view = nullptr;       // the Vulkan image view; none when the view has none
  std::uint32_t state = 0;    // the Vulkan image layout Streamline finds the image in
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t native_format = 0;  // the Vulkan format
  std::uint32_t mip_levels = 0;
  std::uint32_t array_layers = 1;
  std::uint64_t gpu_virtual_address = 0;
  std::uint32_t flags = 0;
  std::uint32_t usage = 0;  // Vulkan image usage bits
  std::uint32_t reserved = 0;
};

// `sl::Extent`: a rectangle of a resource.
struct SlExtent {
  std::uint32_t top = 0;
  std::uint32_t left = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Streamline's buffer types of the tags this program sets.
inline constexpr std::uint32_t kBufferDepth = 0;
inline constexpr std::uint32_t kBufferMotionVectors = 1;
inline constexpr std::uint32_t kBufferScalingInputColour = 3;
inline constexpr std::uint32_t kBufferScalingOutputColour = 4;
// The tag's resource is valid until the frame is presented.
inline constexpr std::uint32_t kValidUntilPresent = 1;

// `sl::ResourceTag` (version 1): one resource's part in a frame.
struct ResourceTag {
  streamline::Header header{nullptr, {}, 1};
  const SlResource* resource = nullptr;  // borrowed: the upscaler's own record
  std::uint32_t buffer_type = 0;
  std::uint32_t lifecycle = kValidUntilPresent;
  SlExtent extent;
};

// The record of `target` as Streamline will find it in `layout`.
SlResource sl_resource(const TargetTexture& target, VkImageLayout layout);

}  // namespace ov_vendor
