/*
 * Drives the mode switch and the per-frame steps on a real Vulkan device, Mesa's software driver
 * lavapipe, and checks states, warnings, vendor calls and one shown picture. The fixture starts
 * without a window; a test that needs the worker calls `windowed` before `set_mode`, then
 * `wait_ready` before its first frame. `render_frame` plays the renderer's part and reports false
 * while the worker is busy, so windowed tests retry it. The vendor is a scripted fake that records
 * its calls as text, which lets a test compare their whole order. The last two tests need no
 * device.
 */
#include "ov_render/passes/post/framegen/state.hpp"

#include "ov_base/log.hpp"
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_render/passes/post/framegen/offscreen.hpp"
#include "ov_render/testing/shots/framegen.hpp"
#include "ov_render/testing/fake_framegen.hpp"
#include "ov_render/testing/picture_surface.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ov_render::framegen {
namespace {

using ov_gpu::testing::Lavapipe;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Display and render size are the same, so only the `drawn` argument can make a vendor tag smaller
// than its target.
constexpr std::uint32_t kModesSide = 64;

// Keeps warnings only, each as target, space and message, so that a test can compare whole lines.
class WarningLog final : public ov_base::Logger {
 public:
  bool enabled(ov_base::LogLevel, std::string_view) const override { return true; }
  void log(ov_base::LogLevel level, std::string_view target, std::string_view message) override {
    // The worker's thread may log while the test reads, hence the lock here and the copy that
    // `lines` returns.
    std::lock_guard lock(mutex_);
    if (level == ov_base::LogLevel::Warn) lines_.push_back(std::string(target) + " " + std::string(message));
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;  // guards lines_
  std::vector<std::string> lines_;
};

class FramegenModes : public ::testing::Test {
 protected:
  // One device serves the whole suite. `TearDown` clears its error list, so an error in one test
  // isn't counted against the next.
  static void SetUpTestSuite() { gpu_ = new Lavapipe(Lavapipe::open()); }
  static void TearDownTestSuite() {
    delete gpu_;
    gpu_ = nullptr;
  }
  void SetUp() override {
    // The logger is a member of the fixture, so the former one is kept here and put back before
    // the fixture goes.
    before_ = ov_base::set_logger(&log_);
    level_ = ov_base::max_log_level();
    ov_base::set_max_log_level(ov_base::LogLevelFilter::Warn);
    targets_ = shot_targets(gpu_->device, kModesSide, kModesSide);
    host_.device = gpu_->device;
    host_.queue = gpu_->queue;
    host_.description = {.format = ov_gpu::TextureFormat::Rgba8UnormSrgb, .width = kModesSide, .height = kModesSide,
                         .present_mode = ov_gpu::PresentMode::Immediate};
    // No surface is set: until `windowed` is called, `start` takes the path without a thread.
    host_.inputs = {.depth = targets_.depth_view, .velocity = targets_.velocity_view, .display = {kModesSide, kModesSide},
                    .render = {kModesSide, kModesSide}, .depth_target = targets_.depth,
                    .velocity_target = targets_.velocity};
    host_.configure_for_renderer = [this] { ++renderer_configures_; };
  }
  void TearDown() override {
    // The states go first: their destructors join the workers, which may still log to `log_` and
    // submit to the device. Only then can the device be polled until idle and its errors counted.
    modes_.running.reset();
    modes_.stopping.reset();
    ov_base::set_logger(before_);
    ov_base::set_max_log_level(level_);
    gpu_->device.poll(ov_gpu::PollType::Wait);
    EXPECT_THAT(gpu_->errors(), IsEmpty());
    gpu_->clear_errors();
  }
  // Must come before `set_mode`, since `start` reads the surface from the host. The second pointer
  // gives a test access to the count of presents.
  void windowed() { host_.surface = surface_ = std::make_shared<testing::PictureSurface>(gpu_->device, kModesSide, kModesSide); }
  // Needs a running state whose worker will answer. `poll_ready` does the work as well as the
  // asking: it takes the pipelines and builds the resources.
  void wait_ready() {
    while (!poll_ready(*modes_.running)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One frame through the state: slot, prepare, hand-over.
  bool render_frame(bool reset = false, const VendorCamera* camera = nullptr, Size drawn = {kModesSide, kModesSide}) {
    FramegenState& s = *modes_.running;
    // False means that no slot was taken and nothing recorded, so the call can simply be repeated.
    if (!take_frame(s, std::chrono::steady_clock::now())) return false;
    // Odd frames draw picture 1 and even frames picture 0, so neighbouring frames differ.
    load_frame(gpu_->device, gpu_->queue, *s.resources, targets_, s.pending.slot,
               shot_frame(kModesSide, kModesSide, static_cast<std::int32_t>(s.pending.frame % 2), true));
    ov_gpu::CommandEncoder encoder = gpu_->device.create_command_encoder("frame");
    // The latency id of 0 makes the vendor's frame index the state's own count, which the tests
    // rely on for "token 1", "token 2" and so on.
    frame(s, encoder, reset, std::chrono::steady_clock::now(), 0, drawn, camera);
    // Submitted before the hand-over, because from then on the worker may use what these commands
    // write into the slot.
    gpu_->queue.submit({encoder.finish()});
    hand_over(s);
    return true;
  }

  static Lavapipe* gpu_;
  WarningLog log_;
  ov_base::Logger* before_ = nullptr;
  ov_base::LogLevelFilter level_{};
  ShotTargets targets_;
  ModeHost host_;
  Modes modes_;
  std::shared_ptr<testing::PictureSurface> surface_;
  // Counts how often the surface was configured back for the renderer.
  int renderer_configures_ = 0;
};

Lavapipe* FramegenModes::gpu_ = nullptr;

TEST_F(FramegenModes, WithoutAWindowNoThreadRunsAndFramesAreHandledAtOnce) {
  set_mode(modes_, host_, kModeOff);  // off while nothing runs: nothing
  EXPECT_EQ(modes_.running, nullptr);
  set_mode(modes_, host_, 0);
  ASSERT_NE(modes_.running, nullptr);
  FramegenState* first = modes_.running.get();
  EXPECT_FALSE(first->thread);
  // True on the first call: without a window `start` makes the pipelines itself and builds the
  // resources before it returns.
  EXPECT_TRUE(poll_ready(*first));
  set_mode(modes_, host_, 0);  // the running mode again: the same state
  EXPECT_EQ(modes_.running.get(), first);
  // Interface-only frames (a reset asked) and the first frame after new resources are not consecutive.
  ASSERT_TRUE(render_frame());
  EXPECT_EQ(first->handled->load(), 1u);
  EXPECT_EQ(first->no_worker.consecutive, 0u);
  ASSERT_TRUE(render_frame());
  EXPECT_EQ(first->no_worker.consecutive, 1u);
  // Slots follow the frame number: frame 1 lay in slot 1 and frame 2 in slot 2.
  EXPECT_EQ(first->no_worker.previous, 1u);
  EXPECT_EQ(first->no_worker.current, 2u);
  // The third frame lands in slot 0 and asks for a reset, which ends the run of consecutive frames
  // but is handled like the others.
  ASSERT_TRUE(render_frame(true));
  EXPECT_EQ(first->no_worker.consecutive, 0u);
  EXPECT_EQ(first->handled->load(), 3u);
  // The current slot's real picture, with its interface, is what the offscreen target shows.
  const ov_gpu::Texture shown = gpu_->device.create_texture(
      {.label = "offscreen", .size = {kModesSide, kModesSide, 1}, .format = ov_gpu::TextureFormat::Rgba8UnormSrgb,
       .usage = ov_gpu::TextureUsage::RenderAttachment | ov_gpu::TextureUsage::CopySrc,
       .view_format = ov_gpu::TextureFormat::Rgba8Unorm});
  {
    ov_gpu::CommandEncoder encoder = gpu_->device.create_command_encoder("offscreen");
    // Drawn through the view without sRGB encoding, so the bytes read back can be compared
    // directly with the source bytes.
    ASSERT_TRUE(show_offscreen(*first, encoder, shown.create_view({.format = ov_gpu::TextureFormat::Rgba8Unorm})));
    gpu_->queue.submit({encoder.finish()});
  }
  const std::vector<std::byte> got = read_level(gpu_->device, gpu_->queue, shown);
  const ShotFrame f = shot_frame(kModesSide, kModesSide, 1, true);  // frame 3 draws frame 1's picture
  ASSERT_EQ(got.size(), f.picture.size());
  int worst = 0;
  for (std::size_t i = 0; i < got.size(); i += 4) {
    // Steps by four bytes per pixel; alpha is only used as the weight and isn't compared.
    const float a = static_cast<float>(f.interface_layer[i + 3]) / 255.0f;
    for (std::size_t k = 0; k < 3; ++k) {
      // The interface colour already contains its alpha, so it is added whole: a picture value of
      // 100 under a layer of 40 with alpha 0.5 gives 90.
      const float want = static_cast<float>(f.picture[i + k]) * (1 - a) + static_cast<float>(f.interface_layer[i + k]);
      const auto value = static_cast<float>(std::to_integer<int>(got[i + k]));
      // Rounds to the nearest step, so the limit of 1 below accepts a difference of less than 1.5.
      worst = std::max(worst, static_cast<int>(std::fabs(value - want) + 0.5f));
    }
  }
  EXPECT_LE(worst, 1);
  // There is no thread to wait for, so the state is gone when the call returns, with nothing left
  // in `stopping`.
  set_mode(modes_, host_, kModeOff);
  EXPECT_EQ(modes_.running, nullptr);
  EXPECT_THAT(log_.lines(), IsEmpty());
}

TEST_F(FramegenModes, ASwitchWaitsForTheOldWorkerAndTheLastRequestWins) {
  windowed();
  set_mode(modes_, host_, 1);
  ASSERT_NE(modes_.running, nullptr);
  EXPECT_EQ(modes_.running->requested, 1);
  EXPECT_EQ(modes_.running->effective, 0);
  // Byte 1 is "Ombrevel 3x", yet one frame is made per real frame; the requested byte above stays
  // 1.
  EXPECT_EQ(modes_.running->made_frames, 1u);
  wait_ready();
  ASSERT_TRUE(render_frame());
  while (!render_frame()) std::this_thread::yield();
  // The old state has a worker, so it moves to `stopping` and nothing runs until `finish_switch`
  // succeeds.
  set_mode(modes_, host_, 2);
  EXPECT_EQ(modes_.running, nullptr);
  ASSERT_NE(modes_.stopping, nullptr);
  EXPECT_EQ(modes_.pending, 2);
  set_mode(modes_, host_, 0);  // replaces the pending request
  EXPECT_EQ(modes_.pending, 0);
  while (!finish_switch(modes_, host_)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(modes_.stopping, nullptr);
  // The request is used up by the start, which leaves byte 0 running and byte 2 never started.
  EXPECT_EQ(modes_.pending, kNoRequest);
  ASSERT_NE(modes_.running, nullptr);
  EXPECT_EQ(modes_.running->requested, 0);
  wait_ready();
  // The new state counts its frames from 1 again, which is the number that the loop below waits
  // for.
  ASSERT_TRUE(render_frame(true));
  while (modes_.running->handled->load() != 1) std::this_thread::yield();
  set_mode(modes_, host_, kModeOff);
  ASSERT_NE(modes_.stopping, nullptr);
  while (!finish_switch(modes_, host_)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(modes_.running, nullptr);
  // Only the switch to off configures the surface for the renderer. The earlier switch from 1 to 0
  // went straight to another worker.
  EXPECT_EQ(renderer_configures_, 1);
  // The first worker's two real frames, each presented n + 1 = 2 times; the second's may follow.
  EXPECT_GE(surface_->presents.load(), 2 * (1 + 1));
}

TEST_F(FramegenModes, AVendorRequestRunsTheOwnGenerationWithAWarning) {
  windowed();
  // The host still has its default vendor, for which Streamline isn't running, so the set-up ends
  // at its first check.
  set_mode(modes_, host_, 4);
  ASSERT_NE(modes_.running, nullptr);
  // The request is kept although the own generation runs, so asking for byte 4 again changes
  // nothing.
  EXPECT_EQ(modes_.running->requested, 4);
  EXPECT_EQ(modes_.running->effective, 0);
  EXPECT_EQ(modes_.running->vendor_camera_state, 2);
  // The warning is logged inside `set_mode` on this thread, so it can be read without waiting for
  // the worker.
  EXPECT_THAT(log_.lines(),
              ElementsAre("ov_render::framegen framegen: DLSS 3x: Streamline isn't running; ours instead"));
}

TEST_F(FramegenModes, AVendorModeThatCannotBeSetUpRunsTheOwnGenerationNamingTheFailedCall) {
  windowed();
  // `script` plants one failure in the fake, and `calls` ends at the call that fails: nothing may
  // follow it.
  const struct {
    const char* name;
    std::uint8_t mode;
    std::function<void(testing::FakeFrameGeneration&)> script;
    std::vector<std::string> calls;
    const char* warning;
  } cases[] = {
      {"the state function missing", 3, [](testing::FakeFrameGeneration& f) { f.resolved["slDLSSGGetState"] = {0, false}; },
       {"resolve slDLSSGSetOptions", "resolve slDLSSGGetState"},
       "ov_render::framegen framegen: DLSS 2x: slDLSSGGetState: null; ours instead"},
      {"the options lookup refused", 5, [](testing::FakeFrameGeneration& f) { f.resolved["slDLSSGSetOptions"] = {31, false}; },
       {"resolve slDLSSGSetOptions"},
       "ov_render::framegen framegen: DLSS 4x: slDLSSGSetOptions: feature missing (31); ours instead"},
      {"the options refused", 7, [](testing::FakeFrameGeneration& f) { f.failures.push_back({"options", 1, 32}); },
       {"resolve slDLSSGSetOptions", "resolve slDLSSGGetState", "options 3 1"},
       "ov_render::framegen framegen: DLSS Dynamic: slDLSSGSetOptions: feature not supported (32); ours instead"},
  };
  for (const auto& c : cases) {
    testing::FakeFrameGeneration fake;
    c.script(fake);
    host_.vendor = &fake;
    // The log isn't emptied between cases, so each case counts from the lines already there.
    const std::size_t warned = log_.lines().size();
    // Starts at once instead of waiting as pending, because the previous case released its state
    // at the end of the loop body. That release also has to come before the fake goes out of
    // scope, as a vendor state would hold a pointer to it.
    set_mode(modes_, host_, c.mode);
    ASSERT_NE(modes_.running, nullptr) << c.name;
    EXPECT_EQ(modes_.running->effective, 0) << c.name;
    EXPECT_EQ(modes_.running->vendor_camera_state, 2) << c.name;
    EXPECT_EQ(fake.calls, c.calls) << c.name;
    ASSERT_EQ(log_.lines().size(), warned + 1) << c.name;
    EXPECT_EQ(log_.lines().back(), c.warning) << c.name;
    // Released without a vendor part: nothing is switched off.
    modes_.running.reset();
    EXPECT_EQ(fake.calls, c.calls) << c.name;
  }
}

TEST_F(FramegenModes, AVendorModeTagsEachFrameAndAFailureHandsTheFrameToTheOwnGeneration) {
  windowed();
  testing::FakeFrameGeneration fake;
  fake.failures.push_back({"token", 3, 9});  // the third frame's token fails
  host_.vendor = &fake;
  set_mode(modes_, host_, 4);
  FramegenState& s = *modes_.running;
  EXPECT_EQ(s.effective, 4);
  // The vendor's generation is set up but no camera has been stored yet; the first frame moves
  // this to 1.
  EXPECT_EQ(s.vendor_camera_state, 0);
  // The options text carries the mode value 1 and the 2 frames to generate that byte 4, "DLSS 3x",
  // asks for.
  EXPECT_THAT(fake.calls, ElementsAre("resolve slDLSSGSetOptions", "resolve slDLSSGGetState", "options 1 2"));
  EXPECT_THAT(log_.lines(), IsEmpty());
  wait_ready();

  VendorCamera first{.view_proj = {}, .position = {1, 2, 3}, .jitter = {0.5f, -0.25f}};
  // The two cameras differ only in this element, 1 against 2, which is enough to tell which one
  // arrived as the previous matrix.
  first.view_proj[0] = 1.0f;
  VendorCamera second = first;
  second.view_proj[0] = 2.0f;
  // Retries while the worker is busy, with a millisecond between tries. It gives up after 5000
  // tries, so a stuck worker fails the test instead of hanging it.
  const auto until_taken = [&](bool reset, const VendorCamera* camera, Size drawn = {kModesSide, kModesSide}) {
    for (int tries = 0; tries < 5000; ++tries) {
      if (render_frame(reset, camera, drawn)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  };
  // Drops the set-up's calls, so that the list below holds those of the two frames only.
  fake.calls.clear();
  ASSERT_TRUE(until_taken(false, &first));
  // The second frame's scene is smaller than the render size (the dynamic scale): depth and motion are
  // tagged for the corner drawn, no larger than the targets; the pictures at the display size.
  ASSERT_TRUE(until_taken(false, &second, {40, kModesSide + 6}));
  EXPECT_THAT(fake.calls, ElementsAre("token 1", "constants", "tags 4", "token 2", "constants", "tags 4"));
  ASSERT_EQ(fake.constants.size(), 2u);
  // The first vendor frame is its own previous camera; the second takes the first's.
  EXPECT_EQ(fake.constants[0].previous_clip_from_world, first.view_proj);
  EXPECT_EQ(fake.constants[1].clip_from_world, second.view_proj);
  // Without a reset the stored matrix is used; had this frame asked for one, the second camera's
  // own matrix would stand here.
  EXPECT_EQ(fake.constants[1].previous_clip_from_world, first.view_proj);
  EXPECT_EQ(fake.constants[1].camera_position, first.position);
  EXPECT_EQ(fake.constants[1].jitter, first.jitter);
  ASSERT_EQ(fake.tags.size(), 2u);
  EXPECT_THAT(fake.tags[0], ElementsAre(vendor::FramegenTag{0, 0, {0, 0, kModesSide, kModesSide}},
                                        vendor::FramegenTag{1, 0, {0, 0, kModesSide, kModesSide}},
                                        vendor::FramegenTag{2, 1, {0, 0, kModesSide, kModesSide}},
                                        vendor::FramegenTag{23, 1, {0, 0, kModesSide, kModesSide}}));
  EXPECT_THAT(fake.tags[1], ElementsAre(vendor::FramegenTag{0, 0, {0, 0, 40, kModesSide}},
                                        vendor::FramegenTag{1, 0, {0, 0, 40, kModesSide}},
                                        vendor::FramegenTag{2, 1, {0, 0, kModesSide, kModesSide}},
                                        vendor::FramegenTag{23, 1, {0, 0, kModesSide, kModesSide}}));
  EXPECT_EQ(s.vendor_camera_state, 1);
  // Each tag names its texture, moved to the sampled layout its record states (the shots' depth is a colour
  // format), and goes with the frame's own command buffer.
  ASSERT_EQ(fake.resources.size(), 2u);
  // The second frame is number 2 and so lies in slot 2; its pictures must be the ones tagged.
  const FrameSlot& slot = s.resources->slots[2];
  const std::vector<vendor::FramegenResource>& named = fake.resources[1];
  ASSERT_EQ(named.size(), 4u);
  EXPECT_EQ(named[0].texture.impl(), targets_.depth.impl());
  EXPECT_EQ(named[1].texture.impl(), targets_.velocity.impl());
  EXPECT_EQ(named[2].texture.impl(), slot.hudless.impl());
  EXPECT_EQ(named[3].texture.impl(), slot.interface_layer.impl());
  EXPECT_EQ(named[2].view.impl(), slot.hudless_view.impl());
  EXPECT_EQ(named[3].view.impl(), slot.interface_view.impl());
  for (const vendor::FramegenResource& r : named) EXPECT_EQ(r.layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  EXPECT_THAT(fake.commands, ::testing::Each(::testing::Ne(VK_NULL_HANDLE)));

  // Frame 3: the token fails. The frame is handed over without the vendor's flag, generation is switched off,
  // and the next frame starts the own generation's history afresh; the worker goes on.
  fake.calls.clear();
  // The frame asks for a reset, yet `reset_pending` must be true afterwards: the failure sets it
  // again for the first frame of the own generation.
  ASSERT_TRUE(until_taken(true, &second));
  // No constants or tags follow the failed token. The last two calls come from switching the
  // generation off.
  EXPECT_THAT(fake.calls, ElementsAre("token 3", "options 0 1", "free 1000"));
  EXPECT_THAT(log_.lines(), ElementsAre("ov_render::framegen framegen: DLSS 3x: slGetNewFrameToken: Vulkan API error "
                                        "(9); ours from now on"));
  EXPECT_EQ(s.vendor_camera_state, 2);
  EXPECT_EQ(s.effective, 0);
  // The request survives the failure, so asking for byte 4 every frame doesn't bring the vendor
  // back.
  EXPECT_EQ(s.requested, 4);
  EXPECT_TRUE(s.reset_pending);
  // Only the vendor part is dropped; the same worker goes on with the own generation.
  EXPECT_TRUE(s.thread_running->load());
  fake.calls.clear();
  ASSERT_TRUE(until_taken(false, &second));
  // The fourth frame has used up the reset that the failure left behind.
  EXPECT_FALSE(s.reset_pending);
  EXPECT_THAT(fake.calls, IsEmpty());  // the own generation's frames call nothing of the vendor's
  // Released here and not in `TearDown`, because the fake is local to this test and must outlive a
  // state that might call it.
  modes_.running.reset();
  EXPECT_THAT(fake.calls, IsEmpty());  // already switched off
}

TEST_F(FramegenModes, ReleasingAVendorStateSwitchesItsGenerationOff) {
  windowed();
  testing::FakeFrameGeneration fake;
  host_.vendor = &fake;
  // No frame is rendered, so the state never gets a camera. A finished set-up alone must be enough
  // for the destructor to switch the generation off.
  set_mode(modes_, host_, 6);
  EXPECT_EQ(modes_.running->effective, 6);
  fake.calls.clear();
  modes_.running.reset();
  EXPECT_THAT(fake.calls, ElementsAre("options 0 1", "free 1000"));
}

TEST_F(FramegenModes, AThreadThatCannotBeMadeLeavesFrameGenerationInactiveWithOneWarning) {
  windowed();
  // Stands for a system that refuses the thread: the state is built with its channels but no
  // worker behind them.
  host_.spawn = [](std::function<void()>) { return std::optional<std::thread>{}; };
  set_mode(modes_, host_, 0);
  // The state is installed all the same, so a request repeated every frame counts as already asked
  // and the thread isn't tried again.
  ASSERT_NE(modes_.running, nullptr);
  EXPECT_FALSE(modes_.running->thread);
  // The pipelines would come from the worker, so there are never resources, and `render_frame`
  // stops at `take_frame` before it touches them.
  EXPECT_FALSE(poll_ready(*modes_.running));
  EXPECT_FALSE(render_frame());
  set_mode(modes_, host_, kModeOff);  // released at once: no worker to wait for
  EXPECT_EQ(modes_.stopping, nullptr);
  EXPECT_THAT(log_.lines(),
              ElementsAre("ov_render::framegen framegen: Ombrevel 2x: the thread \"present\" could not be made"));
}

// The frame sync asks for the mode in force every frame and makes a host only when the request would change
// something: the pending request wins over the running mode, and off with nothing running is already asked.
TEST(FramegenModeAsked, APendingRequestThenTheRunningModeThenOffDecide) {
  Modes idle;
  EXPECT_TRUE(mode_asked(idle, kModeOff));
  EXPECT_FALSE(mode_asked(idle, 0));

  Modes running;
  running.running = std::make_unique<FramegenState>();
  running.running->requested = 2;
  EXPECT_TRUE(mode_asked(running, 2));
  EXPECT_FALSE(mode_asked(running, 0));
  EXPECT_FALSE(mode_asked(running, kModeOff));

  // A pending request hides the running one completely: byte 2 is still running but no longer
  // counts as asked, so asking for it again would replace the pending 0.
  Modes switching;
  switching.running = std::make_unique<FramegenState>();
  switching.running->requested = 2;
  switching.pending = 0;
  EXPECT_TRUE(mode_asked(switching, 0));
  EXPECT_FALSE(mode_asked(switching, 2));
  // Off is a request like any other while it is pending, with a byte distinct from the one for no
  // request.
  switching.pending = kModeOff;
  EXPECT_TRUE(mode_asked(switching, kModeOff));
}

TEST(FramegenModeNames, TheTable) {
  EXPECT_EQ(mode_name(0), "Ombrevel 2x");
  EXPECT_EQ(mode_name(2), "Ombrevel 4x");
  EXPECT_EQ(mode_name(7), "DLSS Dynamic");
  EXPECT_EQ(mode_name(255), "off");
  EXPECT_EQ(made_frames_of(0), 1u);
  EXPECT_EQ(made_frames_of(1), 1u) << "own 3x runs as own 2x";
  EXPECT_EQ(made_frames_of(2), 1u) << "own 4x runs as own 2x";
  // Byte 5 is "DLSS 4x"; its three generated frames are set in the vendor's options and don't
  // appear in this count.
  EXPECT_EQ(made_frames_of(5), 1u);
}

}  // namespace
}  // namespace ov_render::framegen
