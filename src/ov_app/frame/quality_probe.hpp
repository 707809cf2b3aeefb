// This file defines the two graphics decisions that the frame sync takes by rule: the step of the automatic
// quality probe (`probe_step`: the next preset to try, or the verdict with its frame-time budget) and the
// adapter classification by name (`rtx_generation`), which picks the default upscaler. Both are pure apart
// from the probe record; the probe's driver (refresh measurement, sampling, the search) is the frame sync's.
#pragma once

#include "ov_app/frame/quality.hpp"

#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ov_app::quality {

// One preset measured by the probe, with its median frame time.
struct ProbeResult {
  Preset preset = Preset::High;
  double median_ms = 0.0;
  friend bool operator==(const ProbeResult&, const ProbeResult&) = default;
};

// The state of one automatic quality probe, held in the graphics settings while it runs.
struct GraphicsProbe {
  std::vector<Preset> presets;  // the ladder, lowest first
  std::size_t lo = 0;           // search bounds into `presets`: finished once `lo` is not below `hi`
  std::size_t hi = 0;
  std::size_t cur = 0;          // the preset being tried or to be tried next
  std::chrono::steady_clock::time_point handed_out;  // when `cur` was last handed out
  std::chrono::steady_clock::time_point started;     // when the probe began
  std::vector<ProbeResult> results;                  // in the order measured
  double refresh_hz = 60.0;     // the display's measured refresh rate; 60 until measured
  bool target30 = false;        // aim at 30 frames per second (touch input mode)
  bool gpu_timed = false;       // the samples are GPU frame times rather than frame intervals
};

// The probe's verdict.
struct ProbeFinished {
  std::vector<ProbeResult> results;
  double refresh_hz = 0.0;
  double budget_ms = 0.0;   // the frame-time budget the presets were judged by
  double seconds = 0.0;     // the probe's duration
  bool gpu_timed = false;
  Preset detected = Preset::High;
};

// One step's answer: the preset to try next, or the verdict.
using ProbeAnswer = std::variant<Preset, ProbeFinished>;

// The frame-time budget in milliseconds: with GPU timing 13 (33.333333333333336 aiming at 30 fps), else
// 1000 / min(target, max(1, refresh)) × 1.05.
double probe_budget_ms(const GraphicsProbe& probe);

// Hands out `cur` while `lo` < `hi` (stamping `handed_out`); otherwise finishes, taking the results out of
// the probe, with the preset at `lo` as the verdict.
ProbeAnswer probe_step(GraphicsProbe& probe, std::chrono::steady_clock::time_point now);

// The RTX generation of an adapter by its name (2 .. 9), or nothing when the name is no RTX adapter's.
std::optional<std::uint32_t> rtx_generation(std::string_view adapter_name);

// True when one of the words equals "quadro" without regard to ASCII case.
bool has_quadro_word(std::span<const std::string_view> words);

}  // namespace ov_app::quality
