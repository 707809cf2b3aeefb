// This file defines the low-latency pacer's hooks as the renderer's frames reach them: `LatencyHook`, whose
// markers a frame function sends at its submission and around its present, and `PresentHook`, the same for a
// frame-generation worker's presents. The application's pacer implements both without the GPU layer.
#pragma once

#include <cstdint>

namespace ov_render {

// The latency pacer's hook into a frame-generation worker's presents: marker 5 just before a real frame's
// surface texture is presented, 6 just after.
class PresentHook {
 public:
  virtual ~PresentHook() = default;
  virtual void mark(std::uint64_t latency_frame_id, std::uint32_t marker) = 0;
};

// The low-latency hook of the vendor add-ons, present only while a low-latency mode runs.
class LatencyHook {
 public:
  virtual ~LatencyHook() = default;
  // The current frame's identifier; markers are sent only when it is not 0.
  virtual std::uint64_t frame_id() const = 0;
  virtual void marker(std::uint64_t frame_id, std::uint32_t marker) = 0;
};

// The markers a renderer frame function sends: right after its queue submission, right before and right
// after presenting.
inline constexpr std::uint32_t kMarkerSubmitted = 4;
inline constexpr std::uint32_t kMarkerPresentStart = 5;
inline constexpr std::uint32_t kMarkerPresentEnd = 6;

// Sends the marker when the hook is present with a frame identifier other than 0.
void send_marker(LatencyHook* hook, std::uint32_t marker);

}  // namespace ov_render
