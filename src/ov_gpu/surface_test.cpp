/*
 * Runs window surfaces against an X window and the lavapipe driver and checks the status, size and
 * errors that come out of configuring, acquiring and presenting. `Presenting` bundles the window,
 * the device and the surface; a frame goes from `get_current_texture` through `clear` to
 * `present`, and the device's uncaptured errors collect in `gpu`, where a test reads them at the
 * end. Driver results that a test cannot bring about on demand are set through `SurfaceFaults`,
 * whose lookup the device is opened with. An acquired texture blocks the next acquire until it is
 * presented, so tests that only look at a status still present the frame.
 */
#include "ov_gpu/surface.hpp"

#include "ov_gpu/command.hpp"
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_gpu/testing/surface_faults.hpp"
#include "ov_gpu/testing/x_window.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ov_gpu {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// GTEST_SKIP returns from the function it stands in, so this has to be used in the test body
// itself, and before a `Presenting` is constructed, since that opens a window.
#define OV_NEEDS_DISPLAY() \
  if (!testing::XWindow::display_available()) GTEST_SKIP() << "no X display (scripts/test starts one)"

// A lavapipe device, a window and a surface on it. The window goes last: the driver still speaks to it
// while the device frees the last swapchain.
struct Presenting {
  testing::XWindow window;
  testing::Lavapipe gpu;
  Surface surface;

  // Passing the faults' lookup instead of the default one is what lets `force_acquire` and
  // `set_without_area` reach this device. The window is initialised first because it is declared
  // first, so its handles exist when the surface is made from them.
  explicit Presenting(std::uint32_t width = 320, std::uint32_t height = 240)
      : window(width, height), gpu(testing::Lavapipe::open(&testing::SurfaceFaults::lookup)) {
    auto made = Surface::create(gpu.instance, window.target());
    if (!made) ADD_FAILURE() << made.error();
    surface = *made;
  }
  // Forced results are not kept in this object, so they are reset here to stop one test's faults
  // from reaching the next. The body runs before the members are destroyed, so the teardown of the
  // device already happens without faults.
  ~Presenting() { testing::SurfaceFaults::reset(); }

  // The values are positional and follow the order of the fields in `SurfaceConfiguration`.
  // CopySrc is there for `first_texel`, and the linear view format lets `clear` write the sRGB
  // texture through either form. A latency of 2 asks for three swapchain images.
  SurfaceConfiguration config(std::uint32_t width, std::uint32_t height, PresentMode mode = PresentMode::AutoVsync) {
    return {TextureUsage::RenderAttachment | TextureUsage::CopySrc,
            TextureFormat::Bgra8UnormSrgb,
            width,
            height,
            mode,
            2,
            CompositeAlphaMode::Auto,
            {TextureFormat::Bgra8Unorm}};
  }

  // Clears the texture to `value` (every channel) through a view in `format`.
  void clear(const Texture& texture, TextureFormat format, double value) {
    // No draw is recorded: the clear happens as the pass loads its attachment, and Store keeps it.
    // The value passes through the view's format, not the texture's, so the same number can leave
    // different bytes.
    CommandEncoder encoder = gpu.device.create_command_encoder("clear surface");
    TextureView view = texture.create_view({"surface view", format});
    RenderPass pass = encoder.begin_render_pass(
        {"clear surface", {{view, LoadOp::Clear, StoreOp::Store, {value, value, value, value}}}});
    pass.end();
    gpu.queue.submit({encoder.finish()});
  }

  // The first texel of the texture, as stored (BGRA bytes).
  std::array<std::uint8_t, 4> first_texel(const Texture& texture) {
    // Rows in a buffer copy start at multiples of 256 bytes, so the row is rounded up: 320 texels
    // take 1280 bytes and stay 1280, while 321 would take 1284 and become 1536.
    const std::uint32_t row = (texture.size().width * 4 + 255) / 256 * 256;
    Buffer readback = gpu.device.create_buffer(
        {"surface readback", std::uint64_t{row} * texture.size().height, BufferUsage::MapRead | BufferUsage::CopyDst});
    CommandEncoder encoder = gpu.device.create_command_encoder("read surface");
    encoder.copy_texture_to_buffer({texture}, readback, {0, row, 0}, texture.size());
    gpu.queue.submit({encoder.finish()});
    bool mapped = false;
    // Mapping finishes in the callback, which runs by the time the waiting poll returns; until
    // then `mapped` must stay in scope, as it is captured by reference. If mapping fails the
    // result is four zeros.
    readback.map_async(MapMode::Read, 0, 4, [&](MapStatus s) { mapped = s == MapStatus::Success; });
    gpu.device.poll(PollType::Wait);
    std::array<std::uint8_t, 4> out{};
    if (mapped) std::memcpy(out.data(), readback.mapped_range(0, 4).data(), 4);
    return out;
  }
};

TEST(Surface, CreationFailsWithATextNamingWhatIsMissing) {
  testing::Lavapipe gpu = testing::Lavapipe::open();  // without Wayland's surface extension
  struct Case {
    Instance instance;
    SurfaceTarget target;
    const char* error;
  };
  // Only its address is used, as a non-null handle. Both cases therefore rely on `create` refusing
  // before it speaks to a display, and the test needs no X server.
  int not_a_display = 0;
  for (const Case& c :
       {Case{Instance::without_backend(), SurfaceTarget::xcb(&not_a_display, 1), "the instance has no Vulkan back end"},
        Case{gpu.instance, SurfaceTarget::wayland(&not_a_display, &not_a_display),
             "VK_KHR_wayland_surface is not enabled"}}) {
    auto made = Surface::create(c.instance, c.target);
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error(), c.error);
  }
}

TEST(Surface, OffersTheDriversFormatsInItsOrderAndFifo) {
  OV_NEEDS_DISPLAY();
  Presenting p;
  const SurfaceCapabilities caps = p.surface.get_capabilities(p.gpu.adapter);
  EXPECT_THAT(caps.formats, ElementsAre(TextureFormat::Bgra8UnormSrgb, TextureFormat::Bgra8Unorm));
  EXPECT_THAT(caps.present_modes, ::testing::Contains(PresentMode::Fifo));
  EXPECT_TRUE(has(caps.usages, TextureUsage::RenderAttachment | TextureUsage::CopySrc));
  EXPECT_THAT(caps.alpha_modes, ::testing::Not(IsEmpty()));
}

TEST(Surface, PresentsAHundredFramesInEveryOfferedModeAndBothViewFormats) {
  OV_NEEDS_DISPLAY();
  Presenting p;
  std::vector<PresentMode> modes = p.surface.get_capabilities(p.gpu.adapter).present_modes;
  // The capabilities list what the driver offers, so the two automatic modes, which are resolved
  // to one of those, are added by hand. Each mode configures the same surface again and so
  // replaces the previous swapchain.
  modes.push_back(PresentMode::AutoVsync);
  modes.push_back(PresentMode::AutoNoVsync);
  for (PresentMode mode : modes) {
    SCOPED_TRACE(static_cast<int>(mode));
    p.surface.configure(p.gpu.device, p.config(320, 240, mode));
    for (int frame = 0; frame < 100; ++frame) {
      SurfaceTexture t = p.surface.get_current_texture();
      ASSERT_EQ(t.status, SurfaceStatus::Good) << "frame " << frame;
      ASSERT_EQ(t.texture.size().width, 320u);
      // Even frames go through the sRGB view and odd ones through the linear view, so both are
      // used on a swapchain within the same run.
      p.clear(t.texture, frame % 2 == 0 ? TextureFormat::Bgra8UnormSrgb : TextureFormat::Bgra8Unorm, 0.25);
      p.surface.present();
    }
  }
  // Waits for the last submissions, so that an error they raise is in the list before it is
  // checked.
  p.gpu.device.poll(PollType::Wait);
  EXPECT_THAT(p.gpu.errors(), IsEmpty());
}

TEST(Surface, TheSrgbAndTheLinearViewStoreTheSameValueDifferently) {
  OV_NEEDS_DISPLAY();
  Presenting p;
  p.surface.configure(p.gpu.device, p.config(320, 240));
  struct Case {
    TextureFormat view;
    std::uint8_t stored;  // 0.5 as stored in the texture
  };
  // The linear view stores 0.5 * 255 = 127.5, rounded to 128. The sRGB view encodes first: 1.055 *
  // 0.5^(1/2.4) - 0.055 is about 0.735, and times 255 gives about 188. The check below allows a
  // difference of one for rounding.
  for (const Case& c : {Case{TextureFormat::Bgra8Unorm, 128}, Case{TextureFormat::Bgra8UnormSrgb, 188}}) {
    SurfaceTexture t = p.surface.get_current_texture();
    ASSERT_EQ(t.status, SurfaceStatus::Good);
    p.clear(t.texture, c.view, 0.5);
    const auto texel = p.first_texel(t.texture);
    EXPECT_NEAR(texel[0], c.stored, 1) << format_name(c.view);
    EXPECT_EQ(texel[3], 128) << "alpha is never sRGB-encoded";
    p.surface.present();
  }
  EXPECT_THAT(p.gpu.errors(), IsEmpty());
}

TEST(Surface, ASizeBeyondTheWindowIsClampedAndTheNextAcquireIsSuboptimal) {
  OV_NEEDS_DISPLAY();
  Presenting p(320, 240);
  // The window is 320 by 240, so both sides of the requested 640 by 360 are cut down, and
  // `configuration` returns the size used rather than the size asked for.
  p.surface.configure(p.gpu.device, p.config(640, 360));
  ASSERT_TRUE(p.surface.configuration());
  EXPECT_EQ(p.surface.configuration()->width, 320u);
  EXPECT_EQ(p.surface.configuration()->height, 240u);
  SurfaceTexture first = p.surface.get_current_texture();
  EXPECT_EQ(first.status, SurfaceStatus::Suboptimal);
  EXPECT_EQ(first.texture.size().width, 320u);
  p.surface.present();
  EXPECT_EQ(p.surface.get_current_texture().status, SurfaceStatus::Good) << "only the next acquire says it";
  p.surface.present();

  p.window.resize(640, 360);
  // With the window now as large as the request, nothing is clamped, so even the first acquire
  // after this is good.
  p.surface.configure(p.gpu.device, p.config(640, 360));
  for (int frame = 0; frame < 3; ++frame) {
    SurfaceTexture t = p.surface.get_current_texture();
    ASSERT_EQ(t.status, SurfaceStatus::Good);
    EXPECT_EQ(t.texture.size().width, 640u);
    EXPECT_EQ(t.texture.size().height, 360u);
    p.clear(t.texture, TextureFormat::Bgra8UnormSrgb, 1.0);
    p.surface.present();
  }
  EXPECT_THAT(p.gpu.errors(), IsEmpty());
}

TEST(Surface, EachAcquireResultBecomesItsStatus) {
  OV_NEEDS_DISPLAY();
  struct Case {
    VkResult result;
    SurfaceStatus status;
    bool texture;
    std::size_t errors;
  };
  const Case cases[] = {
      {VK_SUCCESS, SurfaceStatus::Good, true, 0},
      {VK_SUBOPTIMAL_KHR, SurfaceStatus::Suboptimal, true, 0},
      {VK_TIMEOUT, SurfaceStatus::Timeout, false, 0},
      {VK_NOT_READY, SurfaceStatus::Timeout, false, 0},
      {VK_ERROR_OUT_OF_DATE_KHR, SurfaceStatus::Outdated, false, 0},
      {VK_ERROR_SURFACE_LOST_KHR, SurfaceStatus::Lost, false, 0},
      {VK_ERROR_OUT_OF_HOST_MEMORY, SurfaceStatus::Validation, false, 1},
  };
  Presenting p;
  p.surface.configure(p.gpu.device, p.config(320, 240));
  for (const Case& c : cases) {
    SCOPED_TRACE(vk::result_name(c.result));
    // Applies to a single acquire: the one at the end of the loop body is expected to be good with
    // nothing reset in between.
    testing::SurfaceFaults::force_acquire(c.result);
    SurfaceTexture t = p.surface.get_current_texture();
    EXPECT_EQ(t.status, c.status);
    EXPECT_EQ(t.texture.valid(), c.texture);
    EXPECT_THAT(p.gpu.errors(), SizeIs(c.errors));
    // Emptied per case, so that `errors` counts only what this result caused and the final check
    // sees only later errors.
    p.gpu.clear_errors();
    // Suboptimal comes with a texture as success does, and it must be presented or the next
    // acquire would be a validation error. The other results leave nothing to present.
    if (t.texture.valid()) {
      p.clear(t.texture, TextureFormat::Bgra8UnormSrgb, 0.0);
      p.surface.present();
    }
    // The surface goes on after every one of them.
    ASSERT_EQ(p.surface.get_current_texture().status, SurfaceStatus::Good);
    p.surface.present();
  }
  EXPECT_THAT(p.gpu.errors(), IsEmpty());
}

TEST(Surface, ALostDeviceAtAcquireIsLostAndReportedOnce) {
  OV_NEEDS_DISPLAY();
  Presenting p;
  p.surface.configure(p.gpu.device, p.config(320, 240));
  testing::SurfaceFaults::force_acquire(VK_ERROR_DEVICE_LOST);
  EXPECT_EQ(p.surface.get_current_texture().status, SurfaceStatus::Lost);
  // The loss was forced for one acquire, but the device stays lost, so the second says so too
  // without adding another loss report.
  EXPECT_EQ(p.surface.get_current_texture().status, SurfaceStatus::Lost);
  const auto losses = p.gpu.losses();
  ASSERT_THAT(losses, SizeIs(1));
  EXPECT_EQ(losses[0].first, DeviceLostReason::Unknown);
}

TEST(Surface, ASurfaceWithoutAreaIsOccludedUntilItHasOne) {
  OV_NEEDS_DISPLAY();
  Presenting p;
  testing::SurfaceFaults::set_without_area(true);
  // Configuring while the surface has no area is no error, unlike asking for a zero size, which
  // `MisusesAreOneErrorEach` covers.
  p.surface.configure(p.gpu.device, p.config(320, 240));
  EXPECT_EQ(p.surface.get_current_texture().status, SurfaceStatus::Occluded);
  EXPECT_EQ(p.surface.get_current_texture().status, SurfaceStatus::Occluded);
  testing::SurfaceFaults::set_without_area(false);
  // Good without another `configure`: the configuration given while there was no area still holds
  // once there is one.
  SurfaceTexture t = p.surface.get_current_texture();
  EXPECT_EQ(t.status, SurfaceStatus::Good);
  p.clear(t.texture, TextureFormat::Bgra8UnormSrgb, 0.0);
  p.surface.present();
  EXPECT_THAT(p.gpu.errors(), IsEmpty());
}

TEST(Surface, MisusesAreOneErrorEach) {
  OV_NEEDS_DISPLAY();
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; they get the shared
    // fixture as an argument. Each case starts in the state the previous one left.
    void (*misuse)(Presenting&);
    const char* error;
  };
  const Case cases[] = {
      {"a view format that is no form of the format",
       [](Presenting& p) {
         SurfaceConfiguration c = p.config(320, 240);
         c.view_formats = {TextureFormat::Rgba8Unorm};
         p.surface.configure(p.gpu.device, c);
       },
       "view format"},
      {"a format the surface does not offer",
       [](Presenting& p) {
         SurfaceConfiguration c = p.config(320, 240);
         c.format = TextureFormat::Rgba32Float;
         // The linear BGRA view is no form of Rgba32Float, so leaving it in could raise the view
         // format error in place of the one wanted here.
         c.view_formats = {};
         p.surface.configure(p.gpu.device, c);
       },
       "is not offered"},
      {"a size without area", [](Presenting& p) { p.surface.configure(p.gpu.device, p.config(0, 600)); }, "no area"},
      {"two acquires without a present",
       [](Presenting& p) {
         p.surface.configure(p.gpu.device, p.config(320, 240));
         SurfaceTexture first = p.surface.get_current_texture();
         // The refused acquire does not take the first texture away: it can still be cleared and
         // presented, and the case ends with just the one error.
         EXPECT_EQ(p.surface.get_current_texture().status, SurfaceStatus::Validation);
         p.clear(first.texture, TextureFormat::Bgra8UnormSrgb, 0.0);
         p.surface.present();
       },
       "not presented"},
      {"a present without an acquire",
       [](Presenting& p) {
         p.surface.configure(p.gpu.device, p.config(320, 240));
         p.surface.present();
       },
       "no surface texture"},
  };
  Presenting p;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.gpu.clear_errors();
    c.misuse(p);
    const std::vector<std::string> errors = p.gpu.errors();
    ASSERT_THAT(errors, SizeIs(1));
    EXPECT_THAT(errors[0], HasSubstr(c.error));
  }
  // A refused configuration leaves the surface unconfigured: acquires say so until the next good one.
  SurfaceConfiguration bad = p.config(320, 240);
  bad.view_formats = {TextureFormat::Rgba8Unorm};
  // The last case left a good configuration in force, so the checks below show that a refused one
  // removes it rather than falling back to it.
  p.surface.configure(p.gpu.device, bad);
  EXPECT_FALSE(p.surface.configuration());
  EXPECT_EQ(p.surface.get_current_texture().status, SurfaceStatus::Validation);
}

TEST(Surface, ASurfaceTextureOutlivesItsSwapchain) {
  OV_NEEDS_DISPLAY();
  Presenting p;
  p.surface.configure(p.gpu.device, p.config(320, 240));
  SurfaceTexture t = p.surface.get_current_texture();
  ASSERT_EQ(t.status, SurfaceStatus::Good);
  TextureView view = t.texture.create_view({"kept", TextureFormat::Bgra8Unorm});
  p.surface.configure(p.gpu.device, p.config(320, 240));  // drops the acquired texture's swapchain
  p.surface.unconfigure();
  // One for each `configure`; `unconfigure` makes none.
  EXPECT_EQ(testing::SurfaceFaults::swapchains_made(), 2u);
  EXPECT_TRUE(view.valid());
  EXPECT_EQ(t.texture.size().width, 320u);
  // The texture goes first, so for a moment the view alone refers to the image of a swapchain the
  // surface has already dropped.
  t = {};
  view = {};
  p.gpu.device.poll(PollType::Wait);
  EXPECT_THAT(p.gpu.errors(), IsEmpty());
}

}  // namespace
}  // namespace ov_gpu
