// This file defines the low-latency pacer as the application drives it, without the pacer's record or the GPU
// layer: the application holds a renderer's pacer by name only (`pacer::LatencyPacer`) and starts it, reports
// its frame points and frame ends to it, asks its settings line and retires it through these calls.
#pragma once

#include "ov_render/face/renderer/fwd.hpp"
#include "ov_vendor/latency/pacer_values.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ov_vendor::latency {

namespace pacer {
class LatencyPacer;
}  // namespace pacer

// Starts the renderer's pacer into `slot` (replacing the one there): with the mechanism its build settled on
// the process's services, or the program's own pacing when `own` is set. A renderer drawing offscreen gets none.
void start_pacer(std::shared_ptr<pacer::LatencyPacer>& slot, const ov_render::Renderer& renderer, bool own,
                 pacer::WakeCallback wake);
// Reports a point of frame `frame` to the pacer.
void marker(pacer::LatencyPacer& pacer, std::uint64_t frame, pacer::LatencyMarker marker);
// Ends frame `frame` with the pacer.
void frame_done(pacer::LatencyPacer& pacer, std::uint64_t frame);
// The settings' low-latency line for a pacer (`pacer::low_latency_text`); none without one.
std::optional<std::string_view> low_latency_text(const pacer::LatencyPacer* pacer);
// Drops the pacer off the calling thread (`pacer::retire`) and gives the name of its mechanism ("NVIDIA Reflex",
// "AMD Anti-Lag 2" or "Ombrevel").
std::string retire(std::shared_ptr<pacer::LatencyPacer> pacer);

}  // namespace ov_vendor::latency
