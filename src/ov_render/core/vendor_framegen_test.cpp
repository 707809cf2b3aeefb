/*
 * Pins down the texts made from vendor result codes, the values framegen_constants fills in, and
 * the calls switch_off makes. A fake that records its calls as strings stands in for the vendor,
 * so the order of calls can be checked without a GPU.
 */
#include "ov_render/core/vendor_framegen.hpp"

#include "ov_render/testing/fake_framegen.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ov_render::vendor {
namespace {

using ::testing::ElementsAre;

TEST(VendorFrameGenerationCalls, ResultWordsAndErrorTexts) {
  EXPECT_EQ(result_word(0), "ok");
  EXPECT_EQ(result_word(9), "Vulkan API error");
  EXPECT_EQ(result_word(21), "not initialized");
  EXPECT_EQ(result_word(32), "feature not supported");
  EXPECT_EQ(result_word(39), "out of VRAM");
  // 40 and -1 lie on either side of the named codes, so both must fall back to the general text.
  EXPECT_EQ(result_word(40), "unknown error");
  EXPECT_EQ(result_word(-1), "unknown error");
  EXPECT_EQ(call_error("slGetNewFrameToken", 9), "slGetNewFrameToken: Vulkan API error (9)");
  // An unnamed code still shows its number, here 57.
  EXPECT_EQ(call_error("slSetConstants", 57), "slSetConstants: unknown error (57)");
}

TEST(VendorFrameGenerationCalls, TheConstantsKeepTheirFixedValuesAndSwitchingOffFreesTheResources) {
  Mat4 now{}, before{};
  // The matrices differ in one element, so swapping the two arguments would fail the checks.
  now[0] = 2.0f;
  before[0] = 3.0f;
  const FramegenConstants c = framegen_constants(now, before, {1, 2, 3}, {0.25f, -0.5f}, true);
  EXPECT_EQ(c.clip_from_world, now);
  EXPECT_EQ(c.previous_clip_from_world, before);
  EXPECT_EQ(c.camera_position, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(c.jitter, (std::array<float, 2>{0.25f, -0.5f}));
  EXPECT_TRUE(c.reset);
  EXPECT_EQ(c.motion_vector_scale, (std::array<float, 2>{1, 1}));
  EXPECT_EQ(c.far_plane, 100000.0f);
  EXPECT_EQ(c.motion_vector_invalid, 3.40282347e38f);
  EXPECT_EQ(c.min_relative_depth_separation, 40.0f);

  testing::FakeFrameGeneration fake;
  fake.failures.push_back({"options", 1, 25});  // a refused switch-off still frees
  switch_off(fake);
  EXPECT_THAT(fake.calls, ElementsAre("options 0 1", "free 1000"));
  EXPECT_FALSE(stand_in_frame_generation().running());
}

}  // namespace
}  // namespace ov_render::vendor
