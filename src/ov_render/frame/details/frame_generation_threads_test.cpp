#include "ov_render/frame/details/frame_generation.hpp"

#include "ov_base/fatal.hpp"
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_render/core/vendor_services.hpp"
#include "ov_render/face/overlay/quads.hpp"
#include "ov_render/face/settings.hpp"
#include "ov_render/frame/details/frame.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/post/temporal/jitter.hpp"
#include "ov_render/testing/fake_framegen.hpp"
#include "ov_render/testing/quiet_services.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace ov_render {
namespace {
// Its own names: the unity build puts this file beside the other frame tests.
namespace slot_frames {

using namespace std::chrono_literals;

constexpr std::uint32_t kSide = 32;

// Runs `step` until `done` holds, for at most 20 s.
bool run_until(const std::function<bool()>& done, const std::function<void()>& step) {
  const auto limit = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    step();
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A white bar and a half-clear red square queued for the next frame.
void queue_interface(Renderer& r) {
  overlay::push_rect(r.overlay_quads, 2.0f, 4.0f, 12.0f, 6.0f, 0xffffffffu);
  overlay::push_rect(r.overlay_quads, 18.0f, 18.0f, 8.0f, 8.0f, 0x800000ffu);
}

class WindowOnItsThread : public RendererWindow {
 public:
  std::expected<NativeWindow, std::string> native_handles() const override { return X11Window{}; }
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override { return {kSide, kSide}; }
};

// A window surface whose pictures are one texture; used by the renderer and the worker in turn.
class CountingSurface : public OutputSurface {
 public:
  std::atomic<int> presents{0}, configures{0};
  std::atomic<std::uint32_t> width{0};

  ov_gpu::SurfaceCapabilities capabilities(const ov_gpu::Adapter&) const override {
    return {{ov_gpu::TextureFormat::Bgra8UnormSrgb, ov_gpu::TextureFormat::Bgra8Unorm},
            {ov_gpu::PresentMode::Immediate},
            {ov_gpu::CompositeAlphaMode::Opaque},
            ov_gpu::TextureUsage::RenderAttachment};
  }
  void configure(const ov_gpu::Device& device, const ov_gpu::SurfaceConfiguration& c) override {
    std::lock_guard lock(mutex_);
    texture_ = device.create_texture({"picture",
                                      {c.width, c.height, 1},
                                      1,
                                      1,
                                      c.format,
                                      ov_gpu::TextureUsage::RenderAttachment,
                                      ov_gpu::TextureFormat::Bgra8Unorm});
    width.store(c.width);
    configures.fetch_add(1);
  }
  ov_gpu::SurfaceTexture get_current_texture() override {
    std::lock_guard lock(mutex_);
    return {texture_, ov_gpu::SurfaceStatus::Good};
  }
  void present() override { presents.fetch_add(1); }

 private:
  std::mutex mutex_;
  ov_gpu::Texture texture_;
};

struct Windowed {
  CountingSurface* surface = nullptr;  // owned by the renderer (and a worker)
  std::unique_ptr<Renderer> renderer;
};

Windowed windowed_renderer(vendor::VendorServices* services = nullptr) {
  Windowed out;
  Construction construction;
  construction.vendor = services;
  construction.instance = [] {
    static vendor::StandInVendor vendor;
    return device::create_instance(vendor,
                                   [] { return ov_gpu::vk::Entry::from_lookup(ov_gpu::testing::loader_lookup()); });
  };
  construction.surface = [&out](const ov_gpu::Instance&,
                                const NativeWindow&) -> std::expected<std::unique_ptr<OutputSurface>, std::string> {
    auto surface = std::make_unique<CountingSurface>();
    out.surface = surface.get();
    return surface;
  };
  auto made = renderer_new(WindowOnItsThread(), kSide, kSide, 0, construction);
  if (!made) ov_base::fatal("frame generation tests: {}", made.error());
  out.renderer = std::move(*made);
  return out;
}

// With a window the worker "present" owns the surface: the renderer draws nothing until the worker's pipelines
// came, presents nothing itself, and each real frame is presented n + 1 times (the first one as n + 1 copies
// of the real picture). A resize reaches the surface through the worker; switching off waits for the worker
// to end and gives the surface back to the renderer.
TEST(FrameGenerationFrames, AWorkerPresentsEachFrameNPlusOneTimesAndGivesTheSurfaceBack) {
  Windowed w = windowed_renderer();
  Renderer& r = *w.renderer;
  frame(r, FrameInput{});
  ASSERT_EQ(w.surface->presents.load(), 1);

  set_frame_generation(r, 1);  // own 3x, run as own 2x: one made frame per real one
  ASSERT_TRUE(r.framegen.running);
  ASSERT_TRUE(r.framegen.running->thread);
  ASSERT_TRUE(r.output.presenting_link);
  framegen::FramegenState* s = r.framegen.running.get();
  EXPECT_EQ(s->made_frames, 1u);
  ASSERT_TRUE(run_until([&] { return s->last_handed_over >= 3; }, [&] {
    queue_interface(r);
    frame(r, FrameInput{});
  }));
  ASSERT_TRUE(run_until([&] { return w.surface->presents.load() >= 1 + 6; }, [] {}));
  EXPECT_EQ(w.surface->presents.load(), 1 + 6);  // nothing presented by the renderer itself

  // A resize is configured by the worker; frames wait for it, then carry on at the new size.
  const int configures = w.surface->configures.load();
  r.resize(kSide + 8, kSide);
  ASSERT_TRUE(run_until([&] { return s->last_handed_over >= 5; }, [&] { frame(r, FrameInput{}); }));
  EXPECT_EQ(w.surface->configures.load(), configures + 1);
  EXPECT_EQ(w.surface->width.load(), kSide + 8);
  EXPECT_EQ(s->resources->sizes.display.width, kSide + 8);

  set_frame_generation(r, framegen::kModeOff);
  EXPECT_TRUE(r.output.retiring);
  ASSERT_TRUE(run_until([&] { return !r.framegen.stopping; }, [&] { frame(r, FrameInput{}); }));
  EXPECT_FALSE(r.framegen.running);
  EXPECT_FALSE(r.output.presenting_link);
  EXPECT_FALSE(r.output.retiring);
  const int presents = w.surface->presents.load();
  frame(r, FrameInput{});
  EXPECT_EQ(w.surface->presents.load(), presents + 1);
  EXPECT_EQ(r.health->gpu_errors.load(), 0u);
}

// A worker that cannot be made leaves the renderer presenting by itself.
TEST(FrameGenerationFrames, WithoutItsThreadTheRendererKeepsPresenting) {
  Windowed w = windowed_renderer();
  Renderer& r = *w.renderer;
  framegen::ModeHost host = mode_host(r);
  host.spawn = [](std::function<void()>) { return std::optional<std::thread>{}; };
  framegen::set_mode(r.framegen, host, 0);
  ASSERT_TRUE(r.framegen.running);
  frame(r, FrameInput{});
  frame(r, FrameInput{});
  EXPECT_EQ(w.surface->presents.load(), 2);
  EXPECT_FALSE(r.output.presenting_link);
}

// A worker that ends before it sends its pipelines gives the surface back: the renderer presents by itself
// again, a resize reaches the surface, and the mode is not started anew each frame.
TEST(FrameGenerationFrames, AWorkerThatEndsBeforeItsPipelinesGivesTheSurfaceBack) {
  Windowed w = windowed_renderer();
  Renderer& r = *w.renderer;
  framegen::ModeHost host = mode_host(r);
  // The thread ends at once; below, the test leaves what a worker leaves as it ends: its channel closed and its
  // running flag cleared.
  host.spawn = [](std::function<void()>) { return std::optional<std::thread>(std::thread([] {})); };
  framegen::set_mode(r.framegen, host, 0);
  set_frame_generation(r, 0);  // the frame sync's call each frame: links the output to the worker
  ASSERT_TRUE(r.framegen.running);
  ASSERT_TRUE(r.output.presenting_link);
  framegen::FramegenState* s = r.framegen.running.get();
  frame(r, FrameInput{});
  EXPECT_EQ(w.surface->presents.load(), 0);  // the worker owns the surface until it answers
  s->messages->close();
  s->thread_running->store(false);

  frame(r, FrameInput{});
  EXPECT_EQ(w.surface->presents.load(), 1);
  EXPECT_FALSE(r.output.presenting_link);
  EXPECT_FALSE(s->thread);
  const int configures = w.surface->configures.load();
  r.resize(kSide + 8, kSide);
  EXPECT_EQ(w.surface->configures.load(), configures + 1);
  EXPECT_EQ(w.surface->width.load(), kSide + 8);
  set_frame_generation(r, 0);
  EXPECT_EQ(r.framegen.running.get(), s);  // the same state, no second worker
  EXPECT_FALSE(r.output.presenting_link);
  frame(r, FrameInput{});
  EXPECT_EQ(w.surface->presents.load(), 2);
  EXPECT_EQ(r.health->gpu_errors.load(), 0u);
}

// The stand-in's answers, with a frame generation of the test's own.
class FrameGenerationServices final : public testing::QuietServices {
 public:
  explicit FrameGenerationServices(vendor::VendorFrameGeneration& generation) : generation_(generation) {}
  vendor::VendorFrameGeneration* frame_generation() override { return &generation_; }

 private:
  vendor::VendorFrameGeneration& generation_;
};

// A DLSS mode asked of the renderer runs through the frame generation its vendor services gave: a world frame
// hands over its camera and the renderer's own depth and velocity targets, an interface frame the identity.
TEST(FrameGenerationFrames, ADlssModeRunsThroughTheVendorServicesFrameGeneration) {
  testing::FakeFrameGeneration fake;
  FrameGenerationServices services(fake);
  Windowed w = windowed_renderer(&services);
  Renderer& r = *w.renderer;
  set_frame_generation(r, 3);
  ASSERT_TRUE(r.framegen.running);
  framegen::FramegenState* s = r.framegen.running.get();
  EXPECT_EQ(s->effective, 3);
  FrameInput input;
  input.camera.view_proj = {1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, -1, 0, 0, 0.25f, 0};
  input.camera.eye = {1, 2, 3};
  // A jittered view, as a temporal upscaler asks (the direction of y shows only with a jitter).
  r.view_state.jitter_phases = 8;
  ASSERT_TRUE(run_until([&] { return s->last_handed_over >= 1; }, [&] { frame(r, input); }));
  // The world frame's jitter in render pixels, as the vendor upscaler is given it.
  const std::uint32_t phases = r.view_state.jitter_phases;
  ASSERT_EQ(phases, 8u);
  const std::array<float, 2> jitter = temporal::jitter_pixels(r.frame_counter, phases);
  ASSERT_TRUE(run_until([&] { return s->last_handed_over >= 2; }, [&] { interface_frame(r, InterfaceInput{}); }));
  ASSERT_EQ(fake.constants.size(), 2u);
  ASSERT_EQ(fake.tags.size(), 2u);
  EXPECT_TRUE(fake.constants[1].reset) << "an interface frame is never made into pictures with the one before";
  EXPECT_EQ(fake.constants[0].clip_from_world, input.camera.view_proj);
  EXPECT_EQ(fake.constants[0].camera_position, input.camera.eye);
  EXPECT_EQ(fake.constants[0].jitter, jitter) << phases << " phases";
  EXPECT_EQ(fake.constants[1].clip_from_world, (Mat4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_FLOAT_EQ(s->near_plane, 0.25f);
  EXPECT_FLOAT_EQ(s->half_fov_tangent, 0.5f);
  ASSERT_EQ(fake.resources.size(), 2u);
  EXPECT_EQ(fake.resources[0][0].texture.impl(), r.depth.impl());
  EXPECT_EQ(fake.resources[0][0].layout, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL);
  EXPECT_EQ(fake.resources[0][1].texture.impl(), r.velocity.impl());
  set_frame_generation(r, framegen::kModeOff);
  ASSERT_TRUE(run_until([&] { return !r.framegen.stopping; }, [&] { frame(r, FrameInput{}); }));
  EXPECT_EQ(fake.calls.back(), "free 1000");
  EXPECT_EQ(r.health->gpu_errors.load(), 0u);
}

}  // namespace slot_frames
}  // namespace
}  // namespace ov_render
