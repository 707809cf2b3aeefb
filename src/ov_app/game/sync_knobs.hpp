// This file defines the rules by which the frame sync hands the graphics settings to the renderer each
// frame: whether dynamic resolution runs, the frame-generation multiplier, the render-rate target with its
// cap and throttle, the wake simulation's cell count, the temporal jitter's period and the shadow cascades'
// vectors; and the overlay's scale for the screen transitions and the title banner. All pure.
#pragma once

#include "ov_app/frame/quality.hpp"
#include "ov_render/face/post.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace ov_app::game {

// Dynamic resolution runs when it is on (or unset, outside the ultra preset), no probe runs and none that
// the user asked for is pending.
bool dynamic_resolution_used(std::optional<bool> dynamic, quality::Preset preset, bool probe_active,
                             bool user_probe_pending);

// Frames shown per rendered frame for the mode that actually runs (after the availability check): the own
// 3x needs a known refresh rate of 171 Hz, the own 4x 228 Hz (3 from 171 Hz), else they show 2.
std::uint32_t framegen_multiplier(quality::Framegen running, std::optional<float> refresh_hz);

// The throttle of the application's state.
struct Throttle {
  bool first = false;   // the strongest: 10 frames a second
  std::uint8_t play_state = 0;  // 0 no cap, 1 a cap of 30, others by the second and third flags
  bool second = false;
  bool third = false;
  friend bool operator==(const Throttle&, const Throttle&) = default;
};

// What the renderer is given.
struct RateTarget {
  float throttle = std::numeric_limits<float>::max();  // q
  float budget_ms = 1000.0f / 60.0f;                   // clamp(1000 / max(r, 1), 1, 200)
};

// The render-rate target from the screen rate (60 when unknown; a frame-rate limit above 1 caps it), the
// multiplier and the throttle.
RateTarget render_rate(std::optional<float> refresh_hz, std::uint32_t fps_limit, std::uint32_t multiplier,
                       const Throttle& throttle);

// Wake cells a side: max(32, 8 × round(max(32, 128 × wake window) / 8)).
std::uint32_t wake_cells(float wake_window);

// The temporal jitter's period: clamp(⌈8 / m²⌉, 8, 72) for m = max(0.1, min(dynamic floor, render scale)).
std::uint32_t jitter_period(float dynamic_floor, float render_scale);

// The upscaler the renderer sets up: the chosen one, the own one until one is chosen; none on a software GPU,
// where the own temporal upscaler's passes cost about a fifth of a frame (≈ 270 ms of 1.1–1.9 s on lavapipe
// at 640 × 360 to 1280 × 720, against ≈ 25 ms for the anti-aliasing and the stretch that stand in for it).
std::optional<ov_render::UpscalerKind> renderer_upscaler(std::optional<ov_render::UpscalerKind> chosen,
                                                         bool software_gpu);

// The renderer's frame-generation mode byte for the chosen mode: 255 (off) for off, while a probe runs and on
// a software GPU (a made frame there costs as much as a real one); else the own 2x, 3x, 4x as bytes 0..2 and
// the vendor's modes as 3..7 (which the renderer runs as its own 2x with a warning here).
std::uint8_t renderer_framegen(quality::Framegen chosen, bool probing, bool software_gpu);

// What the renderer offers of the vendors' upscalers, and whether its vendor thread was started.
struct VendorUpscalers {
  bool dlss4 = false;
  bool dlss4_5 = false;
  bool xess = false;
  bool thread_started = false;
};

// The upscaler chosen for an adapter when the player chose none: on an RTX card of generation 4 or later
// DLSS 4.5, else DLSS 4, else the own one (as far as offered); on an older RTX card DLSS 4, else the own one;
// the own one on any other adapter.
ov_render::UpscalerKind automatic_upscaler(std::string_view adapter, const VendorUpscalers& offered);

// The two cascade vectors of a shadow reach s: (30 s, 31 s, 0.35, 125 s) and (118 s, 0, 460 s, 435 s).
std::array<std::array<float, 4>, 2> cascade_vectors(float shadow_reach);

// The screen transitions' overlay scale: the pixel ratio (target over window width, 1 for no window) times
// max(hudScale × a, 0.25), with a = s^0.75 above s = min(w / 1280, h / 720) = 1, else 1; with the interface
// growth flag also times min(a^0.75, 1.3).
float transition_scale(float window_width, float window_height, float target_width, float hud_scale, bool growth);

// The title banner's progress: min(done, total) / total, 0 for no total.
float banner_progress(std::uint64_t done, std::uint64_t total);

}  // namespace ov_app::game
