// This file defines the device health as code outside the renderer reads it, without the GPU layer: the lost
// flag and the first loss's text, the count of uncaptured errors and the frame-done tracker (`DeviceHealth`),
// with the test that asks for a new renderer (`needs_rebuild`). How the GPU layer's callbacks fill it is
// `health.hpp`.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ov_render {

struct DeviceHealth {
  std::atomic<bool> lost{false};
  std::mutex lost_mutex;
  std::optional<std::string> lost_message;  // guarded by lost_mutex: "{reason}: {message}" of the first loss
  std::atomic<std::uint32_t> gpu_errors{0};

  // The frame-done tracker, used on the frame thread; `done` is set by the queue's callback.
  std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
  std::uint32_t submissions = 0;  // frames submitted while none had finished
  std::optional<std::chrono::steady_clock::time_point> first_submission;
};

// Counts one uncaptured error and logs it ("GPU error (n so far): message") while fewer than 17 were seen,
// then only at counts just past a power of two (17, 33, 65, ...).
void on_gpu_error(DeviceHealth& health, const std::string& message);

// True once the device was lost, or when no frame has finished after at least 60 submissions over at
// least 8 seconds since the first.
bool needs_rebuild(const DeviceHealth& health, std::chrono::steady_clock::time_point now);

}  // namespace ov_render
