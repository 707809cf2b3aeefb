// This file defines the frame-generation worker, the thread "present" that owns the window surface while
// frame generation is on. The renderer hands it each real frame as a `FrameMessage` through a bounded channel
// of 4; the worker turns the frame into n made pictures and the real one (or n + 1 copies of the real picture
// when the frame cannot be interpolated with the one before) and presents them spread over the measured
// interval between real frames. Messages with nanoseconds 0xFFFFFFFF only wake it to look at `SurfaceShare`
// (a new description, a configure request, a new present hook, the stop request).
//
// At start the worker compiles the pipelines and sends them back on the reply channel; the renderer builds the
// resources from them and then starts handing frames over.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_gpu/surface.hpp"
#include "ov_render/core/output.hpp"
#include "ov_render/passes/post/framegen/channel.hpp"
#include "ov_render/passes/post/framegen/resources.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace ov_render::framegen {

inline constexpr std::uint32_t kWakeNanoseconds = 0xFFFFFFFFu;
inline constexpr std::size_t kFrameChannelCapacity = 4;

// One real frame handed to the worker, or a wake (nanoseconds 0xFFFFFFFF; the rest ignored).
struct FrameMessage {
  std::uint64_t seconds = 0;  // the frame's instant on the monotonic clock
  std::uint32_t nanoseconds = kWakeNanoseconds;
  std::shared_ptr<const FramegenResources> resources{};
  std::uint64_t frame = 0;  // counting real frames
  std::uint64_t slot = 0;
  float near_plane = 0.1f;
  float half_fov_tangent = 0.7673270f;
  std::uint64_t latency_id = 0;
  bool history_reset = false;
  bool vendor = false;  // the vendor's frame generation runs: the real picture once, nothing made here

  bool wake() const { return nanoseconds == kWakeNanoseconds; }
};

// An instant as a message carries it.
FrameMessage frame_at(std::chrono::steady_clock::time_point instant);
// Milliseconds of a message's instant (seconds × 1000 + nanoseconds / 10^6).
double instant_ms(const FrameMessage& message);

// The presents and latencies the in-game frame sync shows, behind one lock.
struct PresentStats {
  std::mutex mutex;
  std::array<double, 256> present_ms{};  // from the worker's start to each present
  std::uint64_t presents = 0;
  std::array<float, 64> latency_ms{};  // from a real frame's instant to its present
  std::uint64_t latencies = 0;
  double smoothed_interval_ms = 16.666666666666668;
};

// The smoothed interval after one measured interval: moved a tenth of the way when 0.5 < interval < 200.
double smoothed_interval(double smoothed, double interval_ms);

// The wait between two presents of one real frame: the smoothed interval / (n + 1).
double slot_interval_seconds(double smoothed_ms, std::uint32_t made_frames);
// How early a present may start: min(slot / 4, 2 ms) on waiting present modes (vertical sync, first-in-first-
// out, relaxed), 0 on immediate, mailbox and automatic without sync.
double present_lead_seconds(ov_gpu::PresentMode mode, double slot_seconds);

// What one present shows, as the worker's trace gives it to tests.
struct PresentRecord {
  std::optional<std::uint32_t> made;  // none: the real picture
  bool real_frame = false;            // counts as the real frame's present
  std::uint64_t frame = 0;
  std::chrono::steady_clock::time_point at{};
};

struct WorkerContext {
  std::shared_ptr<Channel<std::shared_ptr<const FramegenPipelines>>> replies;
  std::shared_ptr<Channel<FrameMessage>> messages;
  ov_gpu::SurfaceConfiguration description;
  ov_gpu::Device device;
  ov_gpu::Queue queue;
  std::shared_ptr<OutputSurface> surface;
  std::shared_ptr<SurfaceShare> share;
  std::shared_ptr<std::atomic<std::uint64_t>> handled;  // raised once per frame, after its first present
  std::function<void()> notifier;                       // called after each frame's first present
  std::shared_ptr<PresentStats> stats;
  ov_gpu::TextureFormat format = ov_gpu::TextureFormat::Undefined;  // the linear form of the surface format
  // Tests: told of every present (on the worker thread).
  std::function<void(const PresentRecord&)> trace{};
};

// The thread body: pipelines, the reply, then one message at a time until the channel closes or the stop
// flag is seen.
void run_worker(WorkerContext context);

}  // namespace ov_render::framegen
