// The vendor add-ons installed as a renderer's services, on lavapipe: the Vulkan road through the hooks,
// both requesters asked, and every vendor feature settled unavailable with the text its refusal left.
#include "ov_vendor/services.hpp"

#include "ov_render/frame/details/renderer.hpp"
#include "ov_vendor/reasons.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace ov_vendor {
namespace {

TEST(VendorServices, ARendererBuiltOnThemReadsEveryVendorFeatureUnavailableWithItsText) {
  const std::size_t before = services().builds();
  auto made = ov_render::renderer_new_offscreen(64, 64, construction());
  ASSERT_TRUE(made.has_value()) << made.error();
  ov_render::Renderer& renderer = **made;
  EXPECT_EQ(services().builds(), before + 1);
  ASSERT_NE(renderer.chain.vendor_upscalers, &ov_render::vendor::stand_in_upscalers());

  const ov_render::vendor::Availability offered = renderer.chain.vendor_upscalers->availability();
  EXPECT_EQ(offered.bits, 0u);
  EXPECT_FALSE(offered.starting);
  EXPECT_FALSE(renderer.chain.vendor_upscalers->has_context());
  EXPECT_EQ(offered.dlss_reason, "Streamline didn\u2019t start: sl.interposer.dll not found");
  EXPECT_EQ(offered.framegen_reason, "Streamline didn\u2019t start: sl.interposer.dll not found");
  EXPECT_EQ(offered.xess_reason, "XeSS: libxess.dll not found");
  EXPECT_EQ(unavailable_reason(VendorFeature::Xess), "XeSS: libxess.dll not found");
  // Lavapipe has no latency extension: the build's pacer paces by its own, as does one not built here.
  EXPECT_EQ(latency_vendor(renderer.chain.vendor_upscalers), latency::pacer::LatencyVendor::Neither);
  EXPECT_EQ(latency_vendor(&ov_render::vendor::stand_in_upscalers()), latency::pacer::LatencyVendor::Neither);

  // Nothing goes to a vendor thread: no answer ever comes.
  renderer.chain.vendor_upscalers->send(ov_render::vendor::CreateCommand{7, ov_render::vendor::kXessIndex, {}});
  EXPECT_TRUE(renderer.chain.vendor_upscalers->poll_answers().empty());

  // A renderer built again (after a lost device) settles again, with the same texts.
  made->reset();
  auto again = ov_render::renderer_new_offscreen(64, 64, construction());
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(services().builds(), before + 2);
  EXPECT_EQ((*again)->chain.vendor_upscalers->availability().dlss_reason,
            "Streamline didn\u2019t start: sl.interposer.dll not found");
}

}  // namespace
}  // namespace ov_vendor
