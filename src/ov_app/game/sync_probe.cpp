/*
 * Steps a graphics probe once a frame and turns its verdict into the graphics settings in force.
 * The frame start creates the run from the request flags in the graphics settings; each frame end
 * feeds it one timing, which carries it through its phases and narrows a range of presets by
 * bisection. The run lives in the frame sync state while a copy of its search sits in the graphics
 * settings, so both are set and cleared together. A step's answer tells the frame end whether to
 * wait, show another preset or finish.
 */
#include "ov_app/game/sync_probe.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/frame/knobs.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_platform/logging.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace ov_app::game {
namespace {

constexpr std::array<double, 16> kRates = {30, 48, 50, 60, 72, 75, 90, 100, 120, 144, 165, 175, 200, 240, 280, 360};

double ms_between(ProbeClock::time_point from, ProbeClock::time_point to) {
  if (to < from) return 0.0;
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Asks the search for its next answer; a try starts settling.
ProbeStep ask(ProbeRun& run, ProbeClock::time_point now) {
  quality::ProbeAnswer answer = quality::probe_step(run.search, now);
  if (auto* preset = std::get_if<quality::Preset>(&answer)) {
    // Going back to Settling makes each new preset settle and warm up again before a sample
    // counts.
    run.phase = ProbePhase::Settling;
    run.phase_since = now;
    run.time_samples.clear();
    return *preset;
  }
  return std::get<quality::ProbeFinished>(std::move(answer));
}

// A preset's knobs into the play world (a world without knobs, the menus' bare test worlds, takes none).
void put_knobs(GameState& game, quality::Preset preset) {
  if (preset == quality::Preset::Custom || !game.play_world.contains_resource<quality::QualityKnobs>()) return;
  apply_quality(game.play_world, ov_render::clamp_quality(quality::preset_knobs(preset)));
}

void mark(std::string_view what, quality::Preset preset) {
  ov_platform::log_with_uptime(fmt::format("{}{}", what, quality::preset_name(preset)));
}

// The name and the summary are logged before the verdict is moved into the settings.
void finish(GameState& game, quality::ProbeFinished finished) {
  GraphicsSettings& graphics = game.graphics;
  game.frame_sync.probe.reset();
  graphics.probe.reset();
  mark("probe done ", finished.detected);
  if (ov_base::log_enabled(ov_base::LogLevel::Info, "ov_app::quality")) {
    ov_base::log(ov_base::LogLevel::Info, "ov_app::quality", "{}", probe_summary(finished));
  }
  const GraphicsChoice& before = graphics.current;
  // Built aside while `before` still refers to the old choice: the fields carried over must be
  // read before graphics.current is overwritten.
  GraphicsChoice next = quality::preset_knobs(finished.detected, quality::kHighKnobs, game.frame_sync.probe_adapter);
  next.upscaler = before.upscaler;
  next.dynamic = before.dynamic;
  next.framegen = before.framegen;
  next.detected = finished.detected;
  next.device_lost = false;
  graphics.current = std::move(next);
  graphics.probe_result = std::move(finished);
  graphics.applied = true;
  graphics.probe_enabled = false;
  graphics.write_requested = true;
  write_graphics(graphics);
  graphics.file_found = true;  // `written` is the file's copy from now on
  if (game.play_world.contains_resource<quality::QualityKnobs>()) {
    apply_quality(game.play_world, ov_render::clamp_quality(graphics.current.knobs));
  }
}

// The frame start's probe work; `now()` is read only when a probe starts.
template <class Now>
void start_when_due(GameState& game, std::string_view adapter, bool view_ready, bool low_end, Now&& now) {
  GraphicsSettings& graphics = game.graphics;
  FrameSyncState& sync = game.frame_sync;
  // Dropping a run does not return: if another request is waiting, a probe for the new adapter can
  // start in this same frame.
  if (sync.probe && sync.probe_adapter != adapter) {
    sync.probe.reset();
    graphics.probe.reset();
    graphics.applied = false;
    graphics.probe_enabled = false;
  }
  if (!view_ready || !graphics.probe_requested || sync.probe || !graphics.adapter_seen) return;
  const bool menu = game.play.mode == play::AppMode::Menu || game.menu_open;
  // The request flag is still set at this point, so an automatic request waits and starts once the
  // menu is gone.
  if (menu && !graphics.probe_enabled) return;
  graphics.probe_requested = false;
  sync.probe_adapter = std::string(adapter);
  sync.probe = start_probe(graphics.current.preset, low_end, graphics.applied, now());
  graphics.probe = sync.probe->search;
  // These knobs are shown during the refresh measurement already; the search then hands out the
  // same preset as its first try.
  const quality::Preset first = sync.probe->search.presets[sync.probe->start_index];
  mark("probe start ", first);
  put_knobs(game, first);
}

}  // namespace

void probe_frame_start(GameState& game, std::string_view adapter, bool view_ready, bool low_end,
                       ProbeClock::time_point now) {
  start_when_due(game, adapter, view_ready, low_end, [now] { return now; });
}

void probe_frame_start(GameState& game, std::string_view adapter, bool view_ready, bool low_end,
                       ProbeClock::time_point (*now)()) {
  start_when_due(game, adapter, view_ready, low_end, now);
}

void probe_frame_end(GameState& game, const ProbeFrame& frame) {
  std::optional<ProbeRun>& run = game.frame_sync.probe;
  if (!run) return;
  // The step owns its answer, so finish may destroy the run that produced it.
  ProbeStep step = probe_frame(*run, frame);
  if (auto* preset = std::get_if<quality::Preset>(&step)) {
    game.graphics.probe = run->search;
    mark("probe ", *preset);
    put_knobs(game, *preset);
  } else if (auto* finished = std::get_if<quality::ProbeFinished>(&step)) {
    finish(game, std::move(*finished));
  }
}

double snap_refresh(double hz) {
  double best = kRates[0];
  for (const double rate : kRates) {
    // The strict comparison over ascending rates keeps the lower one on a tie: 66 Hz is 6 away
    // from both 60 and 72 and stays at 60.
    if (std::abs(rate - hz) < std::abs(best - hz)) best = rate;
  }
  return best;
}

ProbeRun start_probe(quality::Preset current, bool low_end, bool applied_before, ProbeClock::time_point now) {
  ProbeRun run;
  const std::size_t n = low_end ? 2 : 4;
  run.search.presets.clear();
  // A rung's index is also its preset's enum value, so the ladder's presets must hold the values 0
  // to n - 1, lowest first.
  for (std::size_t k = 0; k < n; ++k) run.search.presets.push_back(static_cast<quality::Preset>(k));
  auto p = static_cast<std::size_t>(current);
  if (p >= n) {
    p = 1;
    run.keep_current = false;
  } else {
    run.keep_current = applied_before;
  }
  run.start_index = std::min(p, n - 1);
  // Rung 0 counts as confirmed without a try, so a probe in which nothing passes still ends on a
  // preset.
  run.search.lo = 0;
  run.search.hi = n - 1;
  run.search.cur = run.start_index;
  run.search.started = now;
  run.search.handed_out = now;
  // A probe that runs out of time during the refresh phase still carries this rate.
  run.search.refresh_hz = 60.0;
  run.search.target30 = low_end;
  run.search.gpu_timed = false;
  run.refresh_samples.reserve(kRefreshSamples);
  run.time_samples.reserve(kMostTimeSamples);
  run.phase = ProbePhase::Refresh;
  run.phase_since = now;
  return run;
}

double try_limit_ms(const ProbeRun& run) {
  const double budget = quality::probe_budget_ms(run.search);
  return run.search.cur == run.start_index && run.keep_current ? budget * 1.1 : budget;
}

ProbeStep probe_frame(ProbeRun& run, const ProbeFrame& frame) {
  if (frame.gpu_timing) run.gpu_seen = std::max(run.gpu_seen, frame.gpu_results);
  std::optional<double> interval;
  // The interval is the gap to the previous call, so the first call has none and thirty refresh
  // samples take 31 calls.
  if (run.last_frame) interval = ms_between(*run.last_frame, frame.now);
  run.last_frame = frame.now;

  // Checked ahead of the phases, so neither settling nor sampling can hold a probe past the limit.
  // A frame at exactly 15 s still counts.
  if (frame.now - run.search.started > kProbeLimit) {
    run.search.hi = run.search.lo;  // the best confirmed so far
    return ask(run, frame.now);
  }
  switch (run.phase) {
    case ProbePhase::Refresh: {
      if (interval) run.refresh_samples.push_back(*interval);
      if (run.refresh_samples.size() < kRefreshSamples) return std::monostate{};
      std::vector<double> sorted = run.refresh_samples;
      std::sort(sorted.begin(), sorted.end());
      // Index 3 of 30, the fourth shortest interval, so frames stretched by a heavy preset weigh
      // little: 6.9 ms gives 144.9 Hz, which snaps to 144.
      const double fast = sorted[sorted.size() / 10];
      // The floor of 0.1 ms avoids a division by zero; it gives 10000 Hz, which snaps to 360.
      run.search.refresh_hz = snap_refresh(1000.0 / std::max(fast, 0.1));
      return ask(run, frame.now);
    }
    case ProbePhase::Settling:
      if (frame.settling > 0 && frame.now - run.phase_since <= kSettleLimit) return std::monostate{};
      run.phase = ProbePhase::Warming;
      run.warm_frames = 0;
      return std::monostate{};
    case ProbePhase::Warming:
      run.warm_frames += 1;
      if (run.warm_frames >= kWarmFrames) {
        // Results counted up to here arrived before measuring, so only a higher count yields a
        // sample.
        run.gpu_baseline = run.gpu_seen;
        run.time_samples.clear();
        run.phase = ProbePhase::Measuring;
      }
      return std::monostate{};
    case ProbePhase::Measuring:
      break;
  }

  if (!frame.gpu_timing) {
    if (interval) run.time_samples.push_back(*interval);
  } else if (frame.gpu_results > run.gpu_baseline) {
    run.gpu_baseline = frame.gpu_results;
    // Set before try_limit_ms runs, because the budget depends on it: at 60 Hz the tests expect
    // 13.0 ms for GPU times and 17.5 ms for intervals.
    run.search.gpu_timed = true;
    run.time_samples.push_back(frame.gpu_ms);
  }
  const double limit = try_limit_ms(run);
  const std::vector<double>& samples = run.time_samples;
  if (samples.size() < 5) return std::monostate{};
  // Five samples decide a try when each is beyond 1.5 times the limit (26.25 ms for 17.5 ms); a
  // single one within it makes the try run to 40.
  const bool any_fast = std::any_of(samples.begin(), samples.end(), [&](double s) { return s <= 1.5 * limit; });
  if (any_fast && samples.size() < kMostTimeSamples) return std::monostate{};

  std::vector<double> sorted = samples;
  std::sort(sorted.begin(), sorted.end());
  // Index 2 of 5, or index 20 of 40, the upper of the two middle samples.
  const double median = sorted[sorted.size() / 2];
  quality::GraphicsProbe& search = run.search;
  if (search.cur >= search.presets.size()) ov_base::fatal("probe ladder");
  search.results.push_back({search.presets[search.cur], median});
  if (median <= limit) {
    search.lo = search.cur;
  } else {
    // The test for 0 keeps the unsigned index from wrapping, and max keeps hi from falling below
    // lo.
    search.hi = std::max(search.lo, search.cur == 0 ? std::size_t{0} : search.cur - 1);
  }
  // The middle is rounded up so that an open range tries a rung above lo: lo 2 and hi 3 give 5 - 2
  // = 3, where rounding down would try 2 again without end.
  search.cur = (search.lo + search.hi) - (search.lo + search.hi) / 2;
  return ask(run, frame.now);
}

std::string probe_summary(const quality::ProbeFinished& finished) {
  std::string results;
  for (const quality::ProbeResult& result : finished.results) {
    if (!results.empty()) results += ", ";
    results += fmt::format("{} {:.1f} ms", quality::preset_display_name(result.preset), result.median_ms);
  }
  // A probe whose time ran out before its first try was decided (a slow machine spends most of the time on
  // the refresh rate's thirty frames and the warm-up) measured no preset, and says so.
  if (results.empty()) results = "none measured";
  return fmt::format("graphics: {} for a {} Hz screen (budget {:.1f} ms, {}: {}) in {:.1f} s",
                     quality::preset_display_name(finished.detected), finished.refresh_hz, finished.budget_ms,
                     finished.gpu_timed ? "GPU" : "frames", results, finished.seconds);
}

}  // namespace ov_app::game
