// This file defines what the frame sync mirrors of the renderer into the graphics settings every frame, for
// the settings screens and the HUD (`GraphicsStatus`): the upscalers and frame-generation modes offered, whether
// frame generation runs and at what real rate, a marker for a mode asked for that is not the one running, the
// worker's present counter for the frame-rate text, the vendors' reasons for a missing feature, whether the
// world is ready, and the text "now at N %" of the dynamic resolution's scale.
//
// `mirror_status` reads plain values (`RendererReport`), which `renderer_report` takes from a renderer, so the
// rules are tested without a GPU. `graphics_view` gives the settings screen's record of the graphics settings.
#pragma once

#include "ov_app/frame/graphics.hpp"
#include "ov_app/screens/settings/view.hpp"
#include "ov_render/face/renderer.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace ov_app::game {

// PCI vendor ids the reasons are shown for.
inline constexpr std::uint32_t kNvidia = 0x10DE;
inline constexpr std::uint32_t kIntel = 0x8086;

// What the status is made from, as the renderer reports it.
struct RendererReport {
  bool dlss = false, xess = false, dlss_framegen = false;
  std::uint32_t dlss_max_multiplier = 0;  // 0: no DLSS frame generation
  bool dlss_dynamic = false;
  bool vendor_thread = false;    // the vendor upscalers' thread runs
  bool runtime_missing = false;  // the vendor libraries want the Visual C++ runtime
  std::string dlss_reason, xess_reason, dlss_framegen_reason;
  std::optional<std::string> upscaler_error;  // the vendor upscaler's status text
  std::uint32_t gpu_vendor = 0;
  // Frame generation: the pending request (254 none), and the running state's modes and its worker's figures.
  std::uint8_t pending = 254;
  bool state_runs = false;
  std::uint8_t requested = 255, effective = 255;
  std::uint64_t presents = 0;
  double smoothed_interval_ms = 16.666666666666668;
  std::optional<std::string> latency_text;
  bool world_ready = false;
  float dynamic_scale = 1.0f;
  ov_render::vendor::Availability offered;  // the vendor add-ons' answer the texts above were taken from
  std::uint64_t offered_mark = 0;           // its mark (`availability_mark`); 0 before the first read
};

// The report of a renderer: the vendor add-ons' availability (none of them runs on this platform), its
// frame-generation modes and its worker's statistics (read under their lock), the world and the scale.
RendererReport renderer_report(const ov_render::Renderer& renderer);

// The same into a report kept from frame to frame (the frame sync keeps one in the play world), whose texts
// keep their storage.
void read_renderer_report(const ov_render::Renderer& renderer, RendererReport& into);

// Frames shown per real frame for a frame-rate text of an effective mode byte: own modes 1 (each present is
// counted), DLSS 2x 2, 3x 3, 4x 4, 6x 6, DLSS dynamic 0 (unknown).
std::uint32_t shown_per_real_frame(std::uint8_t effective);

// The mismatch marker: a pending request for a mode while no state runs or one that differs from the running
// state's effective mode, a pending off while a state runs, or with nothing pending a running state whose
// requested and effective modes differ.
bool framegen_mismatch(std::uint8_t pending, bool state_runs, std::uint8_t requested, std::uint8_t effective);

// One frame's mirror into `status`; the text "now at N %" is made again only when N changes.
void mirror_status(GraphicsStatus& status, const RendererReport& report, std::optional<float> refresh_hz);

// The settings screen's record: the settings in force, the adapter met last, the last probe's verdict and
// figures, and the mirrored status.
ui::screens::settings::GraphicsState graphics_view(const GraphicsSettings& graphics);

}  // namespace ov_app::game
