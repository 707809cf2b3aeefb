// This file defines how the GPU layer follows resource states: `Access` (pipeline stages, memory accesses
// and, for textures, the image layout of one mip and layer), `Barriers` (the barriers one translation
// produced, written as a single Vulkan call) and `Tracker`, which follows the resources of one command
// buffer: the state each is first needed in and the state it is left in.
//
// Reads of the same layout merge (a later write then waits for all of them); any write or layout change
// is a barrier. At submission the tracker's first needs are met from each resource's global state, and the
// global state becomes what the command buffer left.
#pragma once

#include "ov_gpu/vulkan.hpp"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ov_gpu::internal {

struct BufferImpl;
struct TextureImpl;

struct Access {
  VkPipelineStageFlags2 stages = 0;
  VkAccessFlags2 access = 0;
  VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
};

// Moves `current` to `next`. True when that needs a barrier, with the state before it in `before`; false
// when both are reads of one layout, which then merge into `current` — unless `next` reads in stages
// `current` has not and `merge_new_stages` is false (the state came from a barrier, which made the last
// write visible to its own stages only): then the barrier is one from the stages read so far to the new.
bool advance(Access& current, const Access& next, Access& before, bool merge_new_stages);

struct Barriers {
  std::vector<VkBufferMemoryBarrier2> buffers;
  std::vector<VkImageMemoryBarrier2> images;
  bool empty() const { return buffers.empty() && images.empty(); }
  void clear() {
    buffers.clear();
    images.clear();
  }
  void add_buffer(VkBuffer buffer, const Access& before, const Access& after);
  void add_image(VkImage image, VkImageAspectFlags aspect, std::uint32_t mip, std::uint32_t layer, const Access& before,
                 const Access& after);
  // Writes the barriers as one vkCmdPipelineBarrier2 and clears them; nothing when empty.
  void emit(const vk::DeviceFns& fns, VkCommandBuffer commands);
};

class Tracker {
 public:
  // Records a use of the whole buffer; adds a barrier from its previous use in this command buffer.
  void use_buffer(BufferImpl* buffer, const Access& access, Barriers& out);
  // Records a use of mips [mip, mip + mips) and layers [layer, layer + layers).
  void use_texture(TextureImpl* texture, std::uint32_t mip, std::uint32_t mips, std::uint32_t layer,
                   std::uint32_t layers, const Access& access, Barriers& out);
  // At submission, under the device's lock: the barriers from the global states to this command buffer's
  // first needs; the global states become the states it leaves.
  void settle(Barriers& out) const;

  struct BufferEntry {
    BufferImpl* buffer;
    Access first;
    Access last;
    bool frozen = false;  // a barrier happened: `first` no longer takes merged reads
  };
  struct TextureEntry {
    TextureImpl* texture;
    std::uint32_t mip;
    std::uint32_t layer;
    Access first;
    Access last;
    bool frozen = false;
  };
  const std::vector<BufferEntry>& buffers() const { return buffers_; }
  bool tracks(const BufferImpl* buffer) const { return buffer_index_.contains(buffer); }

 private:
  std::vector<BufferEntry> buffers_;
  std::vector<TextureEntry> textures_;
  std::unordered_map<const void*, std::uint32_t> buffer_index_;
  std::unordered_map<std::uint64_t, std::uint32_t> texture_index_;  // key: texture id, mip, layer
};

}  // namespace ov_gpu::internal
