// This file defines the latency pacer: it decides when the application may begin the CPU work of the next
// frame, so that the work ends about when the GPU becomes free rather than finished frames queueing in
// front of it. Four mechanisms exist, chosen once at `start`: VK_NV_low_latency2 (`NvLowLatency`), NVIDIA
// Reflex through Streamline (`Reflex`, latency/reflex.hpp), AMD Anti-Lag 2 (`AntiLag`), and the pacer's own prediction from
// measured GPU and CPU times (`OwnPacing`), which is also where every failed vendor call falls back to.
//
// The pacer owns two threads: "ov-latency-gpu" learns when each frame finished on the GPU by waiting on the
// timeline semaphore that the hooked vkQueueSubmit signals (latency/hooks.hpp); "ov-latency-wake" waits for
// the moment the next frame should start and calls the wake callback with its number. The application
// reports `marker`s at fixed points of each frame and calls `frame_done` at its end, then starts frame n + 1
// when the wake for n + 1 arrives. `retire` drops a pacer off the calling thread (its destructor's waits are
// bounded: 100 ms, 200 ms, 1 s), so that a shell replacing a pacer whose wake never came frees its threads.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_vendor/latency/hooks.hpp"
#include "ov_vendor/latency/pacer_values.hpp"
#include "ov_vendor/latency/reflex.hpp"
#include "ov_vendor/latency/vk_vendor.hpp"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ov_vendor::latency::pacer {

// The VkLatencyMarkerNV value sent for a marker.
std::uint32_t nv_marker_value(LatencyMarker marker);

// The backend tags.
enum class Backend : std::uint64_t { NvLowLatency = 0, Reflex = 1, AntiLag = 2, OwnPacing = 3 };
// "NVIDIA Reflex", "AMD Anti-Lag 2" or "Ombrevel".
const char* backend_name(Backend backend);
// The same names by the mode a pacer reports: `Nvidia` "NVIDIA Reflex", `Amd` "AMD Anti-Lag 2", `Neither`
// "Ombrevel".
const char* mode_name(LatencyVendor mode);

// One frame's statistics.
struct FrameLatency {
  std::uint32_t vendor = 0;      // 1 when a vendor latency was found for the frame (`latency_stats` only)
  float vendor_latency = 0.0f;   // the vendor's input-to-GPU-done latency, ms
  std::uint64_t frame = 0;
  float input_to_gpu_done = 0.0f;         // ms; 0 without an input sample
  float simulation_to_submit_end = 0.0f;  // ms; 0 when negative
  float gpu = 0.0f;                       // GPU busy time, ms
};

// The vendor entry points a backend calls. `start` resolves them through the device; tests put fakes here.
struct NvFunctions {
  vk_vendor::SetLatencySleepModeNV set_sleep_mode = nullptr;
  vk_vendor::LatencySleepNV sleep = nullptr;
  vk_vendor::SetLatencyMarkerNV set_marker = nullptr;
  vk_vendor::GetLatencyTimingsNV get_timings = nullptr;
  vk_vendor::QueueNotifyOutOfBandNV notify_out_of_band = nullptr;  // resolved and kept, never called
};

struct FrameTimes {
  std::uint64_t frame = 0;
  std::uint64_t simulation_start = 0;
  std::uint64_t input_sample = 0;
  std::uint64_t submit = 0;
  std::uint64_t submit_end = 0;
  std::uint64_t timeline_value = 0;  // the context's last submitted value: where its submissions end
};

inline constexpr std::size_t kRing = 64;

// What the pacer object and its two threads share.
struct PacerShared {
  Backend backend = Backend::OwnPacing;
  NvFunctions nv;                                 // NvLowLatency
  VkSemaphore sleep_semaphore = VK_NULL_HANDLE;   // NvLowLatency
  std::atomic<std::uint64_t> sleep_value{0};      // NvLowLatency
  std::atomic<std::uint64_t> applied_generation{0};
  vk_vendor::AntiLagUpdateAMD anti_lag = nullptr;      // AntiLag
  reflex::Functions reflex;                            // Reflex
  std::mutex reflex_lock;                              // Reflex: serialises `latency_stats`' state reads
  std::unique_ptr<reflex::ReflexState> reflex_record;  // Reflex: what slReflexGetState fills
  WakeCallback wake;

  std::mutex mutex;  // the state lock: guards the fields down to `pacing_wait`
  std::uint64_t request_frame = 0;
  std::uint64_t request_kind = 2;  // 0 wake when due, 1 wait for the sleep semaphore, 2 none pending
  std::uint64_t request_value = 0;
  std::array<FrameLatency, kRing> stats{};
  std::array<FrameTimes, kRing> frames{};
  std::array<std::uint64_t, kRing> in_flight{};
  std::uint64_t head = 0;
  std::uint64_t count = 0;
  std::uint64_t last_completed = 0;
  std::uint64_t last_completion = 0;
  double gpu_estimate = 0.0;  // µs
  double cpu_estimate = 0.0;  // µs
  std::uint64_t stats_count = 0;
  bool stop = false;
  // Where the wake thread waits: for a request with none pending (`frame_done` may then wake a due frame
  // itself), or in own pacing's timed wait (the only wait a GPU completion changes).
  bool wake_idle = false;
  bool pacing_wait = false;
  std::condition_variable submitted_signal;  // waited on by the GPU thread
  std::condition_variable progress_signal;   // waited on by the wake thread
  std::mutex timings_lock;  // serialises `latency_stats`' timing reads
  std::array<vk_vendor::LatencyTimingsFrameReportNV, kRing> timings{};

  std::shared_ptr<hooks::LatencyContext> context;
  std::atomic<bool> fallen_back{false};
};

class LatencyPacer {
 public:
  LatencyPacer(std::shared_ptr<PacerShared> shared, ov_gpu::Device device);
  ~LatencyPacer();
  LatencyPacer(const LatencyPacer&) = delete;
  LatencyPacer& operator=(const LatencyPacer&) = delete;

  LatencyVendor mode() const;
  void frame_done(std::uint64_t frame);
  void marker(std::uint64_t frame, LatencyMarker marker);
  // Replaces `out` with the last (up to 64) frames' statistics, oldest first.
  void latency_stats(std::vector<FrameLatency>& out);

  const std::shared_ptr<PacerShared>& shared() const { return shared_; }
  // Starts the two threads (done by `start`); the number that run.
  int start_threads(bool refuse_wake_thread_for_tests = false);

 private:
  ov_gpu::Device device_;  // released last: the context's end still uses the device
  std::shared_ptr<PacerShared> shared_;
  std::vector<std::thread> threads_;
};

// What `start` needs of the renderer.
struct PacerHost {
  ov_gpu::Device device;
  bool offscreen = false;  // draws into an offscreen target: gets no pacer
  // Whether Reflex through Streamline was settled at device creation (the latency request's flag).
  bool streamline_reflex = false;
  // The process's Streamline (`streamline::api()`), null while it isn't running.
  const streamline::SlApi* streamline = nullptr;
};

// A zeroed Reflex state record on the heap with every header filled, for slReflexGetState to fill.
std::unique_ptr<reflex::ReflexState> reflex_state();

// Builds a pacer for the host and puts it in `slot` (releasing the one there first). An offscreen host gets
// none and the callback is dropped. The caller reconfigures its surface afterwards, so that the swapchain is
// made through the hooks while the new context is installed.
void start(std::shared_ptr<LatencyPacer>& slot, const PacerHost& host, LatencyVendor vendor, WakeCallback wake);

// The settings' low-latency line for the renderer's pacer: by its kind "Low latency: NVIDIA Reflex", "Low
// latency: AMD Anti-Lag 2" or "Low latency: Ombrevel's own pacing" (a pacer fallen back paces by its own);
// none without a pacer or for one without the GPU's clock, which only wakes each frame at once.
std::optional<std::string_view> low_latency_text(const LatencyPacer* pacer);

// Drops `pacer` on a thread of its own ("ov-latency-drop"): its threads are stopped and joined there.
void retire(std::shared_ptr<LatencyPacer> pacer);

// Pacer threads (and pacer drops) running now in the process, for tests of their end.
int live_threads();

// Own pacing's prediction, in pacer time (µs), with the state lock held: t starts at the last completion and,
// for each frame m ≤ f in flight, oldest first, becomes max(t, m's submit) + the GPU estimate; the wake is
// t less a margin of 5 % of the GPU estimate, the CPU estimate and 500 µs (0 when that is negative), and
// never after `deadline`.
std::uint64_t own_pacing_wake_at(const PacerShared& s, std::uint64_t f, std::uint64_t deadline);

// Sets the fallen-back flag; logs "low latency: {}: our own pacing for the rest of the session" the first time.
void fall_back(PacerShared& shared, const std::string& text);

}  // namespace ov_vendor::latency::pacer
