/*
 * Runs vendor_support against a fake Streamline table and compares the state, the reason texts and
 * the exact log lines. Each case passes its own Reasons object, so no text leaks from one case to
 * the next or into the process-wide store. The fake, by contrast, is shared by the blocks of the
 * NVIDIA test, so its settings build up from block to block. The last test checks the order and
 * starting values of the requesters.
 */
#include "ov_vendor/availability.hpp"

#include "ov_vendor/testing/fake_streamline.hpp"
#include "ov_vendor/testing/recorded_log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ov_vendor {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using latency::pacer::LatencyVendor;

// The physical device is a made-up non-null number, there only to get past the VK_NULL_HANDLE
// check. It must not reach a real Vulkan call.
SupportInputs inputs(std::uint32_t vendor, bool xess_ready = false, std::uint8_t outcome = 0) {
  SupportInputs in;
  in.latency_outcome = std::make_shared<std::atomic<std::uint8_t>>(outcome);
  in.xess_ready = std::make_shared<std::atomic<bool>>(xess_ready);
  in.adapter_vendor = vendor;
  in.physical = reinterpret_cast<VkPhysicalDevice>(std::uintptr_t{0x2000});
  return in;
}

TEST(VendorSupportTest, OnThisPlatformEveryFeatureReadsUnavailable) {
  // No Streamline, no XeSS: the texts the device set-up and the requester stored stay and are reported.
  Reasons reasons;
  reasons.set(VendorFeature::Dlss, "DLSS: Streamline didn\u2019t start: sl.interposer.dll not found");
  reasons.set(VendorFeature::DlssFrameGeneration, "DLSS frame generation: Streamline didn\u2019t start: sl.interposer.dll not found");
  reasons.set(VendorFeature::Xess, "XeSS: libxess.dll not found");
  testing::RecordedLog log(ov_base::LogLevel::Info);
  // Both the null table and the foreign vendor id rule out the DLSS probe, so the reasons set
  // above must come through unchanged.
  const VendorUpscalerState state = vendor_support(inputs(0x10005), nullptr, reasons);
  // Missing XeSS is reported through the texts only; it has no log line of its own.
  EXPECT_THAT(log.lines(), IsEmpty());
  EXPECT_EQ(state.available, 0u);
  EXPECT_EQ(state.vendor_id, 0x10005u);
  // The stored DLSS reason isn't used here, because only a failed probe in this call puts DLSS
  // text into upscaler_text.
  EXPECT_EQ(state.upscaler_text, "XeSS: libxess.dll not found");
  EXPECT_EQ(state.dlss_text, "DLSS: Streamline didn\u2019t start: sl.interposer.dll not found");
  EXPECT_EQ(state.xess_text, "XeSS: libxess.dll not found");
  EXPECT_EQ(state.framegen_text, "DLSS frame generation: Streamline didn\u2019t start: sl.interposer.dll not found");
  EXPECT_EQ(state.framegen_multiplier, 0u);
  EXPECT_EQ(state.thread, nullptr);
}

TEST(VendorSupportTest, AnotherAdaptersVendorSkipsTheDlssProbe) {
  testing::FakeStreamline sl;
  const streamline::SlApi api = sl.api();
  Reasons reasons;
  testing::RecordedLog log(ov_base::LogLevel::Info);
  // The table and the physical device are both present, so the vendor id alone prevents the probe.
  const VendorUpscalerState state = vendor_support(inputs(0x1002, true), &api, reasons);
  EXPECT_THAT(log.lines(), ElementsAre("vendor: XeSS super resolution available"));
  EXPECT_EQ(state.available, kAvailableXess);
  // With XeSS ready and no DLSS failure, nothing fills this text.
  EXPECT_EQ(state.upscaler_text, std::nullopt);
  EXPECT_EQ(state.vendor_id, 0x1002u);
}

TEST(VendorSupportTest, NvidiaAdaptersAreProbedForBothDlssFeatures) {
  testing::FakeStreamline sl;
  // The table is made once, yet the blocks below change the fake afterwards and expect its
  // functions to answer with the new values.
  const streamline::SlApi api = sl.api();
  {
    Reasons reasons;
    // A leftover reason that the successful probe must clear; dlss_text is checked for that at the
    // end of the block.
    reasons.set(VendorFeature::Dlss, "DLSS: old");
    sl.frames_to_generate_max = 3;
    sl.dynamic_generation = 1;
    testing::RecordedLog log(ov_base::LogLevel::Info);
    const VendorUpscalerState state = vendor_support(inputs(0x10de, true), &api, reasons);
    // Frame generation is logged before super resolution, although super resolution is probed
    // first. The match is exact, so swapping the log calls breaks it.
    EXPECT_THAT(log.lines(), ElementsAre("vendor: DLSS frame generation available (to 4x, Dynamic)",
                                         "vendor: DLSS super resolution available (Streamline)",
                                         "vendor: XeSS super resolution available"));
    EXPECT_EQ(state.available, kAvailableDlss | kAvailableXess | kAvailableFrameGeneration);
    EXPECT_EQ(state.framegen_multiplier, 4u);
    EXPECT_TRUE(state.framegen_dynamic);
    EXPECT_EQ(state.dlss_text, std::nullopt);
  }
  {
    // Zero frames to generate still doubles.
    Reasons reasons;
    sl.frames_to_generate_max = 0;
    // Only the value 1 counts as dynamic, so 2 must read as false.
    sl.dynamic_generation = 2;
    testing::RecordedLog log(ov_base::LogLevel::Info);
    const VendorUpscalerState state = vendor_support(inputs(0x10de), &api, reasons);
    EXPECT_EQ(log.lines().front(), "vendor: DLSS frame generation available (to 2x)");
    EXPECT_EQ(state.framegen_multiplier, 2u);
    EXPECT_FALSE(state.framegen_dynamic);
    // No reason was stored for XeSS, so the general wording appears here, while xess_text below
    // stays empty.
    EXPECT_EQ(state.upscaler_text, "XeSS isn't available on this graphics card or driver");
    EXPECT_EQ(state.xess_text, std::nullopt);
  }
  {
    Reasons reasons;
    // Only frame generation is refused. Super resolution still works, which selects the wording
    // about the newer card. The entry also stays in force for the next block.
    sl.supported[streamline::kDlssFrameGeneration] = 32;
    const VendorUpscalerState state = vendor_support(inputs(0x10de), &api, reasons);
    EXPECT_EQ(state.framegen_text,
              "DLSS frame generation needs an RTX 40 or newer (not supported: feature not supported (32))");
    EXPECT_EQ(state.available, kAvailableDlss);
  }
  {
    Reasons reasons;
    // Now both features fail, so the frame generation text drops the card hint and gives just the
    // error.
    sl.supported[streamline::kDlss] = 7;
    testing::RecordedLog log(ov_base::LogLevel::Info);
    const VendorUpscalerState state = vendor_support(inputs(0x10de), &api, reasons);
    EXPECT_THAT(log.lines(), ElementsAre("vendor: no DLSS frame generation (not supported: feature not supported (32))",
                                         "vendor: no DLSS (not supported: adapter not supported (7))"));
    EXPECT_EQ(state.framegen_text, "DLSS frame generation: not supported: feature not supported (32)");
    // XeSS isn't ready either, but the DLSS error was set first and keeps the place.
    EXPECT_EQ(state.upscaler_text, "DLSS: not supported: adapter not supported (7)");
    EXPECT_EQ(state.dlss_text, "DLSS: not supported: adapter not supported (7)");
    EXPECT_EQ(state.available, 0u);
  }
}

TEST(VendorSupportTest, LatencyOutcomesNameTheVendor) {
  EXPECT_EQ(latency_vendor_for(1), LatencyVendor::Nvidia);
  EXPECT_EQ(latency_vendor_for(2), LatencyVendor::Amd);
  // Values around and far from the two known ones, including the starting value 0, must all fall
  // to the default.
  for (std::uint8_t other : {0, 3, 255}) EXPECT_EQ(latency_vendor_for(other), LatencyVendor::Neither);
  Reasons reasons;
  // The latency vendor is taken from the cell before the adapter is looked at, so it is set even
  // with vendor id 0 and no table.
  EXPECT_EQ(vendor_support(inputs(0, false, 2), nullptr, reasons).latency_vendor, LatencyVendor::Amd);
}

TEST(ExtensionRequestsTest, LatencyFirstThenXessWithCellsCleared) {
  ExtensionRequests requests = extension_requests();
  ASSERT_EQ(requests.requests.size(), 2u);
  // The casts check the concrete type at each position, so a swapped order fails even though the
  // count is right.
  EXPECT_NE(dynamic_cast<latency::request::LatencyRequester*>(requests.requests[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<xess::XessRequester*>(requests.requests[1].get()), nullptr);
  EXPECT_EQ(requests.latency_outcome->load(), 0);
  EXPECT_FALSE(requests.xess_ready->load());
}

}  // namespace
}  // namespace ov_vendor
