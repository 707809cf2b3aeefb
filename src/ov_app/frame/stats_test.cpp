/*
 * Checks how per-frame reports become sums, and how the sums become lines of text. The first tests
 * add reports straight to a `FrameStats` and compare the line formed once its sums are divided by
 * the frames or GPU timings added. The log tests cover the graphics summary put behind the
 * five-second text and the level it is logged at. The last tests drive `FrameStatistics` through
 * `Frames` with a clock moved by hand, so that windows close on known frames. Texts are compared
 * literally, so a change of wording or precision must be made here too.
 */
#include "ov_app/frame/stats.hpp"

#include "ov_app/frame/graphics.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ov_app {
namespace {

using Clock = FrameStatistics::Clock;

// Every other field keeps its default, which is why lines built from such a report show 0 draws
// and no GPU part.
FrameReport report_costing(double game_ms, double frame_ms) {
  FrameReport report;
  report.game_ms = game_ms;
  report.frame_ms = frame_ms;
  return report;
}

TEST(FrameStatsLine, SixtyFramesInOneSecond) {
  FrameStats stats;
  const FrameReport report = report_costing(2.0, 5.0);
  // Frame 30 alone takes 20 ms and so sets the worst figure. The intervals add up to about 1.0033
  // s, yet the line expects 16.67 ms: the average is the 1.0 s handed to `frame_stats_line` over
  // 60 frames, not the sum of the intervals.
  for (int i = 0; i < 60; ++i) add_frame_stats(stats, i == 30 ? 0.02 : 1.0 / 60.0, report, nullptr);
  EXPECT_EQ(stats.frames, 60u);
  // Costs are kept as sums (60 x 2.0 and 60 x 5.0) and divided by the frames only when the line is
  // formed.
  EXPECT_DOUBLE_EQ(stats.game_ms, 120.0);
  EXPECT_DOUBLE_EQ(stats.frame_ms, 300.0);
  const std::string line = frame_stats_line(stats, 1.0, report, 0, 0);
  EXPECT_EQ(line, "16.67 ms/frame (60 fps), worst 20.0 ms | CPU update 2.00 render 5.00 ms"
                  " | 0 draws, 0.00 M tris, 0 instances | 0 chunks, loading 0");
  // The cut at 32 characters falls just before the closing bracket, so nothing is pinned about the
  // rest of the title.
  EXPECT_EQ(window_title(line).substr(0, 32), "Ombrevel: 16.67 ms/frame (60 fps");
}

TEST(FrameStatsLine, GpuFiguresAndTheLatestFramesCounts) {
  FrameStats stats;
  FrameReport report = report_costing(1.0, 3.0);
  report.draws = 120;
  report.triangles = 1'500'000;
  report.instances = 900;
  // The totals of 3.5 and 2.0 are more than their spans add up to (3.0 and 1.5), so the expected
  // 2.75 ms can only come from the totals.
  const ov_render::timing::TimingResult first{{{"shadow", 1.0}, {"main", 2.0}}, 1, 3.5};
  const ov_render::timing::TimingResult second{{{"main", 1.0}, {"post", 0.5}}, 2, 2.0};
  add_frame_stats(stats, 0.5, report, &first);
  add_frame_stats(stats, 0.5, report, &second);
  add_frame_stats(stats, 0.5, report, nullptr);
  // An entry that never received a value is left out.
  stats.gpu_spans.push_back({"unused", 0.0, 0});
  // CPU figures are divided by the 3 frames, GPU figures by the 2 timings: "shadow" came once and
  // reads 1.0 / 2 = 0.50, "main" 3.0 / 2 = 1.50. The counts are those of the report passed here,
  // so 120 draws and not 360.
  EXPECT_EQ(frame_stats_line(stats, 1.5, report, 40, 2),
            "500.00 ms/frame (2 fps), worst 500.0 ms | CPU update 1.00 render 3.00 ms"
            " | GPU 2.75 ms (shadow 0.50, main 1.50, post 0.25)"
            " | 120 draws, 1.50 M tris, 900 instances | 40 chunks, loading 2");
}

TEST(FrameStatsAdd, SpansOfOneNameAddIntoOneEntryInOrderOfFirstAppearance) {
  FrameStats stats;
  FrameReport report = report_costing(0.0, 0.0);
  // The repeated name gives 0.5 + 0.25 = 0.75 a frame, hence 1.5 after two frames, in the place
  // where it first appeared.
  report.frame_spans = {{"sync terrain", 0.5}, {"record", 1.0}, {"sync terrain", 0.25}};
  report.counts = {.passes = 9, .draws = 10, .pipelines = 3, .bind_groups = 7, .dispatches = 9, .queue_writes = 2,
                   .queue_write_bytes = 4096};
  add_frame_stats(stats, 0.01, report, nullptr);
  // Only the interval of this frame is passed over; its spans and counts still add up, so the sums
  // below are twice the report's.
  add_frame_stats(stats, std::numeric_limits<double>::quiet_NaN(), report, nullptr);
  EXPECT_EQ(stats.cpu_spans, (std::vector<ov_render::timing::TimingSpan>{{"sync terrain", 1.5}, {"record", 2.0}}));
  EXPECT_EQ(stats.worst_interval, 0.01);  // the NaN is left out
  EXPECT_EQ(stats.draw_commands, 20u);
  EXPECT_EQ(stats.pipeline_changes, 6u);
  EXPECT_EQ(stats.bind_group_changes, 14u);
  EXPECT_EQ(stats.queue_writes, 4u);
  EXPECT_EQ(stats.queue_write_bytes, 8192u);
  EXPECT_EQ(stats.gpu_frames, 0u);

  stats.clear();
  EXPECT_EQ(stats.frames, 0u);
  EXPECT_TRUE(stats.cpu_spans.empty());
  EXPECT_EQ(stats.worst_interval, 0.0);
  // No frames: the figures are not numbers, and the line still forms.
  const std::string empty = frame_stats_line(stats, 1.0, report, 0, 0);
  // 1.0 s over 0 frames is infinite and 0 / 0 is NaN. The compared part stops before the update
  // figure, and the search below starts at "nan", because a NaN may carry a sign that is printed
  // in front of it.
  EXPECT_EQ(empty.substr(0, 48), "inf ms/frame (0 fps), worst 0.0 ms | CPU update ") << empty;
  EXPECT_NE(empty.find("nan render"), std::string::npos) << empty;
}

TEST(FrameStatsCommands, LapsUnderAHundredthOfAMillisecondAreLeftOut) {
  FrameStats stats;
  stats.frames = 10;
  // These are sums over 10 frames. "tiny" comes to 0.009 ms a frame and is dropped, while "edge"
  // comes to 0.01 and stays, so the limit itself is kept.
  stats.cpu_spans = {{"sync terrain", 5.2}, {"tiny", 0.09}, {"edge", 0.1}, {"main", 12.0}};
  // 1205 / 10 = 120.5 is expected as 120, and 124 queue writes as 12; 655360 bytes make 65536 a
  // frame, which is 64 KiB.
  stats.draw_commands = 1205;
  stats.pipeline_changes = 300;
  stats.bind_group_changes = 2000;
  stats.queue_writes = 124;
  stats.queue_write_bytes = 655360;
  EXPECT_EQ(commands_line(stats),
            "CPU render laps (sync terrain 0.52, edge 0.01, main 1.20) | commands a frame: 120 draw, 30 pipeline, "
            "200 bind group, 12 queue writes (64 KiB)");
}

TEST(FrameStatsLog, FiveSecondLineNamesTheGraphicsInEffect) {
  const GraphicsSummary graphics{"High", "ombrevel", "off", {960, 540}, {1280, 720}};
  EXPECT_EQ(five_second_log_text("summary", graphics),
            "summary | High preset, ombrevel upscaler, frame generation off, 960x540 to 1280x720");

  ov_platform::testing::CapturingLogger on(ov_base::LogLevelFilter::Info);
  log_five_second_line("s", graphics);
  ASSERT_EQ(on.records().size(), 1u);
  // Only the level, the target and the start of the text are compared, as the full text is checked
  // above.
  EXPECT_EQ(on.records()[0].substr(0, 16), "INFO ov_app: s |");
}

// The line names the graphics settings in force: the preset shown as the player reads it, the chosen upscaler
// (the own one until one is chosen) and the frame generation mode in effect this frame, not the one asked for.
TEST(FrameStatsLog, TheSummaryComesFromTheGraphicsSettingsInForce) {
  struct Case {
    const char* what;
    quality::Preset preset;
    std::optional<ov_render::UpscalerKind> upscaler;
    quality::Framegen framegen;
    bool possible;                 // the renderer can generate frames now
    std::optional<float> refresh;  // Hz
    bool probing;                  // the player's probe runs
    const char* text;
  };
  using ov_render::UpscalerKind;
  using quality::Framegen;
  using quality::Preset;
  // The last three rows ask for more than is in effect: 4x drops to 2x at 144 Hz though it stands
  // at 240 Hz, and 2x turns off when the renderer cannot run it or the probe is measuring.
  const Case cases[] = {
      {"the start values", Preset::High, std::nullopt, Framegen::Off, false, std::nullopt, false,
       "High preset, ombrevel upscaler, frame generation off"},
      {"low with XeSS", Preset::Low, UpscalerKind::Xess, Framegen::Off, false, std::nullopt, false,
       "Low preset, xess upscaler, frame generation off"},
      {"custom with DLSS 4.5, own 2x running", Preset::Custom, UpscalerKind::Dlss4_5, Framegen::Ombrevel2x, true, 60.0f,
       false, "Custom preset, dlss4.5 upscaler, frame generation ombrevel2x"},
      {"ultra, 4x at 240 Hz", Preset::Ultra, UpscalerKind::Ombrevel, Framegen::Ombrevel4x, true, 240.0f, false,
       "Ultra preset, ombrevel upscaler, frame generation ombrevel4x"},
      {"4x at 144 Hz falls back to 2x", Preset::Medium, std::nullopt, Framegen::Ombrevel4x, true, 144.0f, false,
       "Medium preset, ombrevel upscaler, frame generation ombrevel2x"},
      {"2x the renderer cannot run", Preset::High, UpscalerKind::Dlss4, Framegen::Ombrevel2x, false, 60.0f, false,
       "High preset, dlss4 upscaler, frame generation off"},
      {"2x while the probe measures", Preset::High, std::nullopt, Framegen::Ombrevel2x, true, 60.0f, true,
       "High preset, ombrevel upscaler, frame generation off"},
  };
  for (const Case& c : cases) {
    GraphicsSettings settings;
    settings.current.preset = c.preset;
    settings.current.upscaler = c.upscaler;
    settings.current.framegen = c.framegen;
    settings.framegen_possible = c.possible;
    settings.refresh_hz = c.refresh;
    // Both probe flags take the same value, so the table does not tell what either does alone.
    settings.probe_enabled = c.probing;
    settings.probe_requested = c.probing;
    GraphicsSummary graphics = graphics_summary(settings);
    // The settings give no render size; both sizes are filled in afterwards, before the text is
    // formed.
    EXPECT_EQ(graphics.render_size, (std::pair<std::uint32_t, std::uint32_t>{0, 0})) << c.what;
    graphics.render_size = {960, 540};
    graphics.output_size = {1280, 720};
    EXPECT_EQ(five_second_log_text("s", graphics), fmt::format("s | {}, 960x540 to 1280x720", c.text)) << c.what;
  }
}

TEST(FrameStatsLog, NothingIsLoggedWithTheInfoLevelOff) {
  ov_platform::testing::CapturingLogger warnings_only(ov_base::LogLevelFilter::Warn);
  log_five_second_line("s", {});
  EXPECT_TRUE(warnings_only.records().empty());
}

// Frames at 60 a second from a start instant, as the window handler adds them.
struct Frames {
  FrameStatistics statistics;
  // The clock starts well away from its zero, so a window counted from zero instead of from the
  // first frame would close at once.
  Clock::time_point now = Clock::time_point(std::chrono::hours(1));
  std::vector<std::pair<int, std::string>> one_second;
  std::vector<std::pair<int, std::string>> five_seconds;
  // Runs on across calls of `run`, so a second call continues the same clock and windows.
  int frame = 0;

  void run(int count, const FrameReport& report) {
    for (int i = 0; i < count; ++i, ++frame) {
      // The first frame has no frame before it: its interval is 0 and the clock stays at the start
      // instant.
      const double step = frame == 0 ? 0.0 : 1.0 / 60.0;
      // Rounded up on purpose of the count: with 16'666 the 60 steps would reach only 0.99996 s
      // and the window would close a frame later.
      if (frame > 0) now += std::chrono::microseconds(16'667);
      const ClosedWindows closed = statistics.add_frame(report, step, now, 0, 0);
      if (closed.one_second) one_second.emplace_back(frame, *closed.one_second);
      if (closed.five_seconds) five_seconds.emplace_back(frame, *closed.five_seconds);
    }
  }
};

TEST(FrameStatistics, WindowsCloseEverySecondAndEveryFiveSecondsFromTheFirstFrame) {
  Frames frames;
  // Frames 0 to 659: the tenth window closes at frame 600, and an eleventh would need frame 660.
  frames.run(60 * 11, report_costing(2.0, 5.0));
  // 60 steps of 16.667 ms reach 1.00002 s: the window closes at frame 60 and restarts there.
  ASSERT_EQ(frames.one_second.size(), 10u);
  for (std::size_t i = 0; i < frames.one_second.size(); ++i) {
    EXPECT_EQ(frames.one_second[i].first, 60 * static_cast<int>(i + 1));
  }
  // The first window holds frames 0 to 60 (61 frames in 1 s); later ones 60 frames each.
  EXPECT_EQ(frames.one_second[0].second.substr(0, 30), "16.39 ms/frame (61 fps), worst");
  EXPECT_EQ(frames.one_second[1].second.substr(0, 51), "16.67 ms/frame (60 fps), worst 16.7 ms | CPU update");
  // The five-second window is looked at only when the one-second one closes.
  ASSERT_EQ(frames.five_seconds.size(), 2u);
  // 300 steps make 5.0001 s, so this window closes together with the fifth one-second window, and
  // the next with the tenth.
  EXPECT_EQ(frames.five_seconds[0].first, 300);
  EXPECT_EQ(frames.five_seconds[1].first, 600);
  // The five-second text is the frame line followed by the commands line; the laps are empty
  // because the reports carry no spans.
  EXPECT_NE(frames.five_seconds[1].second.find(" | 0 chunks, loading 0 | CPU render laps () | commands a frame: 0 draw"),
            std::string::npos)
      << frames.five_seconds[1].second;
  // Frames 601 to 659 wait in the open window.
  EXPECT_EQ(frames.statistics.one_second().frames, 59u);
}

TEST(FrameStatistics, AGpuTimingCountsOnlyInTheFrameItIsNew) {
  Frames frames;
  FrameReport report = report_costing(1.0, 1.0);
  report.gpu = ov_render::timing::TimingResult{{{"main", 4.0}}, 7, 4.0};
  // The same timing is handed in on three frames and must count once. Five frames cover about 67
  // ms, so no window closes and the open sums can be read below.
  frames.run(3, report);
  report.gpu = ov_render::timing::TimingResult{{{"main", 2.0}}, 8, 2.0};
  frames.run(2, report);
  EXPECT_EQ(frames.statistics.one_second().gpu_frames, 2u);
  // 4.0 + 2.0, one share for each timing; counting every frame would give 3 x 4.0 + 2 x 2.0 =
  // 16.0.
  EXPECT_DOUBLE_EQ(frames.statistics.one_second().gpu_ms, 6.0);
  ASSERT_EQ(frames.statistics.five_seconds().gpu_spans.size(), 1u);
  EXPECT_EQ(frames.statistics.five_seconds().gpu_spans[0].count, 2u);
  // A timing of frame 0 is the "none added yet" number: it never counts.
  Frames fresh;
  report.gpu = ov_render::timing::TimingResult{{{"main", 2.0}}, 0, 2.0};
  fresh.run(2, report);
  EXPECT_EQ(fresh.statistics.one_second().gpu_frames, 0u);
}

}  // namespace
}  // namespace ov_app
