/*
 * Describes a texture to Streamline as native handles and plain Vulkan numbers. The static checks
 * tie four usage bits of the GPU layer to Vulkan's, which lets `sl_resource` copy them through a
 * mask and choose a bit itself only for attachments.
 */
#include "ov_vendor/sl_resource.hpp"

#include "ov_gpu/raw.hpp"

namespace ov_vendor {

static_assert(static_cast<std::uint32_t>(ov_gpu::TextureUsage::CopySrc) == VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
static_assert(static_cast<std::uint32_t>(ov_gpu::TextureUsage::CopyDst) == VK_IMAGE_USAGE_TRANSFER_DST_BIT);
static_assert(static_cast<std::uint32_t>(ov_gpu::TextureUsage::TextureBinding) == VK_IMAGE_USAGE_SAMPLED_BIT);
static_assert(static_cast<std::uint32_t>(ov_gpu::TextureUsage::StorageBinding) == VK_IMAGE_USAGE_STORAGE_BIT);

SlResource sl_resource(const TargetTexture& target, VkImageLayout layout) {
  SlResource r;
  // Without a native image or view the field keeps its default.
  if (const std::optional<VkImage> image = ov_gpu::native_image(target.texture)) r.native = *image;
  if (const std::optional<VkImageView> view = ov_gpu::native_view(target.view)) r.view = *view;
  r.state = static_cast<std::uint32_t>(layout);
  r.width = target.width;
  r.height = target.height;
  r.native_format = static_cast<std::uint32_t>(ov_gpu::native_format(target.format));
  r.mip_levels = target.mip_levels;
  // The layer's copy, sampled and storage usages are Vulkan's bits 1, 2, 4 and 8 as they stand.
  const auto usage = static_cast<std::uint32_t>(target.usage);
  r.usage = usage & (VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                     VK_IMAGE_USAGE_STORAGE_BIT);
  // The layer has one attachment usage for both kinds, so the format decides: sampled plus
  // attachment gives 4 | 32 = 36 for a depth format and 4 | 16 = 20 for a colour one.
  if (ov_gpu::any(target.usage & ov_gpu::TextureUsage::RenderAttachment)) {
    r.usage |= ov_gpu::is_depth(target.format) ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT
                                               : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  }
  return r;
}

}  // namespace ov_vendor
