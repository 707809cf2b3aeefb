/*
 * Turns a sequence of resource uses into the Vulkan barriers that must stand between them.
 * `advance` decides for one state and one next use. While commands are recorded, `use_buffer` and
 * `use_texture` run it on the entry's own last state; `settle` later runs it on the resource's
 * global state with the entry's `first`, so the same rules join one command buffer to the next.
 * The barriers gather in a `Barriers`, which has to be emitted ahead of the command that needs
 * them.
 */
#include "ov_gpu/internal/tracker.hpp"

#include "ov_gpu/internal/core.hpp"

namespace ov_gpu::internal {
namespace {

// An access with none of these bits counts as a read and may merge with other reads, so every kind
// of write a caller passes has to be listed here.
constexpr VkAccessFlags2 kWrites = VK_ACCESS_2_SHADER_WRITE_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT |
                                   VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT |
                                   VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT | VK_ACCESS_2_TRANSFER_WRITE_BIT |
                                   VK_ACCESS_2_HOST_WRITE_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;

bool writes(const Access& a) { return (a.access & kWrites) != 0; }

}  // namespace

bool advance(Access& current, const Access& next, Access& before, bool merge_new_stages) {
  if (current.layout == next.layout && !writes(current) && !writes(next)) {
    // The write or layout change before these reads was made visible to the stages its barrier waited in; a
    // read in another stage waits on those (an execution dependency that chains to that barrier).
    const bool new_stages = (next.stages & ~current.stages) != 0;
    // Two reads have nothing to flush, so the source access is 0. With `current` read in the
    // fragment stage and `next` in compute, the barrier runs from fragment to compute and
    // `current` then holds both. `before` must be taken before the next line widens
    // `current.stages`.
    if (new_stages && !merge_new_stages) before = Access{current.stages, 0, current.layout};
    current.stages |= next.stages;
    current.access |= next.access;
    return new_stages && !merge_new_stages;
  }
  before = current;
  current = next;
  return true;
}

void Barriers::add_buffer(VkBuffer buffer, const Access& before, const Access& after) {
  VkBufferMemoryBarrier2 b{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER_2};
  b.srcStageMask = before.stages;
  b.srcAccessMask = before.access;
  b.dstStageMask = after.stages;
  b.dstAccessMask = after.access;
  b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.buffer = buffer;
  b.offset = 0;
  b.size = VK_WHOLE_SIZE;
  buffers.push_back(b);
}

void Barriers::add_image(VkImage image, VkImageAspectFlags aspect, std::uint32_t mip, std::uint32_t layer,
                         const Access& before, const Access& after) {
  VkImageMemoryBarrier2 b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
  b.srcStageMask = before.stages;
  b.srcAccessMask = before.access;
  b.dstStageMask = after.stages;
  b.dstAccessMask = after.access;
  b.oldLayout = before.layout;
  b.newLayout = after.layout;
  b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = image;
  b.subresourceRange = {aspect, mip, 1, layer, 1};
  images.push_back(b);
}

void Barriers::emit(const vk::DeviceFns& fns, VkCommandBuffer commands) {
  if (empty()) return;
  VkDependencyInfo info{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  info.bufferMemoryBarrierCount = static_cast<std::uint32_t>(buffers.size());
  info.pBufferMemoryBarriers = buffers.data();
  info.imageMemoryBarrierCount = static_cast<std::uint32_t>(images.size());
  info.pImageMemoryBarriers = images.data();
  fns.CmdPipelineBarrier2(commands, &info);
  clear();
}

void Tracker::use_buffer(BufferImpl* buffer, const Access& access, Barriers& out) {
  auto [it, fresh] = buffer_index_.try_emplace(buffer, static_cast<std::uint32_t>(buffers_.size()));
  // The state before a first use is unknown while recording, so no barrier is added; `settle` adds
  // it from `first`.
  if (fresh) {
    buffers_.push_back({buffer, access, access});
    return;
  }
  BufferEntry& entry = buffers_[it->second];
  Access before;
  if (advance(entry.last, access, before, !entry.frozen)) {
    entry.frozen = true;
    out.add_buffer(buffer->buffer, before, access);
  } else if (!entry.frozen) {
    // Reads merged before the first barrier widen `first` too, so that the one barrier from
    // `settle` covers each of their stages.
    entry.first = entry.last;
  }
}

void Tracker::use_texture(TextureImpl* texture, std::uint32_t mip, std::uint32_t mips, std::uint32_t layer,
                          std::uint32_t layers, const Access& access, Barriers& out) {
  for (std::uint32_t m = mip; m < mip + mips; ++m) {
    for (std::uint32_t l = layer; l < layer + layers; ++l) {
      // Ids count textures of the process; 16 bits each for mips and layers hold every legal texture.
      const std::uint64_t key = (texture->id << 32) | (std::uint64_t{m} << 16) | l;
      auto [it, fresh] = texture_index_.try_emplace(key, static_cast<std::uint32_t>(textures_.size()));
      if (fresh) {
        textures_.push_back({texture, m, l, access, access});
        continue;
      }
      TextureEntry& entry = textures_[it->second];
      Access before;
      if (advance(entry.last, access, before, !entry.frozen)) {
        entry.frozen = true;
        out.add_image(texture->image, texture->aspect(), m, l, before, access);
      } else if (!entry.frozen) {
        entry.first = entry.last;
      }
    }
  }
}

void Tracker::settle(Barriers& out) const {
  for (const BufferEntry& entry : buffers_) {
    Access& global = entry.buffer->state;
    Access before;
    if (advance(global, entry.first, before, false)) out.add_buffer(entry.buffer->buffer, before, entry.first);
    // Without a barrier of its own the entry leaves `global` to `advance`, which has merged the
    // new reads into it. Storing `last` here would lose the stages of earlier command buffers'
    // reads, and a later write would not wait for them.
    if (entry.frozen) global = entry.last;
  }
  for (const TextureEntry& entry : textures_) {
    TextureImpl& texture = *entry.texture;
    // `states` runs layer by layer within a mip: with 6 layers, mip 2 and layer 1 is element 13.
    Access& global = texture.states[entry.mip * texture.layers() + entry.layer];
    Access before;
    if (advance(global, entry.first, before, false)) {
      out.add_image(texture.image, texture.aspect(), entry.mip, entry.layer, before, entry.first);
    }
    if (entry.frozen) global = entry.last;
  }
}

}  // namespace ov_gpu::internal
