/*
 * Builds renderers on lavapipe, Mesa's software Vulkan driver, and checks what construction
 * settled: adapter, compression family, device features, surface configuration and pipelines.
 * Replaceable steps travel in a `Construction`: `on_lavapipe` supplies the instance and a fake
 * surface, which writes its configuration through a shared pointer the test keeps after the
 * surface has gone into the renderer. `on_masked_lavapipe` also routes Vulkan's function lookup
 * through wrappers that alter what the driver says of itself, with their state in globals that
 * must be set before the instance is made. One test uses a real X window instead and is skipped
 * when there is no display.
 */
#include "ov_render/frame/details/renderer.hpp"

#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_gpu/testing/x_window.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_render/core/graphics_values.hpp"
#include "ov_render/core/vendor_services.hpp"
#include "ov_render/testing/quiet_services.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ov_render {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A window with no system window behind it: it answers with the size it was given, and with
// `on_its_thread` false it refuses its handles, which is how a surface failure is provoked.
class FakeWindow : public RendererWindow {
 public:
  FakeWindow(std::uint32_t width, std::uint32_t height, bool on_its_thread = true)
      : width_(width), height_(height), on_its_thread_(on_its_thread) {}
  std::expected<NativeWindow, std::string> native_handles() const override {
    // The bare reason; `renderer_new` puts "surface: " in front, so the caller reads "surface:
    // unavailable".
    if (!on_its_thread_) return std::unexpected(std::string("unavailable"));
    // Empty handles are enough, because the surface maker of `on_lavapipe` ignores the window it
    // is handed.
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
  // The configuration object is shared with the test, which can read it although the renderer owns
  // the surface.
  FakeSurface(std::vector<ov_gpu::TextureFormat> formats, std::shared_ptr<ov_gpu::SurfaceConfiguration> configured)
      : formats_(std::move(formats)), configured_(std::move(configured)) {}
  ov_gpu::SurfaceCapabilities capabilities(const ov_gpu::Adapter&) const override {
    // With no format the whole answer is empty, which construction reports as "surface not
    // supported by adapter".
    if (formats_.empty()) return {};
    // Fifo is the one present mode on offer, so `offered_present_modes` must return exactly that
    // in the face's test.
    return {formats_, {ov_gpu::PresentMode::Fifo}, {ov_gpu::CompositeAlphaMode::Opaque}, ov_gpu::TextureUsage::RenderAttachment};
  }
  // Each call overwrites the last, so after a resize or a change of present mode the test sees the
  // newest configuration.
  void configure(const ov_gpu::Device&, const ov_gpu::SurfaceConfiguration& configuration) override {
    *configured_ = configuration;
  }
  // No picture ever comes from this surface; the test that draws to a surface uses a real window.
  ov_gpu::SurfaceTexture get_current_texture() override { return {{}, ov_gpu::SurfaceStatus::Timeout}; }
  void present() override {}

 private:
  std::vector<ov_gpu::TextureFormat> formats_;
  std::shared_ptr<ov_gpu::SurfaceConfiguration> configured_;
};

// Construction over lavapipe, with a surface that offers `formats` (lavapipe's X11 order by default).
Construction on_lavapipe(std::shared_ptr<ov_gpu::SurfaceConfiguration> configured,
                         std::vector<ov_gpu::TextureFormat> formats = {ov_gpu::TextureFormat::Bgra8UnormSrgb,
                                                                       ov_gpu::TextureFormat::Bgra8Unorm}) {
  Construction out;
  out.instance = [] {
    // Static, so the vendor outlives every instance made with it, whatever the instance keeps of
    // it.
    static vendor::StandInVendor vendor;
    return device::create_instance(vendor,
                                   [] { return ov_gpu::vk::Entry::from_lookup(ov_gpu::testing::loader_lookup()); });
  };
  // Both captures are copies, since the maker runs after this function has returned; the copied
  // pointer still leads to the test's configuration.
  out.surface = [formats, configured](
                    const ov_gpu::Instance&,
                    const NativeWindow&) -> std::expected<std::unique_ptr<OutputSurface>, std::string> {
    return std::make_unique<FakeSurface>(formats, configured);
  };
  return out;
}

TEST(RendererNew, OnLavapipeTakesEveryGpuDecision) {
  ov_platform::testing::CapturingLogger logger;
  auto configured = std::make_shared<ov_gpu::SurfaceConfiguration>();
  auto made = renderer_new(FakeWindow(0, 0), 0, 0, 0, on_lavapipe(configured));
  ASSERT_TRUE(made.has_value()) << made.error();
  const Renderer& r = **made;
  const auto records = logger.records();
  // Attempt 0 shows in the log as the high-performance preference.
  EXPECT_THAT(records, Contains(StartsWith("INFO ov_render: adapter (HighPerformance): llvmpipe")));
  EXPECT_THAT(records, Contains(AllOf(StartsWith("WARN ov_render: software GPU (llvmpipe"),
                                      HasSubstr("): frame times are not the GPU's"))));
  EXPECT_THAT(records, Contains("INFO ov_render: textures: Bc"));
  EXPECT_EQ(r.compression, TextureCompression::Bc);
  // The byte is the enumerator plus one: Bc is enumerator 0 and gives 1. It is read without naming
  // a renderer, so it is checked right after construction.
  EXPECT_EQ(texture_compression_byte(), 1);
  EXPECT_TRUE(ov_gpu::has(r.device.features(), ov_gpu::Features::TextureCompressionBc |
                                                   ov_gpu::Features::TimestampQuery |
                                                   ov_gpu::Features::TimestampQueryInsideEncoders |
                                                   ov_gpu::Features::TimestampQueryInsidePasses));
  // WebGPU's default for this limit is 8192, so 16384 shows that the adapter's own dimension was
  // requested; the next check ties the value to the adapter.
  EXPECT_EQ(r.device.limits().max_texture_dimension_2d, 16384u);
  EXPECT_EQ(r.device.limits().max_texture_dimension_2d, r.adapter.limits().max_texture_dimension_2d);
  EXPECT_EQ(configured->format, ov_gpu::TextureFormat::Bgra8UnormSrgb);
  // WebGPU lets a texture be viewed in another format only if that format was declared beforehand,
  // so the linear twin has to be listed here for the linear views.
  EXPECT_THAT(configured->view_formats, ElementsAre(ov_gpu::TextureFormat::Bgra8Unorm));
  EXPECT_EQ(configured->desired_maximum_frame_latency, 2u);
  EXPECT_EQ(configured->present_mode, ov_gpu::PresentMode::AutoVsync);
  EXPECT_EQ(configured->usage, ov_gpu::TextureUsage::RenderAttachment);
  EXPECT_EQ(configured->alpha_mode, ov_gpu::CompositeAlphaMode::Auto);
  // A zero-sized window still gets a surface and a depth target of 1 x 1.
  EXPECT_EQ(configured->width, 1u);
  EXPECT_EQ(configured->height, 1u);
  EXPECT_EQ(r.depth.size().width, 1u);
  EXPECT_EQ(r.depth.size().height, 1u);
  EXPECT_EQ(r.depth.format(), ov_gpu::TextureFormat::Depth32Float);
  EXPECT_TRUE(r.timer.has_value());
}

// The post chain's pipelines come with the renderer: the first frame that reaches ambient occlusion, grade
// and camera velocity compiles none of them.
TEST(RendererNew, MakesTheAmbientOcclusionPostAndVelocityPipelines) {
  auto made = renderer_new(FakeWindow(8, 8), 8, 8, 0, on_lavapipe(std::make_shared<ov_gpu::SurfaceConfiguration>()));
  ASSERT_TRUE(made.has_value()) << made.error();
  const Renderer& r = **made;
  EXPECT_TRUE(r.gtao.has_value());
  // An assertion that stops the test, because the next line reads through the optional.
  ASSERT_TRUE(r.post_passes.has_value());
  EXPECT_EQ(r.post_passes->srgb_format, r.srgb_format());
  EXPECT_TRUE(r.velocity_pipeline.has_value());
}

// What the masked lavapipe below claims of itself: each compression family as set here (lavapipe's own
// answer when unset) and timestamps only when `timestamps` is set. A device request is passed on with the
// families lavapipe lacks taken out, so a claimed family opens like a real one.
struct AdapterMask {
  std::optional<bool> bc, astc, etc2;
  // True leaves the driver's answer as it is; false is the value that changes something, in
  // `masked_properties`.
  bool timestamps = true;
};
// Vulkan entry points are plain function pointers and carry no captured state, so the mask and the
// real functions live in globals. The wrappers read the mask at the moment of the call.
AdapterMask g_mask;
// The driver's unmasked answer from the latest feature query. `masked_create_device` filters by
// it, so the features must have been queried before a device is created; until then it is all zero
// and would strip every compression family.
VkPhysicalDeviceFeatures g_real_features{};
// `masked_lookup` fills each of these pointers before it hands out the wrapper that calls through
// it.
PFN_vkGetPhysicalDeviceFeatures2 g_real_get_features = nullptr;
PFN_vkGetPhysicalDeviceProperties g_real_get_properties = nullptr;
PFN_vkCreateDevice g_real_create_device = nullptr;

VKAPI_ATTR void VKAPI_CALL masked_features(VkPhysicalDevice physical, VkPhysicalDeviceFeatures2* features) {
  g_real_get_features(physical, features);
  // Saved before the mask is applied; saved later, it would hold the claims and filter nothing out
  // of the device request.
  g_real_features = features->features;
  VkPhysicalDeviceFeatures& f = features->features;
  // An unset optional skips the assignment and keeps the driver's answer, which differs from a set
  // `false`.
  if (g_mask.bc) f.textureCompressionBC = *g_mask.bc;
  if (g_mask.astc) f.textureCompressionASTC_LDR = *g_mask.astc;
  if (g_mask.etc2) f.textureCompressionETC2 = *g_mask.etc2;
}

VKAPI_ATTR void VKAPI_CALL masked_properties(VkPhysicalDevice physical, VkPhysicalDeviceProperties* properties) {
  g_real_get_properties(physical, properties);
  // With this limit false the driver no longer promises timestamps on its graphics and compute
  // queues, and the renderer is expected to open without timestamp features or a timer.
  if (!g_mask.timestamps) properties->limits.timestampComputeAndGraphics = VK_FALSE;
}

// Passes the request on without the families the driver lacks. Vulkan refuses a device that asks
// for an unsupported feature, so a family that is merely claimed would otherwise make construction
// fail.
VKAPI_ATTR VkResult VKAPI_CALL masked_create_device(VkPhysicalDevice physical, const VkDeviceCreateInfo* info,
                                                    const VkAllocationCallbacks* allocator, VkDevice* device) {
  // The caller's structure is const, so the chain pointer is changed in a copy.
  VkDeviceCreateInfo copy = *info;
  VkPhysicalDeviceFeatures2 features{};
  // Just the head of the chain is examined: the filter relies on the feature structure coming
  // first, and any other request passes through unchanged.
  if (info->pNext != nullptr &&
      static_cast<const VkBaseInStructure*>(info->pNext)->sType == VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2) {
    // The copy keeps its own `pNext`, so the structures chained behind it still reach the driver.
    features = *static_cast<const VkPhysicalDeviceFeatures2*>(info->pNext);
    // Requested and supported gives 1 & 1 = 1, requested but unsupported 1 & 0 = 0. A family that
    // was not requested stays off even if the driver has it.
    features.features.textureCompressionBC &= g_real_features.textureCompressionBC;
    features.features.textureCompressionASTC_LDR &= g_real_features.textureCompressionASTC_LDR;
    features.features.textureCompressionETC2 &= g_real_features.textureCompressionETC2;
    // A pointer to a local is enough, as Vulkan reads the chain during the call below and does not
    // keep it.
    copy.pNext = &features;
  }
  return g_real_create_device(physical, &copy, allocator, device);
}

// Stands in front of the loader's lookup: three names get a wrapper, every other name gets the
// loader's own answer.
PFN_vkVoidFunction VKAPI_CALL masked_lookup(VkInstance instance, const char* name) {
  const PFN_vkGetInstanceProcAddr real = ov_gpu::testing::loader_lookup();
  // A null instance is used to look up global functions such as `vkCreateInstance`, and none of
  // the wrapped functions is among them.
  if (instance != VK_NULL_HANDLE) {
    const std::string_view n(name);
    if (n == "vkGetPhysicalDeviceFeatures2") {
      // The real function is looked up again on each request, because a pointer obtained through
      // an instance belongs to that instance.
      g_real_get_features = reinterpret_cast<PFN_vkGetPhysicalDeviceFeatures2>(real(instance, name));
      return reinterpret_cast<PFN_vkVoidFunction>(&masked_features);
    }
    if (n == "vkGetPhysicalDeviceProperties") {
      g_real_get_properties = reinterpret_cast<PFN_vkGetPhysicalDeviceProperties>(real(instance, name));
      return reinterpret_cast<PFN_vkVoidFunction>(&masked_properties);
    }
    if (n == "vkCreateDevice") {
      g_real_create_device = reinterpret_cast<PFN_vkCreateDevice>(real(instance, name));
      return reinterpret_cast<PFN_vkVoidFunction>(&masked_create_device);
    }
  }
  return real(instance, name);
}

Construction on_masked_lavapipe(const AdapterMask& mask) {
  // The mask is one global, so a second call changes the answers for the first construction too;
  // build the renderer before masking again.
  g_mask = mask;
  Construction out = on_lavapipe(std::make_shared<ov_gpu::SurfaceConfiguration>());
  // Replaces the instance step alone; the fake surface and its default formats stay.
  out.instance = [] {
    static vendor::StandInVendor vendor;
    return device::create_instance(vendor, [] { return ov_gpu::vk::Entry::from_lookup(&masked_lookup); });
  };
  return out;
}

TEST(RendererNew, TakesTheCompressionFamilyAndTimestampsTheAdapterOffers) {
  using F = ov_gpu::Features;
  constexpr F kTimestamps = F::TimestampQuery | F::TimestampQueryInsideEncoders | F::TimestampQueryInsidePasses;
  struct Case {
    const char* name;
    AdapterMask mask;
    TextureCompression expected;
    F requested;
  };
  // A mask reads bc, astc, etc2, timestamps. In the second row, {false, true, true, true}, two
  // families remain and ASTC is taken before ETC2; just the chosen one is requested, beside the
  // timestamps.
  const Case cases[] = {
      {"BC and ASTC", {true, true, false, true}, TextureCompression::Bc, F::TextureCompressionBc | kTimestamps},
      {"ASTC and ETC2 without BC",
       {false, true, true, true},
       TextureCompression::Astc,
       F::TextureCompressionAstc | kTimestamps},
      {"ETC2 alone", {false, false, true, true}, TextureCompression::Etc2, F::TextureCompressionEtc2 | kTimestamps},
      {"no family", {false, false, false, true}, TextureCompression::Plain, kTimestamps},
      {"no timestamps", {true, false, false, false}, TextureCompression::Bc, F::TextureCompressionBc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh logger per case, so a line logged by an earlier case cannot satisfy this one's
    // check.
    ov_platform::testing::CapturingLogger logger;
    auto made = renderer_new(FakeWindow(8, 8), 8, 8, 0, on_masked_lavapipe(c.mask));
    ASSERT_TRUE(made.has_value()) << made.error();
    EXPECT_EQ((*made)->compression, c.expected);
    EXPECT_EQ(texture_compression_byte(), static_cast<int>(c.expected) + 1);
    EXPECT_THAT(logger.records(), Contains(fmt::format("INFO ov_render: textures: {}", compression_name(c.expected))));
    // Exactly the family's feature and the timestamps there are: nothing else is asked of the device.
    EXPECT_EQ((*made)->device.features(), c.requested) << ov_gpu::feature_names((*made)->device.features());
    // The timer goes with the timestamp features: the last row requests BC alone and must have no
    // timer.
    EXPECT_EQ((*made)->timer.has_value(), ov_gpu::has(c.requested, F::TimestampQuery));
  }
  // Back to a mask that changes nothing: all families unset, timestamps left to the driver.
  g_mask = {};
}

TEST(RendererNew, ALaterAttemptAsksForALowPowerAdapter) {
  ov_platform::testing::CapturingLogger logger;
  auto made = renderer_new(FakeWindow(64, 48), 64, 48, 1, on_lavapipe(std::make_shared<ov_gpu::SurfaceConfiguration>()));
  ASSERT_TRUE(made.has_value()) << made.error();
  // Both preferences end at llvmpipe here, so the preference in the log line is what tells the
  // attempts apart.
  EXPECT_THAT(logger.records(), Contains(StartsWith("INFO ov_render: adapter (LowPower): llvmpipe")));
  EXPECT_EQ((*made)->adapter_info.power, PowerPreference::LowPower) << "kept for the application's adapter name";
  EXPECT_EQ((*made)->depth.size().width, 64u);
}

// The stand-in's answers, with the guard's use counted.
class CountingVendor : public testing::QuietServices {
 public:
  int enters = 0, leaves = 0;
  void guard_enter() override { ++enters; }
  void guard_leave() override { ++leaves; }
};

TEST(RendererNew, HoldsTheLatencyGuardWhileTheVulkanDeviceOpens) {
  // Declared before `made`, so it is destroyed after the renderer that was built with it.
  CountingVendor vendor;
  Construction construction = on_lavapipe(std::make_shared<ov_gpu::SurfaceConfiguration>());
  construction.instance = [&vendor] {
    return device::create_instance(vendor,
                                   [] { return ov_gpu::vk::Entry::from_lookup(ov_gpu::testing::loader_lookup()); });
  };
  // The same object serves the instance and the renderer, so all uses of the guard land in one
  // count.
  construction.vendor = &vendor;
  // Making an instance may enter the guard as well. A separate probe measures that share, which
  // leaves the count of `vendor` at zero before construction.
  const int enters_for_instance = [&] {
    CountingVendor probe;
    device::create_instance(probe, [] { return ov_gpu::vk::Entry::from_lookup(ov_gpu::testing::loader_lookup()); });
    return probe.enters;
  }();
  auto made = renderer_new(FakeWindow(8, 8), 8, 8, 0, construction);
  ASSERT_TRUE(made.has_value()) << made.error();
  // One entry beyond the instance's share is the opening of the device; the next check demands
  // that each entry was left again.
  EXPECT_EQ(vendor.enters, enters_for_instance + 1);
  EXPECT_EQ(vendor.leaves, vendor.enters);
}

TEST(RendererNew, FailsWithItsOneText) {
  struct Case {
    const char* name;
    bool on_window_thread;
    std::vector<ov_gpu::TextureFormat> formats;
    std::string text;
  };
  // Each row breaks one thing: the first has a usable format but no handles, the second has
  // handles but no format, so the text points to a single cause.
  const std::vector<Case> cases = {
      {"handles asked off the window's thread", false, {ov_gpu::TextureFormat::Bgra8UnormSrgb}, "surface: unavailable"},
      {"a surface offering no format", true, {}, "surface not supported by adapter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = renderer_new(FakeWindow(8, 8, c.on_window_thread), 8, 8, 0,
                             on_lavapipe(std::make_shared<ov_gpu::SurfaceConfiguration>(), c.formats));
    // Must stop the case on success, because `error()` may not be called on an `expected` that
    // holds a value.
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error(), c.text);
  }
}

// A real X window on the test display, handed over as its xcb handles.
class XcbRendererWindow : public RendererWindow {
 public:
  XcbRendererWindow(std::uint32_t width, std::uint32_t height) : window(width, height), size_(width, height) {}
  std::expected<NativeWindow, std::string> native_handles() const override {
    const ov_gpu::SurfaceTarget target = window.target();
    // X identifiers fit in 32 bits, so the narrowing loses nothing.
    return XcbWindow{target.display, static_cast<std::uint32_t>(target.window)};
  }
  // The size from construction; it does not follow a later resize of the X window, so the test
  // passes the new size to the renderer itself.
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override { return size_; }
  ov_gpu::testing::XWindow window;

 private:
  std::pair<std::uint32_t, std::uint32_t> size_;
};

TEST(RendererNew, OnARealWindowClearsItsFramesAndFollowsAResize) {
  if (!ov_gpu::testing::XWindow::display_available()) GTEST_SKIP() << "no X display (scripts/test starts one)";
  XcbRendererWindow window(320, 240);
  Construction construction;  // the real window surface
  construction.instance = [] {
    static vendor::StandInVendor vendor;
    return device::create_instance(vendor,
                                   [] { return ov_gpu::vk::Entry::from_lookup(ov_gpu::testing::loader_lookup()); });
  };
  auto made = renderer_new(window, 320, 240, 0, construction);
  ASSERT_TRUE(made.has_value()) << made.error();
  Renderer& r = **made;
  EXPECT_EQ(r.output.configuration.format, ov_gpu::TextureFormat::Bgra8UnormSrgb);
  EXPECT_THAT(r.output.configuration.view_formats, ElementsAre(ov_gpu::TextureFormat::Bgra8Unorm));
  EXPECT_EQ(r.display_size(), std::make_pair(320u, 240u));

  for (int i = 0; i < 100; ++i) clear_frame(r);
  // Waits for the submitted work, so the health record is read after the frames have finished.
  r.device.poll(ov_gpu::PollType::Wait);
  EXPECT_TRUE(r.health->done->load()) << "a cleared frame finished";
  EXPECT_EQ(r.health->gpu_errors.load(), 0u);

  // Two steps are needed: first the X window changes, then the renderer is told, since it takes
  // its size from the call.
  window.window.resize(640, 360);
  r.resize(640, 360);
  EXPECT_EQ(r.display_size(), std::make_pair(640u, 360u));
  // At render scale 1 the render size equals the display size, so the depth target is remade at
  // 640 x 360.
  EXPECT_EQ(r.depth.size().width, 640u);
  EXPECT_EQ(r.depth.size().height, 360u);
  FrameTarget target = r.acquire();
  ASSERT_EQ(target.kind, FrameTarget::Kind::Surface);
  EXPECT_EQ(target.texture.size().width, 640u);
  EXPECT_EQ(target.texture.size().height, 360u);
  r.present(target);
  // A zero side leaves the output as it was.
  r.resize(0, 600);
  // The call is refused as a whole: the height stays 360 although 600 was a valid side.
  EXPECT_EQ(r.display_size(), std::make_pair(640u, 360u));
  clear_frame(r);
  r.device.poll(ov_gpu::PollType::Wait);
  EXPECT_EQ(r.health->gpu_errors.load(), 0u);
}

// A latency hook that only says which frame it is on.
struct StillHook final : LatencyHook {
  std::uint64_t frame_id() const override { return 7; }
  // Markers are dropped; the test below compares the hook's address and presents no frame.
  void marker(std::uint64_t, std::uint32_t) override {}
};

TEST(RendererFace, BuildsForAWindowAndPostsTheRendererOrItsText) {
  auto configured = std::make_shared<ov_gpu::SurfaceConfiguration>();
  // The outer optional tells whether `post` was called, the inner `expected` whether it brought a
  // renderer or a text.
  std::optional<std::expected<RendererHandle, std::string>> posted;
  const auto post = [&posted](std::expected<RendererHandle, std::string> made) { posted = std::move(made); };
  // Posts before it returns, so the result can be checked on the next line without waiting.
  device::create_renderer_blocking(FakeWindow(64, 48), 64, 48, 0, on_lavapipe(configured), post);
  ASSERT_TRUE(posted.has_value());
  ASSERT_TRUE(posted->has_value()) << posted->error();
  // Three steps: through the optional, the `expected` and the handle to the renderer.
  Renderer& r = ***posted;
  EXPECT_EQ(display_size(r), std::make_pair(64u, 48u));
  EXPECT_EQ(render_size(r), std::make_pair(64u, 48u));
  EXPECT_EQ(frame_number(r), 0u);
  EXPECT_FALSE(frames_stalled(r));
  EXPECT_FALSE(world_ready(r)) << "no world passes before their build";
  EXPECT_FALSE(pacer_start(r).offscreen);
  EXPECT_FALSE(draws_offscreen(r));
  EXPECT_EQ(adapter_info(r).name, adapter(r).info().name);
  EXPECT_EQ(adapter_info(r).device_type, device_type_of(adapter(r).info().device_type));
  EXPECT_THAT(offered_present_modes(r), ElementsAre(PresentMode::Fifo));

  set_present_mode(r, PresentMode::Fifo);
  EXPECT_EQ(present_mode(r), PresentMode::Fifo);
  EXPECT_EQ(configured->present_mode, ov_gpu::PresentMode::Fifo);
  resize(r, 0, 30);  // a zero side changes nothing
  EXPECT_EQ(display_size(r), std::make_pair(64u, 48u));
  resize(r, 32, 24);
  EXPECT_EQ(display_size(r), std::make_pair(32u, 24u));
  EXPECT_EQ(configured->width, 32u);

  // The renderer borrows the hook, so the hook has to live until it is dropped or the renderer is
  // gone.
  StillHook hook;
  install_latency_hook(r, hook, nullptr);
  EXPECT_EQ(latency_hook(r), &hook);
  drop_latency_hook(r);
  EXPECT_EQ(latency_hook(r), nullptr);

  // Destroys the first renderer, after which `r` must not be used, and empties the optional so
  // that the next check proves a second post.
  posted.reset();
  device::create_renderer_blocking(FakeWindow(8, 8, false), 8, 8, 0,
                                   on_lavapipe(std::make_shared<ov_gpu::SurfaceConfiguration>()), post);
  ASSERT_TRUE(posted.has_value());
  ASSERT_FALSE(posted->has_value());
  EXPECT_EQ(posted->error(), "surface: unavailable");
}

TEST(RendererFace, AnOffscreenRendererGetsNoPacerAndNoPresentModes) {
  auto made = renderer_new_offscreen(8, 8);
  ASSERT_TRUE(made.has_value()) << made.error();
  // The handle takes ownership from the `unique_ptr`; the face's calls then work on the renderer
  // it holds.
  const RendererHandle handle(std::move(*made));
  EXPECT_TRUE(pacer_start(*handle).offscreen);
  EXPECT_TRUE(offered_present_modes(*handle).empty());
  EXPECT_EQ(display_size(*handle), std::make_pair(8u, 8u));
}

TEST(TextureCompressionChoice, TakesTheFirstFamilyTheAdapterHas) {
  using F = ov_gpu::Features;
  struct Case {
    F features;
    TextureCompression expected;
  };
  // The order is BC, ASTC, ETC2: the first row has BC and ASTC and yields Bc. Timestamp features
  // have no say, so a set with nothing else yields Plain.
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

TEST(SceneSize, IsTheSmallerOfTheRenderSizeAndTheDynamicallyScaledDisplay) {
  struct Case {
    const char* name;
    std::pair<std::uint32_t, std::uint32_t> render;
    float dynamic_scale;
    std::pair<std::uint32_t, std::uint32_t> expected;
  };
  // The display is 1920 x 1080. In the third row it scales by 0.5 to 960 x 540, and the smaller
  // render size, 800 x 450, wins on both sides. In the last row 0 scales to 0 x 0 and is raised to
  // 1 x 1.
  const Case cases[] = {
      {"full size", {1920, 1080}, 1.0f, {1920, 1080}},
      {"half by dynamic scale", {1920, 1080}, 0.5f, {960, 540}},
      {"a smaller render size wins", {800, 450}, 0.5f, {800, 450}},
      {"never below 1", {1920, 1080}, 0.0f, {1, 1}},
  };
  for (const Case& c : cases) {
    // A bare record without a device is enough, because the scene size is worked out from the
    // configuration, the render size and the dynamic scale.
    Renderer r;
    r.output.configuration.width = 1920;
    r.output.configuration.height = 1080;
    r.render_size = c.render;
    r.dynamic_scale = c.dynamic_scale;
    EXPECT_EQ(r.scene_size(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace ov_render
