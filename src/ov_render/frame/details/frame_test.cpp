/*
 * Runs whole world and interface frames on a software Vulkan device and checks what they leave
 * behind: counters, spans, pass counts, pacer markers, mip bias and the texels of the picture.
 * `make_renderer` goes through `renderer_new` with its own instance and surface hooks, so the
 * frames draw into one offscreen texture. The renderer owns that surface, while the fixture keeps
 * a plain pointer to it for failing an acquire, counting presents and reading the picture. A test
 * sets its inputs, calls `frame` or `interface_frame`, and then reads the renderer's public state.
 * GPU results are read after a blocking poll, since a submit alone does not mean the work is done.
 */
#include "ov_render/frame/details/frame.hpp"

#include "ov_base/fatal.hpp"
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/core/vendor_services.hpp"
#include "ov_render/face/overlay/quads.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/temporal_frames.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace ov_render {
namespace {

using ::testing::ElementsAre;

// Stands in for a window with an empty handle and a fixed size. The surface hook of
// `make_renderer` ignores the handle, so no display server has to run.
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
  bool fill_before_acquire = false;  // each acquire first fills the picture with opaque white

  // Offers one present mode and one alpha mode, so the renderer has no choice to make there. The
  // two formats are the same four bytes a texel, with and without the sRGB encoding.
  ov_gpu::SurfaceCapabilities capabilities(const ov_gpu::Adapter&) const override {
    return {{ov_gpu::TextureFormat::Bgra8UnormSrgb, ov_gpu::TextureFormat::Bgra8Unorm},
            {ov_gpu::PresentMode::Fifo},
            {ov_gpu::CompositeAlphaMode::Opaque},
            ov_gpu::TextureUsage::RenderAttachment};
  }
  // Makes the picture anew at the configured size and keeps the device for the later fills. The
  // frame needs RenderAttachment, the white fill needs CopyDst and `read_picture` needs CopySrc.
  void configure(const ov_gpu::Device& device, const ov_gpu::SurfaceConfiguration& c) override {
    device_ = device;
    texture_ = device.create_texture(
        {"picture",
         {c.width, c.height, 1},
         1,
         1,
         c.format,
         ov_gpu::TextureUsage::RenderAttachment | ov_gpu::TextureUsage::CopyDst | ov_gpu::TextureUsage::CopySrc,
         ov_gpu::TextureFormat::Bgra8Unorm});
  }
  // Gives the same texture at each acquire, so the contents of the last frame stay in it until
  // something draws over them. A skipped acquire gives an empty texture with the Timeout status.
  ov_gpu::SurfaceTexture get_current_texture() override {
    if (skip) return {{}, ov_gpu::SurfaceStatus::Timeout};
    if (fill_before_acquire) {
      // Rows are packed without padding here: 16 texels take 64 bytes, and the whole 16 × 16
      // picture takes 1024. A texel that the frame then leaves uncovered reads back as 0xffffffff.
      const ov_gpu::Extent3d size = texture_.size();
      const std::vector<std::byte> white(std::size_t{size.width} * size.height * 4, std::byte{0xff});
      device_.queue().write_texture({texture_}, white, {0, size.width * 4, 0}, size);
    }
    return {texture_, ov_gpu::SurfaceStatus::Good};
  }
  // Counts the call and shows nothing; the tests compare this count with the renderer's own
  // counters and with the markers.
  void present() override { ++presents; }

  // The picture's texels, waiting for the GPU.
  std::vector<std::uint32_t> read_picture(const Renderer& renderer) const {
    const ov_gpu::Extent3d size = texture_.size();
    // Rows lie 256 bytes apart in the buffer, although a row of 16 texels fills just 64 of them;
    // 16 rows make 4096 bytes. This fixed pitch has room for pictures up to 64 texels wide.
    const std::uint64_t bytes = std::uint64_t{256} * size.height;
    ov_gpu::Buffer readback = renderer.device.create_buffer(
        {"picture readback", bytes, ov_gpu::BufferUsage::MapRead | ov_gpu::BufferUsage::CopyDst});
    ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("read picture");
    encoder.copy_texture_to_buffer({texture_}, readback, {0, 256, 0}, size);
    renderer.queue.submit({encoder.finish()});
    // The callback writes to this local by reference, so the blocking poll below has to run it
    // before the function returns. When the mapping fails the result is empty, which the callers
    // notice as a wrong size.
    bool mapped = false;
    readback.map_async(ov_gpu::MapMode::Read, 0, bytes,
                       [&](ov_gpu::MapStatus s) { mapped = s == ov_gpu::MapStatus::Success; });
    renderer.device.poll(ov_gpu::PollType::Wait);
    if (!mapped) return {};
    std::vector<std::uint32_t> texels;
    const std::span<std::byte> data = readback.mapped_range(0, bytes);
    for (std::uint32_t y = 0; y < size.height; ++y) {
      for (std::uint32_t x = 0; x < size.width; ++x) {
        // The padding is dropped, so texel (x, y) ends up at y × width + x. On a little-endian
        // machine the bytes B, G, R, A read as 0xAARRGGBB, which makes opaque black 0xff000000.
        std::uint32_t texel = 0;
        std::memcpy(&texel, data.data() + y * 256 + x * 4, 4);
        texels.push_back(texel);
      }
    }
    return texels;
  }

 private:
  ov_gpu::Device device_;
  ov_gpu::Texture texture_;
};

// The pointer is good as long as `renderer` lives. Moving the fixture keeps it valid, because the
// surface itself stays where it is on the heap.
struct Fixture {
  OffscreenSurface* surface = nullptr;  // owned by the renderer
  std::unique_ptr<Renderer> renderer;
};

// Builds a 16 × 16 renderer, or ends the whole test program when that fails, since no test here
// can go on without one.
Fixture make_renderer() {
  Fixture out;
  Construction construction;
  construction.instance = [] {
    // Static, so that it outlives each renderer whose instance was made with it.
    static vendor::StandInVendor vendor;
    return device::create_instance(vendor,
                                   [] { return ov_gpu::vk::Entry::from_lookup(ov_gpu::testing::loader_lookup()); });
  };
  construction.surface = [&out](const ov_gpu::Instance&,
                                const NativeWindow&) -> std::expected<std::unique_ptr<OutputSurface>, std::string> {
    // The plain pointer is taken before ownership leaves with the return. The hook writes into the
    // local `out`, so it has to run while `make_renderer` is still active.
    auto surface = std::make_unique<OffscreenSurface>();
    out.surface = surface.get();
    return surface;
  };
  auto made = renderer_new(WindowOnItsThread(), 16, 16, 0, construction);
  if (!made) ov_base::fatal("frame tests: {}", made.error());
  out.renderer = std::move(*made);
  return out;
}

// Copies the names out, so that a list taken after one frame can still be compared once a later
// frame has rewritten the statistics.
std::vector<std::string> span_names(const FrameStats& stats) {
  std::vector<std::string> names;
  for (const auto& span : stats.cpu_spans) names.push_back(span.name);
  return names;
}

TEST(Frame, AWorldlessFrameRecordsItsSpansInOrderAndPresents) {
  Fixture f = make_renderer();
  timing::take_frame_counts();  // the thread's counts of earlier tests' commands are not this frame's
  frame(*f.renderer, FrameInput{});
  f.renderer->device.poll(ov_gpu::PollType::Wait);
  EXPECT_THAT(span_names(f.renderer->stats),
              ElementsAre("acquire", "shadow plan", "prepare", "mirror plan", "models prepare", "shadows", "mirror",
                          "passes", "water to post", "submit", "present"));
  EXPECT_EQ(f.renderer->frame_counter, 1u);
  EXPECT_EQ(f.renderer->frame_number, 1u);
  EXPECT_EQ(f.surface->presents, 1);
  // The trail picture's first clear, the scene's clear, the three occlusion passes, the sky, "velocity",
  // "grade" and the three "smaa" passes.
  EXPECT_EQ(f.renderer->stats.counts.passes, 11u);
  // Expects a fixed value for the first frame, which has no earlier frame to measure an interval
  // from.
  EXPECT_DOUBLE_EQ(f.renderer->stats.interval_ms, 16.7);
  EXPECT_EQ(f.renderer->health->gpu_errors.load(), 0u);
}

// The frame gives the view the trail window's value for the frame's render origin: the ground reads no
// footprints before the trails are placed, and the origin's remainders once they are.
TEST(Frame, TheMainViewTakesTheTrailWindowsValueForTheFramesOrigin) {
  Fixture f = make_renderer();
  FrameInput input;
  // The expected values wrap the first and third components of this origin into a width of 48: −1
  // + 48 = 47 and 100 − 2 × 48 = 4. The third value is the reciprocal of that width. The fourth
  // goes from 0 to 1 once `follow` has placed the window.
  input.camera.origin = {-1.0, 0.0, 100.0};
  frame(*f.renderer, input);
  EXPECT_EQ(f.renderer->view_state.trail[3], 0.0f);
  f.renderer->trail_window.follow(10.0, 10.0, 0.0f, true);
  frame(*f.renderer, input);
  f.renderer->device.poll(ov_gpu::PollType::Wait);
  EXPECT_EQ(f.renderer->view_state.trail, (Vec4{47.0f, 4.0f, 1.0f / 48.0f, 1.0f}));
  EXPECT_EQ(f.renderer->health->gpu_errors.load(), 0u);
}

// After one good frame the acquire fails, and everything the good frame left must stand. The last
// check also makes sure that the skipped frame leaves no counts on the thread, where the next
// frame would take them for its own.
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
  EXPECT_EQ(timing::take_frame_counts(), timing::FrameCounts{});
}

TEST(Frame, SpanListsAreReusedFromFrameToFrame) {
  Fixture f = make_renderer();
  // Holds addresses for comparison and does not read through them. The first two frames may each
  // use a list of their own; each of the next four must use one of those again, so a newly
  // allocated list would show as an unknown address.
  std::set<const timing::TimingSpan*> lists;
  for (int i = 0; i < 2; ++i) {
    frame(*f.renderer, FrameInput{});
    lists.insert(f.renderer->stats.cpu_spans.data());
  }
  for (int i = 0; i < 4; ++i) {
    frame(*f.renderer, FrameInput{});
    EXPECT_TRUE(lists.contains(f.renderer->stats.cpu_spans.data())) << "frame " << i + 3;
  }
  f.renderer->device.poll(ov_gpu::PollType::Wait);
}

TEST(Frame, CpuTimeLeavesOutAcquireAndPresentAndAddsTheApplicationsTime) {
  Fixture f = make_renderer();
  f.renderer->app_ms = 5.0;
  frame(*f.renderer, FrameInput{});
  // The sum starts with the application's 5 ms and adds the spans in their recorded order.
  double expected = 5.0;
  for (const auto& span : f.renderer->stats.cpu_spans) {
    if (span.name != "acquire" && span.name != "present") expected += span.ms;
  }
  EXPECT_DOUBLE_EQ(f.renderer->stats.cpu_ms, expected);
}

// A world frame runs first, so that there are spans to be emptied and the two counters can part:
// the interface frame leaves `frame_counter` at 1 and takes `frame_number` to 2. A skipped acquire
// then moves neither the number nor the presents.
TEST(InterfaceFrame, CountsTheFrameNumberOnlyAndRecordsNoSpans) {
  Fixture f = make_renderer();
  frame(*f.renderer, FrameInput{});
  interface_frame(*f.renderer, InterfaceInput{});
  EXPECT_EQ(f.renderer->frame_counter, 1u);
  EXPECT_EQ(f.renderer->frame_number, 2u);
  EXPECT_EQ(f.surface->presents, 2);
  EXPECT_TRUE(f.renderer->stats.cpu_spans.empty());
  EXPECT_EQ(f.renderer->stats.counts.passes, 1u);
  f.surface->skip = true;
  interface_frame(*f.renderer, InterfaceInput{});
  EXPECT_EQ(f.renderer->frame_number, 2u);
  EXPECT_EQ(f.surface->presents, 2);
}

// Records each marker with the surface's present count at the time, so the order against the present shows.
struct MarkerLog final : LatencyHook {
  // Not owned, and to be set before the first frame, because `marker` reads the present count
  // through it.
  const OffscreenSurface* surface = nullptr;
  std::uint64_t id = 7;
  std::vector<std::pair<std::uint32_t, int>> marks;  // (marker, presents so far)
  std::uint64_t frame_id() const override { return id; }
  void marker(std::uint64_t frame_id, std::uint32_t marker) override {
    // The renderer has to hand back the id it was given by `frame_id`.
    EXPECT_EQ(frame_id, id);
    marks.emplace_back(marker, surface->presents);
  }
};

// Six queued studio scenes under a menu: four are taken by the first interface frame and pooled after it, the
// other two by the next, in queue order.
TEST(InterfaceFrame, TakesTheQueuedStudioScenesAsAWorldFrameDoes) {
  Fixture f = make_renderer();
  studio::Studio& queue = f.renderer->studio;
  for (std::uint64_t handle = 1; handle <= 6; ++handle) {
    studio::StudioScene scene;
    scene.handle = handle;
    queue.queue.push_back(std::move(scene));
  }
  interface_frame(*f.renderer, InterfaceInput{});
  // Stops the test here on a wrong size, since `front` on an empty queue is undefined. Handle 5 at
  // the front shows that 1 to 4 were the ones taken.
  ASSERT_EQ(queue.queue.size(), 2u);
  EXPECT_EQ(queue.queue.front().handle, 5u);
  EXPECT_TRUE(queue.current.empty());
  EXPECT_EQ(queue.pool.size(), 4u);
  interface_frame(*f.renderer, InterfaceInput{});
  EXPECT_TRUE(queue.queue.empty());
  EXPECT_EQ(queue.pool.size(), 6u);
}

// The present count beside each marker shows the order: in the first frame 4 and 5 come at 0
// presents and 6 at 1, so the present lies between 5 and 6. The interface frame repeats this one
// present later.
TEST(Frame, WorldAndInterfaceFramesMarkTheirSubmissionAndPresentForThePacer) {
  Fixture f = make_renderer();
  MarkerLog log;
  log.surface = f.surface;
  f.renderer->latency_hook = &log;
  using Marks = std::vector<std::pair<std::uint32_t, int>>;
  frame(*f.renderer, FrameInput{});
  EXPECT_EQ(log.marks, (Marks{{4u, 0}, {5u, 0}, {6u, 1}}));
  log.marks.clear();
  interface_frame(*f.renderer, InterfaceInput{});
  EXPECT_EQ(log.marks, (Marks{{4u, 1}, {5u, 1}, {6u, 2}}));
  // A skipped acquire submits nothing and marks nothing; frame 0 of the pacer marks nothing either.
  log.marks.clear();
  f.surface->skip = true;
  frame(*f.renderer, FrameInput{});
  interface_frame(*f.renderer, InterfaceInput{});
  f.surface->skip = false;
  log.id = 0;
  frame(*f.renderer, FrameInput{});
  EXPECT_TRUE(log.marks.empty());
  // `log` is declared after the fixture and so is destroyed before the renderer, which must not
  // keep a pointer to it.
  f.renderer->latency_hook = nullptr;
  f.renderer->device.poll(ov_gpu::PollType::Wait);
}

TEST(Frame, AWorldlessFrameCoversTheMainViewWithTheGradedBlackScene) {
  Fixture f = make_renderer();
  f.surface->fill_before_acquire = true;
  frame(*f.renderer, FrameInput{});
  // All 256 texels must be opaque black. The white fill before the acquire makes a gap in the
  // final pass visible, which a picture that happened to start black would hide.
  EXPECT_THAT(f.surface->read_picture(*f.renderer),
              ::testing::AllOf(::testing::SizeIs(256), ::testing::Each(0xff000000u)));
  EXPECT_EQ(f.renderer->health->gpu_errors.load(), 0u);
}

// By hand: a white rectangle at x = 0.25, 10 wide, covers column 0 by 0.75 (the box's distance there is
// |−4.75| − 5 = −0.25, cover 0.5 + 0.25), which over transparent black is 191 in every channel.
TEST(Frame, QueuedQuadsAreDrawnOverTheFrameAndEmptiedAfterIt) {
  Fixture f = make_renderer();
  overlay::push_rect(f.renderer->overlay_quads, 0.25f, 2.0f, 10.0f, 4.0f, 0xffffffffu);
  interface_frame(*f.renderer, InterfaceInput{});
  const std::vector<std::uint32_t> picture = f.surface->read_picture(*f.renderer);
  // A failed readback gives an empty vector, so the indexing below depends on this check.
  ASSERT_EQ(picture.size(), 256u);
  // The index is row × 16 + column. Row 3 lies inside the rectangle's y range of 2 to 6: column 0
  // is the partly covered edge, column 5 is fully inside, and column 12 is past the right edge at
  // 10.25. Row 10 is below the rectangle.
  EXPECT_EQ(picture[3 * 16 + 0], 0xbfbfbfbfu);
  EXPECT_EQ(picture[3 * 16 + 5], 0xffffffffu);
  EXPECT_EQ(picture[3 * 16 + 12], 0u);
  EXPECT_EQ(picture[10 * 16 + 5], 0u);
  EXPECT_TRUE(f.renderer->overlay_quads.quads.empty());

  // In a world frame the overlay counts one draw and two triangles a quad.
  overlay::push_rect(f.renderer->overlay_quads, 1.0f, 1.0f, 4.0f, 4.0f, 0xff0000ffu);
  overlay::push_rect(f.renderer->overlay_quads, 8.0f, 8.0f, 4.0f, 4.0f, 0xff00ff00u);
  frame(*f.renderer, FrameInput{});
  // The frame itself makes one draw of one triangle. The overlay adds one draw for both quads and
  // 2 × 2 triangles, giving 2 and 5. The frame after it is back at one draw, so the quads were not
  // drawn again.
  EXPECT_EQ(f.renderer->stats.draws, 2u);
  EXPECT_EQ(f.renderer->stats.triangles, 5u);
  EXPECT_TRUE(f.renderer->overlay_quads.quads.empty());
  frame(*f.renderer, FrameInput{});
  EXPECT_EQ(f.renderer->stats.draws, 1u);
  EXPECT_EQ(f.renderer->health->gpu_errors.load(), 0u);
}

TEST(LodBias, FollowsTheSceneWidthOverTheDisplayWidth) {
  struct Case {
    const char* name;
    std::uint32_t render_width, display_width;
    float render_scale, dynamic_scale, previous, expected;
  };
  // The bias is log2 of the smaller width over the display width. In the fourth case the dynamic
  // width is a quarter of the display, 480 and not a quarter of 960, so log2(480 / 1920) = −2. The
  // previous bias counts just in the last case, where the render scale is above 1; in the second
  // case the previous 0.5 gives way to 0.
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

// What the scene shaders read of the main view a frame wrote: `ov_mip_bias()` and `ov_grad_scale()`, through
// the renderer's own "frame view" buffer.
std::array<float, 2> shader_mip_bias(Renderer& r) {
  constexpr std::string_view kRead = R"(
layout(local_size_x = 1) in;
layout(std430, set = 1, binding = 0) buffer Out { vec4 result; };
void main() { result = vec4(ov_mip_bias(), ov_grad_scale(), 0.0, 0.0); }
)";
  const ov_gpu::Device& device = r.device;
  // The shader runs in the compute stage, so the view's layout is made for that stage and a new
  // group is made on it. The group binds the same buffer that the frame wrote, not a copy.
  const ov_gpu::BindGroupLayout view_layout = frame_view_layout(device, ov_gpu::ShaderStage::Compute);
  const ov_gpu::BindGroupLayout out_layout = device.create_bind_group_layout(
      {"out",
       {{.binding = 0, .visibility = ov_gpu::ShaderStage::Compute, .type = ov_gpu::BindingType::StorageBuffer}}});
  const ov_gpu::Buffer out =
      device.create_buffer({"out", 16, ov_gpu::BufferUsage::Storage | ov_gpu::BufferUsage::CopySrc});
  const ov_gpu::BindGroup view_group = frame_view_group(r, view_layout, r.views.frame_view, r.views.indoors);
  const ov_gpu::BindGroup out_group = device.create_bind_group({"out", out_layout, {{.binding = 0, .buffer = out}}});
  const ov_gpu::ComputePipeline pipeline = device.create_compute_pipeline(
      {"read mip bias", device.create_pipeline_layout({"read mip bias", {view_layout, out_layout}}),
       device.create_shader_module("read mip bias", compose_shader({kRead}))});
  ov_gpu::CommandEncoder encoder = device.create_command_encoder("read mip bias");
  {
    // The inner scope ends the pass object before the encoder is finished.
    ov_gpu::ComputePass pass = encoder.begin_compute_pass({"read mip bias"});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, view_group);
    pass.set_bind_group(1, out_group);
    pass.dispatch_workgroups(1);
  }
  r.queue.submit({encoder.finish()});
  const std::vector<std::byte> bytes = testing::read_buffer(r, out, 16);
  // Values that no case expects, so that a failed readback fails the comparison. Of the 16 bytes
  // of the vec4 the first 8 are kept: the bias, then the gradient scale.
  std::array<float, 2> read{-99.0f, -99.0f};
  if (bytes.size() == 16) std::memcpy(read.data(), bytes.data(), 8);
  return read;
}

// The scene shaders of an upscaled frame sample with the bias of its render width over the display width:
// at half the width one level finer, at two thirds log2(32 / 48); a frame at full size or above has none.
// The cases run in order on one renderer, so each one follows a change of the render scale.
TEST(FrameView, AnUpscaledFramesShadersReadTheMipBiasOfItsRenderWidthOverTheDisplayWidth) {
  auto r = testing::offscreen_renderer(48, 32);
  struct Case {
    const char* name;
    float render_scale;
    std::uint32_t render_width;
    bool upscaled;
  };
  const Case cases[] = {
      {"half the display", 0.5f, 24, true},
      {"full size", 1.0f, 48, false},
      {"two thirds", 2.0f / 3.0f, 32, true},
      {"above full size", 1.25f, 60, false},
  };
  for (const Case& c : cases) {
    testing::use_own_upscaler(*r, c.render_scale);
    // The frame has to run between the change of scale and the readback, because it writes the
    // bias into the view buffer.
    frame(*r, FrameInput{});
    ASSERT_EQ(r->render_size.first, c.render_width) << c.name;
    // The gradient scale is 2 to the power of the bias. For 24 of 48 that is −1 and 0.5, for 32 of
    // 48 about −0.585 and 0.667, and without upscaling 0 and 1. The width of 60 would give a
    // positive bias by the formula, but 0 is expected.
    const double twin = c.upscaled ? std::log2(static_cast<double>(c.render_width) / 48.0) : 0.0;
    const std::array<float, 2> read = shader_mip_bias(*r);
    EXPECT_NEAR(read[0], twin, 1e-6) << c.name;
    EXPECT_NEAR(read[1], std::exp2(twin), 1e-6) << c.name;
    EXPECT_FLOAT_EQ(r->view_state.mip_bias, static_cast<float>(twin)) << c.name;
  }
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render
