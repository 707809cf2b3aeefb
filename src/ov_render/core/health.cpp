/*
 * Records what the GPU layer reports about its device and decides when the renderer must be
 * rebuilt. Error and loss callbacks write into a shared `DeviceHealth`, the frame loop feeds the
 * frame-done tracker, and `needs_rebuild` reads both.
 */
#include "ov_render/core/health.hpp"

#include "ov_base/log.hpp"

#include <bit>

namespace ov_render {
namespace {

// A GPU that finished nothing after this many submissions over this long is taken as stuck.
constexpr std::uint32_t kStuckSubmissions = 60;
// Both limits must be reached, so neither a fast burst of frames nor a few slow ones count as
// stuck.
constexpr std::chrono::seconds kStuckTime{8};

}  // namespace

void on_gpu_error(DeviceHealth& health, const std::string& message) {
  // Returns the count before this error: 16 and 32 are powers of two, so errors 17 and 33 are
  // logged.
  const std::uint32_t before = health.gpu_errors.fetch_add(1);
  if (before < 16 || std::has_single_bit(before)) {
    ov_base::log(ov_base::LogLevel::Error, "ov_render", "GPU error ({} so far): {}", before + 1, message);
  }
}

void on_device_lost(DeviceHealth& health, ov_gpu::DeviceLostReason reason, const std::string& message) {
  const std::string_view name = ov_gpu::reason_name(reason);
  ov_base::log(ov_base::LogLevel::Error, "ov_render", "GPU device lost ({}): {}", name, message);
  if (reason == ov_gpu::DeviceLostReason::Unknown) {
    std::lock_guard lock(health.lost_mutex);
    if (!health.lost_message) health.lost_message = fmt::format("{}: {}", name, message);
  }
  health.lost = true;
}

HealthHandlers& HealthHandlers::operator=(HealthHandlers&& other) noexcept {
  if (this != &other) {
    // Takes the handler off the device held so far before that handle is overwritten.
    release();
    device_ = std::move(other.device_);
    held_ = std::exchange(other.held_, false);
  }
  return *this;
}

void HealthHandlers::release() noexcept {
  // Makes a second release, or that of a moved-from hold, do nothing.
  if (!std::exchange(held_, false)) return;
  // The handler goes first, as dropping the last handle could otherwise report a loss.
  device_.set_device_lost_handler({});
  device_ = ov_gpu::Device{};
}

HealthHandlers install_health_handlers(const ov_gpu::Device& device, const std::shared_ptr<DeviceHealth>& health) {
  device.set_uncaptured_error_handler(
      [health](ov_gpu::ErrorType, const std::string& message) { on_gpu_error(*health, message); });
  device.set_device_lost_handler(
      [health](ov_gpu::DeviceLostReason reason, const std::string& message) { on_device_lost(*health, reason, message); });
  return HealthHandlers(device);
}

void track_frame_done(DeviceHealth& health, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                      std::chrono::steady_clock::time_point now) {
  if (health.done->load()) return;
  device.poll(ov_gpu::PollType::Poll);
  ++health.submissions;
  if (!health.first_submission) health.first_submission = now;
  // Captures the shared flag rather than `health`, so a late callback still has something to write
  // to.
  queue.on_submitted_work_done([done = health.done] { done->store(true); });
}

bool needs_rebuild(const DeviceHealth& health, std::chrono::steady_clock::time_point now) {
  if (health.lost.load()) return true;
  if (health.done->load() || !health.first_submission) return false;
  return health.submissions >= kStuckSubmissions && now - *health.first_submission >= kStuckTime;
}

}  // namespace ov_render
