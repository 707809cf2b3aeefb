/*
 * Passes the renderer's frame markers on to the pacer, dropping them while there is none, and
 * gives no low-latency line when the renderer's hook is null or of another type.
 */
#include "ov_app/frame/latency_hook.hpp"

#include "ov_render/face/renderer.hpp"

namespace ov_app {

void PacerLatencyHook::marker(std::uint64_t frame_id, std::uint32_t marker) {
  if (pacer) ov_vendor::latency::marker(*pacer, frame_id, static_cast<ov_vendor::latency::pacer::LatencyMarker>(marker));
}

std::optional<std::string_view> low_latency_line(const ov_render::Renderer& renderer) {
  const auto* hook = dynamic_cast<const PacerLatencyHook*>(ov_render::latency_hook(renderer));
  if (hook == nullptr) return std::nullopt;
  return ov_vendor::latency::low_latency_text(hook->pacer.get());
}

}  // namespace ov_app
