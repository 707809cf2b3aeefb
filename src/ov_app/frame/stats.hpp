// This file defines the frame statistics: `FrameReport`, what one drawn frame cost (written by the frame step
// and the game step), `FrameStats`, the sums of many reports, and `FrameStatistics`, the window handler's
// pair of accumulators, one closed every second (its line becomes the window title) and one every five
// seconds (its line, with the commands a frame, goes to the log).
//
// Once a frame, after a frame drawn without loss or stall:
//
//   const auto texts = app.statistics.add_frame(game.report, time_step, now, chunks, settling);
//   if (texts.one_second && window) set_window_title(window, window_title(*texts.one_second));
//   if (texts.five_seconds) log_five_second_line(*texts.five_seconds, graphics);  // graphics_summary + sizes
//
// Everything here is plain arithmetic on the main thread; nothing reads a clock of its own. Not to be confused
// with `ov_render::FrameStats`, the renderer's record of its last frame, from which the frame step copies the
// renderer's part of a `FrameReport`.
#pragma once

#include "ov_render/face/renderer.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_app {

struct GraphicsSettings;

// What the last drawn frame cost. Rewritten every drawn frame; its lists are cleared and refilled, not
// freed.
struct FrameReport {
  // The frame sync's spans followed by the renderer's own processor spans of this frame.
  std::vector<ov_render::timing::TimingSpan> frame_spans;
  // The game step's spans (written by the game step; the frame step leaves them).
  std::vector<ov_render::timing::TimingSpan> game_spans;
  // The renderer's newest GPU timing (named spans, the frame it belongs to, total), when it has one. The
  // same timing stays here over several frames until a newer one is read back.
  std::optional<ov_render::timing::TimingResult> gpu;
  double game_ms = 0.0;   // the game step's processor time, milliseconds (written by the game step)
  double frame_ms = 0.0;  // the frame step's processor time, milliseconds
  // The number of the frame the report describes: 1 for the first, +1 each drawn frame; 0 before any (no
  // report yet). The HUD step counts each report once by it.
  std::uint64_t stamp = 0;
  // The renderer's counts of the frame.
  std::uint64_t draws = 0;
  std::uint64_t triangles = 0;
  std::uint64_t instances = 0;
  // The renderer's command counts; draws, pipelines, bind groups and queue writes (with their bytes) are
  // read here.
  ov_render::timing::FrameCounts counts;
};

// The sums of the frames added since it was last cleared.
struct FrameStats {
  // A GPU span's sums: its total and how many reports held it.
  struct GpuSpan {
    std::string name;
    double total_ms = 0.0;
    std::uint32_t count = 0;
  };

  std::vector<ov_render::timing::TimingSpan> cpu_spans;  // processor spans by name, totals in ms, in order of first appearance
  std::vector<GpuSpan> gpu_spans;     // GPU spans by name, in order of first appearance
  double worst_interval = 0.0;        // seconds
  double game_ms = 0.0;               // sum of the game step's processor times
  double frame_ms = 0.0;              // sum of the frame step's processor times
  double gpu_ms = 0.0;                // sum of the GPU times of the frames with a GPU report
  std::uint64_t draw_commands = 0;
  std::uint64_t pipeline_changes = 0;
  std::uint64_t bind_group_changes = 0;
  std::uint64_t queue_writes = 0;
  std::uint64_t queue_write_bytes = 0;
  std::uint32_t frames = 0;
  std::uint32_t gpu_frames = 0;  // frames that came with a new GPU report

  // Empties the sums, keeping the lists' room.
  void clear();
};

// Adds one frame: `interval` is the frame's time step in seconds (a NaN is left out of the worst interval),
// `gpu` the report's GPU timing when it is new this frame (else none). Span entries of one name add into one.
void add_frame_stats(FrameStats& stats, double interval, const FrameReport& report, const ov_render::timing::TimingResult* gpu);

// The summary of `stats` over `seconds`:
// "16.67 ms/frame (60 fps), worst 20.0 ms | CPU update 2.00 render 5.00 ms", then " | GPU 3.10 ms (shadow
// 1.20, main 1.90)" when frames came with GPU reports, then " | 120 draws, 1.50 M tris, 900 instances | 40
// chunks, loading 2" from the latest `report` and the chunk counts. Without frames the figures read "inf" and "nan".
std::string frame_stats_line(const FrameStats& stats, double seconds, const FrameReport& report,
                             std::uint64_t chunks, std::uint64_t chunks_settling);

// The commands line of a window: "CPU render laps (sync terrain 0.52, main 1.20) | commands a frame: 120
// draw, 30 pipeline, 200 bind group, 12 queue writes (64 KiB)": the processor spans averaging at least 0.01 ms
// a frame, with two decimals, and the command counts as whole averages a frame.
std::string commands_line(const FrameStats& stats);

// The window title for a one-second line: "Ombrevel: " + line.
std::string window_title(std::string_view line);

// What the five-second log line tells beside the statistics: the graphics settings in effect.
struct GraphicsSummary {
  std::string_view preset = "Custom";        // "Low", "Medium", "High", "Ultra" or "Custom"
  std::string_view upscaler = "ombrevel";    // "ombrevel", "dlss4", "dlss4.5" or "xess"
  std::string_view frame_generation = "off";  // the effective frame generation mode's name
  std::pair<std::uint32_t, std::uint32_t> render_size{0, 0};
  std::pair<std::uint32_t, std::uint32_t> output_size{0, 0};
};

// The graphics in effect by the settings in force: the preset's shown name, the chosen upscaler's name (the
// own, "ombrevel", until one is chosen) and the name of this frame's effective frame generation mode (off while
// probing, and the fall-backs by the refresh rate); the sizes are left at 0 for the renderer's.
GraphicsSummary graphics_summary(const GraphicsSettings& settings);

// summary + " | High preset, ombrevel upscaler, frame generation off, 1280x720 to 1280x720".
std::string five_second_log_text(std::string_view summary, const GraphicsSummary& graphics);

// Logs `five_second_log_text` at info level under "ov_app" when that level is on (and builds nothing when not).
void log_five_second_line(std::string_view summary, const GraphicsSummary& graphics);

// The texts a frame closed: the one-second summary (for the title) and the five-second summary with its
// commands line (for the log); each only in the frame that closed its window.
struct ClosedWindows {
  std::optional<std::string> one_second;
  std::optional<std::string> five_seconds;
};

// The window handler's statistics: the one-second and five-second accumulators with the instants their
// windows began (none until the first good frame) and the number of the GPU timing last added.
class FrameStatistics {
 public:
  using Clock = std::chrono::steady_clock;

  // Adds a frame drawn without loss or stall, at `now`, with its time step in seconds (0 on the first frame),
  // to both accumulators; its GPU timing counts only when its frame number differs from the one last added.
  // The first frame starts both windows. A window that has run for at least its length closes: its line is
  // returned and it restarts at `now`, emptied; the five-second window is looked at only in a frame that
  // closed the one-second window. `chunks` and `chunks_settling` are the renderer's chunk count and the
  // chunks still settling, for the lines.
  ClosedWindows add_frame(const FrameReport& report, double time_step, Clock::time_point now, std::uint64_t chunks,
                          std::uint64_t chunks_settling);

  const FrameStats& one_second() const { return one_second_; }
  const FrameStats& five_seconds() const { return five_seconds_; }

 private:
  FrameStats one_second_;
  FrameStats five_seconds_;
  std::optional<Clock::time_point> one_second_start_;
  std::optional<Clock::time_point> five_seconds_start_;
  std::uint64_t last_gpu_frame_ = 0;
};

}  // namespace ov_app
