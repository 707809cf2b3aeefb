/*
 * Runs the output functions on a software device, against a real X window whose driver results can
 * be forced, and checks which frames come back and how many swapchains are made. `WindowOutput`
 * opens window, device and output, and its `frame` acquires, draws an empty pass and presents. The
 * swapchain count shows when the surface was configured: 0 means it was left alone or left to a
 * worker. The forced results are static state, so they are reset around each `WindowOutput`. The
 * offscreen test needs no window and runs without a display.
 */
#include "ov_render/core/output.hpp"

#include "ov_gpu/command.hpp"
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_gpu/testing/surface_faults.hpp"
#include "ov_gpu/testing/x_window.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ov_render {
namespace {

using ov_gpu::TextureFormat;
using ov_gpu::testing::SurfaceFaults;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = FrameTarget::Kind;

// GTEST_SKIP returns from the function it is written in, so this has to stand in the test body
// itself, before the `WindowOutput` that would open a window.
#define OV_OUTPUT_NEEDS_DISPLAY() \
  if (!ov_gpu::testing::XWindow::display_available()) GTEST_SKIP() << "no X display (scripts/test starts one)"

// A window output on lavapipe whose driver the test can make misbehave. The window goes last: the driver
// still speaks to it while the device frees the last swapchain.
struct WindowOutput {
  ov_gpu::testing::XWindow window;
  ov_gpu::testing::Lavapipe gpu;
  // Declared last and so destroyed first, before the device its surface was configured with.
  Output output;

  explicit WindowOutput(std::uint32_t width = 320, std::uint32_t height = 240)
      : window(width, height), gpu(ov_gpu::testing::Lavapipe::open(&SurfaceFaults::lookup)) {
    auto surface = ov_gpu::Surface::create(gpu.instance, window.target());
    // A constructor cannot use the ASSERT macros, which return a value; the failure is recorded
    // and `output` stays without a surface.
    if (!surface) {
      ADD_FAILURE() << surface.error();
      return;
    }
    auto made = window_output(gpu_output_surface(*surface), gpu.adapter, gpu.device, width, height);
    if (!made) {
      ADD_FAILURE() << made.error();
      return;
    }
    output = std::move(*made);
    // Drops the swapchain made by the construction from the count, so tests count from 0.
    SurfaceFaults::reset();
  }
  ~WindowOutput() { SurfaceFaults::reset(); }

  // Acquires and, when there is a frame, presents it.
  Kind frame() {
    FrameTarget target = acquire(output, gpu.device);
    const Kind kind = target.kind;
    if (kind == Kind::Surface) {
      ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("frame");
      encoder.begin_render_pass({.label = "frame", .color_attachments = {{target.view}}}).end();
      gpu.queue.submit({encoder.finish()});
      present(output, target, nullptr);
    }
    return kind;
  }
};

// Records the markers it is sent.
struct RecordingHook final : LatencyHook {
  // Must not be 0 for markers to arrive: `send_marker` sends none then.
  std::uint64_t id = 7;
  std::vector<std::uint32_t> markers;
  std::uint64_t frame_id() const override { return id; }
  void marker(std::uint64_t frame, std::uint32_t marker) override {
    EXPECT_EQ(frame, id);
    markers.push_back(marker);
  }
};

TEST(Output, ViewFormatsListTheOtherFormsOnly) {
  struct Case {
    TextureFormat format;
    std::vector<TextureFormat> views;
  };
  // The third case is both its own sRGB and its own linear form, so nothing is listed.
  for (const Case& c :
       {Case{TextureFormat::Bgra8Unorm, {TextureFormat::Bgra8UnormSrgb}},
        Case{TextureFormat::Bgra8UnormSrgb, {TextureFormat::Bgra8Unorm}}, Case{TextureFormat::Rgba16Float, {}}}) {
    EXPECT_EQ(view_formats_of(c.format), c.views) << ov_gpu::format_name(c.format);
  }
}

TEST(Output, AWindowOutputTakesTheFirstOfferedFormatAndItsTwoForms) {
  OV_OUTPUT_NEEDS_DISPLAY();
  WindowOutput w;
  const ov_gpu::SurfaceConfiguration& c = w.output.configuration;
  EXPECT_EQ(c.format, TextureFormat::Bgra8UnormSrgb);
  EXPECT_EQ(c.usage, ov_gpu::TextureUsage::RenderAttachment);
  EXPECT_EQ(c.present_mode, ov_gpu::PresentMode::AutoVsync);
  EXPECT_EQ(c.desired_maximum_frame_latency, 2u);
  // The offered format is already the sRGB form, so only the linear one is a further view format.
  EXPECT_THAT(c.view_formats, ElementsAre(TextureFormat::Bgra8Unorm));
  EXPECT_EQ(w.output.srgb_view_format, TextureFormat::Bgra8UnormSrgb);
  EXPECT_EQ(w.output.linear_view_format, TextureFormat::Bgra8Unorm);
  EXPECT_EQ(display_size(w.output), std::make_pair(320u, 240u));
  EXPECT_EQ(w.frame(), Kind::Surface);
  EXPECT_THAT(w.gpu.errors(), IsEmpty());
}

TEST(Output, AResizeWithAZeroSideChangesNothing) {
  OV_OUTPUT_NEEDS_DISPLAY();
  WindowOutput w;
  for (auto [width, height] : {std::pair{0u, 600u}, std::pair{600u, 0u}, std::pair{0u, 0u}}) {
    EXPECT_FALSE(resize(w.output, w.gpu.device, width, height));
    EXPECT_EQ(display_size(w.output), std::make_pair(320u, 240u));
  }
  // The zero side is refused before the surface is touched, so no swapchain is made.
  EXPECT_EQ(SurfaceFaults::swapchains_made(), 0u);
  EXPECT_EQ(w.frame(), Kind::Surface);
}

TEST(Output, AResizeGivesFramesOfTheNewSize) {
  OV_OUTPUT_NEEDS_DISPLAY();
  WindowOutput w(320, 240);
  // The window takes the size first, so that the configuration matches it and the acquire below is
  // good, not suboptimal.
  w.window.resize(640, 360);
  EXPECT_TRUE(resize(w.output, w.gpu.device, 640, 360));
  EXPECT_EQ(SurfaceFaults::swapchains_made(), 1u);
  FrameTarget target = acquire(w.output, w.gpu.device);
  ASSERT_EQ(target.kind, Kind::Surface);
  EXPECT_EQ(target.texture.size().width, 640u);
  EXPECT_EQ(target.texture.size().height, 360u);
  EXPECT_FALSE(w.output.reconfigure);
  present(w.output, target, nullptr);
  EXPECT_EQ(display_size(w.output), std::make_pair(640u, 360u));
  EXPECT_THAT(w.gpu.errors(), IsEmpty());
}

TEST(Output, EachSurfaceStatusGivesItsFrameReconfigurationAndLog) {
  OV_OUTPUT_NEEDS_DISPLAY();
  struct Case {
    const char* name;
    VkResult result;
    // Splits one driver result in two: out of date reads as occluded when the window has no area
    // and as outdated otherwise.
    bool without_area;
    Kind kind;
    bool reconfigure_flag;
    // Suboptimal stays at 0 here, since it only raises the flag; outdated and lost configure at
    // once.
    std::uint32_t swapchains;  // made by this acquire
    std::vector<std::string> logged;
  };
  const Case cases[] = {
      {"good", VK_SUCCESS, false, Kind::Surface, false, 0, {}},
      {"suboptimal", VK_SUBOPTIMAL_KHR, false, Kind::Surface, true, 0, {}},
      {"timeout", VK_TIMEOUT, false, Kind::None, false, 0, {"DEBUG ov_render: frame skipped: timeout"}},
      {"occluded", VK_ERROR_OUT_OF_DATE_KHR, true, Kind::None, false, 0, {"DEBUG ov_render: frame skipped: occluded"}},
      {"outdated", VK_ERROR_OUT_OF_DATE_KHR, false, Kind::None, false, 1, {}},
      {"lost", VK_ERROR_SURFACE_LOST_KHR, false, Kind::None, false, 1, {}},
      {"validation error",
       VK_ERROR_UNKNOWN,
       false,
       Kind::None,
       false,
       0,
       {"DEBUG ov_render: frame skipped: validation error"}},
  };
  // One output serves all the cases in turn, so each has to leave it able to give a good frame.
  WindowOutput w;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceFaults::reset();
    SurfaceFaults::force_acquire(c.result);
    SurfaceFaults::set_without_area(c.without_area);
    ov_platform::testing::CapturingLogger logger;
    FrameTarget target = acquire(w.output, w.gpu.device);
    // The area is given back before the follow-up frame, which must not be occluded.
    SurfaceFaults::set_without_area(false);
    EXPECT_EQ(target.kind, c.kind);
    EXPECT_EQ(w.output.reconfigure, c.reconfigure_flag);
    EXPECT_EQ(SurfaceFaults::swapchains_made(), c.swapchains);
    EXPECT_EQ(logger.records(), c.logged);
    if (target.kind == Kind::Surface) {
      EXPECT_TRUE(target.view.valid());
      EXPECT_TRUE(target.linear_view.valid());
      ov_gpu::CommandEncoder encoder = w.gpu.device.create_command_encoder("frame");
      // Draws through the linear view, where `frame` uses the sRGB one, so both views are tried as
      // attachments.
      encoder.begin_render_pass({.label = "frame", .color_attachments = {{target.linear_view}}}).end();
      w.gpu.queue.submit({encoder.finish()});
      present(w.output, target, nullptr);
    }
    // The next acquire reconfigures first when asked to, and gives a frame.
    SurfaceFaults::reset();
    EXPECT_EQ(w.frame(), Kind::Surface);
    // The count was reset just above: suboptimal makes its swapchain now, while outdated and lost
    // made theirs in the first acquire.
    EXPECT_EQ(SurfaceFaults::swapchains_made(), c.reconfigure_flag ? 1u : 0u);
    EXPECT_FALSE(w.output.reconfigure);
    w.gpu.clear_errors();
  }
}

TEST(Output, ClearFrameSendsMarkersAroundThePresentAndCountsUntilAFrameIsDone) {
  OV_OUTPUT_NEEDS_DISPLAY();
  WindowOutput w;
  DeviceHealth health;
  RecordingHook hook;
  const auto now = std::chrono::steady_clock::now();
  clear_frame(w.output, w.gpu.device, w.gpu.queue, health, &hook, now);
  EXPECT_THAT(hook.markers, ElementsAre(4u, 5u, 6u));
  EXPECT_EQ(health.submissions, 1u);
  EXPECT_EQ(health.first_submission, now);
  // Waits for the submitted clear to finish, without which `done` might still be false.
  w.gpu.device.poll(ov_gpu::PollType::Wait);
  w.gpu.device.poll(ov_gpu::PollType::Poll);
  EXPECT_TRUE(health.done->load());
  hook.id = 0;  // no low-latency frame: no markers
  clear_frame(w.output, w.gpu.device, w.gpu.queue, health, &hook, now);
  EXPECT_THAT(hook.markers, ElementsAre(4u, 5u, 6u));
  EXPECT_EQ(health.submissions, 1u) << "counting stops once a frame is done";
  EXPECT_THAT(w.gpu.errors(), IsEmpty());
}

TEST(Output, ClearFrameOnAnOutdatedSurfaceReconfiguresAndDrawsNothing) {
  OV_OUTPUT_NEEDS_DISPLAY();
  WindowOutput w;
  DeviceHealth health;
  RecordingHook hook;
  SurfaceFaults::force_acquire(VK_ERROR_OUT_OF_DATE_KHR);
  clear_frame(w.output, w.gpu.device, w.gpu.queue, health, &hook, std::chrono::steady_clock::now());
  // `clear_frame` reconfigures in the same call and returns before it submits, hence no markers
  // and no submission.
  EXPECT_EQ(SurfaceFaults::swapchains_made(), 1u);
  EXPECT_THAT(hook.markers, IsEmpty());
  EXPECT_EQ(health.submissions, 0u);
  SurfaceFaults::force_acquire(VK_SUBOPTIMAL_KHR);
  clear_frame(w.output, w.gpu.device, w.gpu.queue, health, &hook, std::chrono::steady_clock::now());
  EXPECT_EQ(health.submissions, 1u) << "a suboptimal surface still clears";
  // Left set for the next `acquire`; `clear_frame` does not reconfigure for it itself.
  EXPECT_TRUE(w.output.reconfigure);
}

TEST(Output, ThroughAPresentingLinkTheWorkerConfiguresTheSurface) {
  OV_OUTPUT_NEEDS_DISPLAY();
  WindowOutput w;
  auto share = std::make_shared<SurfaceShare>();
  int wakes = 0;
  // Takes the worker's place: it counts the wakes and configures nothing, so a swapchain made here
  // could only come from the renderer's side.
  w.output.presenting_link = PresentingLink{share, [&] { ++wakes; }};
  w.window.resize(400, 300);
  EXPECT_TRUE(resize(w.output, w.gpu.device, 400, 300));
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(share->generation.load(), 1u);
  EXPECT_EQ(share->configuration.width, 400u);
  EXPECT_EQ(SurfaceFaults::swapchains_made(), 0u) << "the worker configures it";

  // An empty function makes `apply_surface_config` fall through: it publishes a second time, then
  // configures directly.
  w.output.presenting_link->wake_worker = nullptr;  // a link without a running worker
  apply_surface_config(w.output, w.gpu.device);
  EXPECT_EQ(share->generation.load(), 2u);
  EXPECT_EQ(SurfaceFaults::swapchains_made(), 1u);
}

TEST(Output, WhileAFrameGenerationIsRetiredTheSurfaceIsLeftAlone) {
  OV_OUTPUT_NEEDS_DISPLAY();
  WindowOutput w;
  // No link is set, so the flag alone has to hold back both the resize and the outdated acquire.
  w.output.retiring = true;
  w.window.resize(400, 300);
  EXPECT_TRUE(resize(w.output, w.gpu.device, 400, 300));
  // The new size is stored all the same, ready for when the retiring ends.
  EXPECT_EQ(display_size(w.output), std::make_pair(400u, 300u));
  SurfaceFaults::force_acquire(VK_ERROR_OUT_OF_DATE_KHR);
  EXPECT_EQ(acquire(w.output, w.gpu.device).kind, Kind::None);
  EXPECT_EQ(SurfaceFaults::swapchains_made(), 0u);
}

TEST(Output, AnOffscreenOutputResizesItsTextureAndIsNeverCleared) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  Output output = offscreen_output(gpu.device, 64, 32);
  FrameTarget target = acquire(output, gpu.device);
  ASSERT_EQ(target.kind, Kind::Offscreen);
  EXPECT_TRUE(target.view.valid());
  EXPECT_TRUE(target.linear_view.valid());
  // Refused for its zero side, although construction would raise it to 1.
  EXPECT_FALSE(resize(output, gpu.device, 0, 600));
  EXPECT_EQ(display_size(output), std::make_pair(64u, 32u));
  EXPECT_TRUE(resize(output, gpu.device, 128, 64));
  EXPECT_EQ(display_size(output), std::make_pair(128u, 64u));
  // A fresh acquire is needed to see the new texture: `target` still holds the old 64 × 32 one.
  EXPECT_EQ(acquire(output, gpu.device).texture.size().width, 128u);
  DeviceHealth health;
  clear_frame(output, gpu.device, gpu.queue, health, nullptr, std::chrono::steady_clock::now());
  EXPECT_EQ(health.submissions, 0u);
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

}  // namespace
}  // namespace ov_render
