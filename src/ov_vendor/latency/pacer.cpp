/*
 * Decides when the next frame may start, so that its input is sampled close to the moment the GPU
 * can take it. `marker` records a frame's steps in a ring, `gpu_thread` waits on the hooks'
 * timeline for the frame to finish and updates the estimates, and `frame_done` wakes the next
 * frame itself or posts a request for `wake_thread`, which waits by the vendor's means or by own
 * pacing. They share `PacerShared`, with ring, estimates and request slot under its mutex. `start`
 * sets the context before the threads run, and the destructor joins them before freeing the sleep
 * semaphore.
 */
#include "ov_vendor/latency/pacer.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_base/thread_name.hpp"
#include "ov_gpu/raw.hpp"
#include "ov_vendor/streamline.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace ov_vendor::latency::pacer {
namespace {

constexpr std::string_view kTarget = "ov_vendor::latency::pacer";
// Also the longest `gpu_thread` goes without looking at the stop flag during a wait, so it bounds
// how long the join in the destructor can take on its account.
constexpr std::uint64_t kGpuWaitSlice = 100'000'000;   // ns
// Bounds both the wake thread's wait for the driver's sleep signal and the destructor's wait for
// the last one, so a signal that never comes costs 200 ms and no hang.
constexpr std::uint64_t kSleepWait = 200'000'000;      // ns
// Own pacing wakes the next frame at the latest this long after it takes the request, even when
// the GPU reports no progress.
constexpr std::uint64_t kOwnPacingLimit = 50'000;      // µs
constexpr std::uint64_t kMarginFloor = 500;            // µs

// Pacer threads count themselves once they run, so a read right after `start_threads` may still be
// low; `retire` counts its thread before making it.
std::atomic<int> running_threads{0};

// Gives a null handle on failure, with the reason in `result`. The timeline starts at 0, so a wait
// for value 0, as for a frame recorded before any hooked submission, returns at once.
VkSemaphore make_timeline(const ov_gpu::RawDevice& raw, VkResult& result) {
  VkSemaphoreTypeCreateInfo type{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
  type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  type.initialValue = 0;
  VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  // The chained type record makes this a timeline; without it Vulkan creates a binary semaphore,
  // which can't be waited on by value.
  info.pNext = &type;
  VkSemaphore semaphore = VK_NULL_HANDLE;
  result = raw.fns.CreateSemaphore(raw.device, &info, nullptr, &semaphore);
  return result == VK_SUCCESS ? semaphore : VK_NULL_HANDLE;
}

// Null when the device lacks the function. The cast isn't checked, so `F` must match the signature
// of `name`.
template <class F>
F device_function(const ov_gpu::RawDevice& raw, const char* name) {
  return reinterpret_cast<F>(raw.instance_fns.GetDeviceProcAddr(raw.device, name));
}

// Stand-ins for NVIDIA entry points the device lacks: each fails when called.
VKAPI_ATTR VkResult VKAPI_CALL failing_sleep_mode(VkDevice, VkSwapchainKHR, const vk_vendor::LatencySleepModeInfoNV*) {
  return VK_ERROR_EXTENSION_NOT_PRESENT;
}
VKAPI_ATTR VkResult VKAPI_CALL failing_sleep(VkDevice, VkSwapchainKHR, const vk_vendor::LatencySleepInfoNV*) {
  return VK_ERROR_EXTENSION_NOT_PRESENT;
}
VKAPI_ATTR void VKAPI_CALL failing_marker(VkDevice, VkSwapchainKHR, const vk_vendor::SetLatencyMarkerInfoNV*) {}
// Leaves the caller's count and cleared reports as they are, so `latency_stats` sees input times
// of 0 and skips them.
VKAPI_ATTR void VKAPI_CALL failing_timings(VkDevice, VkSwapchainKHR, vk_vendor::GetLatencyMarkerInfoNV*) {}
VKAPI_ATTR void VKAPI_CALL failing_out_of_band(VkQueue, const void*) {}

// A Reflex or PC-latency entry point through Streamline's lookup; "{}: {} ({})" or "{}: null" when it fails.
template <class F>
std::expected<F, std::string> streamline_function(const streamline::SlApi& sl, std::uint32_t feature, const char* name) {
  void* found = nullptr;
  if (auto ok = streamline::check(name, sl.slGetFeatureFunction(feature, name, &found)); !ok) {
    return std::unexpected(ok.error());
  }
  if (found == nullptr) return std::unexpected(fmt::format("{}: null", name));
  return reinterpret_cast<F>(found);
}

// Reflex's entry points and options, into `s`; the error text when Streamline can't give them.
std::expected<void, std::string> set_up_reflex(PacerShared& s, const streamline::SlApi* sl) {
  if (sl == nullptr) return std::unexpected(std::string("Streamline isn't running"));
  auto set_options = streamline_function<reflex::SetOptions>(*sl, streamline::kReflex, "slReflexSetOptions");
  if (!set_options) return std::unexpected(set_options.error());
  auto sleep = streamline_function<reflex::Sleep>(*sl, streamline::kReflex, "slReflexSleep");
  if (!sleep) return std::unexpected(sleep.error());
  auto get_state = streamline_function<reflex::GetState>(*sl, streamline::kReflex, "slReflexGetState");
  if (!get_state) return std::unexpected(get_state.error());
  auto set_marker = streamline_function<reflex::SetMarker>(*sl, streamline::kPcl, "slPCLSetMarker");
  if (!set_marker) return std::unexpected(set_marker.error());
  reflex::ReflexOptions options;
  options.mode = 1;  // low latency
  {
    // Held for this call alone: the lookups above and the error text need no vendor lock here.
    std::unique_lock held = streamline::lock();
    if (auto ok = streamline::check("slReflexSetOptions", (*set_options)(&options)); !ok) return ok;
  }
  s.reflex = reflex::Functions{sl, *sleep, *get_state, *set_marker};
  s.reflex_record = reflex_state();
  return {};
}

// Reflex's sleep until the driver lets frame `next` start; the error text of a failed call.
std::expected<void, std::string> reflex_sleep(const reflex::Functions& r, std::uint64_t next) {
  void* token = nullptr;
  const auto index = static_cast<std::uint32_t>(next);
  streamline::SlResult got = 0;
  {
    std::unique_lock held = streamline::lock();
    got = r.sl->slGetNewFrameToken(&token, &index);
  }
  if (auto ok = streamline::check("slGetNewFrameToken", got); !ok) return ok;
  // Outside the vendor lock: the sleep must not hold up other Streamline calls.
  return streamline::check("slReflexSleep", r.sleep(token));
}

// Lets the NVIDIA calls go without null tests. A missing function shows up as an error code at the
// first `frame_done` with a swapchain, which then falls back to own pacing.
template <class F>
F or_failing(F found, F failing) {
  return found != nullptr ? found : failing;
}

// Waits for the semaphore to reach `value`; the Vulkan result.
VkResult wait_for(const hooks::LatencyContext& context, VkSemaphore semaphore, std::uint64_t value,
                  std::uint64_t timeout) {
  VkSemaphoreWaitInfo wait{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
  wait.semaphoreCount = 1;
  wait.pSemaphores = &semaphore;
  wait.pValues = &value;
  return context.fns.WaitSemaphores(context.device, &wait, timeout);
}

// Converting a negative or NaN double to an unsigned integer is undefined; both fail the
// comparison and give 0.
std::uint64_t as_unsigned(double v) { return v > 0.0 ? static_cast<std::uint64_t>(v) : 0; }

// Rises at once and falls by a twentieth of the gap: from 10000, a sample of 12000 gives 12000,
// while 8000 gives 9900. One slow frame thus makes the prediction cautious right away, and a
// single fast one hardly moves it.
void update_estimate(double& estimate, double sample) {
  estimate = estimate < sample ? sample : estimate + (sample - estimate) * 0.05;
}

// Microseconds in, milliseconds out: 3500 apart gives 3.5. Times out of order give 0, since the
// unsigned difference would wrap to a huge number.
float ms_between(std::uint64_t later, std::uint64_t earlier) {
  return later > earlier ? static_cast<float>(static_cast<double>(later - earlier) / 1000.0) : 0.0f;
}

// Handles frames in submission order, one at a time. The mutex is released around the GPU wait, so
// whatever was read before it must be checked again afterwards.
void gpu_thread(const std::shared_ptr<PacerShared>& s) {
  const std::shared_ptr<hooks::LatencyContext>& context = s->context;
  if (context == nullptr) return;
  std::unique_lock lock(s->mutex);
  for (;;) {
    s->submitted_signal.wait(lock, [&] { return s->count > 0 || s->stop; });
    if (s->stop) return;
    const std::uint64_t n = s->in_flight[s->head];
    // Copied while the lock is held, because `marker` may reuse the slot during the wait.
    const std::uint64_t v = s->frames[n & (kRing - 1)].timeline_value;
    lock.unlock();
    for (;;) {
      const VkResult r = wait_for(*context, context->timeline, v, kGpuWaitSlice);
      // An error ends the wait as success does, so a lost device can't keep the thread in this
      // loop; the frame then counts as done at that moment.
      if (r != VK_TIMEOUT) break;
      std::lock_guard check(s->mutex);
      if (s->stop) return;
    }
    const std::uint64_t done = hooks::pacer_now();
    lock.lock();
    // The ring may have dropped this entry meanwhile (more than 64 in flight): only take it off when still there.
    if (s->count > 0 && s->in_flight[s->head] == n) {
      s->head = (s->head + 1) & (kRing - 1);
      --s->count;
    }
    const FrameTimes& t = s->frames[n & (kRing - 1)];
    // The slot may by now belong to a frame one ring length later; its times must not be mixed
    // with this completion.
    if (t.frame == n) {
      // The GPU starts a frame once it has been submitted and the one before is done. Submitted at
      // 3000, previous done at 5000, this one done at 9000: the GPU time is 4000, not 6000,
      // because 2000 were spent queueing.
      const std::uint64_t start = std::max(t.submit, s->last_completion);
      const std::uint64_t gpu = done > start ? done - start : 0;
      update_estimate(s->gpu_estimate, static_cast<double>(gpu));
      // Skips frames without a start marker (0) or with one after the submission, where the
      // unsigned subtraction would wrap and spoil the estimate.
      if (t.simulation_start != 0 && t.simulation_start <= t.submit) {
        update_estimate(s->cpu_estimate, static_cast<double>(t.submit - t.simulation_start));
      }
      // `stats_count` keeps growing and its low bits pick the slot, so the newest record
      // overwrites the oldest once the ring is full.
      FrameLatency& out = s->stats[s->stats_count & (kRing - 1)];
      out = FrameLatency{};
      out.frame = n;
      out.input_to_gpu_done = t.input_sample != 0 ? ms_between(done, t.input_sample) : 0.0f;
      out.simulation_to_submit_end = ms_between(t.submit_end, t.simulation_start);
      out.gpu = static_cast<float>(static_cast<double>(gpu) / 1000.0);
      ++s->stats_count;
    }
    s->last_completed = n;
    s->last_completion = done;
    // Only own pacing's wait depends on completions: a wake thread waiting for a request would wake to
    // nothing, and take the lock from the next marker or `frame_done`.
    const bool pacing = s->pacing_wait;
    // Unlocked before notifying, so the woken thread doesn't block at once on the mutex this one
    // holds.
    lock.unlock();
    if (pacing) s->progress_signal.notify_all();
    lock.lock();
  }
}

}  // namespace

// Predicts when the GPU finishes frame f by running the in-flight frames one after another, then
// steps back by the margin. With a GPU estimate of 8000, a CPU estimate of 3000, the last
// completion at 100000 and one frame submitted at 103000, the end is 111000, the margin 400 + 3000
// + 500 = 3900, and the wake time 107100. The state lock must be held.
std::uint64_t own_pacing_wake_at(const PacerShared& s, std::uint64_t f, std::uint64_t deadline) {
  const std::uint64_t g = as_unsigned(s.gpu_estimate);
  std::uint64_t t = s.last_completion;
  for (std::uint64_t i = 0; i < s.count; ++i) {
    const std::uint64_t m = s.in_flight[(s.head + i) & (kRing - 1)];
    // Frames after f don't delay the wake that f's request asks for.
    if (m > f) continue;
    t = std::max(t, s.frames[m & (kRing - 1)].submit) + g;
  }
  const std::uint64_t margin = as_unsigned(s.gpu_estimate * 0.05 + s.cpu_estimate + static_cast<double>(kMarginFloor));
  // A margin larger than the predicted time gives 0, meaning wake now, instead of wrapping; the
  // deadline caps a prediction that runs far ahead.
  return std::min(t > margin ? t - margin : 0, deadline);
}

namespace {

// Own pacing's first look for frame f, with the state lock held: whether it would wake at once.
bool due_now(const PacerShared& s, std::uint64_t f) {
  const std::uint64_t now = hooks::pacer_now();
  return now >= own_pacing_wake_at(s, f, now + kOwnPacingLimit);
}

// Own pacing for request frame f; false when the thread is to end without waking.
bool own_pacing(PacerShared& s, std::uint64_t f) {
  // Fixed once on entry: taken anew in the loop, it would move ahead with every look and cap
  // nothing.
  const std::uint64_t deadline = hooks::pacer_now() + kOwnPacingLimit;
  std::unique_lock lock(s.mutex);
  if (s.stop) return false;
  for (;;) {
    const std::uint64_t wake_at = own_pacing_wake_at(s, f, deadline);
    const std::uint64_t now = hooks::pacer_now();
    if (now >= wake_at) return true;
    // Rounded up to whole milliseconds: 1 µs left waits 1 ms, 1001 µs waits 2. Rounded down, a
    // remainder under 1 ms would become a zero wait and the loop would spin.
    const std::uint64_t wait_ms = (wake_at - now + 999) / 1000;
    // Tells `gpu_thread` that a completion is worth a notification. Set under the lock that the
    // wait releases, so no completion can slip in between unseen.
    s.pacing_wait = true;
    s.progress_signal.wait_for(lock, std::chrono::milliseconds(wait_ms));
    s.pacing_wait = false;
    if (s.stop) return false;
  }
}

// Serves one request at a time. Kind 2 means the slot is empty, 1 that the driver will signal
// `value` on the sleep semaphore, 0 that there is no such signal to wait for. Work is done without
// the lock, so a request posted meanwhile stays in the slot for the next round.
void wake_thread(const std::shared_ptr<PacerShared>& s) {
  for (;;) {
    std::uint64_t f = 0;
    std::uint64_t kind = 2;
    std::uint64_t value = 0;
    {
      std::unique_lock lock(s->mutex);
      // Others can see this as true just while the thread waits here, because the lock is held
      // otherwise; `frame_done` relies on it to know that no older wake is still to come.
      s->wake_idle = true;
      s->progress_signal.wait(lock, [&] { return s->stop || s->request_kind != 2; });
      s->wake_idle = false;
      if (s->stop) return;
      f = s->request_frame;
      kind = std::exchange(s->request_kind, 2);
      value = s->request_value;
    }
    bool wake = true;
    // Tested before the backend, which keeps its value after a fallback. A request posted with
    // kind 1 just before the fallback is then paced without its semaphore.
    if (s->fallen_back.load()) {
      wake = own_pacing(*s, f);
    } else {
      switch (s->backend) {
        case Backend::NvLowLatency:
          if (s->context == nullptr) {
            wake = own_pacing(*s, f);
          } else if (kind == 1) {
            const VkResult r = wait_for(*s->context, s->sleep_semaphore, value, kSleepWait);
            // A timeout isn't a failure: the frame is woken late and the driver stays in use.
            // After an error this frame is woken at once, and own pacing begins with the next
            // request.
            if (r != VK_SUCCESS && r != VK_TIMEOUT) {
              fall_back(*s, fmt::format("Reflex's sleep: {}", ov_gpu::vk::result_name(r)));
            }
          }
          break;
        case Backend::Reflex:
          // Frame f is done, so the sleep belongs to f + 1, the frame about to be woken.
          if (auto slept = reflex_sleep(s->reflex, f + 1); !slept) {
            fall_back(*s, fmt::format("Reflex's sleep: {}", slept.error()));
          }
          break;
        case Backend::AntiLag: {
          vk_vendor::AntiLagPresentationInfoAMD stage{};
          stage.stage = 0;
          // The same number `marker` passes at that frame's PresentStart, so the driver can pair
          // the two calls.
          stage.frameIndex = f + 1;
          vk_vendor::AntiLagDataAMD data{};
          data.mode = 1;
          data.pPresentationInfo = &stage;
          s->anti_lag(s->context->device, &data);
          break;
        }
        case Backend::OwnPacing: wake = own_pacing(*s, f); break;
      }
    }
    // Own pacing saw the stop flag; waking a frame now would call back into an owner that is
    // taking the pacer down.
    if (!wake) return;
    s->wake(f + 1);
  }
}

}  // namespace

std::unique_ptr<reflex::ReflexState> reflex_state() {
  // The records' initialisers are the headers (chain 0, each record's version); every time is zero.
  return std::make_unique<reflex::ReflexState>();
}

// The driver's numbers don't follow the order of the cases (InputSample is 6, between 0 and 1), so
// a cast won't do. A value outside the enum is fatal.
std::uint32_t nv_marker_value(LatencyMarker marker) {
  switch (marker) {
    case LatencyMarker::SimulationStart: return 0;
    case LatencyMarker::InputSample: return 6;
    case LatencyMarker::SimulationEnd: return 1;
    case LatencyMarker::RenderSubmitStart: return 2;
    case LatencyMarker::RenderSubmitEnd: return 3;
    case LatencyMarker::PresentStart: return 4;
    case LatencyMarker::PresentEnd: return 5;
  }
  ov_base::fatal("latency marker {}", static_cast<int>(marker));
}

const char* mode_name(LatencyVendor mode) {
  switch (mode) {
    case LatencyVendor::Nvidia: return "NVIDIA Reflex";
    case LatencyVendor::Amd: return "AMD Anti-Lag 2";
    case LatencyVendor::Neither: return "Ombrevel";
  }
  ov_base::fatal("latency mode {}", static_cast<int>(mode));
}

const char* backend_name(Backend backend) {
  switch (backend) {
    case Backend::NvLowLatency:
    case Backend::Reflex: return "NVIDIA Reflex";
    case Backend::AntiLag: return "AMD Anti-Lag 2";
    case Backend::OwnPacing: return "Ombrevel";
  }
  ov_base::fatal("pacer backend {}", static_cast<std::uint64_t>(backend));
}

// The exchange lets just the first caller log, even when the wake thread and `frame_done` fail
// together. `backend` is left alone, as the destructor still needs it to find the sleep semaphore.
void fall_back(PacerShared& shared, const std::string& text) {
  if (!shared.fallen_back.exchange(true)) {
    ov_base::log(ov_base::LogLevel::Warn, kTarget, "low latency: {}: our own pacing for the rest of the session", text);
  }
}

LatencyPacer::LatencyPacer(std::shared_ptr<PacerShared> shared, ov_gpu::Device device)
    : device_(std::move(device)), shared_(std::move(shared)) {}

// Returns how many threads run. With fewer than two the pacer still works: it falls back, and
// `frame_done` wakes each next frame directly. A thread that did start is joined as usual.
int LatencyPacer::start_threads(bool refuse_wake_thread_for_tests) {
  int started = 0;
  auto launch = [&](const char* name, void (*body)(const std::shared_ptr<PacerShared>&), bool refuse) {
    try {
      if (refuse) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      // The thread holds its own reference to the shared state, so that state outlives its last
      // use in the body.
      threads_.emplace_back([name, body, shared = shared_] {
        ov_base::set_current_thread_name(name);
        running_threads.fetch_add(1);
        body(shared);
        running_threads.fetch_sub(1);
      });
      ++started;
    } catch (const std::system_error& e) {
      ov_base::log(ov_base::LogLevel::Warn, kTarget, "low latency: no {} thread ({})", name, e.code().message());
    }
  };
  launch("ov-latency-gpu", &gpu_thread, false);
  launch("ov-latency-wake", &wake_thread, refuse_wake_thread_for_tests);
  if (started < 2) fall_back(*shared_, "threads not started");
  return started;
}

// Must not run on one of the pacer's own threads, which can't join itself: the wake callback must
// not drop the last reference. It can block for the length of the threads' waits; `retire` moves
// that to another thread.
LatencyPacer::~LatencyPacer() {
  {
    // Set under the mutex, so a thread between testing its condition and going to sleep can't miss
    // the notification.
    std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
  }
  shared_->submitted_signal.notify_all();
  shared_->progress_signal.notify_all();
  for (std::thread& t : threads_) t.join();
  if (const std::shared_ptr<hooks::LatencyContext>& c = shared_->context; c != nullptr) {
    // Leaves a newer pacer's context in place if one has been installed since.
    hooks::remove_if_current(c.get());
    // The driver may still owe a signal for the last sleep, and a semaphore mustn't be destroyed
    // with one pending, so that value is awaited first. The join above ended the wake thread's own
    // use of it.
    if (shared_->backend == Backend::NvLowLatency && shared_->sleep_semaphore != VK_NULL_HANDLE) {
      (void)wait_for(*c, shared_->sleep_semaphore, shared_->sleep_value.load(), kSleepWait);
      c->fns.DestroySemaphore(c->device, shared_->sleep_semaphore, nullptr);
    }
  }
}

LatencyVendor LatencyPacer::mode() const {
  if (shared_->fallen_back.load()) return LatencyVendor::Neither;
  switch (shared_->backend) {
    case Backend::NvLowLatency:
    case Backend::Reflex: return LatencyVendor::Nvidia;
    case Backend::AntiLag: return LatencyVendor::Amd;
    case Backend::OwnPacing: return LatencyVendor::Neither;
  }
  return LatencyVendor::Neither;
}

// No text without a context, since nothing is then paced or measured.
std::optional<std::string_view> low_latency_text(const LatencyPacer* pacer) {
  if (pacer == nullptr || pacer->shared()->context == nullptr) return std::nullopt;
  switch (pacer->mode()) {
    case LatencyVendor::Nvidia:
      return "Low latency: NVIDIA Reflex";
    case LatencyVendor::Amd:
      return "Low latency: AMD Anti-Lag 2";
    case LatencyVendor::Neither: break;
  }
  return "Low latency: Ombrevel's own pacing";
}

// Passes the step to the active vendor, then records the times own pacing and the statistics need.
// Those are kept under each backend, so the estimates are already warm if the driver fails later.
void LatencyPacer::marker(std::uint64_t frame, LatencyMarker marker) {
  PacerShared& s = *shared_;
  hooks::LatencyContext* c = s.context.get();
  if (c == nullptr) return;
  const bool active = !s.fallen_back.load();
  const bool nvidia = active && (s.backend == Backend::NvLowLatency || s.backend == Backend::Reflex);
  const bool amd = active && s.backend == Backend::AntiLag;
  if (marker == LatencyMarker::RenderSubmitStart) {
    c->submit_present_id.store(frame);
    // The old stamp is cleared before a new one is requested; in the other order, a submission in
    // between could have its stamp wiped.
    c->submit_stamp.store(0);
    c->stamp_request.store(true);
  }
  if (marker == LatencyMarker::PresentStart) {
    c->present_id.store(frame);
    if (amd) {
      vk_vendor::AntiLagPresentationInfoAMD stage{};
      stage.stage = 1;
      stage.frameIndex = frame;
      vk_vendor::AntiLagDataAMD data{};
      data.mode = 1;
      data.pPresentationInfo = &stage;
      s.anti_lag(c->device, &data);
    }
  }
  if (nvidia && s.backend == Backend::NvLowLatency) {
    // Markers are given to a swapchain, so those that come before the first one is created are
    // dropped.
    if (const std::uint64_t swapchain = c->swapchain.load(); swapchain != 0) {
      vk_vendor::SetLatencyMarkerInfoNV info{};
      info.presentID = frame;
      info.marker = nv_marker_value(marker);
      s.nv.set_marker(c->device, reinterpret_cast<VkSwapchainKHR>(swapchain), &info);
    }
  }
  if (nvidia && s.backend == Backend::Reflex) {
    if (const std::optional<std::uint32_t> pcl = reflex::pcl_marker_value(marker)) {
      // Failures are dropped: a missed marker only blurs the driver's view of one frame.
      std::unique_lock held = streamline::lock();
      void* token = nullptr;
      const auto index = static_cast<std::uint32_t>(frame);
      if (s.reflex.sl->slGetNewFrameToken(&token, &index) == 0) (void)s.reflex.set_marker(*pcl, token);
    }
  }
  // The remaining markers have no place in the ring and return without taking the lock.
  if (marker != LatencyMarker::SimulationStart && marker != LatencyMarker::InputSample &&
      marker != LatencyMarker::RenderSubmitEnd) {
    return;
  }
  // Read before locking, so time spent waiting for the mutex doesn't count as the frame's.
  const std::uint64_t now = hooks::pacer_now();
  std::unique_lock lock(s.mutex);
  FrameTimes& t = s.frames[frame & (kRing - 1)];
  // The first marker of a frame takes over the slot and clears what the frame one ring length
  // earlier left there; 0 then means the marker hasn't come.
  if (t.frame != frame) t = FrameTimes{frame};
  switch (marker) {
    case LatencyMarker::SimulationStart: t.simulation_start = now; break;
    case LatencyMarker::InputSample: t.input_sample = now; break;
    default: {
      t.submit_end = now;
      // The last value signalled by the time submission ended; once the timeline reaches it, the
      // GPU has finished this frame's hooked submissions.
      t.timeline_value = c->submitted.load();
      const std::uint64_t stamp = c->submit_stamp.load();
      // Prefers the time of the frame's first hooked submission and uses the end of submission
      // when none was stamped.
      t.submit = stamp != 0 ? stamp : now;
      // A full ring gives up its oldest frame, so submission never waits for `gpu_thread`, which
      // checks for this before it removes an entry.
      if (s.count == kRing) {
        s.head = (s.head + 1) & (kRing - 1);
        --s.count;
      }
      s.in_flight[(s.head + s.count) & (kRing - 1)] = frame;
      ++s.count;
      lock.unlock();
      s.submitted_signal.notify_all();
      break;
    }
  }
}

// Leads to the wake of `frame + 1`, here or on the wake thread. Without a context or both threads
// it wakes at once, as nobody would serve a request.
void LatencyPacer::frame_done(std::uint64_t frame) {
  PacerShared& s = *shared_;
  if (s.context == nullptr || threads_.size() < 2) {
    s.wake(frame + 1);
    return;
  }
  std::uint64_t kind = 0;
  std::uint64_t value = 0;
  const std::uint64_t swapchain = s.context->swapchain.load();
  if (s.backend == Backend::NvLowLatency && !s.fallen_back.load() && swapchain != 0) {
    const auto chain = reinterpret_cast<VkSwapchainKHR>(swapchain);
    bool ok = true;
    const std::uint64_t generation = s.context->swapchain_generation.load();
    // Sleep mode belongs to a swapchain, so it is set again for each new generation and skipped
    // for the frames in between.
    if (s.applied_generation.exchange(generation) != generation) {
      vk_vendor::LatencySleepModeInfoNV mode{};
      mode.lowLatencyMode = VK_TRUE;
      if (VkResult r = s.nv.set_sleep_mode(s.context->device, chain, &mode); r != VK_SUCCESS) {
        fall_back(s, fmt::format("vkSetLatencySleepModeNV: {}", ov_gpu::vk::result_name(r)));
        ok = false;
      }
    }
    if (ok) {
      // Each sleep gets a fresh, higher value, because a timeline can't be signalled with one it
      // has already reached.
      const std::uint64_t v = s.sleep_value.fetch_add(1) + 1;
      vk_vendor::LatencySleepInfoNV sleep{};
      sleep.signalSemaphore = s.sleep_semaphore;
      sleep.value = v;
      // The call returns without sleeping; the driver signals `v` when the next frame should
      // start, and the wake thread waits for that.
      if (VkResult r = s.nv.sleep(s.context->device, chain, &sleep); r == VK_SUCCESS) {
        kind = 1;
        value = v;
      } else {
        fall_back(s, fmt::format("vkLatencySleepNV: {}", ov_gpu::vk::result_name(r)));
      }
    }
  }
  // A frame that is due already is woken here when the wake thread has nothing in hand: the wake it would
  // post at once after its own pacing's first look, without a hand-over to another thread. Only for the
  // wakes that wait for nothing but the prediction: own pacing, and NVIDIA's request without a sleep.
  const bool fallen_back = s.fallen_back.load();
  const bool own = fallen_back || s.backend == Backend::OwnPacing;
  const bool at_once = !fallen_back && s.backend == Backend::NvLowLatency && kind == 0;
  {
    std::unique_lock lock(s.mutex);
    // A request still pending (posted, not yet taken) is replaced as ever: its wake must not come after ours.
    if (s.wake_idle && s.request_kind == 2 && !s.stop && (at_once || (own && due_now(s, frame)))) {
      // The callback runs without the lock, so it may call `marker` or `frame_done` without a
      // deadlock.
      lock.unlock();
      s.wake(frame + 1);
      return;
    }
    // One slot, the newest request wins: if the wake thread is behind, an older frame's request is
    // overwritten and gets no wake of its own.
    s.request_frame = frame;
    s.request_kind = kind;
    s.request_value = value;
  }
  s.progress_signal.notify_all();
}

// Gives the newest records, oldest first, then adds the vendor's figure where it knows the frame.
// The state mutex is released before the driver is asked, so a slow query doesn't hold up markers.
void LatencyPacer::latency_stats(std::vector<FrameLatency>& out) {
  PacerShared& s = *shared_;
  out.clear();
  {
    std::lock_guard lock(s.mutex);
    const std::uint64_t n = std::min<std::uint64_t>(s.stats_count, kRing);
    // With 70 records counted and a ring of 64, n is 64 and reading starts at slot 6, the oldest
    // one still kept.
    for (std::uint64_t i = 0; i < n; ++i) out.push_back(s.stats[(s.stats_count - n + i) & (kRing - 1)]);
  }
  // The vendor's latencies by frame, gathered without allocating: at most one per report.
  std::array<std::pair<std::uint64_t, float>, kRing> vendor{};
  std::size_t found = 0;
  if (s.backend == Backend::Reflex) {
    std::lock_guard state(s.reflex_lock);
    reflex::ReflexState& record = *s.reflex_record;
    if (s.reflex.get_state(&record) == 0 && record.latency_report_available) {
      for (const reflex::ReflexReport& r : record.frame_report) {
        // Without an input sample the latency is measured from the simulation's start; a report
        // with neither, or with an end not after the start, is skipped.
        const std::uint64_t start = r.input_sample_time != 0 ? r.input_sample_time : r.sim_start_time;
        if (start == 0 || r.gpu_render_end_time <= start) continue;
        vendor[found++] = {r.frame_id, static_cast<float>(static_cast<double>(r.gpu_render_end_time - start) / 1000.0)};
      }
    }
  } else if (s.backend == Backend::NvLowLatency && s.context != nullptr) {
    const std::uint64_t swapchain = s.context->swapchain.load();
    if (swapchain == 0) return;
    std::lock_guard timings(s.timings_lock);
    // Clears what the last call left, so a report the driver doesn't fill has an input time of 0
    // and is skipped below.
    for (auto& report : s.timings) report = vk_vendor::LatencyTimingsFrameReportNV{};
    vk_vendor::GetLatencyMarkerInfoNV info{};
    info.timingCount = static_cast<std::uint32_t>(kRing);
    info.pTimings = s.timings.data();
    s.nv.get_timings(s.context->device, reinterpret_cast<VkSwapchainKHR>(swapchain), &info);
    // Clamped, so a count above the array's size can't lead to reading past its end.
    const std::uint32_t count = std::min<std::uint32_t>(info.timingCount, kRing);
    for (std::uint32_t i = 0; i < count; ++i) {
      const vk_vendor::LatencyTimingsFrameReportNV& r = s.timings[i];
      if (r.inputSampleTimeUs == 0 || r.gpuRenderEndTimeUs <= r.inputSampleTimeUs) continue;
      vendor[found++] = {r.presentID,
                         static_cast<float>(static_cast<double>(r.gpuRenderEndTimeUs - r.inputSampleTimeUs) / 1000.0)};
    }
  }
  for (FrameLatency& record : out) {
    for (std::size_t i = 0; i < found; ++i) {
      if (vendor[i].first != record.frame) continue;
      record.vendor = 1;
      record.vendor_latency = vendor[i].second;
      break;
    }
  }
}

// Offscreen hosts keep their slot as it is. Otherwise the slot always ends up with a pacer: when
// the vendor's set-up fails, the reason is logged and own pacing takes over, and without a
// timeline there is no context and no thread, so `frame_done` wakes at once.
void start(std::shared_ptr<LatencyPacer>& slot, const PacerHost& host, LatencyVendor vendor, WakeCallback wake) {
  if (host.offscreen) return;
  // The old pacer goes first; if this was its last reference, its threads have ended and its
  // context is out of the slot before the new one is installed.
  slot.reset();
  const bool streamline_reflex = vendor == LatencyVendor::Nvidia && host.streamline_reflex;
  const bool nv_latency = vendor == LatencyVendor::Nvidia && !streamline_reflex;
  auto shared = std::make_shared<PacerShared>();
  shared->wake = std::move(wake);
  const std::optional<ov_gpu::RawDevice> raw = ov_gpu::raw_device(host.device);
  VkSemaphore timeline = VK_NULL_HANDLE;
  if (raw) {
    VkResult r = VK_SUCCESS;
    timeline = make_timeline(*raw, r);
    if (timeline == VK_NULL_HANDLE) {
      ov_base::log(ov_base::LogLevel::Warn, kTarget, "low latency: no semaphore ({}): our own pacing without the GPU's clock",
                   ov_gpu::vk::result_name(r));
    }
  }
  if (timeline != VK_NULL_HANDLE) {
    if (streamline_reflex) {
      if (auto set = set_up_reflex(*shared, host.streamline); !set) {
        ov_base::log(ov_base::LogLevel::Warn, kTarget, "low latency: Reflex (Streamline): {}: our own pacing", set.error());
      } else {
        shared->backend = Backend::Reflex;
      }
    } else if (nv_latency) {
      NvFunctions& nv = shared->nv;
      nv.set_sleep_mode = or_failing(device_function<vk_vendor::SetLatencySleepModeNV>(*raw, "vkSetLatencySleepModeNV"),
                                     &failing_sleep_mode);
      nv.sleep = or_failing(device_function<vk_vendor::LatencySleepNV>(*raw, "vkLatencySleepNV"), &failing_sleep);
      nv.set_marker = or_failing(device_function<vk_vendor::SetLatencyMarkerNV>(*raw, "vkSetLatencyMarkerNV"), &failing_marker);
      nv.get_timings = or_failing(device_function<vk_vendor::GetLatencyTimingsNV>(*raw, "vkGetLatencyTimingsNV"), &failing_timings);
      nv.notify_out_of_band =
          or_failing(device_function<vk_vendor::QueueNotifyOutOfBandNV>(*raw, "vkQueueNotifyOutOfBandNV"), &failing_out_of_band);
      VkResult r = VK_SUCCESS;
      shared->sleep_semaphore = make_timeline(*raw, r);
      if (shared->sleep_semaphore == VK_NULL_HANDLE) {
        ov_base::log(ov_base::LogLevel::Warn, kTarget, "low latency: {}: our own pacing",
                     fmt::format("Reflex's semaphore: {}", ov_gpu::vk::result_name(r)));
      } else {
        shared->backend = Backend::NvLowLatency;
      }
    } else if (vendor == LatencyVendor::Amd) {
      shared->anti_lag = device_function<vk_vendor::AntiLagUpdateAMD>(*raw, "vkAntiLagUpdateAMD");
      if (shared->anti_lag == nullptr) {
        ov_base::log(ov_base::LogLevel::Warn, kTarget, "low latency: no vkAntiLagUpdateAMD: our own pacing");
      } else {
        shared->backend = Backend::AntiLag;
      }
    }
    auto context = std::make_shared<hooks::LatencyContext>();
    context->fns = raw->fns;
    context->device = raw->device;
    context->queue = raw->queue;
    context->timeline = timeline;
    context->nv_latency = nv_latency;
    hooks::install(context);
    shared->context = std::move(context);
  }
  auto pacer = std::make_shared<LatencyPacer>(shared, host.device);
  // Comes after the context is set: `gpu_thread` returns at once when it finds none.
  if (shared->context != nullptr) pacer->start_threads();
  ov_base::log(ov_base::LogLevel::Info, kTarget, "low latency: {}",
               shared->fallen_back.load() ? "Ombrevel" : backend_name(shared->backend));
  slot = std::move(pacer);
}

// Drops the caller's reference on a detached thread, so that the caller doesn't wait for the joins
// and the semaphore.
void retire(std::shared_ptr<LatencyPacer> pacer) {
  if (pacer == nullptr) return;
  running_threads.fetch_add(1);
  try {
    std::thread([pacer = std::move(pacer)]() mutable {
      ov_base::set_current_thread_name("ov-latency-drop");
      pacer.reset();
      // After the reset, so the count stays up until the pacer's waits are over.
      running_threads.fetch_sub(1);
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the pacer was dropped here with the thread's body: its waits are bounded.
    running_threads.fetch_sub(1);
  }
}

int live_threads() { return running_threads.load(); }

}  // namespace ov_vendor::latency::pacer
