// This file defines the frame sync's share of the graphics preset probe: the measuring around
// `quality::probe_step`'s search. A probe first measures the screen's refresh rate from 30 frame intervals,
// then tries presets one by one: each try settles (at most 3 s while chunks still settle), warms up for 8
// frames and collects frame intervals, or the renderer's GPU frame times when it has them, until its median
// can be judged against the budget. The whole probe ends after 15 s with the best preset confirmed so far.
//
// A probe is asked for by the adapter check (a new adapter) or by the player (Detect); the frame sync starts
// it at a frame's start once the view is ready (`probe_frame_start`) and steps it at the frame's end
// (`probe_frame_end`): each try's knobs go into the play world, and the verdict becomes the graphics
// settings in force, written to graphics.txt. Everything here reads the clock and the GPU counters it is
// handed, so tests run it on a clock of their own.
#pragma once

#include "ov_app/frame/quality_probe.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::game {

using ProbeClock = std::chrono::steady_clock;

// What one probe step reads of the frame.
struct ProbeFrame {
  ProbeClock::time_point now;
  std::uint32_t settling = 0;     // chunks still settling
  bool gpu_timing = false;        // the renderer measures its GPU frames
  std::uint64_t gpu_results = 0;  // its count of GPU timing results
  double gpu_ms = 0.0;            // its latest GPU frame time
};

enum class ProbePhase : std::uint8_t { Refresh, Settling, Warming, Measuring };

// A running probe: the search and its measurements.
struct ProbeRun {
  quality::GraphicsProbe search;  // the ladder, bounds, try index, results, refresh rate, low-end and GPU mode
  bool keep_current = false;      // the start preset is judged with a 10 % allowance
  std::size_t start_index = 0;
  std::vector<double> refresh_samples;  // frame intervals, ms
  std::vector<double> time_samples;     // of the current try, ms
  std::optional<ProbeClock::time_point> last_frame;
  ProbePhase phase = ProbePhase::Refresh;
  ProbeClock::time_point phase_since;
  std::uint32_t warm_frames = 0;
  std::uint64_t gpu_baseline = 0;
  std::uint64_t gpu_seen = 0;
};

inline constexpr std::size_t kRefreshSamples = 30;
inline constexpr std::size_t kMostTimeSamples = 40;
inline constexpr std::uint32_t kWarmFrames = 8;
inline constexpr auto kSettleLimit = std::chrono::seconds(3);
inline constexpr auto kProbeLimit = std::chrono::seconds(15);

// The nearest of the usual refresh rates (30 to 360 Hz); halfway between two, the lower.
double snap_refresh(double hz);

// A probe from the preset in force: on a low-end machine only low and medium are tried, and a current preset
// outside the ladder starts from medium without the allowance; otherwise the allowance holds when the
// settings in force were applied before the request.
ProbeRun start_probe(quality::Preset current, bool low_end, bool applied_before, ProbeClock::time_point now);

// The budget a try is judged against: `quality::probe_budget_ms`, times 1.1 for the start preset kept with
// its allowance.
double try_limit_ms(const ProbeRun& run);

// One step: nothing yet, the next preset to try (whose knobs go into the play world), or the verdict.
using ProbeStep = std::variant<std::monostate, quality::Preset, quality::ProbeFinished>;
ProbeStep probe_frame(ProbeRun& run, const ProbeFrame& frame);

// The probe's share of a frame's start, after the adapter check (`adapter` is the name it met). A running
// probe made for another adapter is dropped, with the applied and player's-request flags cleared. A probe
// starts when the view is ready, one is asked for, none runs and an adapter has been met; over a menu only
// the player's request counts. The start logs "probe start {preset}" and puts that preset's knobs into the
// play world.
void probe_frame_start(GameState& game, std::string_view adapter, bool view_ready, bool low_end,
                       ProbeClock::time_point now);
// The same, reading the clock through `now` only when a probe starts: the frame sync asks every frame, and
// hardly any frame starts one.
void probe_frame_start(GameState& game, std::string_view adapter, bool view_ready, bool low_end,
                       ProbeClock::time_point (*now)());

// The probe's step at a frame's end: nothing without a probe. A try logs "probe {preset}" and puts its knobs
// into the play world; the verdict logs "probe done {preset}" and the summary line (info, `ov_app::quality`),
// makes the chosen preset's settings the ones in force (the upscaler, dynamic resolution and frame generation
// kept, the device-lost flag cleared), writes graphics.txt and puts the knobs into the play world.
void probe_frame_end(GameState& game, const ProbeFrame& frame);

// "graphics: High for a 144 Hz screen (budget 17.5 ms, frames: High 15.2 ms, Ultra 19.9 ms) in 4.1 s".
std::string probe_summary(const quality::ProbeFinished& finished);

}  // namespace ov_app::game
