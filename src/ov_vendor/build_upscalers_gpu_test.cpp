// The game's upscaler path with a vendor context: an offscreen renderer choosing XeSS sends its creation to
// the vendor thread, which makes a real `XessUpscaler` on a scripted libxess, and the renderer's frames
// evaluate it with the Vulkan images of its own targets.
#include "ov_vendor/build_upscalers.hpp"

#include "ov_gpu/raw.hpp"
#include "ov_render/face/settings.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/details/upscaler.hpp"
#include "ov_render/passes/post/temporal/jitter.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/temporal.hpp"
#include "ov_vendor/xess.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace ov_vendor {
namespace {

// The dispatches the scripted libxess was given; the contexts it made and has not destroyed.
struct Dispatches {
  std::mutex mutex;  // guards both
  std::vector<xess::ExecuteParams> seen;
  int contexts = 0;
};
Dispatches* dispatches = nullptr;

xess::XessResult create_context(VkInstance, VkPhysicalDevice, VkDevice, xess::Context* context) {
  std::lock_guard lock(dispatches->mutex);
  ++dispatches->contexts;
  *context = dispatches;
  return 0;
}
xess::XessResult destroy_context(xess::Context) {
  std::lock_guard lock(dispatches->mutex);
  --dispatches->contexts;
  return 0;
}
xess::XessResult execute(xess::Context, VkCommandBuffer, const void* parameters) {
  std::lock_guard lock(dispatches->mutex);
  dispatches->seen.push_back(*static_cast<const xess::ExecuteParams*>(parameters));
  return 0;
}
xess::XessResult succeed_context(xess::Context) { return 0; }
xess::XessResult logging(xess::Context, std::uint32_t, void (*)(const char*, std::uint32_t)) { return 0; }
xess::XessResult pipelines(xess::Context, VkPipelineCache, bool, std::uint32_t) { return 0; }
xess::XessResult init(xess::Context, const void*) { return 0; }
xess::XessResult velocity_scale(xess::Context, float, float) { return 0; }

TEST(VendorUpscalerPath, ARendererChoosingXessEvaluatesTheVendorThreadsObjectOnItsOwnTargets) {
  Dispatches scripted;
  dispatches = &scripted;
  xess::XessApi api;
  api.version = {2, 0, 1};
  api.create_context = &create_context;
  api.destroy_context = &destroy_context;
  api.execute = &execute;
  api.is_optimal_driver = &succeed_context;
  api.set_logging_callback = &logging;
  api.build_pipelines = &pipelines;
  api.init = &init;
  api.set_velocity_scale = &velocity_scale;
  const xess::Table table = api;
  VendorUpscalerState state;
  state.available = kAvailableXess;
  state.makers.xess = [&table](CreateRequest request) { return xess::create(std::move(request), table); };
  // Declared first, so that it outlives the renderer, which hands its objects back to it as it ends.
  BuildUpscalers build(std::move(state));

  std::unique_ptr<ov_render::Renderer> r = ov_render::testing::offscreen_renderer(64, 48);
  ov_render::temporal::PictureFeed feed(*r);
  r->chain.vendor_upscalers = &build;
  r->chain.upscaler = ov_render::UpscalerKind::Xess;
  ov_render::RenderQuality q = r->quality;
  q.render_scale = 1.0f;
  ov_render::apply_quality(*r, q);
  ov_render::upscaler::vendor_upscale(*r, false);  // the chosen kind at this scale, as a new scale configures it
  ASSERT_TRUE(r->chain.vendor.pending.has_value());
  const auto flat = [](float, float) { return 0.5f; };
  // The creation runs on the vendor thread: frames go on with the own path until its answer is taken.
  std::uint32_t counter = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (r->chain.vendor.instance == nullptr && std::chrono::steady_clock::now() < until) {
    const bool cut = counter == 0;
    (void)feed.frame(counter++, cut, flat);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_NE(r->chain.vendor.instance, nullptr) << r->chain.vendor.status.value_or("no answer");
  const std::uint64_t submissions = r->chain.mid_frame_submissions;
  (void)feed.frame(counter, false, flat);
  r->device.poll(ov_gpu::PollType::Wait);
  EXPECT_EQ(r->chain.mid_frame_submissions, submissions + 1);
  {
    std::lock_guard lock(scripted.mutex);
    ASSERT_FALSE(scripted.seen.empty());
    const xess::ExecuteParams& p = scripted.seen.back();
    EXPECT_EQ(p.colour.image, *ov_gpu::native_image(r->chain.post->graded.texture));
    EXPECT_EQ(p.depth.image, *ov_gpu::native_image(r->depth));
    EXPECT_EQ(p.velocity.image, *ov_gpu::native_image(r->velocity));
    EXPECT_EQ(p.output.image, *ov_gpu::native_image(r->chain.vendor.output));
    EXPECT_EQ(p.output.width, 64u);
    EXPECT_EQ(p.input_width, 64u);
    EXPECT_EQ(p.input_height, 48u);
    const auto jitter = ov_render::temporal::jitter_pixels(counter, r->view_state.jitter_phases);
    EXPECT_EQ(p.jitter_x, jitter[0]);
    EXPECT_EQ(p.jitter_y, jitter[1]);
  }
  EXPECT_EQ(r->chain.vendor.status, std::nullopt);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);

  // The own upscaler again: the object goes back to the vendor thread, which destroys its context.
  r->chain.upscaler = ov_render::UpscalerKind::Ombrevel;
  ov_render::upscaler::vendor_upscale(*r, false);
  r.reset();
  const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    {
      std::lock_guard lock(scripted.mutex);
      if (scripted.contexts == 0 || std::chrono::steady_clock::now() > gone) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::lock_guard lock(scripted.mutex);
  EXPECT_EQ(scripted.contexts, 0);
}

}  // namespace
}  // namespace ov_vendor
