// The latency pacer and the Vulkan hooks on lavapipe: a device opened through the hooked entry, its
// submissions signalling the pacer's timeline, and own pacing waking every frame after the previous one.
#include "ov_vendor/latency/pacer.hpp"

#include "ov_gpu/command.hpp"
#include "ov_gpu/raw.hpp"
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_gpu/testing/x_window.hpp"
#include "ov_render/core/device.hpp"
#include "ov_vendor/availability.hpp"
#include "ov_vendor/latency/hooks.hpp"
#include "ov_vendor/latency/vk_vendor.hpp"
#include "ov_vendor/services.hpp"
#include "ov_vendor/testing/fake_streamline.hpp"
#include "ov_vendor/testing/recorded_log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ov_vendor::latency::pacer {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The wakes a pacer posted, in order.
struct Wakes {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::uint64_t> frames;  // guarded by mutex

  WakeCallback callback() {
    return [this](std::uint64_t n) {
      {
        std::lock_guard lock(mutex);
        frames.push_back(n);
        threads.push_back(std::this_thread::get_id());
      }
      arrived.notify_all();
    };
  }
  // The threads the wakes were posted from, in order.
  std::vector<std::thread::id> posters() {
    std::lock_guard lock(mutex);
    return threads;
  }
  std::vector<std::thread::id> threads;  // guarded by mutex
  // Waits up to 2 s (the shell's own limit) for the wake of frame `n`.
  bool wait_for(std::uint64_t n) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, std::chrono::seconds(2), [&] { return !frames.empty() && frames.back() >= n; }) &&
           frames.back() == n;
  }
  std::vector<std::uint64_t> seen() {
    std::lock_guard lock(mutex);
    return frames;
  }
};

// A recorder in front of the driver's vkQueueSubmit while it lives: keeps each call's batches as the hook
// hands them over and passes them on (without NVIDIA's present id, which lavapipe's device must not be
// given), or fails the call with `result` without reaching the driver.
class RecordedSubmissions {
 public:
  struct Batch {
    std::vector<VkSemaphore> waits;
    std::uint32_t command_buffers = 0;
    std::vector<VkSemaphore> signals;
    const void* chain = nullptr;              // the batch's pNext as handed over (compared, never read after)
    VkStructureType head = VK_STRUCTURE_TYPE_MAX_ENUM;  // the type of the chain's first record
    std::uint64_t present_id = 0;             // of NVIDIA's present-id record at the chain's head; 0 none
    const void* behind_present_id = nullptr;  // that record's pNext
    bool timeline_values = false;             // a VkTimelineSemaphoreSubmitInfo in the chain
    std::uint32_t wait_values = 0;
    std::vector<std::uint64_t> signal_values;
    const void* behind_values = nullptr;  // that record's pNext
  };

  RecordedSubmissions() : driver_(hooks::replace_real_queue_submit(&record)) { active_ = this; }
  ~RecordedSubmissions() {
    hooks::replace_real_queue_submit(driver_);
    active_ = nullptr;
  }
  RecordedSubmissions(const RecordedSubmissions&) = delete;
  RecordedSubmissions& operator=(const RecordedSubmissions&) = delete;

  std::vector<std::vector<Batch>> calls;
  VkResult result = VK_SUCCESS;

 private:
  static VKAPI_ATTR VkResult VKAPI_CALL record(VkQueue queue, std::uint32_t count, const VkSubmitInfo* submits,
                                               VkFence fence) {
    RecordedSubmissions& r = *active_;
    std::vector<Batch>& call = r.calls.emplace_back();
    std::vector<VkSubmitInfo> passed(submits, submits + count);
    for (VkSubmitInfo& info : passed) {
      Batch& b = call.emplace_back();
      b.waits.assign(info.pWaitSemaphores, info.pWaitSemaphores + info.waitSemaphoreCount);
      b.command_buffers = info.commandBufferCount;
      b.signals.assign(info.pSignalSemaphores, info.pSignalSemaphores + info.signalSemaphoreCount);
      b.chain = info.pNext;
      const auto* head = static_cast<const VkBaseInStructure*>(info.pNext);
      if (head != nullptr) b.head = head->sType;
      if (head != nullptr && head->sType == vk_vendor::kLatencySubmissionPresentId) {
        const auto* id = reinterpret_cast<const vk_vendor::LatencySubmissionPresentIdNV*>(head);
        b.present_id = id->presentID;
        b.behind_present_id = id->pNext;
        info.pNext = id->pNext;
      }
      for (const auto* s = static_cast<const VkBaseInStructure*>(info.pNext); s != nullptr; s = s->pNext) {
        if (s->sType != VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO) continue;
        const auto* values = reinterpret_cast<const VkTimelineSemaphoreSubmitInfo*>(s);
        b.timeline_values = true;
        b.wait_values = values->waitSemaphoreValueCount;
        b.signal_values.assign(values->pSignalSemaphoreValues,
                               values->pSignalSemaphoreValues + values->signalSemaphoreValueCount);
        b.behind_values = values->pNext;
        break;
      }
    }
    if (r.result != VK_SUCCESS) return r.result;
    return r.driver_(queue, count, passed.data(), fence);
  }

  PFN_vkQueueSubmit driver_ = nullptr;
  static RecordedSubmissions* active_;
};

RecordedSubmissions* RecordedSubmissions::active_ = nullptr;

// A recorder in front of the driver's vkCreateDevice while it lives: keeps what the hook hands over of the
// device's features and passes the call on.
class RecordedDeviceCreations {
 public:
  struct Creation {
    const VkDeviceCreateInfo* info = nullptr;  // as handed over (compared, never read after)
    std::optional<VkPhysicalDeviceFeatures> block;      // the create info's own
    std::optional<VkPhysicalDeviceFeatures> features2;  // a features-2 block's in the chain
    std::vector<VkStructureType> chain;
  };

  RecordedDeviceCreations() : driver_(hooks::replace_real_create_device(&record)) { active_ = this; }
  ~RecordedDeviceCreations() {
    hooks::replace_real_create_device(driver_);
    active_ = nullptr;
  }
  RecordedDeviceCreations(const RecordedDeviceCreations&) = delete;
  RecordedDeviceCreations& operator=(const RecordedDeviceCreations&) = delete;

  std::vector<Creation> creations;

 private:
  static VKAPI_ATTR VkResult VKAPI_CALL record(VkPhysicalDevice physical, const VkDeviceCreateInfo* info,
                                               const VkAllocationCallbacks* allocator, VkDevice* device) {
    Creation& c = active_->creations.emplace_back();
    c.info = info;
    if (info->pEnabledFeatures != nullptr) c.block = *info->pEnabledFeatures;
    for (const auto* s = static_cast<const VkBaseInStructure*>(info->pNext); s != nullptr; s = s->pNext) {
      c.chain.push_back(s->sType);
      if (s->sType == VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2) {
        c.features2 = reinterpret_cast<const VkPhysicalDeviceFeatures2*>(s)->features;
      }
    }
    return active_->driver_(physical, info, allocator, device);
  }

  PFN_vkCreateDevice driver_ = nullptr;
  static RecordedDeviceCreations* active_;
};

RecordedDeviceCreations* RecordedDeviceCreations::active_ = nullptr;

class PacerOnLavapipe : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto entry = hooks::load_entry("libvulkan.so.1");
    ASSERT_TRUE(entry.has_value());
    first_create_instance_ = entry->create_instance;
    gpu_ = new ov_gpu::testing::Lavapipe(ov_gpu::testing::Lavapipe::open(entry->get_instance_proc_addr));
    buffer_ = new ov_gpu::Buffer(gpu_->device.create_buffer({"paced", 4096, ov_gpu::BufferUsage::CopyDst}));
  }
  static void TearDownTestSuite() {
    delete buffer_;
    delete gpu_;
    buffer_ = nullptr;
    gpu_ = nullptr;
  }
  // One frame's GPU work: a single-batch submission through the hooked vkQueueSubmit.
  static void submit_frame() {
    ov_gpu::CommandEncoder encoder = gpu_->device.create_command_encoder("paced frame");
    encoder.clear_buffer(*buffer_);
    gpu_->queue.submit({encoder.finish()});
  }
  // One frame's markers around its submission (none for a device that may not see the vendor's records).
  static void run_frame(LatencyPacer& pacer, std::uint64_t n, bool submit = true) {
    pacer.marker(n, LatencyMarker::SimulationStart);
    pacer.marker(n, LatencyMarker::InputSample);
    pacer.marker(n, LatencyMarker::SimulationEnd);
    pacer.marker(n, LatencyMarker::RenderSubmitStart);
    if (submit) submit_frame();
    pacer.marker(n, LatencyMarker::RenderSubmitEnd);
    pacer.marker(n, LatencyMarker::PresentStart);
    pacer.marker(n, LatencyMarker::PresentEnd);
    pacer.frame_done(n);
  }

  // An own-pacing state on lavapipe whose frames end at `completion` of a fresh timeline of the pacer's (1 and
  // above are reached only by `reach_submitted`), with a GPU estimate of `gpu_estimate` µs; its threads not
  // started yet.
  static std::shared_ptr<PacerShared> own_pacing_state(Wakes& wakes, std::uint64_t completion, double gpu_estimate) {
    const std::optional<ov_gpu::RawDevice> raw = ov_gpu::raw_device(gpu_->device);
    EXPECT_TRUE(raw.has_value());
    auto shared = std::make_shared<PacerShared>();
    shared->wake = wakes.callback();
    auto context = std::make_shared<hooks::LatencyContext>();
    context->fns = raw->fns;
    context->device = raw->device;
    context->queue = raw->queue;
    context->timeline = make_semaphore(VK_SEMAPHORE_TYPE_TIMELINE);
    context->submitted.store(completion);
    shared->context = std::move(context);
    shared->gpu_estimate = gpu_estimate;
    return shared;
  }
  // Signals the context's timeline up to its submitted value from the queue, so that the context's end does
  // not wait its whole second for a value no work was to signal.
  static void reach_submitted(const hooks::LatencyContext& context) {
    const std::optional<ov_gpu::RawDevice> raw = ov_gpu::raw_device(gpu_->device);
    ASSERT_TRUE(raw.has_value());
    const std::uint64_t value = context.submitted.load();
    if (counter(context.timeline) >= value) return;  // a timeline's signal must raise it
    VkTimelineSemaphoreSubmitInfo values{VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO};
    values.signalSemaphoreValueCount = 1;
    values.pSignalSemaphoreValues = &value;
    VkSubmitInfo info{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    info.pNext = &values;
    info.signalSemaphoreCount = 1;
    info.pSignalSemaphores = &context.timeline;
    ASSERT_EQ(raw->fns.QueueSubmit(raw->queue, 1, &info, VK_NULL_HANDLE), VK_SUCCESS);
    ASSERT_EQ(raw->fns.QueueWaitIdle(raw->queue), VK_SUCCESS);
  }
  static VkSemaphore make_semaphore(VkSemaphoreType kind) {
    const std::optional<ov_gpu::RawDevice> raw = ov_gpu::raw_device(gpu_->device);
    EXPECT_TRUE(raw.has_value());
    VkSemaphoreTypeCreateInfo type{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
    type.semaphoreType = kind;
    VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    info.pNext = &type;
    VkSemaphore made = VK_NULL_HANDLE;
    EXPECT_EQ(raw->fns.CreateSemaphore(raw->device, &info, nullptr, &made), VK_SUCCESS);
    return made;
  }
  static std::uint64_t counter(VkSemaphore semaphore) {
    const std::optional<ov_gpu::RawDevice> raw = ov_gpu::raw_device(gpu_->device);
    std::uint64_t value = 0;
    EXPECT_EQ(raw->fns.GetSemaphoreCounterValue(raw->device, semaphore, &value), VK_SUCCESS);
    return value;
  }
  static std::uint64_t signalled(hooks::LatencyContext& context) {
    std::lock_guard lock(context.submit_lock);
    return context.signalled;
  }
  // Takes a binary semaphore's signal again, so that it may be signalled once more.
  static void consume(VkSemaphore binary) {
    const std::optional<ov_gpu::RawDevice> raw = ov_gpu::raw_device(gpu_->device);
    const VkPipelineStageFlags stage = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
    VkSubmitInfo wait{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    wait.waitSemaphoreCount = 1;
    wait.pWaitSemaphores = &binary;
    wait.pWaitDstStageMask = &stage;
    ASSERT_EQ(raw->fns.QueueSubmit(raw->queue, 1, &wait, VK_NULL_HANDLE), VK_SUCCESS);
    ASSERT_EQ(raw->fns.QueueWaitIdle(raw->queue), VK_SUCCESS);
  }
  // Waits up to 2 s until the wake thread waits for a request (or, with `pacing`, in own pacing's wait).
  static bool wake_thread_idle(PacerShared& shared, bool pacing = false) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
      {
        std::lock_guard lock(shared.mutex);
        if (pacing ? shared.pacing_wait : shared.wake_idle) return true;
      }
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  static ov_gpu::testing::Lavapipe* gpu_;
  static ov_gpu::Buffer* buffer_;
  static PFN_vkCreateInstance first_create_instance_;
};

PFN_vkCreateInstance PacerOnLavapipe::first_create_instance_ = nullptr;

ov_gpu::testing::Lavapipe* PacerOnLavapipe::gpu_ = nullptr;
ov_gpu::Buffer* PacerOnLavapipe::buffer_ = nullptr;

TEST_F(PacerOnLavapipe, OwnPacingWakesEachOfThreeHundredFramesAfterItsGpuWork) {
  testing::RecordedLog log(ov_base::LogLevel::Info);
  Wakes wakes;
  std::shared_ptr<LatencyPacer> slot;
  start(slot, {gpu_->device, false, false}, LatencyVendor::Neither, wakes.callback());
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->mode(), LatencyVendor::Neither);
  EXPECT_EQ(log.count_containing("low latency: Ombrevel"), 1u);
  const std::shared_ptr<hooks::LatencyContext> context = hooks::current();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context, slot->shared()->context);

  for (std::uint64_t n = 1; n <= 300; ++n) {
    // A frame starts only once the wake for it came; none came early.
    if (n > 1) {
      ASSERT_TRUE(wakes.wait_for(n)) << "frame " << n;
    }
    run_frame(*slot, n);
  }
  ASSERT_TRUE(wakes.wait_for(301));
  std::vector<std::uint64_t> expected;
  for (std::uint64_t n = 2; n <= 301; ++n) expected.push_back(n);
  EXPECT_EQ(wakes.seen(), expected);

  // Every frame's one submission went through the hook, which signalled the pacer's timeline after it with
  // the next value, though the GPU layer's batch signals the layer's own timeline.
  EXPECT_EQ(context->submitted.load(), 300u);
  EXPECT_EQ(signalled(*context), 300u);

  // The last frame's completion is measured shortly after: own pacing may wake before the GPU is done.
  std::vector<FrameLatency> stats;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  do {
    slot->latency_stats(stats);
  } while ((stats.empty() || stats.back().frame != 300u) && std::chrono::steady_clock::now() < until);
  ASSERT_EQ(stats.size(), 64u);
  EXPECT_EQ(stats.back().frame, 300u);
  EXPECT_EQ(counter(context->timeline), 300u) << "the last frame measured where the pacer's timeline reached it";
  bool gpu_time = false;
  for (const FrameLatency& s : stats) {
    gpu_time = gpu_time || s.gpu > 0.0f;
    EXPECT_EQ(s.vendor, 0u);
    EXPECT_GE(s.input_to_gpu_done, 0.0f);
  }
  EXPECT_TRUE(gpu_time);
  EXPECT_THAT(gpu_->errors(), IsEmpty());

  // The pacer's end removes its context from the hooks and ends both threads.
  slot.reset();
  EXPECT_EQ(hooks::current(), nullptr);
  EXPECT_EQ(live_threads(), 0);
}

TEST_F(PacerOnLavapipe, ADueFrameIsWokenByFrameDoneItselfAndALaterOneByTheWakeThread) {
  struct Case {
    const char* name;
    double gpu_estimate;       // µs
    std::uint64_t completion;  // the frame's point on the pacer's timeline: 1 is reached only at the end
    bool woken_by_frame_done;
  };
  const Case cases[] = {
      {"nothing ahead: due at once", 0.0, 0, true},
      {"30 ms of GPU work ahead", 30'000.0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wakes wakes;
    const std::shared_ptr<PacerShared> shared = own_pacing_state(wakes, c.completion, c.gpu_estimate);
    LatencyPacer pacer(shared, gpu_->device);
    ASSERT_EQ(pacer.start_threads(), 2);
    ASSERT_TRUE(wake_thread_idle(*shared));
    run_frame(pacer, 1, false);
    EXPECT_EQ(wakes.seen().size(), c.woken_by_frame_done ? 1u : 0u) << "woken before frame_done returned";
    ASSERT_TRUE(wakes.wait_for(2));
    ASSERT_EQ(wakes.posters().size(), 1u);
    EXPECT_EQ(wakes.posters()[0] == std::this_thread::get_id(), c.woken_by_frame_done);
    reach_submitted(*shared->context);
  }
}

TEST_F(PacerOnLavapipe, ARequestNotYetTakenIsReplacedAndOnlyTheNewestFrameIsWoken) {
  // Frame 1's GPU work is 30 ms ahead: the wake thread is in own pacing for it while frames 2 and 3 end.
  Wakes wakes;
  const std::shared_ptr<PacerShared> shared = own_pacing_state(wakes, 1, 30'000.0);
  LatencyPacer pacer(shared, gpu_->device);
  ASSERT_EQ(pacer.start_threads(), 2);
  ASSERT_TRUE(wake_thread_idle(*shared));
  run_frame(pacer, 1, false);
  ASSERT_TRUE(wake_thread_idle(*shared, true)) << "frame 1's request taken";
  pacer.frame_done(2);
  pacer.frame_done(3);
  ASSERT_TRUE(wakes.wait_for(4));
  EXPECT_THAT(wakes.seen(), ElementsAre(2u, 4u));
  reach_submitted(*shared->context);
}

TEST_F(PacerOnLavapipe, MoreThanSixtyFourFramesInFlightDropTheOldest) {
  Wakes wakes;
  const std::shared_ptr<PacerShared> shared = own_pacing_state(wakes, 1, 0.0);
  LatencyPacer pacer(shared, gpu_->device);
  ASSERT_EQ(pacer.start_threads(), 2);
  for (std::uint64_t n = 1; n <= 65; ++n) pacer.marker(n, LatencyMarker::RenderSubmitEnd);
  {
    std::lock_guard lock(shared->mutex);
    EXPECT_EQ(shared->count, kRing);
    EXPECT_EQ(shared->in_flight[shared->head], 2u);
    EXPECT_EQ(shared->in_flight[(shared->head + kRing - 1) & (kRing - 1)], 65u);
    EXPECT_EQ(shared->stats_count, 0u) << "none of them ended";
  }
  reach_submitted(*shared->context);
}

TEST_F(PacerOnLavapipe, WithoutAContextMarkersRecordNothingAndFrameDoneWakesBeforeItReturns) {
  Wakes wakes;
  auto shared = std::make_shared<PacerShared>();
  shared->wake = wakes.callback();
  LatencyPacer pacer(shared, gpu_->device);
  run_frame(pacer, 7, false);
  EXPECT_THAT(wakes.seen(), ElementsAre(8u));
  EXPECT_EQ(wakes.posters()[0], std::this_thread::get_id());
  std::lock_guard lock(shared->mutex);
  EXPECT_EQ(shared->frames[7].frame, 0u);
  EXPECT_EQ(shared->count, 0u);
}

TEST_F(PacerOnLavapipe, AnOffscreenHostGetsNoPacer) {
  Wakes wakes;
  std::shared_ptr<LatencyPacer> slot;
  start(slot, {gpu_->device, true, false}, LatencyVendor::Neither, wakes.callback());
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(hooks::current(), nullptr);
}

TEST_F(PacerOnLavapipe, VendorsMissingOnTheDeviceFallToOwnPacing) {
  // Lavapipe has neither AMD's anti-lag nor Streamline.
  struct Case {
    LatencyVendor vendor;
    bool streamline_reflex;
    const char* warning;
    LatencyVendor mode;
  };
  for (const Case& c :
       {Case{LatencyVendor::Amd, false, "low latency: no vkAntiLagUpdateAMD: our own pacing", LatencyVendor::Neither},
        Case{LatencyVendor::Nvidia, true, "low latency: Reflex (Streamline): Streamline isn't running: our own pacing",
             LatencyVendor::Neither}}) {
    testing::RecordedLog log(ov_base::LogLevel::Info);
    Wakes wakes;
    std::shared_ptr<LatencyPacer> slot;
    start(slot, {gpu_->device, false, c.streamline_reflex}, c.vendor, wakes.callback());
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->mode(), c.mode);
    EXPECT_THAT(log.lines(), ElementsAre(c.warning, "low latency: Ombrevel"));
    run_frame(*slot, 1);
    EXPECT_TRUE(wakes.wait_for(2));
  }
}

TEST_F(PacerOnLavapipe, ReflexThroughStreamlineMarksEachFrameSleepsBeforeEachWakeAndReportsItsLatencies) {
  testing::FakeStreamline sl;
  const streamline::SlApi api = sl.api();
  sl.reflex_state.latency_report_available = true;
  sl.reflex_state.frame_report[5].frame_id = 2;
  sl.reflex_state.frame_report[5].input_sample_time = 1000;
  sl.reflex_state.frame_report[5].gpu_render_end_time = 3500;
  sl.reflex_state.frame_report[9].frame_id = 3;  // no input sample: from the simulation start
  sl.reflex_state.frame_report[9].sim_start_time = 2000;
  sl.reflex_state.frame_report[9].gpu_render_end_time = 2750;
  testing::RecordedLog log(ov_base::LogLevel::Info);
  Wakes wakes;
  std::shared_ptr<LatencyPacer> slot;
  start(slot, {gpu_->device, false, true, &api}, LatencyVendor::Nvidia, wakes.callback());
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->mode(), LatencyVendor::Nvidia);
  EXPECT_THAT(log.lines(), ElementsAre("low latency: NVIDIA Reflex"));
  EXPECT_FALSE(slot->shared()->context->nv_latency);
  ASSERT_EQ(sl.reflex_options.size(), 1u);
  EXPECT_EQ(sl.reflex_options[0].mode, 1u);
  EXPECT_EQ(sl.reflex_options[0].frame_limit_us, 0u);
  for (std::uint64_t n = 1; n <= 3; ++n) {
    run_frame(*slot, n);
    ASSERT_TRUE(wakes.wait_for(n + 1));
  }
  // Every point but the input sample, with the frame's token; each wake after a sleep for the next frame.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> first(sl.pcl_markers.begin(), sl.pcl_markers.begin() + 6);
  EXPECT_THAT(first, ElementsAre(std::pair{0u, 1u}, std::pair{1u, 1u}, std::pair{2u, 1u}, std::pair{3u, 1u},
                                 std::pair{4u, 1u}, std::pair{5u, 1u}));
  EXPECT_EQ(sl.pcl_markers.size(), 18u);
  EXPECT_THAT(sl.reflex_sleeps, ElementsAre(2u, 3u, 4u));
  // The GPU thread's records, with the driver's latency where it reported the frame.
  std::vector<FrameLatency> stats;
  for (int tries = 0; tries < 200 && stats.size() < 3; ++tries) {
    slot->latency_stats(stats);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(stats.size(), 3u);
  EXPECT_EQ(stats[0].vendor, 0u);
  EXPECT_EQ(stats[1].vendor, 1u);
  EXPECT_FLOAT_EQ(stats[1].vendor_latency, 2.5f);
  EXPECT_EQ(stats[2].vendor, 1u);
  EXPECT_FLOAT_EQ(stats[2].vendor_latency, 0.75f);

  // A failed sleep: own pacing for the rest of the session, and no more markers to the driver.
  sl.reflex_sleep_result = 14;
  run_frame(*slot, 4);
  ASSERT_TRUE(wakes.wait_for(5));
  EXPECT_EQ(slot->mode(), LatencyVendor::Neither);
  EXPECT_EQ(log.lines().back(),
            "low latency: Reflex's sleep: slReflexSleep: Reflex API error (14): our own pacing for the rest of the session");
  const std::size_t markers = sl.pcl_markers.size();
  run_frame(*slot, 5);
  ASSERT_TRUE(wakes.wait_for(6));
  EXPECT_EQ(sl.pcl_markers.size(), markers);
  EXPECT_EQ(sl.reflex_sleeps.size(), 4u);
}

TEST_F(PacerOnLavapipe, ReflexThatStreamlineCannotSetUpFallsToOwnPacingNamingWhy) {
  struct Case {
    const char* name;
    std::function<void(testing::FakeStreamline&)> script;
    const char* warning;
  };
  const Case cases[] = {
      {"a lookup fails", [](testing::FakeStreamline& sl) { sl.lookup["slReflexSleep"] = 31; },
       "low latency: Reflex (Streamline): slReflexSleep: feature missing (31): our own pacing"},
      {"a lookup gives nothing", [](testing::FakeStreamline& sl) { sl.null_functions = {"slPCLSetMarker"}; },
       "low latency: Reflex (Streamline): slPCLSetMarker: null: our own pacing"},
      {"the options are refused", [](testing::FakeStreamline& sl) { sl.reflex_options_result = 25; },
       "low latency: Reflex (Streamline): slReflexSetOptions: invalid parameter (25): our own pacing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeStreamline sl;
    c.script(sl);
    const streamline::SlApi api = sl.api();
    testing::RecordedLog log(ov_base::LogLevel::Info);
    Wakes wakes;
    std::shared_ptr<LatencyPacer> slot;
    start(slot, {gpu_->device, false, true, &api}, LatencyVendor::Nvidia, wakes.callback());
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->mode(), LatencyVendor::Neither);
    EXPECT_THAT(log.lines(), ElementsAre(c.warning, "low latency: Ombrevel"));
    run_frame(*slot, 1);
    EXPECT_TRUE(wakes.wait_for(2));
    EXPECT_THAT(sl.pcl_markers, IsEmpty());
  }
}

TEST_F(PacerOnLavapipe, NvLowLatencyWithoutASwapchainWakesAtOnce) {
  // VK_NV_low_latency2's calls are stand-ins that fail on lavapipe, but no sleep is issued before the hooks
  // recorded a swapchain: every frame wakes when due. (No GPU work: the hooked submission would carry
  // NVIDIA's present id, which lavapipe's device must not be given.)
  Wakes wakes;
  std::shared_ptr<LatencyPacer> slot;
  start(slot, {gpu_->device, false, false}, LatencyVendor::Nvidia, wakes.callback());
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->mode(), LatencyVendor::Nvidia);
  EXPECT_TRUE(slot->shared()->context->nv_latency);
  for (std::uint64_t n = 1; n <= 3; ++n) {
    run_frame(*slot, n, false);
    ASSERT_TRUE(wakes.wait_for(n + 1));
  }
  EXPECT_EQ(slot->mode(), LatencyVendor::Nvidia);
}

TEST_F(PacerOnLavapipe, WhenOneThreadDoesNotStartThePacerHasFallenBackAndWakesAtOnce) {
  testing::RecordedLog log;
  Wakes wakes;
  auto shared = std::make_shared<PacerShared>();
  shared->wake = wakes.callback();
  shared->context = std::make_shared<hooks::LatencyContext>();
  LatencyPacer pacer(shared, gpu_->device);
  EXPECT_EQ(pacer.start_threads(true), 1);
  EXPECT_EQ(pacer.mode(), LatencyVendor::Neither);
  EXPECT_THAT(log.lines(), ElementsAre("low latency: no ov-latency-wake thread (Resource temporarily unavailable)",
                                       "low latency: threads not started: our own pacing for the rest of the session"));
  pacer.frame_done(7);
  EXPECT_THAT(wakes.seen(), ElementsAre(8u));
}

TEST_F(PacerOnLavapipe, ARetiredPacerEndsItsThreadsOffTheCallingThread) {
  // The shell's fallback when a wake never came: the old pacer is retired instead of kept for the process.
  Wakes wakes;
  for (int round = 0; round < 3; ++round) {
    std::shared_ptr<LatencyPacer> slot;
    start(slot, {gpu_->device, false, false}, LatencyVendor::Neither, wakes.callback());
    run_frame(*slot, 1);
    retire(std::move(slot));
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (live_threads() != 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(live_threads(), 0);
}

TEST_F(PacerOnLavapipe, TheRequestersSettleNothingOnLavapipeAndTheDeviceStillOpens) {
  // Lavapipe has timeline semaphores but no latency extension, and XeSS's library is absent here.
  ExtensionRequests requests = extension_requests();
  std::vector<ov_render::vendor::VulkanHook*> hooks;
  for (auto& r : requests.requests) hooks.push_back(r.get());
  ov_gpu::DeviceDescriptor descriptor{"requested", ov_gpu::Features::None, ov_gpu::Limits::defaults()};
  descriptor.on_create = ov_render::device::device_steps(hooks, services());
  auto device = gpu_->adapter.request_device(descriptor);
  ASSERT_TRUE(device.has_value()) << device.error();
  EXPECT_EQ(requests.latency_outcome->load(), 0);
  EXPECT_FALSE(requests.xess_ready->load());
}

TEST_F(PacerOnLavapipe, TheHookedCreateDeviceAddsTheThreadsExtraCoreFeatures) {
  // The thread's cell is taken by the next device creation, whose features-2 block gets the extra ones.
  VkPhysicalDeviceFeatures extra{};
  extra.shaderInt16 = VK_TRUE;
  hooks::set_extra_core_features(extra);
  testing::RecordedLog log;
  auto device = gpu_->adapter.request_device({"extra", ov_gpu::Features::None, ov_gpu::Limits::defaults()});
  ASSERT_TRUE(device.has_value()) << device.error();
  EXPECT_THAT(log.lines(), IsEmpty());
  EXPECT_THAT(gpu_->errors(), IsEmpty());
}

// The device steps hand the add-ons' core features to the services inside the GPU layer's device creation;
// the services keep them for the hooked vkCreateDevice of that thread, which takes them: a later creation,
// and one on another thread, is made as asked.
TEST_F(PacerOnLavapipe, TheServicesHandTheCoreFeaturesToTheNextHookedCreateDeviceOfTheirThread) {
  const std::optional<ov_gpu::RawDevice> raw = ov_gpu::raw_device(gpu_->device);
  ASSERT_TRUE(raw.has_value());
  // Creates and destroys a device whose features-2 block asks for sampler anisotropy alone.
  const auto create = [&] {
    VkPhysicalDeviceFeatures2 features2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    features2.features.samplerAnisotropy = VK_TRUE;
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = raw->queue_family;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    info.pNext = &features2;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue;
    VkDevice device = VK_NULL_HANDLE;
    ASSERT_EQ(raw->instance_fns.CreateDevice(raw->physical, &info, nullptr, &device), VK_SUCCESS);
    const auto destroy = reinterpret_cast<PFN_vkDestroyDevice>(raw->instance_fns.GetDeviceProcAddr(device, "vkDestroyDevice"));
    ASSERT_NE(destroy, nullptr);
    destroy(device, nullptr);
  };
  VkPhysicalDeviceFeatures extra{};
  extra.shaderInt16 = VK_TRUE;
  RecordedDeviceCreations recorded;
  services().hand_core_features(extra);
  std::thread other(create);
  other.join();
  create();
  create();
  services().hand_core_features(extra);
  services().hand_core_features(VkPhysicalDeviceFeatures{});
  create();

  ASSERT_EQ(recorded.creations.size(), 4u);
  const char* const names[] = {"another thread's creation", "this thread's next creation", "the one after it",
                               "a creation after an empty block replaced the features"};
  const VkBool32 added[] = {VK_FALSE, VK_TRUE, VK_FALSE, VK_FALSE};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_TRUE(recorded.creations[i].features2.has_value());
    EXPECT_EQ(recorded.creations[i].features2->shaderInt16, added[i]);
    EXPECT_EQ(recorded.creations[i].features2->samplerAnisotropy, VK_TRUE);
  }
  EXPECT_THAT(gpu_->errors(), IsEmpty());
}

// The extra core features go into the device's enabled features wherever the create info holds them: its own
// block, or a features-2 block at the head of its chain or behind the vendors' feature structures, which the
// device-creation callback links in front of the GPU layer's. The caller's structures are left as they were.
TEST_F(PacerOnLavapipe, TheHookedCreateDeviceAddsTheExtraCoreFeaturesWhereverTheCreateInfoEnablesFeatures) {
  const std::optional<ov_gpu::RawDevice> raw = ov_gpu::raw_device(gpu_->device);
  ASSERT_TRUE(raw.has_value());
  enum class Form { OwnBlock, Features2AtHead, Features2BehindTwo, Features2BehindAnUnknownOne, NoFeatures };
  struct Case {
    const char* name;
    bool extra;  // extra core features set for the creation
    Form form;
    bool added;  // the extra feature is enabled in what the driver is handed
  };
  const Case cases[] = {
      {"no extra features: created exactly as asked", false, Form::Features2AtHead, false},
      {"the create info's own block", true, Form::OwnBlock, true},
      {"a features-2 block at the head of the chain", true, Form::Features2AtHead, true},
      {"a features-2 block behind two feature structures", true, Form::Features2BehindTwo, true},
      {"a features-2 block behind a structure the hook cannot copy", true, Form::Features2BehindAnUnknownOne, false},
      {"no enabled features at all", true, Form::NoFeatures, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VkPhysicalDeviceFeatures asked{};
    asked.samplerAnisotropy = VK_TRUE;
    VkPhysicalDeviceVulkan13Features v13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    v13.synchronization2 = VK_TRUE;
    VkPhysicalDeviceVulkan12Features v12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
    v12.timelineSemaphore = VK_TRUE;
    VkPhysicalDeviceShaderDrawParametersFeatures unknown{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SHADER_DRAW_PARAMETERS_FEATURES};
    VkPhysicalDeviceFeatures2 features2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    features2.features = asked;
    std::vector<VkStructureType> chain;
    const void* head = nullptr;
    switch (c.form) {
      case Form::OwnBlock:
      case Form::NoFeatures: break;
      case Form::Features2AtHead:
        head = &features2;
        chain = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
        break;
      case Form::Features2BehindTwo:
        v13.pNext = &v12;
        v12.pNext = &features2;
        head = &v13;
        chain = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES, VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES,
                 VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
        break;
      case Form::Features2BehindAnUnknownOne:
        unknown.pNext = &features2;
        head = &unknown;
        chain = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SHADER_DRAW_PARAMETERS_FEATURES, VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
        break;
    }
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = raw->queue_family;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    info.pNext = head;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue;
    if (c.form == Form::OwnBlock) info.pEnabledFeatures = &asked;
    VkPhysicalDeviceFeatures extra{};
    extra.shaderInt16 = VK_TRUE;
    if (c.extra) hooks::set_extra_core_features(extra);
    testing::RecordedLog log;
    RecordedDeviceCreations recorded;
    VkDevice device = VK_NULL_HANDLE;
    ASSERT_EQ(raw->instance_fns.CreateDevice(raw->physical, &info, nullptr, &device), VK_SUCCESS);
    const auto destroy = reinterpret_cast<PFN_vkDestroyDevice>(raw->instance_fns.GetDeviceProcAddr(device, "vkDestroyDevice"));
    ASSERT_NE(destroy, nullptr);
    destroy(device, nullptr);

    ASSERT_EQ(recorded.creations.size(), 1u);
    const RecordedDeviceCreations::Creation& made = recorded.creations[0];
    const bool has_enabled = c.form != Form::NoFeatures;
    const bool warned = c.extra && !c.added;
    EXPECT_EQ(made.info == &info, !c.added) << "the caller's own create info when nothing is added";
    EXPECT_EQ(made.chain, chain) << "the chain's structures, in order";
    ASSERT_EQ(made.block.has_value(), c.form == Form::OwnBlock);
    ASSERT_EQ(made.features2.has_value(), has_enabled && c.form != Form::OwnBlock);
    if (has_enabled) {
      const VkPhysicalDeviceFeatures& enabled = made.block ? *made.block : *made.features2;
      EXPECT_EQ(enabled.shaderInt16, c.added ? VK_TRUE : VK_FALSE);
      EXPECT_EQ(enabled.samplerAnisotropy, VK_TRUE) << "the caller's own features stay";
    }
    EXPECT_EQ(asked.shaderInt16, VK_FALSE);
    EXPECT_EQ(features2.features.shaderInt16, VK_FALSE);
    if (warned) {
      EXPECT_THAT(log.lines(), ElementsAre("vendor: a device without core features: the vendors' extra ones not added"));
      EXPECT_THAT(log.targets(), ElementsAre("ov_vendor::latency::hooks"));
    } else {
      EXPECT_THAT(log.lines(), IsEmpty());
    }
  }
  EXPECT_THAT(gpu_->errors(), IsEmpty());
}

TEST_F(PacerOnLavapipe, ASubmissionOfTwoBatchesPassesWithoutATimelineSignal) {
  Wakes wakes;
  std::shared_ptr<LatencyPacer> slot;
  start(slot, {gpu_->device, false, false}, LatencyVendor::Neither, wakes.callback());
  const std::shared_ptr<hooks::LatencyContext> context = hooks::current();
  ASSERT_NE(context, nullptr);
  const std::optional<ov_gpu::RawDevice> raw = ov_gpu::raw_device(gpu_->device);
  ASSERT_TRUE(raw.has_value());
  const std::uint64_t before = context->submitted.load();
  std::array<VkSubmitInfo, 2> empty{VkSubmitInfo{VK_STRUCTURE_TYPE_SUBMIT_INFO},
                                    VkSubmitInfo{VK_STRUCTURE_TYPE_SUBMIT_INFO}};
  ASSERT_EQ(raw->fns.QueueSubmit(raw->queue, 2, empty.data(), VK_NULL_HANDLE), VK_SUCCESS);
  EXPECT_EQ(context->submitted.load(), before);
  ASSERT_EQ(raw->fns.QueueSubmit(raw->queue, 1, empty.data(), VK_NULL_HANDLE), VK_SUCCESS);
  EXPECT_EQ(context->submitted.load(), before + 1);
  // A second load of the entry resolves through the first library's lookup.
  auto again = hooks::load_entry("libvulkan.so.1");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->create_instance, first_create_instance_);
  (void)raw->fns.QueueWaitIdle(raw->queue);
}

TEST_F(PacerOnLavapipe, AnEmptyBatchSignalsTheNextValueWhateverWentBeforeIt) {
  Wakes wakes;
  std::shared_ptr<LatencyPacer> slot;
  start(slot, {gpu_->device, false, false}, LatencyVendor::Neither, wakes.callback());
  const std::shared_ptr<hooks::LatencyContext> context = hooks::current();
  ASSERT_NE(context, nullptr);
  const std::optional<ov_gpu::RawDevice> raw = ov_gpu::raw_device(gpu_->device);
  ASSERT_TRUE(raw.has_value());
  const std::array<VkSubmitInfo, 2> empty{VkSubmitInfo{VK_STRUCTURE_TYPE_SUBMIT_INFO},
                                          VkSubmitInfo{VK_STRUCTURE_TYPE_SUBMIT_INFO}};
  enum class Before { Nothing, TwoBatches, LayersForm };
  struct Case {
    const char* name;
    Before before;
  };
  // In order: each case follows the ones above it on the same queue.
  const Case cases[] = {
      {"the first after the start", Before::Nothing},
      {"another right after it", Before::Nothing},
      {"again", Before::Nothing},
      {"after two batches that passed unsignalled", Before::TwoBatches},
      {"after the layer's own form of batch", Before::LayersForm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before == Before::TwoBatches) {
      ASSERT_EQ(raw->fns.QueueSubmit(raw->queue, 2, empty.data(), VK_NULL_HANDLE), VK_SUCCESS);
    } else if (c.before == Before::LayersForm) {
      submit_frame();
    }
    const std::uint64_t submitted = context->submitted.load();
    ASSERT_EQ(raw->fns.QueueSubmit(raw->queue, 1, empty.data(), VK_NULL_HANDLE), VK_SUCCESS);
    EXPECT_EQ(context->submitted.load(), submitted + 1);
    EXPECT_EQ(signalled(*context), submitted + 1);
  }
  ASSERT_EQ(raw->fns.QueueWaitIdle(raw->queue), VK_SUCCESS);
  EXPECT_EQ(counter(context->timeline), context->submitted.load());
  EXPECT_THAT(gpu_->errors(), IsEmpty());
}

// What the driver is handed for one batch on the paced queue: the batch as its caller made it, then a batch
// that waits for nothing, runs nothing and signals the pacer's timeline with the next value, whatever the
// caller's batch signals itself.
TEST_F(PacerOnLavapipe, EachBatchOnThePacedQueueIsFollowedByOneThatSignalsTheTimelinesNextValue) {
  Wakes wakes;
  std::shared_ptr<LatencyPacer> slot;
  start(slot, {gpu_->device, false, false}, LatencyVendor::Neither, wakes.callback());
  const std::shared_ptr<hooks::LatencyContext> context = hooks::current();
  ASSERT_NE(context, nullptr);
  const std::optional<ov_gpu::RawDevice> raw = ov_gpu::raw_device(gpu_->device);
  ASSERT_TRUE(raw.has_value());
  const VkSemaphore own = make_semaphore(VK_SEMAPHORE_TYPE_TIMELINE);
  const VkSemaphore binary = make_semaphore(VK_SEMAPHORE_TYPE_BINARY);
  const auto expect_pacers_batch = [&](const RecordedSubmissions::Batch& b, std::uint64_t value) {
    EXPECT_THAT(b.waits, IsEmpty());
    EXPECT_EQ(b.command_buffers, 0u);
    EXPECT_THAT(b.signals, ElementsAre(context->timeline));
    EXPECT_EQ(b.present_id, 0u);
    ASSERT_TRUE(b.timeline_values);
    EXPECT_EQ(b.head, VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO);
    EXPECT_EQ(b.wait_values, 0u);
    EXPECT_THAT(b.signal_values, ElementsAre(value));
    EXPECT_EQ(b.behind_values, nullptr);
  };
  enum class Shape { Empty, TimelineAtHead, BinaryAndTimeline, ValuesBehindAnotherRecord, BinaryWithoutChain };
  struct Case {
    const char* name;
    Shape shape;
  };
  const Case cases[] = {
      {"an empty batch", Shape::Empty},
      {"another right after it", Shape::Empty},
      {"a timeline signal with its values at the head of the chain, as the GPU layer makes it", Shape::TimelineAtHead},
      {"a binary signal beside the timeline one", Shape::BinaryAndTimeline},
      {"the timeline values behind another record", Shape::ValuesBehindAnotherRecord},
      {"a binary signal and no chain", Shape::BinaryWithoutChain},
  };
  std::uint64_t own_value = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool with_binary = c.shape == Shape::BinaryAndTimeline || c.shape == Shape::BinaryWithoutChain;
    const bool with_own = c.shape != Shape::Empty && c.shape != Shape::BinaryWithoutChain;
    std::vector<VkSemaphore> signals;
    std::vector<std::uint64_t> values;
    if (with_binary) {
      signals.push_back(binary);
      values.push_back(0);
    }
    if (with_own) {
      signals.push_back(own);
      values.push_back(++own_value);
    }
    VkTimelineSemaphoreSubmitInfo timeline{VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO};
    timeline.signalSemaphoreValueCount = static_cast<std::uint32_t>(values.size());
    timeline.pSignalSemaphoreValues = values.data();
    VkProtectedSubmitInfo unprotected{VK_STRUCTURE_TYPE_PROTECTED_SUBMIT_INFO};
    unprotected.pNext = &timeline;
    VkSubmitInfo info{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    if (with_own) {
      info.pNext = c.shape == Shape::ValuesBehindAnotherRecord ? static_cast<const void*>(&unprotected) : &timeline;
    }
    info.signalSemaphoreCount = static_cast<std::uint32_t>(signals.size());
    info.pSignalSemaphores = signals.data();
    const std::uint64_t before = context->submitted.load();
    ASSERT_EQ(signalled(*context), before);
    {
      RecordedSubmissions recorded;
      ASSERT_EQ(raw->fns.QueueSubmit(raw->queue, 1, &info, VK_NULL_HANDLE), VK_SUCCESS);
      ASSERT_EQ(recorded.calls.size(), 1u);
      const std::vector<RecordedSubmissions::Batch>& batches = recorded.calls[0];
      ASSERT_EQ(batches.size(), 2u);
      EXPECT_EQ(batches[0].chain, info.pNext) << "the caller's chain as it was made";
      EXPECT_EQ(batches[0].signals, signals);
      EXPECT_EQ(batches[0].signal_values, with_own ? values : std::vector<std::uint64_t>{});
      expect_pacers_batch(batches[1], before + 1);
    }
    EXPECT_EQ(context->submitted.load(), before + 1);
    EXPECT_EQ(signalled(*context), before + 1);
    ASSERT_EQ(raw->fns.QueueWaitIdle(raw->queue), VK_SUCCESS);
    EXPECT_EQ(counter(context->timeline), before + 1);
    EXPECT_EQ(counter(own), own_value);
    if (with_binary) consume(binary);
  }
  {
    SCOPED_TRACE("the GPU layer's own batch, which signals the layer's timeline");
    const std::uint64_t before = context->submitted.load();
    RecordedSubmissions recorded;
    submit_frame();
    ASSERT_EQ(recorded.calls.size(), 1u);
    ASSERT_EQ(recorded.calls[0].size(), 2u);
    EXPECT_THAT(recorded.calls[0][0].signals, ElementsAre(raw->timeline));
    EXPECT_GE(recorded.calls[0][0].command_buffers, 1u);
    expect_pacers_batch(recorded.calls[0][1], before + 1);
  }
  ASSERT_EQ(raw->fns.QueueWaitIdle(raw->queue), VK_SUCCESS);
  raw->fns.DestroySemaphore(raw->device, own, nullptr);
  raw->fns.DestroySemaphore(raw->device, binary, nullptr);
  EXPECT_THAT(gpu_->errors(), IsEmpty());
}

TEST_F(PacerOnLavapipe, AFailedSubmissionCountsNothingAndTheNextSignalsTheSameValue) {
  Wakes wakes;
  std::shared_ptr<LatencyPacer> slot;
  start(slot, {gpu_->device, false, false}, LatencyVendor::Neither, wakes.callback());
  const std::shared_ptr<hooks::LatencyContext> context = hooks::current();
  ASSERT_NE(context, nullptr);
  const std::optional<ov_gpu::RawDevice> raw = ov_gpu::raw_device(gpu_->device);
  ASSERT_TRUE(raw.has_value());
  const VkSubmitInfo empty{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  const std::uint64_t before = context->submitted.load();
  RecordedSubmissions recorded;
  recorded.result = VK_ERROR_DEVICE_LOST;
  EXPECT_EQ(raw->fns.QueueSubmit(raw->queue, 1, &empty, VK_NULL_HANDLE), VK_ERROR_DEVICE_LOST);
  EXPECT_EQ(context->submitted.load(), before);
  EXPECT_EQ(signalled(*context), before);
  recorded.result = VK_SUCCESS;
  ASSERT_EQ(raw->fns.QueueSubmit(raw->queue, 1, &empty, VK_NULL_HANDLE), VK_SUCCESS);
  EXPECT_EQ(context->submitted.load(), before + 1);
  ASSERT_EQ(recorded.calls.size(), 2u);
  for (const std::vector<RecordedSubmissions::Batch>& call : recorded.calls) {
    ASSERT_EQ(call.size(), 2u);
    EXPECT_THAT(call[1].signal_values, ElementsAre(before + 1));
  }
  ASSERT_EQ(raw->fns.QueueWaitIdle(raw->queue), VK_SUCCESS);
}

// NVIDIA's present id goes in front of the caller's own chain, only on a device that paces with
// VK_NV_low_latency2 and once a frame started its submissions; the first submission after the stamp request
// stamps its time, and the next leaves the stamp.
TEST_F(PacerOnLavapipe, TheCallersBatchCarriesTheFramesPresentIdAndTheFirstAfterTheRequestIsStamped) {
  const std::optional<ov_gpu::RawDevice> raw = ov_gpu::raw_device(gpu_->device);
  ASSERT_TRUE(raw.has_value());
  struct Case {
    const char* name;
    bool nv_latency;
    std::uint64_t frame;       // the last RenderSubmitStart's
    std::uint64_t present_id;  // chained: 0 none
  };
  const Case cases[] = {
      {"VK_NV_low_latency2 in frame 7", true, 7, 7},
      {"VK_NV_low_latency2 before any frame", true, 0, 0},
      {"another pacing in frame 7", false, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto context = std::make_shared<hooks::LatencyContext>();
    context->fns = raw->fns;
    context->device = raw->device;
    context->queue = raw->queue;
    context->timeline = make_semaphore(VK_SEMAPHORE_TYPE_TIMELINE);
    context->nv_latency = c.nv_latency;
    context->submit_present_id.store(c.frame);
    context->stamp_request.store(true);
    hooks::install(context);
    VkProtectedSubmitInfo own_chain{VK_STRUCTURE_TYPE_PROTECTED_SUBMIT_INFO};
    VkSubmitInfo info{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    info.pNext = &own_chain;
    RecordedSubmissions recorded;
    const std::uint64_t earliest = hooks::pacer_now();
    ASSERT_EQ(raw->fns.QueueSubmit(raw->queue, 1, &info, VK_NULL_HANDLE), VK_SUCCESS);
    const std::uint64_t latest = hooks::pacer_now();
    const std::uint64_t stamp = context->submit_stamp.load();
    EXPECT_FALSE(context->stamp_request.load());
    EXPECT_GE(stamp, earliest);
    EXPECT_LE(stamp, latest);
    ASSERT_EQ(raw->fns.QueueSubmit(raw->queue, 1, &info, VK_NULL_HANDLE), VK_SUCCESS);
    EXPECT_EQ(context->submit_stamp.load(), stamp);
    ASSERT_EQ(recorded.calls.size(), 2u);
    for (const std::vector<RecordedSubmissions::Batch>& call : recorded.calls) {
      ASSERT_EQ(call.size(), 2u);
      EXPECT_EQ(call[0].present_id, c.present_id);
      EXPECT_EQ(c.present_id != 0 ? call[0].behind_present_id : call[0].chain, &own_chain);
      EXPECT_EQ(call[1].present_id, 0u);
    }
    ASSERT_EQ(raw->fns.QueueWaitIdle(raw->queue), VK_SUCCESS);
    hooks::remove_if_current(context.get());
  }
  EXPECT_THAT(gpu_->errors(), IsEmpty());
}

// The swapchains made on the paced device through the hook: the last one made is the one recorded, each made
// counts a generation, destroying another leaves the record and destroying the recorded one clears it. A
// swapchain made before the pacer started is not seen.
TEST_F(PacerOnLavapipe, TheLastSwapchainMadeIsRecordedAndOnlyItsOwnDestructionClearsIt) {
  if (!ov_gpu::testing::XWindow::display_available()) GTEST_SKIP() << "no X display (scripts/test starts one)";
  // The windows go last: the driver still speaks to them while the swapchains are freed.
  ov_gpu::testing::XWindow window_a(64, 64);
  ov_gpu::testing::XWindow window_b(96, 64);
  ov_gpu::testing::XWindow window_c(64, 96);
  auto surface = [&](const ov_gpu::testing::XWindow& window) {
    auto made = ov_gpu::Surface::create(gpu_->instance, window.target());
    EXPECT_TRUE(made) << made.error();
    return made ? std::move(*made) : ov_gpu::Surface{};
  };
  const ov_gpu::Surface a = surface(window_a);
  const ov_gpu::Surface b = surface(window_b);
  const ov_gpu::Surface before = surface(window_c);
  ASSERT_TRUE(a.valid() && b.valid() && before.valid());
  const ov_gpu::SurfaceCapabilities caps = a.get_capabilities(gpu_->adapter);
  ASSERT_FALSE(caps.formats.empty());
  const auto configure = [&](const ov_gpu::Surface& s, std::uint32_t width, std::uint32_t height) {
    s.configure(
        gpu_->device,
        {.format = caps.formats.front(), .width = width, .height = height, .present_mode = ov_gpu::PresentMode::Fifo});
    ASSERT_TRUE(s.configuration().has_value());
  };
  configure(before, 64, 96);

  Wakes wakes;
  std::shared_ptr<LatencyPacer> slot;
  start(slot, {gpu_->device, false, false}, LatencyVendor::Neither, wakes.callback());
  const std::shared_ptr<hooks::LatencyContext> context = hooks::current();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->swapchain.load(), 0u) << "made before the pacer";
  EXPECT_EQ(context->swapchain_generation.load(), 0u);

  configure(a, 64, 64);
  const std::uint64_t swapchain_a = context->swapchain.load();
  EXPECT_NE(swapchain_a, 0u);
  EXPECT_EQ(context->swapchain_generation.load(), 1u);
  configure(b, 96, 64);
  const std::uint64_t swapchain_b = context->swapchain.load();
  EXPECT_NE(swapchain_b, 0u);
  EXPECT_NE(swapchain_b, swapchain_a);
  EXPECT_EQ(context->swapchain_generation.load(), 2u);

  a.unconfigure();  // another swapchain than the recorded one
  EXPECT_EQ(context->swapchain.load(), swapchain_b);
  before.unconfigure();
  EXPECT_EQ(context->swapchain.load(), swapchain_b);
  b.unconfigure();  // the recorded one
  EXPECT_EQ(context->swapchain.load(), 0u);
  EXPECT_EQ(context->swapchain_generation.load(), 2u);
  EXPECT_THAT(gpu_->errors(), IsEmpty());
}

}  // namespace
}  // namespace ov_vendor::latency::pacer
