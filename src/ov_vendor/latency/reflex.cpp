/*
 * Turns frame points into the marker numbers Streamline gets; the input sample sends none, so
 * later points go out one below their enum value (SimulationEnd is 2 and sends 1).
 */
#include "ov_vendor/latency/reflex.hpp"

#include "ov_base/fatal.hpp"

namespace ov_vendor::latency::reflex {

std::optional<std::uint32_t> pcl_marker_value(pacer::LatencyMarker marker) {
  switch (marker) {
    case pacer::LatencyMarker::SimulationStart: return 0;
    case pacer::LatencyMarker::InputSample: return std::nullopt;
    case pacer::LatencyMarker::SimulationEnd: return 1;
    case pacer::LatencyMarker::RenderSubmitStart: return 2;
    case pacer::LatencyMarker::RenderSubmitEnd: return 3;
    case pacer::LatencyMarker::PresentStart: return 4;
    case pacer::LatencyMarker::PresentEnd: return 5;
  }
  // Each named point returns above, so only a value cast from outside the enumerators arrives
  // here.
  ov_base::fatal("latency marker {}", static_cast<int>(marker));
}

}  // namespace ov_vendor::latency::reflex
