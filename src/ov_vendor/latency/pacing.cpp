/*
 * Hands the application's pacer calls on to the pacer and the vendor services, so callers need
 * only the forward-declared pacer type.
 */
#include "ov_vendor/latency/pacing.hpp"

#include "ov_render/frame/gpu_face.hpp"
#include "ov_vendor/latency/pacer.hpp"
#include "ov_vendor/services.hpp"

#include <utility>

namespace ov_vendor::latency {

void start_pacer(std::shared_ptr<pacer::LatencyPacer>& slot, const ov_render::Renderer& renderer, bool own,
                 pacer::WakeCallback wake) {
  ov_vendor::start_pacer(slot, ov_render::pacer_start(renderer), own, std::move(wake));
}

void marker(pacer::LatencyPacer& pacer, std::uint64_t frame, pacer::LatencyMarker marker) { pacer.marker(frame, marker); }

void frame_done(pacer::LatencyPacer& pacer, std::uint64_t frame) { pacer.frame_done(frame); }

std::optional<std::string_view> low_latency_text(const pacer::LatencyPacer* pacer) {
  return pacer::low_latency_text(pacer);
}

std::string retire(std::shared_ptr<pacer::LatencyPacer> pacer) {
  // The name is read first, since the pacer's reference is given away on the next line; `pacer` is
  // dereferenced untested, so it must not be null.
  std::string name = pacer::mode_name(pacer->mode());
  pacer::retire(std::move(pacer));
  return name;
}

}  // namespace ov_vendor::latency
