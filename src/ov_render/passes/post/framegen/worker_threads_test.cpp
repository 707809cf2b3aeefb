/*
 * Runs the real worker on its own thread against a Lavapipe device and checks which pictures it
 * presents, when, and how it reacts to the shared surface state. The fixture plays the renderer:
 * it owns the channels, counters and surface, starts the worker, builds resources from the
 * pipelines it replies with and hands over frames. The worker's trace fills a locked list of
 * records, which the tests compare with expected sequences. A worker must be started before
 * resources are made, and stopped and joined before the fixture's members go away.
 */
#include "ov_render/passes/post/framegen/worker.hpp"

#include "ov_gpu/surface.hpp"
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_gpu/testing/x_window.hpp"
#include "ov_render/testing/shots/framegen.hpp"
#include "ov_render/testing/picture_surface.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ov_render::framegen {
namespace {

using ov_gpu::testing::Lavapipe;
using ::testing::IsEmpty;

constexpr std::uint32_t kWorkerSide = 64;

using ov_render::testing::PictureSurface;

// The device is shared by the whole suite, while surface, channels, counters and records are new
// for each test, so counts start from zero.
class FramegenWorker : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gpu_ = new Lavapipe(Lavapipe::open()); }
  static void TearDownTestSuite() {
    delete gpu_;
    gpu_ = nullptr;
  }

  void SetUp() override {
    surface_ = std::make_shared<PictureSurface>(gpu_->device, kWorkerSide, kWorkerSide);
    share_ = std::make_shared<SurfaceShare>();
    messages_ = std::make_shared<Channel<FrameMessage>>(kFrameChannelCapacity);
    replies_ = std::make_shared<Channel<std::shared_ptr<const FramegenPipelines>>>();
    handled_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    stats_ = std::make_shared<PresentStats>();
  }

  void TearDown() override {
    // Tests that end the worker themselves, or skip before starting it, leave nothing to join
    // here. Joining comes before the poll, so no further work is submitted while the device is
    // drained and its errors are read.
    if (thread_.joinable()) stop();
    gpu_->device.poll(ov_gpu::PollType::Wait);
    EXPECT_THAT(gpu_->errors(), IsEmpty());
    gpu_->clear_errors();
  }

  // Starts the worker on the picture surface and waits for its pipelines.
  void start(ov_gpu::PresentMode mode = ov_gpu::PresentMode::Immediate) {
    start_on(surface_,
             {.format = ov_gpu::TextureFormat::Rgba8UnormSrgb, .width = kWorkerSide, .height = kWorkerSide, .present_mode = mode},
             ov_gpu::TextureFormat::Rgba8Unorm);
  }

  // Starts the worker on another surface, drawing through views of `format`, and waits for its pipelines.
  void start_on(std::shared_ptr<OutputSurface> surface, const ov_gpu::SurfaceConfiguration& description,
                ov_gpu::TextureFormat format) {
    WorkerContext c{.replies = replies_,
                    .messages = messages_,
                    .description = description,
                    .device = gpu_->device,
                    .queue = gpu_->queue,
                    .surface = std::move(surface),
                    .share = share_,
                    .handled = handled_,
                    .notifier = [this] { notified_.fetch_add(1); },
                    .stats = stats_,
                    .format = format,
                    .trace = [this](const PresentRecord& r) {
                      // Called on the worker thread while the test thread may be copying the list.
                      std::lock_guard lock(mutex_);
                      records_.push_back(r);
                    }};
    // The lambda is mutable so that the context can be moved on into run_worker. The worker then
    // holds the only copy, and its references are released by the time the thread is joined.
    thread_ = std::thread([c = std::move(c)]() mutable { run_worker(std::move(c)); });
    // Blocks until the pipelines are built; make() needs them.
    pipelines_ = *replies_->receive();
  }

  std::shared_ptr<const FramegenResources> make(std::uint32_t n) {
    auto r = resources(gpu_->device, gpu_->queue, pipelines_,
                       {.display_width = kWorkerSide, .display_height = kWorkerSide, .render_width = kWorkerSide, .render_height = kWorkerSide,
                        .made_frames = n});
    const ShotTargets targets = shot_targets(gpu_->device, kWorkerSide, kWorkerSide);
    // Every slot is filled up front, with alternating shot frames, so frame() can use any slot
    // without loading a picture first.
    for (std::uint32_t s = 0; s < kSlots; ++s) {
      const ShotFrame f = shot_frame(kWorkerSide, kWorkerSide, static_cast<std::int32_t>(s % 2), true);
      load_frame(gpu_->device, gpu_->queue, *r, targets, s, f);
    }
    return r;
  }

  // Hands frame `frame` over and waits until the worker has taken all of its presents.
  void frame(const std::shared_ptr<const FramegenResources>& r, std::uint64_t frame, bool reset = false) {
    // Instants are nominal, 20 ms per frame number, not the time of sending. The measured interval
    // therefore depends only on the numbers: going from frame 5 to 7 reads as 40 ms however fast
    // the test runs.
    FrameMessage m = frame_at(base_ + std::chrono::milliseconds(20) * frame);
    m.resources = r;
    m.frame = frame;
    m.slot = frame % kSlots;
    m.history_reset = reset;
    // Both counts are taken before the send; read afterwards, they might already include this
    // frame and the wait would not end. The wait needs both: handled rises after the first
    // present, while the records are complete only after the last of the n + 1.
    const std::uint64_t before = handled_->load();
    const std::size_t presents = records().size();
    ASSERT_TRUE(messages_->send(std::move(m)));
    while (handled_->load() == before || records().size() < presents + r->made_frames + 1) std::this_thread::yield();
  }

  std::vector<PresentRecord> records() {
    // Returns a copy, so callers can index it while the worker goes on appending.
    std::lock_guard lock(mutex_);
    return records_;
  }

  void stop() {
    // The flag has to be set before the wake is sent. In the other order the worker could take the
    // wake, see no stop and block in receive again, and the join would hang.
    share_->stop.store(true);
    messages_->send(FrameMessage{});
    thread_.join();
  }

  static Lavapipe* gpu_;
  std::shared_ptr<PictureSurface> surface_;
  std::shared_ptr<SurfaceShare> share_;
  std::shared_ptr<Channel<FrameMessage>> messages_;
  std::shared_ptr<Channel<std::shared_ptr<const FramegenPipelines>>> replies_;
  std::shared_ptr<std::atomic<std::uint64_t>> handled_;
  std::shared_ptr<PresentStats> stats_;
  std::shared_ptr<const FramegenPipelines> pipelines_;
  std::atomic<int> notified_{0};
  std::thread thread_;
  // Guards records_ alone; the statistics have their own lock.
  std::mutex mutex_;
  std::vector<PresentRecord> records_;
  std::chrono::steady_clock::time_point base_ = std::chrono::steady_clock::now();
};

Lavapipe* FramegenWorker::gpu_ = nullptr;

// The picture of each present: -1 the real picture, k made frame k; and which counted as the real frame.
std::vector<int> shown(const std::vector<PresentRecord>& records, std::size_t from) {
  std::vector<int> out;
  for (std::size_t i = from; i < records.size(); ++i) {
    // A third value, -2, marks the real picture shown in place of a made frame and not counted as
    // the real frame.
    out.push_back(records[i].made ? static_cast<int>(*records[i].made) : (records[i].real_frame ? -1 : -2));
  }
  return out;
}

// One made frame, so each step gives two presents. The steps break the sequence in different ways
// and check that interpolation resumes with the next frame in order.
TEST_F(FramegenWorker, ConsecutiveFramesAreInterpolatedAndOthersRepeatTheRealPicture) {
  start();
  const auto r = make(1);
  struct Step {
    std::uint64_t frame;
    bool reset;
    std::vector<int> presents;  // -2 the real picture not counted, -1 counted as the real frame
  };
  // Frame 5 is interpolated again right after the reset at 4, because a frame that is not
  // interpolated still becomes the previous one.
  const std::vector<Step> steps = {
      {1, false, {-2, -1}},  // the first message
      {2, false, {0, -1}},   {3, false, {0, -1}},
      {4, true, {-2, -1}},   // a history reset
      {5, false, {0, -1}},
      {7, false, {-2, -1}},  // a skipped number
  };
  for (const Step& s : steps) {
    const std::size_t from = records().size();
    frame(r, s.frame, s.reset);
    EXPECT_EQ(shown(records(), from), s.presents) << "frame " << s.frame;
  }
  // New resources (a mode change or a new size) start again from the real picture.
  const auto other = make(1);
  std::size_t from = records().size();
  // Number 8 follows 7 without a reset, so only the different resources pointer can stop
  // interpolation here.
  frame(other, 8);
  EXPECT_EQ(shown(records(), from), (std::vector<int>{-2, -1}));
  // Six steps and the frame on the new resources make 7 frames, at two presents each 14. The
  // totals are settled by now, since the worker traces a present after updating its statistics.
  EXPECT_EQ(handled_->load(), 7u);
  EXPECT_EQ(surface_->presents.load(), 14);
  {
    std::lock_guard lock(stats_->mutex);
    EXPECT_EQ(stats_->presents, 14u);
    EXPECT_EQ(stats_->latencies, 7u);
    // 20 ms between frames, the 40 ms gap included: all inside the measured range.
    EXPECT_GT(stats_->smoothed_interval_ms, 16.67);
  }
}

// Immediate mode has no lead, so each later present may come no earlier than its full slot offset.
TEST_F(FramegenWorker, MadeFramesAreSpacedBySlotIntervals) {
  start(ov_gpu::PresentMode::Immediate);
  const auto r = make(2);
  // Only gives the second frame something to interpolate from; its presents are left out by taking
  // the start index afterwards.
  frame(r, 1);
  const std::size_t from = records().size();
  frame(r, 2);
  const std::vector<PresentRecord> all = records();
  EXPECT_EQ(shown(all, from), (std::vector<int>{0, 1, -1}));
  double smoothed = 0;
  {
    std::lock_guard lock(stats_->mutex);
    smoothed = stats_->smoothed_interval_ms;
  }
  // One 20 ms interval moves the average from 16.67 to 17 ms, so a slot is about 5.67 ms and the
  // later presents are due 5.67 and 11.33 ms after the first.
  const double slot = slot_interval_seconds(smoothed, 2);
  for (std::size_t k = 1; k < 3; ++k) {
    const double gap = std::chrono::duration<double>(all[from + k].at - all[from].at).count();
    // Only a lower bound is checked, because a sleep may end late. The first record's time is
    // taken just before the worker's pacing origin, so the gap cannot fall short by more than
    // rounding.
    EXPECT_GE(gap, static_cast<double>(k) * slot - 1e-4) << k;
  }
}

// A window's surface that counts what reaches it: configurations, and presents of an acquired picture.
class CountedSurface final : public OutputSurface {
 public:
  explicit CountedSurface(std::unique_ptr<OutputSurface> surface) : surface_(std::move(surface)) {}
  ov_gpu::SurfaceCapabilities capabilities(const ov_gpu::Adapter& adapter) const override {
    return surface_->capabilities(adapter);
  }
  void configure(const ov_gpu::Device& device, const ov_gpu::SurfaceConfiguration& configuration) override {
    surface_->configure(device, configuration);
    configures.fetch_add(1);
  }
  ov_gpu::SurfaceTexture get_current_texture() override {
    ov_gpu::SurfaceTexture texture = surface_->get_current_texture();
    // Suboptimal counts here too, although the worker still presents such a picture.
    if (texture.status != ov_gpu::SurfaceStatus::Good) not_good.fetch_add(1);
    return texture;
  }
  void present() override {
    surface_->present();
    presents.fetch_add(1);
  }

  // Atomic because the worker thread raises them while the test thread reads them.
  std::atomic<int> configures{0}, presents{0}, not_good{0};

 private:
  std::unique_ptr<OutputSurface> surface_;
};

// On a window of the test display, presenting without waiting, the worker configures the surface it was
// handed once asked to and puts every picture of a frame on it: n + 1 a real frame, the made ones first, each
// after the one before by at least a slot interval.
TEST_F(FramegenWorker, OnAWindowEachRealFrameReachesTheSurfaceNPlusOneTimes) {
  if (!ov_gpu::testing::XWindow::display_available()) GTEST_SKIP() << "no X display (scripts/test starts one)";
  // The window goes last: the driver still speaks to it while the swapchain is freed.
  ov_gpu::testing::XWindow window(kWorkerSide, kWorkerSide);
  auto surface = ov_gpu::Surface::create(gpu_->instance, window.target());
  ASSERT_TRUE(surface) << surface.error();
  auto counted = std::make_shared<CountedSurface>(gpu_output_surface(std::move(*surface)));
  const ov_gpu::SurfaceCapabilities caps = counted->capabilities(gpu_->adapter);
  ASSERT_FALSE(caps.formats.empty());
  // A waiting mode would let presents start early by the lead, and the spacing check below assumes
  // none.
  if (std::ranges::find(caps.present_modes, ov_gpu::PresentMode::Immediate) == caps.present_modes.end()) {
    GTEST_SKIP() << "the display's surface cannot present immediately";
  }
  const ov_gpu::TextureFormat format = caps.formats.front();
  const ov_gpu::SurfaceConfiguration description{.format = format,
                                                 .width = kWorkerSide,
                                                 .height = kWorkerSide,
                                                 .present_mode = ov_gpu::PresentMode::Immediate,
                                                 .view_formats = view_formats_of(format)};
  publish_surface(*share_, description);
  // Set before the thread starts, yet nothing is configured until the first message, since the
  // worker looks at the shared state only after a receive.
  share_->configure_requested.store(1);
  start_on(counted, description, ov_gpu::linear_form(format));
  const auto r = make(2);
  messages_->send(FrameMessage{});  // a wake: the worker takes the description and configures
  while (share_->configured.load() != 1) std::this_thread::yield();
  // The wrapper counts a configuration before the worker stores the configured number, so the
  // count is already settled when the wait ends.
  EXPECT_EQ(counted->configures.load(), 1);

  // The first frame has no predecessor and is not interpolated, so the sequence is checked from
  // frame 2 on.
  frame(r, 1);
  for (std::uint64_t f = 2; f <= 4; ++f) {
    const std::size_t from = records().size();
    frame(r, f);
    const std::vector<PresentRecord> all = records();
    EXPECT_EQ(shown(all, from), (std::vector<int>{0, 1, -1})) << "frame " << f;
    double smoothed = 0;
    {
      std::lock_guard lock(stats_->mutex);
      smoothed = stats_->smoothed_interval_ms;
    }
    const double slot = slot_interval_seconds(smoothed, 2);
    for (std::size_t k = from + 1; k < all.size(); ++k) {
      EXPECT_GE(std::chrono::duration<double>(all[k].at - all[from].at).count(),
                static_cast<double>(k - from) * slot - 1e-3)
          << "frame " << f << ", present " << k - from;
    }
  }
  // Joins the worker, which drops its reference to the surface. The last one is then the local,
  // released before the window declared above it.
  stop();
  // Four frames of three presents each, the first frame's repeats included.
  EXPECT_EQ(counted->presents.load(), 12) << "every picture reached the window";
  EXPECT_EQ(counted->not_good.load(), 0);
  EXPECT_FALSE(share_->reconfigure_needed.load());
  EXPECT_EQ(handled_->load(), 4u);
}

TEST_F(FramegenWorker, WakesConfigureOnlyWhenAskedAndAStopEndsTheWorkerWithoutPresenting) {
  start();
  const auto r = make(1);
  // No request is pending, so this wake must change nothing. Messages are taken in order, so once
  // the next frame has been presented the wake has been dealt with and a count of 0 is conclusive.
  messages_->send(FrameMessage{});
  frame(r, 1);
  EXPECT_EQ(surface_->configures.load(), 0);
  share_->configure_requested.store(1);
  messages_->send(FrameMessage{});
  while (share_->configured.load() != 1) std::this_thread::yield();
  EXPECT_EQ(surface_->configures.load(), 1);
  // A lost surface presents nothing and asks for a reconfiguration.
  surface_->status.store(ov_gpu::SurfaceStatus::Lost);
  // Returns even though nothing can be presented: the worker still raises the handled count and
  // traces both presents when the surface is lost.
  frame(r, 2);
  EXPECT_TRUE(share_->reconfigure_needed.load());
  const int presented = surface_->presents.load();
  // The stop is followed by a complete frame instead of a wake, to show that the flag wins over a
  // frame already in the channel: handled stays at 2.
  share_->stop.store(true);
  FrameMessage last = frame_at(std::chrono::steady_clock::now());
  last.resources = r;
  last.frame = 3;
  messages_->send(std::move(last));
  // Joined by hand, so TearDown finds no joinable thread and does not stop it a second time.
  thread_.join();
  EXPECT_EQ(surface_->presents.load(), presented);
  EXPECT_EQ(handled_->load(), 2u);
}

TEST(FramegenPacing, TheSmoothedIntervalAndTheLead) {
  // Exactly 0.5 and 200 lie outside the accepted range and leave the average untouched; 26 moves
  // 16 by a tenth of the difference, to 17.
  EXPECT_EQ(smoothed_interval(16.0, 0.5), 16.0);
  EXPECT_EQ(smoothed_interval(16.0, 200.0), 16.0);
  EXPECT_DOUBLE_EQ(smoothed_interval(16.0, 26.0), 17.0);
  EXPECT_DOUBLE_EQ(slot_interval_seconds(30.0, 2), 0.01);
  EXPECT_EQ(present_lead_seconds(ov_gpu::PresentMode::Immediate, 0.01), 0.0);
  EXPECT_EQ(present_lead_seconds(ov_gpu::PresentMode::Mailbox, 0.01), 0.0);
  EXPECT_EQ(present_lead_seconds(ov_gpu::PresentMode::AutoNoVsync, 0.01), 0.0);
  // A 4 ms slot yields its quarter, 1 ms. For 20 ms the quarter would be 5 ms, so the 2 ms cap
  // applies.
  EXPECT_DOUBLE_EQ(present_lead_seconds(ov_gpu::PresentMode::Fifo, 0.004), 0.001);
  EXPECT_DOUBLE_EQ(present_lead_seconds(ov_gpu::PresentMode::AutoVsync, 0.02), 0.002);
}

}  // namespace
}  // namespace ov_render::framegen
