/*
 * Draws whole frames without a world on the lavapipe software driver, and checks the spans,
 * counters, presents and CPU time they leave in the renderer. `make_renderer` passes its own
 * instance and surface makers through `Construction`, so no real window is needed, and it keeps a
 * pointer to the surface for the tests to steer. The last test is a plain table for the texture
 * detail bias and needs no device.
 */
#include "ov_render/frame.hpp"

#include "ov_render/vendor_services.hpp"

#include <ov_base/fatal.hpp>
#include <ov_gpu/testing/lavapipe.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ov_render {
namespace {

using ::testing::ElementsAre;

// The handles can stay empty because the surface maker in `make_renderer` ignores them; the size
// matches the one given to `renderer_new`.
class WindowOnItsThread : public RendererWindow {
 public:
  std::expected<NativeWindow, std::string> native_handles() const override { return X11Window{}; }
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override { return {16, 16}; }
};

// A surface whose pictures are one offscreen texture; `skip` makes the acquire give none.
class OffscreenSurface : public OutputSurface {
 public:
  bool skip = false;
  int presents = 0;

  std::optional<SurfaceCapabilities> capabilities(const ov_gpu::Adapter&) const override {
    return SurfaceCapabilities{{ov_gpu::TextureFormat::Bgra8UnormSrgb, ov_gpu::TextureFormat::Bgra8Unorm}, true};
  }
  void configure(const ov_gpu::Device& device, const SurfaceConfiguration& c) override {
    // The last entry names the linear format because `acquire` makes a second view of this same
    // texture in it, beside the view in the configured format.
    texture_ = device.create_texture({"picture",
                                      {c.width, c.height, 1},
                                      1,
                                      1,
                                      c.format,
                                      ov_gpu::TextureUsage::RenderAttachment,
                                      ov_gpu::TextureFormat::Bgra8Unorm});
  }
  std::optional<AcquiredFrame> acquire() override {
    // Leaves before any view is made, so a skipped frame has nothing to draw into or present.
    if (skip) return std::nullopt;
    ov_gpu::TextureViewDescriptor linear;
    linear.format = ov_gpu::TextureFormat::Bgra8Unorm;
    return AcquiredFrame{texture_.create_view(), texture_.create_view(linear)};
  }
  void present() override { ++presents; }

 private:
  ov_gpu::Texture texture_;
};

struct Fixture {
  // Valid only as long as `renderer` lives.
  OffscreenSurface* surface = nullptr;  // owned by the renderer
  std::unique_ptr<Renderer> renderer;
};

Fixture make_renderer() {
  Fixture out;
  Construction construction;
  construction.instance = [] {
    // Static, so that the vendor outlives the call that makes the instance.
    static vendor::StandInVendor vendor;
    return device::create_instance(vendor,
                                   [] { return ov_gpu::vk::Entry::from_lookup(ov_gpu::testing::loader_lookup()); });
  };
  construction.surface = [&out](const ov_gpu::Instance&,
                                const NativeWindow&) -> std::expected<std::unique_ptr<OutputSurface>, std::string> {
    auto surface = std::make_unique<OffscreenSurface>();
    // Noted before the ownership moves to the renderer; afterwards this pointer is the tests' only
    // way to set `skip` or read `presents`.
    out.surface = surface.get();
    return surface;
  };
  auto made = renderer_new(WindowOnItsThread(), 16, 16, 0, construction);
  // The result is dereferenced on the next line, so a failed construction has to end the run here.
  if (!made) ov_base::fatal("frame tests: {}", made.error());
  out.renderer = std::move(*made);
  return out;
}

std::vector<std::string> span_names(const FrameStats& stats) {
  std::vector<std::string> names;
  for (const auto& span : stats.cpu_spans) names.push_back(span.name);
  return names;
}

TEST(Frame, AWorldlessFrameRecordsItsSpansInOrderAndPresents) {
  Fixture f = make_renderer();
  frame(*f.renderer, FrameInput{});
  f.renderer->device.poll(ov_gpu::PollType::Wait);
  // `ElementsAre` checks order and number as well as names, so a span added to the frame, moved or
  // renamed has to be changed here too.
  EXPECT_THAT(span_names(f.renderer->stats),
              ElementsAre("acquire", "shadow plan", "prepare", "mirror plan", "models prepare", "shadows", "mirror",
                          "passes", "water to post", "submit", "present"));
  EXPECT_EQ(f.renderer->frame_counter, 1u);
  EXPECT_EQ(f.renderer->frame_number, 1u);
  EXPECT_EQ(f.surface->presents, 1);
  EXPECT_EQ(f.renderer->stats.counts.passes, 1u);  // the interim clear
  EXPECT_DOUBLE_EQ(f.renderer->stats.interval_ms, 16.7);
}

// The first frame is drawn so that there are statistics to lose; the second gets no picture and
// must leave them, and both counters, at their values from the first.
TEST(Frame, ASkippedAcquireChangesNoCounterAndKeepsTheLastStatistics) {
  Fixture f = make_renderer();
  frame(*f.renderer, FrameInput{});
  const std::vector<std::string> before = span_names(f.renderer->stats);
  f.surface->skip = true;
  frame(*f.renderer, FrameInput{});
  EXPECT_EQ(f.renderer->frame_counter, 1u);
  EXPECT_EQ(f.renderer->frame_number, 1u);
  EXPECT_EQ(f.surface->presents, 1);
  EXPECT_EQ(span_names(f.renderer->stats), before);
  // Taking the counts also checks that neither frame leaves work behind that would be added to the
  // next frame's numbers.
  EXPECT_EQ(timing::take_frame_counts(), timing::FrameCounts{});
}

TEST(Frame, CpuTimeLeavesOutAcquireAndPresentAndAddsTheApplicationsTime) {
  Fixture f = make_renderer();
  f.renderer->app_ms = 5.0;
  frame(*f.renderer, FrameInput{});
  // Starts from the application's 5 ms. With acquire at 2 ms, shadows at 1 ms and submit at 3 ms,
  // the expected time would be 5 + 1 + 3 = 9 ms.
  double expected = 5.0;
  for (const auto& span : f.renderer->stats.cpu_spans) {
    if (span.name != "acquire" && span.name != "present") expected += span.ms;
  }
  EXPECT_DOUBLE_EQ(f.renderer->stats.cpu_ms, expected);
}

TEST(LodBias, FollowsTheSceneWidthOverTheDisplayWidth) {
  struct Case {
    const char* name;
    std::uint32_t render_width, display_width;
    float render_scale, dynamic_scale, previous, expected;
  };
  // The expected bias is log2(scene width / display width), the scene width being the smaller of
  // the render width and display width × dynamic scale. For 960 and 1920 × 0.25 = 480 that is
  // log2(480 / 1920) = −2. Only a render scale above 1 returns the previous bias; the full-size
  // case gives 0 although 0.5 came before.
  const Case cases[] = {
      {"half the display by dynamic scale", 1920, 1920, 1.0f, 0.5f, 0.0f, -1.0f},
      {"full size", 1920, 1920, 1.0f, 1.0f, 0.5f, 0.0f},
      {"render scale below 1 sets the width", 960, 1920, 0.5f, 1.0f, 0.0f, -1.0f},
      {"the smaller of render and dynamic widths", 960, 1920, 0.5f, 0.25f, 0.0f, -2.0f},
      {"a render scale above 1 keeps the bias", 3840, 1920, 2.0f, 0.5f, 0.25f, 0.25f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(lod_bias_for(c.render_width, c.display_width, c.render_scale, c.dynamic_scale, c.previous),
                    c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace ov_render
