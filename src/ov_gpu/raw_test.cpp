/*
 * Runs Vulkan commands recorded by hand next to the layer's own encoders on a Lavapipe device and
 * checks that the two agree on a texture's layout and contents. The first test uploads texels, has
 * one encoder move the target to the raw use, records a copy into a second encoder's native
 * command buffer, submits both in that order and reads the texture back. It also checks what empty
 * handles give. The second test covers the encoder states in which no native command buffer is
 * handed out.
 */
#include "ov_gpu/raw.hpp"

#include "ov_gpu/internal/core.hpp"
#include "ov_gpu/testing/lavapipe.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace ov_gpu {
namespace {

using ::testing::IsEmpty;

// Writes `source` into `image` with a raw copy, as a vendor library would write a storage target it was handed
// in the general layout, and leaves it visible to compute shaders as the layer believes it to be.
void raw_copy(const RawDevice& raw, VkCommandBuffer commands, VkBuffer source, VkImage image) {
  // The zeroed buffer offset, row length and image height mean texels packed tightly from the
  // start of the buffer.
  VkBufferImageCopy region{};
  region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  region.imageExtent = {4, 4, 1};
  raw.fns.CmdCopyBufferToImage(commands, source, image, VK_IMAGE_LAYOUT_GENERAL, 1, &region);
  VkImageMemoryBarrier2 back{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
  back.srcStageMask = VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
  back.srcAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
  back.dstStageMask = VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT;
  back.dstAccessMask = VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT;
  // Equal old and new layouts make this a pure memory dependency: the copy's writes become
  // available to later storage reads and writes, and the image stays in the general layout.
  back.oldLayout = VK_IMAGE_LAYOUT_GENERAL;
  back.newLayout = VK_IMAGE_LAYOUT_GENERAL;
  // Ignored on both sides, so no queue family ownership transfer takes place.
  back.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  back.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  back.image = image;
  back.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  VkDependencyInfo info{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  info.imageMemoryBarrierCount = 1;
  info.pImageMemoryBarriers = &back;
  raw.fns.CmdPipelineBarrier2(commands, &info);
}

TEST(RawRecording, ATextureMovedByTheLayerTakesRawCommandsAndTheLayerReadsWhatTheyWrote) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  const Texture target = gpu.device.create_texture(
      {"vendor output", {4, 4, 1}, 1, 1, TextureFormat::Rgba8Unorm,
       TextureUsage::StorageBinding | TextureUsage::CopySrc | TextureUsage::CopyDst});
  // 4 x 4 texels of 4 bytes each make the 64 bytes.
  const Buffer texels = gpu.device.create_buffer({"texels", 64, BufferUsage::CopySrc | BufferUsage::CopyDst});
  std::array<std::byte, 64> bytes{};
  // The largest value is 63 * 3 = 189, which fits a byte, so all 64 bytes differ and a misplaced
  // texel would show in the comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::byte>(i * 3);
  gpu.queue.write_buffer(texels, 0, bytes);

  const std::optional<RawDevice> raw = raw_device(gpu.device);
  ASSERT_TRUE(raw.has_value());
  ASSERT_TRUE(native_image(target).has_value());
  EXPECT_EQ(*native_image(target), target.impl()->image);
  EXPECT_EQ(native_format(TextureFormat::Rgba8Unorm), VK_FORMAT_R8G8B8A8_UNORM);
  EXPECT_EQ(usage_of(target), TextureUsage::StorageBinding | TextureUsage::CopySrc | TextureUsage::CopyDst);
  EXPECT_EQ(usage_of(Texture{}), TextureUsage::None);
  EXPECT_EQ(native_image(Texture{}), std::nullopt);
  EXPECT_FALSE(raw_device(Device{}).has_value());
  EXPECT_EQ(native_view(TextureView{}), std::nullopt);

  CommandEncoder frame = gpu.device.create_command_encoder("frame");
  // Recorded in an encoder of its own, which must be submitted ahead of the raw copy, because
  // raw_copy names the general layout without any transition.
  transition(frame, target, RawUse::Storage);
  CommandEncoder vendor = gpu.device.create_command_encoder("vendor");
  const std::optional<VkCommandBuffer> commands = native_commands(vendor);
  ASSERT_TRUE(commands.has_value());
  raw_copy(*raw, *commands, texels.impl()->buffer, *native_image(target));
  std::vector<CommandBuffer> buffers;
  // The order in the vector is the order of execution: first the layout change, then the copy that
  // relies on it.
  buffers.push_back(frame.finish());
  buffers.push_back(vendor.finish());
  gpu.queue.submit(std::move(buffers));

  const std::vector<std::byte> read = testing::read_texture(gpu, target);
  // An assertion rather than an expectation, since memcmp below reads 64 bytes whatever the size
  // of the result.
  ASSERT_GE(read.size(), 64u);
  EXPECT_EQ(std::memcmp(read.data(), bytes.data(), 64), 0);
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

TEST(RawRecording, AnEncoderThatCannotRecordGivesNoCommandBuffer) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  CommandEncoder finished = gpu.device.create_command_encoder("finished");
  (void)finished.finish();
  EXPECT_EQ(native_commands(finished), std::nullopt);
  CommandEncoder in_pass = gpu.device.create_command_encoder("in a pass");
  {
    // The pass lives only for this scope; its destruction is what makes the encoder able to give
    // its command buffer again below.
    ComputePass pass = in_pass.begin_compute_pass({"open"});
    EXPECT_EQ(native_commands(in_pass), std::nullopt);
  }
  EXPECT_TRUE(native_commands(in_pass).has_value());
}

}  // namespace
}  // namespace ov_gpu
