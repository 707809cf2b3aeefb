/*
 * Turns settings, adapter, screen, window and load state into the plain values a renderer and an
 * overlay take. The functions do not call one another, apart from `render_rate`, which hands new
 * inputs to `rate_of`. Its last answer, kept per thread, is the one piece of state here, so calls
 * need no order.
 */
#include "ov_app/game/sync_knobs.hpp"

#include "ov_app/frame/quality_probe.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ov_app::game {

bool dynamic_resolution_used(std::optional<bool> dynamic, quality::Preset preset, bool probe_active,
                             bool user_probe_pending) {
  // An explicit setting wins over the preset, so dynamic resolution can be on even with Ultra; a
  // probe still overrules both.
  const bool wanted = dynamic ? *dynamic : preset != quality::Preset::Ultra;
  return wanted && !probe_active && !user_probe_pending;
}

std::uint32_t framegen_multiplier(quality::Framegen running, std::optional<float> refresh_hz) {
  using quality::Framegen;
  const float hz = refresh_hz.value_or(0.0f);
  switch (running) {
    case Framegen::Off: return 1;
    case Framegen::Ombrevel2x:
    case Framegen::Dlss2x:
    case Framegen::DlssDynamic: return 2;
    case Framegen::Ombrevel3x: return refresh_hz && hz >= 171.0f ? 3 : 2;
    case Framegen::Ombrevel4x:
      if (!refresh_hz) return 2;
      // A refresh rate of 180 Hz misses 228 but passes 171, so the 4x mode shows 3.
      return hz >= 228.0f ? 4 : (hz >= 171.0f ? 3 : 2);
    case Framegen::Dlss3x: return 3;
    case Framegen::Dlss4x: return 4;
    case Framegen::Dlss6x: return 6;
  }
  return 1;
}

namespace {

// Kept out of line: it runs only when the inputs change (the settings, the window, the play state).
[[gnu::noinline, gnu::cold]] RateTarget rate_of(std::optional<float> refresh_hz, std::uint32_t fps_limit,
                                                std::uint32_t multiplier, const Throttle& throttle) {
  double f = refresh_hz ? std::max(static_cast<double>(*refresh_hz), 1.0) : 60.0;
  if (fps_limit > 1) f = std::min(f, static_cast<double>(fps_limit));
  const double t = f / static_cast<double>(std::max(multiplier, 1u));
  constexpr float kNoThrottle = std::numeric_limits<float>::max();
  double c = 0.0;
  float q = kNoThrottle;
  // The order decides: `first` overrides any play state, and play states 0 and 1 are settled
  // before `second` and `third` are looked at.
  if (throttle.first) {
    c = 10.0;
    q = 0.67f;
  } else if (throttle.play_state == 0) {
    c = 0.0;
  } else if (throttle.play_state == 1) {
    c = 30.0;
    q = 0.67f;
  } else if (throttle.second) {
    c = 30.0;
    q = 0.67f;
  } else {
    // This cap leaves `q` at the no-throttle value, unlike the other 30 and 10 caps.
    c = throttle.third ? 0.0 : 30.0;
  }
  double r = 0.0;
  if (t > 0.0 && c > 0.0) {
    r = std::min(t, c);
  } else if (t > 0.0) {
    r = t;
  } else {
    // A NaN refresh rate passes through max and min and fails both tests above, so the cap alone
    // decides here.
    r = std::max(c, 0.0);
  }
  // The cap bounds rendered frames, after the division by the multiplier: 144 Hz at 2x gives 72
  // and about 13.9 ms, or 100 ms under the cap of 10.
  return {q, static_cast<float>(std::clamp(1000.0 / std::max(r, 1.0), 1.0, 200.0))};
}

// What `render_rate` is asked with, the refresh rate by its bits.
struct RateInputs {
  bool hz_known = false;
  // Compared as bits, a NaN rate still equals itself and finds the kept answer.
  std::uint32_t hz_bits = 0;
  std::uint32_t fps_limit = 0;
  std::uint32_t multiplier = 0;
  Throttle throttle;
  friend bool operator==(const RateInputs&, const RateInputs&) = default;
};

}  // namespace

RateTarget render_rate(std::optional<float> refresh_hz, std::uint32_t fps_limit, std::uint32_t multiplier,
                       const Throttle& throttle) {
  // Asked every frame with inputs that change only with the settings, the window or the play state: the last
  // answer is kept on each thread and given again for the same inputs (two dependent divisions otherwise).
  struct Asked {
    bool held = false;
    RateInputs inputs;
    RateTarget answer;
  };
  thread_local Asked last;
  // Whatever `rate_of` reads must be part of this key, or a change in it would return a stale
  // answer.
  const RateInputs inputs{refresh_hz.has_value(), refresh_hz ? std::bit_cast<std::uint32_t>(*refresh_hz) : 0, fps_limit,
                          multiplier, throttle};
  if (last.held && last.inputs == inputs) return last.answer;
  last = {true, inputs, rate_of(refresh_hz, fps_limit, multiplier, throttle)};
  return last.answer;
}

ov_render::UpscalerKind automatic_upscaler(std::string_view adapter, const VendorUpscalers& offered) {
  using ov_render::UpscalerKind;
  const std::optional<std::uint32_t> generation = quality::rtx_generation(adapter);
  if (!generation) return UpscalerKind::Ombrevel;
  if (*generation >= 4 && offered.dlss4_5) return UpscalerKind::Dlss4_5;
  return offered.dlss4 ? UpscalerKind::Dlss4 : UpscalerKind::Ombrevel;
}

std::uint32_t wake_cells(float wake_window) {
  // A window of 0.3 gives 38.4 cells, 4.8 eighths, rounded to 5, so 40. Negative or NaN input ends
  // at 32.
  const double cells = std::max(32.0, 128.0 * static_cast<double>(wake_window));
  const double eighths = ov_base::round_half_away(cells / 8.0);
  return std::max(32u, 8u * ov_base::saturating_cast<std::uint32_t>(eighths));
}

std::uint32_t jitter_period(float dynamic_floor, float render_scale) {
  // The smaller scale sets the period: a floor of 0.5 with scale 1 gives 8 / 0.25 = 32. The 0.1
  // keeps the divisor above zero.
  const double m = std::max(0.1, static_cast<double>(std::min(dynamic_floor, render_scale)));
  return static_cast<std::uint32_t>(std::clamp(std::ceil(8.0 / (m * m)), 8.0, 72.0));
}

std::optional<ov_render::UpscalerKind> renderer_upscaler(std::optional<ov_render::UpscalerKind> chosen,
                                                         bool software_gpu) {
  if (software_gpu) return std::nullopt;
  return chosen.value_or(ov_render::UpscalerKind::Ombrevel);
}

std::uint8_t renderer_framegen(quality::Framegen chosen, bool probing, bool software_gpu) {
  if (chosen == quality::Framegen::Off || probing || software_gpu) return 255;
  // This relies on the enumerators' numeric order; reordering them changes the mode the renderer
  // receives.
  return static_cast<std::uint8_t>(static_cast<std::uint8_t>(chosen) - 1);
}

std::array<std::array<float, 4>, 2> cascade_vectors(float s) {
  // The 0.35 alone is a nonzero entry that does not grow with `s`.
  return {{{30.0f * s, 31.0f * s, 0.35f, 125.0f * s}, {118.0f * s, 0.0f, 460.0f * s, 435.0f * s}}};
}

float transition_scale(float window_width, float window_height, float target_width, float hud_scale, bool growth) {
  const float k = window_width > 0.0f ? target_width / window_width : 1.0f;
  const float s = std::min(window_width / 1280.0f, window_height / 720.0f);
  const float a = s > 1.0f ? std::pow(s, 0.75f) : 1.0f;
  float scale = std::max(hud_scale * a, 0.25f);
  // Growth comes after the 0.25 minimum. At 2560 × 1440, a is about 1.68 and its power about 1.48,
  // so the 1.3 limit applies.
  if (growth && s > 1.0f) scale *= std::min(std::pow(a, 0.75f), 1.3f);
  return k * scale;
}

float banner_progress(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return 0.0f;
  return std::min(1.0f, static_cast<float>(std::min(done, total)) / static_cast<float>(total));
}

}  // namespace ov_app::game
