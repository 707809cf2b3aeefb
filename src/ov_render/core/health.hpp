// This file defines the renderer's device health: what the GPU layer's callbacks record (the lost flag and
// the first loss's text, the count of uncaptured errors) and the frame-done tracker, which notices a GPU
// that has not finished a single frame. The callbacks may run on the GPU layer's threads: they touch only
// the atomics and the lost slot's lock.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/core/health_record.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace ov_render {

// Logs "GPU device lost (reason): message"; an "Unknown" loss keeps "reason: message" if nothing is kept
// yet. Sets the lost flag in both cases.
void on_device_lost(DeviceHealth& health, ov_gpu::DeviceLostReason reason, const std::string& message);

// The renderer's hold on the device's lost handler: its end takes the handler off the device, so that the
// renderer's own end (the last device handle dropped with it) is not reported as a lost device. A device
// ended while the hold lasts (`Device::destroy`, a driver's loss) is still reported.
class HealthHandlers {
 public:
  HealthHandlers() = default;
  explicit HealthHandlers(ov_gpu::Device device) : device_(std::move(device)), held_(true) {}
  HealthHandlers(HealthHandlers&& other) noexcept
      : device_(std::move(other.device_)), held_(std::exchange(other.held_, false)) {}
  HealthHandlers& operator=(HealthHandlers&& other) noexcept;
  HealthHandlers(const HealthHandlers&) = delete;
  HealthHandlers& operator=(const HealthHandlers&) = delete;
  ~HealthHandlers() { release(); }

 private:
  void release() noexcept;
  ov_gpu::Device device_;
  bool held_ = false;
};

// Installs both handlers on the device and returns the hold on the lost one; `health` must outlive the
// device's use of them (the handlers share it).
[[nodiscard]] HealthHandlers install_health_handlers(const ov_gpu::Device& device,
                                                     const std::shared_ptr<DeviceHealth>& health);

// After each frame's submission: until a frame has finished, polls without waiting, counts the submission,
// notes the first one's time and asks the queue to set the done flag once the work so far has finished.
void track_frame_done(DeviceHealth& health, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                      std::chrono::steady_clock::time_point now);

}  // namespace ov_render
