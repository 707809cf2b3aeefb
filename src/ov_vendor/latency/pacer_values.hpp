// This file defines the latency pacer's plain values, which the application holds without the pacer's record
// or the GPU layer: the vendor mechanism (`LatencyVendor`), the frame points it is told of (`LatencyMarker`)
// and the application's wake (`WakeCallback`). The pacer itself is `pacer.hpp`.
#pragma once

#include <cstdint>
#include <functional>

namespace ov_vendor::latency::pacer {

// Which vendor mechanism a pacer uses, as `start` is asked and `mode` reports it.
enum class LatencyVendor : std::uint8_t { Nvidia = 0, Amd = 1, Neither = 2 };

// The frame points reported through `marker`.
enum class LatencyMarker : std::uint8_t {
  SimulationStart = 0,
  InputSample = 1,
  SimulationEnd = 2,
  RenderSubmitStart = 3,
  RenderSubmitEnd = 4,
  PresentStart = 5,
  PresentEnd = 6,
};

// Posts the application's wake for a frame number; callable from any thread.
using WakeCallback = std::function<void(std::uint64_t)>;

}  // namespace ov_vendor::latency::pacer
