#include "ov_app/game/graphics_status.hpp"

#include "ov_app/frame/frame_sync.hpp"
#include "ov_app/frame/latency_hook.hpp"
#include "ov_base/numeric.hpp"
#include "ov_render/face/post.hpp"
#include "ov_render/face/settings.hpp"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace ov_app::game {

namespace {

constexpr std::uint32_t kRunningPresents = 9;

bool is_vendor_mode(quality::Framegen mode) { return static_cast<std::uint8_t>(mode) >= 4; }

// The percent of a scale the dynamic resolution stepped to, and its text when the percent moved. Kept out of
// line: a steady frame runs only the check of the scale's bits.
[[gnu::noinline]] void mirror_percent(GraphicsStatus& status, float scale, std::uint32_t scale_bits) {
  const auto percent = static_cast<long>(ov_base::round_half_away(100.0 * static_cast<double>(scale)));
  status.dynamic_percent_scale = scale_bits;
  if (status.dynamic_percent != percent) {
    status.dynamic_percent = percent;
    status.dynamic_text = fmt::format("now at {} %", percent);
  }
}

// The add-ons' answer under `mark` into the report, with what is taken from it; kept out of line, as it runs
// only when the answer changes.
[[gnu::noinline, gnu::cold]] void read_offered(const ov_render::Renderer& renderer, std::uint64_t mark,
                                               RendererReport& report) {
  ov_render::read_vendor_availability(renderer, report.offered);
  const ov_render::vendor::Availability& offered = report.offered;
  report.dlss = (offered.bits & ov_render::vendor::kDlssSuperResolution) != 0;
  report.xess = (offered.bits & ov_render::vendor::kXess) != 0;
  report.dlss_framegen = (offered.bits & ov_render::vendor::kDlssFrameGeneration) != 0;
  // Without a reason of its own, DLSS frame generation reads the super resolution's (its add-on is the same).
  report.dlss_reason = offered.dlss_reason;
  report.xess_reason = offered.xess_reason;
  report.dlss_framegen_reason = offered.framegen_reason.empty() ? offered.dlss_reason : offered.framegen_reason;
  report.offered_mark = mark;
}

}  // namespace

RendererReport renderer_report(const ov_render::Renderer& renderer) {
  RendererReport report;
  read_renderer_report(renderer, report);
  return report;
}

void read_renderer_report(const ov_render::Renderer& renderer, RendererReport& into) {
  RendererReport& report = into;
  const ov_render::RendererStatus status = ov_render::renderer_status(renderer);
  // Written into the text already held (a read every frame makes no new string).
  if (const std::optional<std::string_view> line = low_latency_line(renderer)) {
    if (report.latency_text) {
      report.latency_text->assign(*line);
    } else {
      report.latency_text.emplace(*line);
    }
  } else {
    report.latency_text.reset();
  }
  // The add-ons' answer, and what is taken from it, changes only with its mark: under the mark of the last
  // read the kept report holds it already, and a steady frame copies none of its texts.
  if (const std::uint64_t mark = status.availability_mark; mark != report.offered_mark) [[unlikely]] {
    read_offered(renderer, mark, report);
  }
  report.vendor_thread = status.vendor_context;
  report.upscaler_error = *status.upscaler_status;
  report.gpu_vendor = status.gpu_vendor;
  report.pending = status.framegen_pending;
  report.state_runs = false;
  report.requested = 255;
  report.effective = 255;
  report.presents = 0;
  report.smoothed_interval_ms = RendererReport{}.smoothed_interval_ms;
  if (const std::optional<ov_render::FramegenReading>& running = status.framegen_running) {
    report.state_runs = true;
    report.requested = running->requested;
    report.effective = running->effective;
    report.presents = running->presents;
    report.smoothed_interval_ms = running->smoothed_interval_ms;
  }
  report.world_ready = status.world_ready;
  report.dynamic_scale = status.dynamic_scale;
}

std::uint32_t shown_per_real_frame(std::uint8_t effective) {
  switch (effective) {
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    case 6: return 6;
    case 7: return 0;
    default: return 1;
  }
}

bool framegen_mismatch(std::uint8_t pending, bool state_runs, std::uint8_t requested, std::uint8_t effective) {
  if (pending == ov_render::framegen::kNoRequest) return state_runs && requested != effective;
  if (pending == ov_render::framegen::kModeOff) return state_runs;
  return !state_runs || pending != effective;
}

void mirror_status(GraphicsStatus& status, const RendererReport& report, std::optional<float> refresh_hz) {
  status.upscalers = {true, report.dlss, report.dlss, report.xess};
  status.vendor_thread = report.vendor_thread;
  status.runtime_missing = report.runtime_missing;

  const float hz = refresh_hz.value_or(0.0f);
  const bool dlss_frames = report.dlss_framegen;
  const std::uint32_t most = dlss_frames ? report.dlss_max_multiplier : 0;
  status.framegen = {true,        true,        hz >= 171.0f, hz >= 228.0f,
                     most >= 2,   most >= 3,   most >= 4,    most >= 6,
                     dlss_frames && report.dlss_dynamic};
  status.framegen_runs = report.state_runs && report.presents >= kRunningPresents;
  status.framegen_rate = std::nullopt;
  if (status.framegen_runs && report.smoothed_interval_ms > 0.0) {
    status.framegen_rate = static_cast<float>(1000.0 / report.smoothed_interval_ms);
  }
  status.framegen_mismatch = framegen_mismatch(report.pending, report.state_runs, report.requested, report.effective);
  if (report.state_runs) {
    status.presents = report.presents;
    status.shown_per_real = shown_per_real_frame(report.effective);
    if (!status.baseline) status.baseline = report.presents;
  } else {
    status.presents.reset();
    status.shown_per_real = 0;
    status.baseline.reset();
  }
  // The texts are mirrored in place: a text emptied and made again each frame was a fresh string each frame
  // (the vendors' reasons are longer than a string holds without one).
  const auto mirror = [](std::optional<std::string>& slot, bool shown, const std::string* text) {
    if (shown && text != nullptr) {
      replace_if_changed(slot, std::string_view(*text));
    } else {
      slot.reset();
    }
  };
  const auto held = [](const std::optional<std::string>& text) { return text ? &*text : nullptr; };
  mirror(status.latency_text, true, held(report.latency_text));

  const bool nvidia = report.gpu_vendor == kNvidia;
  mirror(status.dlss_reason, !report.vendor_thread && !report.dlss && nvidia, &report.dlss_reason);
  mirror(status.xess_reason, (nvidia || report.gpu_vendor == kIntel) && !report.xess, &report.xess_reason);
  mirror(status.dlss_framegen_reason, nvidia && !report.dlss_framegen, &report.dlss_framegen_reason);
  mirror(status.upscaler_error, true, held(report.upscaler_error));
  status.world_ready = report.world_ready;

  // The scale moves only when the dynamic resolution steps: under the bits the percent was rounded from it is
  // the same percent, and a steady frame rounds nothing.
  const auto scale_bits = std::bit_cast<std::uint32_t>(report.dynamic_scale);
  if (std::isfinite(report.dynamic_scale) && !(status.dynamic_percent && status.dynamic_percent_scale == scale_bits))
      [[unlikely]] {
    mirror_percent(status, report.dynamic_scale, scale_bits);
  }
}

ui::screens::settings::GraphicsState graphics_view(const GraphicsSettings& graphics) {
  const GraphicsChoice& in_force = graphics.current;
  const GraphicsStatus& status = graphics.status;
  ui::screens::settings::GraphicsState g;
  g.knobs = in_force.knobs;
  g.preset = static_cast<std::uint8_t>(in_force.preset);
  g.adapter_name = graphics.adapter_seen.value_or(in_force.adapter);
  g.adapter_kind = graphics.adapter_kind;
  g.on_processor = graphics.adapter_kind == ov_render::DeviceType::Cpu;
  g.device_lost_notice = graphics.device_lost_notice;
  g.measuring = graphics.probe.has_value();
  g.measured = in_force.detected;
  if (const std::optional<quality::ProbeFinished>& probe = graphics.probe_result) {
    ui::screens::settings::MeasureResult& m = g.last_measuring.emplace();
    m.measured.reserve(probe->results.size());
    for (const quality::ProbeResult& r : probe->results) m.measured.emplace_back(r.preset, r.median_ms);
    m.refresh_hz = probe->refresh_hz;
    m.aim_ms = probe->budget_ms;
    m.seconds = probe->seconds;
    m.fixed_aim = probe->gpu_timed;  // GPU frame times are judged by a fixed budget, intervals by the refresh
    m.chosen = probe->detected;
  }
  g.upscaler = static_cast<std::uint8_t>(in_force.upscaler.value_or(ov_render::UpscalerKind::Ombrevel));
  g.upscaler_available = status.upscalers;
  g.vendor_ready = status.vendor_thread;
  g.upscaler_warning = status.upscaler_error;
  g.vendor_notes = {status.dlss_reason, status.xess_reason};
  g.runtime_missing = status.runtime_missing;
  g.framegen = static_cast<std::uint8_t>(in_force.framegen);
  g.framegen_available = status.framegen;
  g.framegen_failed = status.framegen_mismatch && is_vendor_mode(in_force.framegen);
  g.framegen_note = status.dlss_framegen_reason;
  g.latency_line = status.latency_text;
  g.real_fps = status.framegen_rate;
  g.refresh_hz = graphics.refresh_hz;
  g.dynamic = in_force.dynamic;
  g.dynamic_status = status.dynamic_text;
  return g;
}

}  // namespace ov_app::game
