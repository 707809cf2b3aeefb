#include "ov_vendor/sl_dlss.hpp"

#include "ov_vendor/testing/fake_streamline.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ov_vendor::sl_dlss {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using M = DlssMode;

CreateRequest request(std::uint32_t rw, std::uint32_t rh, std::uint32_t ow, std::uint32_t oh) {
  CreateRequest r;
  r.device = std::pair{ov_gpu::Device{}, ov_gpu::Queue{}};
  r.kind = VendorKind::Dlss45;
  r.inputs.render_width = rw;
  r.inputs.render_height = rh;
  r.inputs.output_width = ow;
  r.inputs.output_height = oh;
  return r;
}

std::string error_of(CreateResult result) {
  return std::holds_alternative<std::string>(result) ? std::get<std::string>(result) : std::string("an object");
}

TEST(DlssModesTest, CandidatesGoByDistanceFromTheRenderScaleLowerIndexOnTies) {
  EXPECT_THAT(candidates(0.6f), ElementsAre(M::Balanced, M::Quality, M::Performance, M::UltraPerformance, M::Dlaa));
  EXPECT_THAT(candidates(0.75f), ElementsAre(M::Quality, M::Balanced, M::Dlaa, M::Performance, M::UltraPerformance));
  EXPECT_FLOAT_EQ(render_scale(1280, 0), 1280.0f);
  EXPECT_FLOAT_EQ(render_scale(960, 1920), 0.5f);
}

TEST(DlssModesTest, PresetsFollowTheKind) {
  const DlssOptions k = options_for(M::Quality, VendorKind::Dlss4, 1920, 1080);
  EXPECT_EQ(k.mode, 3u);
  EXPECT_EQ(k.quality_preset, 11u);
  EXPECT_EQ(k.ultra_performance_preset, 11u);
  const DlssOptions m = options_for(M::UltraPerformance, VendorKind::Dlss45, 1920, 1080);
  EXPECT_EQ(m.mode, 4u);
  EXPECT_EQ(m.dlaa_preset, 13u);
  EXPECT_EQ(m.ultra_performance_preset, 12u);
  EXPECT_EQ(m.output_width, 1920u);
}

TEST(DlssCreateTest, RefusesWithoutADeviceOrStreamline) {
  CreateRequest r = request(960, 540, 1920, 1080);
  r.device.reset();
  testing::FakeStreamline sl;
  const streamline::SlApi api = sl.api();
  EXPECT_EQ(error_of(create(std::move(r), &api)), "DLSS: no device");
  EXPECT_EQ(error_of(create(request(960, 540, 1920, 1080), nullptr)), "DLSS: Streamline isn't running");
  // This platform never starts Streamline.
  EXPECT_EQ(error_of(create(request(960, 540, 1920, 1080))), "DLSS: Streamline isn't running");
}

TEST(DlssCreateTest, FeatureFunctionsThatFailOrAreMissingAreNamed) {
  testing::FakeStreamline sl;
  const streamline::SlApi api = sl.api();
  sl.lookup["slDLSSSetOptions"] = 31;
  EXPECT_EQ(error_of(create(request(960, 540, 1920, 1080), &api)), "slDLSSSetOptions: feature missing (31)");
  sl.lookup.clear();
  sl.null_functions = {"slDLSSGetOptimalSettings"};
  EXPECT_EQ(error_of(create(request(960, 540, 1920, 1080), &api)), "slDLSSGetOptimalSettings: null");
}

TEST(DlssCreateTest, EqualSizesTakeDlaaWithoutAskingAndOthersAskInOrder) {
  testing::FakeStreamline sl;
  const streamline::SlApi api = sl.api();
  // The mode is accepted and its options set; the resources need a raw Vulkan command buffer, which this GPU
  // layer's encoders don't give (Streamline's code 9).
  EXPECT_EQ(error_of(create(request(1920, 1080, 1920, 1080), &api)), "DLSS's resources: Vulkan API error (9)");
  EXPECT_THAT(sl.optimal_asked, IsEmpty());
  // Equal widths, other heights: r is 1, DLAA first but refused, then the others in order; only the
  // optimal size is accepted when the library gives no maximum.
  sl.optimal[1] = DlssOptimalSettings{{}, 1920, 540};
  EXPECT_EQ(error_of(create(request(1920, 540, 1920, 1080), &api)), "DLSS's resources: Vulkan API error (9)");
  EXPECT_THAT(sl.optimal_asked, ElementsAre(3u, 2u, 1u));
}

TEST(DlssCreateTest, ViewportIdsGrowPerAcceptedModeAlsoWhenCreationFailsLater) {
  testing::FakeStreamline sl;
  const streamline::SlApi api = sl.api();
  sl.set_options = 25;
  EXPECT_EQ(error_of(create(request(64, 64, 64, 64), &api)), "slDLSSSetOptions: invalid parameter (25)");
  sl.set_options = 0;
  (void)create(request(64, 64, 64, 64), &api);
  ASSERT_EQ(sl.viewports_set.size(), 2u);
  EXPECT_EQ(sl.viewports_set[1], sl.viewports_set[0] + 1);
}

TEST(DlssCreateTest, ARenderScaleNoModeTakesIsNamedInWholePercent) {
  testing::FakeStreamline sl;
  const streamline::SlApi api = sl.api();
  sl.optimal[1] = DlssOptimalSettings{{}, 960, 540, 0, 900, 500, 1000, 600};  // performance: 900..1000 wide
  EXPECT_EQ(error_of(create(request(480, 270, 1920, 1080), &api)), "DLSS can't take a render scale of 25 %");
  EXPECT_EQ(sl.optimal_asked.size(), 4u);  // every mode but DLAA
}

}  // namespace
}  // namespace ov_vendor::sl_dlss
