/*
 * Runs renderer_new on lavapipe, Mesa's software Vulkan driver, and checks the choices it makes,
 * then checks two smaller functions that need no device. FakeWindow and FakeSurface replace the
 * window system, while the instance, adapter and device are real; on_lavapipe joins them through
 * the Construction hooks. FakeSurface writes its configuration into a record shared with the test,
 * which can still read it after the renderer has taken ownership of the surface.
 */
#include "ov_render/renderer.hpp"

#include "ov_render/vendor_services.hpp"

#include <ov_gpu/testing/lavapipe.hpp>
#include <ov_platform/testing/helpers.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ov_render {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Off its thread it gives the error text the interface names. On it the handles are null, which is
// enough because the surface maker in on_lavapipe ignores them.
class FakeWindow : public RendererWindow {
 public:
  FakeWindow(std::uint32_t width, std::uint32_t height, bool on_its_thread = true)
      : width_(width), height_(height), on_its_thread_(on_its_thread) {}
  std::expected<NativeWindow, std::string> native_handles() const override {
    if (!on_its_thread_) return std::unexpected(std::string("unavailable"));
    return X11Window{};
  }
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override { return {width_, height_}; }

 private:
  std::uint32_t width_, height_;
  bool on_its_thread_;
};

// A surface offering the given formats, recording the configuration it was given.
class FakeSurface : public OutputSurface {
 public:
  FakeSurface(std::vector<ov_gpu::TextureFormat> formats, std::shared_ptr<SurfaceConfiguration> configured)
      : formats_(std::move(formats)), configured_(std::move(configured)) {}
  // An alpha mode is always reported, so the format list is the only capability a test can vary.
  std::optional<SurfaceCapabilities> capabilities(const ov_gpu::Adapter&) const override {
    return SurfaceCapabilities{formats_, true};
  }
  void configure(const ov_gpu::Device&, const SurfaceConfiguration& configuration) override {
    *configured_ = configuration;
  }
  std::optional<AcquiredFrame> acquire() override { return std::nullopt; }
  void present() override {}

 private:
  std::vector<ov_gpu::TextureFormat> formats_;
  std::shared_ptr<SurfaceConfiguration> configured_;
};

// Construction over lavapipe, with a surface that offers `formats` (lavapipe's X11 order by default).
Construction on_lavapipe(std::shared_ptr<SurfaceConfiguration> configured,
                         std::vector<ov_gpu::TextureFormat> formats = {ov_gpu::TextureFormat::Bgra8UnormSrgb,
                                                                       ov_gpu::TextureFormat::Bgra8Unorm}) {
  Construction out;
  out.instance = [] {
    // Static, so the vendor object outlives the call that makes the instance, and later calls use
    // the same one.
    static vendor::StandInVendor vendor;
    return device::create_instance(vendor,
                                   [] { return ov_gpu::vk::Entry::from_lookup(ov_gpu::testing::loader_lookup()); });
  };
  // Both captures are copies, since the hook runs after on_lavapipe has returned. The copied
  // shared pointer still leads each surface made here to the caller's configuration record.
  out.surface = [formats, configured](
                    const ov_gpu::Instance&,
                    const NativeWindow&) -> std::expected<std::unique_ptr<OutputSurface>, std::string> {
    return std::make_unique<FakeSurface>(formats, configured);
  };
  return out;
}

TEST(RendererNew, OnLavapipeTakesEveryGpuDecision) {
  // Has to exist before renderer_new, which logs its choices while it runs.
  ov_platform::testing::CapturingLogger logger;
  auto configured = std::make_shared<SurfaceConfiguration>();
  auto made = renderer_new(FakeWindow(0, 0), 0, 0, 0, on_lavapipe(configured));
  ASSERT_TRUE(made.has_value()) << made.error();
  const Renderer& r = **made;
  const auto records = logger.records();
  EXPECT_THAT(records, Contains(StartsWith("INFO ov_render: adapter (HighPerformance): llvmpipe")));
  EXPECT_THAT(records, Contains(AllOf(StartsWith("WARN ov_render: software GPU (llvmpipe"),
                                      HasSubstr("): frame times are not the GPU's"))));
  EXPECT_THAT(records, Contains("INFO ov_render: textures: Bc"));
  EXPECT_EQ(r.compression, TextureCompression::Bc);
  // The byte is the family's index plus 1: Bc has index 0 and reads as 1, which leaves 0 to mean
  // that nothing was chosen yet.
  EXPECT_EQ(texture_compression_byte(), 1);
  EXPECT_TRUE(ov_gpu::has(r.device.features(), ov_gpu::Features::TextureCompressionBc |
                                                   ov_gpu::Features::TimestampQuery |
                                                   ov_gpu::Features::TimestampQueryInsideEncoders |
                                                   ov_gpu::Features::TimestampQueryInsidePasses));
  // WebGPU's default for this limit is 8192, so 16384 shows that the device was given the
  // adapter's own texture size.
  EXPECT_EQ(r.device.limits().max_texture_dimension_2d, 16384u);
  EXPECT_EQ(r.device.limits().max_texture_dimension_2d, r.adapter.limits().max_texture_dimension_2d);
  EXPECT_EQ(configured->format, ov_gpu::TextureFormat::Bgra8UnormSrgb);
  EXPECT_THAT(configured->view_formats, ElementsAre(ov_gpu::TextureFormat::Bgra8Unorm));
  EXPECT_EQ(configured->desired_maximum_frame_latency, 2u);
  EXPECT_EQ(configured->present_mode, PresentMode::AutoVsync);
  // A zero-sized window still gets a surface and a depth target of 1 x 1.
  EXPECT_EQ(configured->width, 1u);
  EXPECT_EQ(configured->height, 1u);
  EXPECT_EQ(r.depth.size().width, 1u);
  EXPECT_EQ(r.depth.size().height, 1u);
  EXPECT_EQ(r.depth.format(), ov_gpu::TextureFormat::Depth32Float);
  EXPECT_TRUE(r.timer.has_value());
}

// llvmpipe answers both kinds of request, so the preference in the log line is what tells this
// attempt from attempt 0. The depth texture is 64 wide because the render scale starts at 1.
TEST(RendererNew, ALaterAttemptAsksForALowPowerAdapter) {
  ov_platform::testing::CapturingLogger logger;
  auto made = renderer_new(FakeWindow(64, 48), 64, 48, 1, on_lavapipe(std::make_shared<SurfaceConfiguration>()));
  ASSERT_TRUE(made.has_value()) << made.error();
  EXPECT_THAT(logger.records(), Contains(StartsWith("INFO ov_render: adapter (LowPower): llvmpipe")));
  EXPECT_EQ((*made)->depth.size().width, 64u);
}

TEST(RendererNew, FailsWithItsOneText) {
  struct Case {
    const char* name;
    bool on_window_thread;
    std::vector<ov_gpu::TextureFormat> formats;
    std::string text;
  };
  // The first case passes on the error of native_handles behind the surface prefix. The second
  // gets its handles and its surface, and fails over the empty format list.
  const std::vector<Case> cases = {
      {"handles asked off the window's thread", false, {ov_gpu::TextureFormat::Bgra8UnormSrgb}, "surface: unavailable"},
      {"a surface offering no format", true, {}, "surface not supported by adapter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = renderer_new(FakeWindow(8, 8, c.on_window_thread), 8, 8, 0,
                             on_lavapipe(std::make_shared<SurfaceConfiguration>(), c.formats));
    // Stops the test if a renderer was made, because calling error() on an expected that holds a
    // value is undefined behaviour.
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error(), c.text);
  }
}

TEST(TextureCompressionChoice, TakesTheFirstFamilyTheAdapterHas) {
  using F = ov_gpu::Features;
  struct Case {
    F features;
    TextureCompression expected;
  };
  // The first two cases offer two families each, so they test the order of preference and not just
  // the lookup. A timestamp feature must not count as a family.
  const Case cases[] = {
      {F::TextureCompressionBc | F::TextureCompressionAstc, TextureCompression::Bc},
      {F::TextureCompressionAstc | F::TextureCompressionEtc2, TextureCompression::Astc},
      {F::TextureCompressionEtc2 | F::TimestampQuery, TextureCompression::Etc2},
      {F::TimestampQuery, TextureCompression::Plain},
      {F::None, TextureCompression::Plain},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_texture_compression(c.features), c.expected) << ov_gpu::feature_names(c.features);
  }
}

TEST(SurfaceConfigurationAtConstruction, ListsOnlyTheFormsThatDifferFromTheFormat) {
  using T = ov_gpu::TextureFormat;
  EXPECT_THAT(initial_configuration(T::Bgra8Unorm, 4, 4).view_formats, ElementsAre(T::Bgra8UnormSrgb));
  EXPECT_THAT(initial_configuration(T::Bgra8UnormSrgb, 4, 4).view_formats, ElementsAre(T::Bgra8Unorm));
  // Rgba16Float has no sRGB counterpart, so both of its forms are the format itself and nothing is
  // listed.
  EXPECT_THAT(initial_configuration(T::Rgba16Float, 4, 4).view_formats, IsEmpty());
}

}  // namespace
}  // namespace ov_render
