/*
 * Checks, on a Lavapipe device, that sl_resource copies a target's Vulkan handles, size and format
 * into the record, stores the given layout and translates the usage flags to Vulkan bits. A table
 * covers three upscaler targets, then two hand-made targets cover the remaining usage flags and
 * missing handles.
 */
#include "ov_vendor/sl_resource.hpp"

#include "ov_gpu/raw.hpp"
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_vendor/testing/targets.hpp"

#include <gtest/gtest.h>

namespace ov_vendor {
namespace {

TEST(SlResourceTest, ATargetIsItsOwnImageAndViewInTheGivenLayoutWithVulkansUsageBits) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  const UpscalerInputs in = testing::upscaler_targets(gpu.device, {48, 24, 64, 32});
  struct Case {
    const char* name;
    const TargetTexture* target;
    VkImageLayout layout;
    VkFormat format;
    std::uint32_t usage;
  };
  // Usage is compared for equality, so a bit too many fails as surely as a missing one. The depth
  // row expects the depth-stencil attachment bit where the colour attachment further down expects
  // the colour one.
  const Case cases[] = {
      {"colour, sampled", &in.colour, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_FORMAT_R8G8B8A8_UNORM,
       VK_IMAGE_USAGE_SAMPLED_BIT},
      {"depth: an attachment is a depth-stencil one", &in.depth, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL,
       VK_FORMAT_D32_SFLOAT, VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT},
      {"output, storage", &in.output, VK_IMAGE_LAYOUT_GENERAL, VK_FORMAT_R8G8B8A8_UNORM,
       VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_STORAGE_BIT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SlResource r = sl_resource(*c.target, c.layout);
    EXPECT_EQ(r.type, 0u);
    EXPECT_EQ(r.native, *ov_gpu::native_image(c.target->texture));
    EXPECT_EQ(r.view, *ov_gpu::native_view(c.target->view));
    EXPECT_EQ(r.memory, nullptr);
    EXPECT_EQ(r.state, static_cast<std::uint32_t>(c.layout));
    EXPECT_EQ(r.width, c.target->width);
    EXPECT_EQ(r.height, c.target->height);
    EXPECT_EQ(r.native_format, static_cast<std::uint32_t>(c.format));
    EXPECT_EQ(r.mip_levels, 1u);
    EXPECT_EQ(r.array_layers, 1u);
    EXPECT_EQ(r.usage, c.usage);
  }
  // A colour render attachment with copies both ways.
  TargetTexture colour = in.colour;
  // Just the copy's usage field changes while the image stays the same. The expected bits lack the
  // sampled bit, which shows that the record's usage comes from this field and not from the image.
  colour.usage = ov_gpu::TextureUsage::RenderAttachment | ov_gpu::TextureUsage::CopySrc | ov_gpu::TextureUsage::CopyDst;
  EXPECT_EQ(sl_resource(colour, VK_IMAGE_LAYOUT_GENERAL).usage,
            VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
  // A target the layer has no Vulkan objects for.
  const SlResource none = sl_resource(TargetTexture{}, VK_IMAGE_LAYOUT_GENERAL);
  // Missing handles must give null pointers and format 0, which is VK_FORMAT_UNDEFINED, rather
  // than a failure.
  EXPECT_EQ(none.native, nullptr);
  EXPECT_EQ(none.view, nullptr);
  EXPECT_EQ(none.native_format, 0u);
}

}  // namespace
}  // namespace ov_vendor
