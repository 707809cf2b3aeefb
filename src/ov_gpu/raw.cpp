/*
 * Reaches through the layer's handles to the Vulkan objects behind them, and records texture state
 * changes for raw users. The queries copy out plain handles and take no reference, so the caller
 * must keep the layer's handle alive. The two encoder functions share one test of whether
 * recording is possible and do nothing, or return none, when it fails.
 */
#include "ov_gpu/raw.hpp"

#include "ov_gpu/internal/core.hpp"

namespace ov_gpu {

std::optional<RawDevice> raw_device(const Device& device) {
  const std::shared_ptr<internal::DeviceCore>& core = device.core();
  // The instance is tested too, since its handle and function table are read through it below.
  if (core == nullptr || core->device == VK_NULL_HANDLE || core->instance == nullptr) return std::nullopt;
  return RawDevice{core->instance->instance, core->physical, core->device, core->queue, core->queue_family,
                   core->instance->fns, core->fns, core->timeline};
}

std::optional<VkImage> native_image(const Texture& texture) {
  if (texture.impl() == nullptr || texture.impl()->image == VK_NULL_HANDLE) return std::nullopt;
  return texture.impl()->image;
}

std::optional<VkImageView> native_view(const TextureView& view) {
  if (view.impl() == nullptr || view.impl()->view == VK_NULL_HANDLE) return std::nullopt;
  return view.impl()->view;
}

TextureUsage usage_of(const Texture& texture) {
  return texture.impl() != nullptr ? texture.impl()->usage : TextureUsage::None;
}

VkFormat native_format(TextureFormat format) { return internal::vk_format(format); }

namespace {

// Whether the encoder can take a command: begun, not finished, no pass open.
bool records(const internal::EncoderState& e) {
  // The null test comes first, so an encoder without a command buffer never has its core read.
  return e.commands != VK_NULL_HANDLE && !e.finished && !e.pass_open && !e.core->ended;
}

}  // namespace

void transition(CommandEncoder& encoder, const Texture& texture, RawUse use) {
  internal::EncoderState& e = *encoder.impl();
  if (!records(e) || texture.impl() == nullptr) return;
  internal::TextureImpl& t = *texture.impl();
  // Storage names both read and write access, while Sampled names only reads and picks its layout
  // by format.
  const internal::Access access =
      use == RawUse::Storage
          ? internal::Access{VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                             VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
                             VK_IMAGE_LAYOUT_GENERAL}
          : internal::Access{VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT,
                             is_depth(t.format) ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                                                : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  // Counts start from zero: 5 mips and 6 layers cover all 30 subresources.
  e.tracker.use_texture(&t, 0, t.mips, 0, t.layers(), access, e.barriers);
  e.barriers.emit(e.core->fns, e.commands);
  // The raw commands submitted after this encoder use the texture: it lives until both have finished.
  e.keep.push_back(texture.impl());
}

// Leaves the encoder's state unchanged, so the tracker learns nothing of what is recorded through
// the result.
std::optional<VkCommandBuffer> native_commands(CommandEncoder& encoder) {
  const internal::EncoderState& e = *encoder.impl();
  if (!records(e)) return std::nullopt;
  return e.commands;
}

}  // namespace ov_gpu
