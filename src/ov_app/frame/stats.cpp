/*
 * Sums the cost of drawn frames over two time windows and turns the sums into the title and log
 * texts. `add_frame` feeds each report to both accumulators through `add_frame_stats`; when a
 * window closes, the line builders divide its sums by the frame counts, and only then is it
 * cleared. The texts go back to the caller, which shows or logs them. The graphics part of the log
 * line is built separately from the settings and joined to the statistics in
 * `five_second_log_text`.
 */
#include "ov_app/frame/stats.hpp"

#include "ov_app/frame/graphics.hpp"
#include "ov_app/frame/quality.hpp"
#include "ov_base/log.hpp"
#include "ov_base/numeric.hpp"
#include "ov_render/face/post.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace ov_app {
namespace {

constexpr std::chrono::seconds kOneSecond{1};
constexpr std::chrono::seconds kFiveSeconds{5};

// The per-frame averages below the 0.01 ms this leaves out are noise in a line people read.
constexpr double kLeastLapMs = 0.01;

// A linear search over a plain list keeps the spans in order of first appearance, which is the
// order the lines print them in. It is a template so that it serves both the processor and the GPU
// lists.
template <class Entries>
auto find_name(Entries& entries, std::string_view name) {
  return std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.name == name; });
}

double seconds_between(FrameStatistics::Clock::time_point from, FrameStatistics::Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace

// Each sum has to be reset here; a field added to the record but not to this list would carry over
// into the next window.
void FrameStats::clear() {
  cpu_spans.clear();
  gpu_spans.clear();
  worst_interval = 0.0;
  game_ms = 0.0;
  frame_ms = 0.0;
  gpu_ms = 0.0;
  draw_commands = 0;
  pipeline_changes = 0;
  bind_group_changes = 0;
  queue_writes = 0;
  queue_write_bytes = 0;
  frames = 0;
  gpu_frames = 0;
}

void add_frame_stats(FrameStats& stats, double interval, const FrameReport& report, const ov_render::timing::TimingResult* gpu) {
  ++stats.frames;
  stats.worst_interval = ov_base::max_num(stats.worst_interval, interval);
  stats.game_ms += report.game_ms;
  stats.frame_ms += report.frame_ms;

  // GPU timings have their own frame count because they do not arrive with each frame; dividing
  // their sum by `frames` would make the GPU look too fast.
  if (gpu != nullptr) {
    ++stats.gpu_frames;
    stats.gpu_ms += gpu->total_ms;
    for (const ov_render::timing::TimingSpan& span : gpu->spans) {
      if (const auto entry = find_name(stats.gpu_spans, span.name); entry != stats.gpu_spans.end()) {
        entry->total_ms += span.ms;
        ++entry->count;
      } else {
        stats.gpu_spans.push_back({span.name, span.ms, 1});
      }
    }
  }

  for (const ov_render::timing::TimingSpan& span : report.frame_spans) {
    if (const auto entry = find_name(stats.cpu_spans, span.name); entry != stats.cpu_spans.end()) {
      entry->ms += span.ms;
    } else {
      stats.cpu_spans.push_back(span);
    }
  }

  stats.draw_commands += report.counts.draws;
  stats.pipeline_changes += report.counts.pipelines;
  stats.bind_group_changes += report.counts.bind_groups;
  stats.queue_writes += report.counts.queue_writes;
  stats.queue_write_bytes += report.counts.queue_write_bytes;
}

std::string frame_stats_line(const FrameStats& stats, double seconds, const FrameReport& report,
                             std::uint64_t chunks, std::uint64_t chunks_settling) {
  // Taken as a double so that the averages keep their fractions and a window without frames does
  // not divide integers by zero. 60 frames in 1 s give 1000 / 60 = 16.67 ms and 60 fps.
  const double frames = stats.frames;
  std::string line = fmt::format("{:.2f} ms/frame ({:.0f} fps), worst {:.1f} ms | CPU update {:.2f} render {:.2f} ms",
                                 seconds * 1000.0 / frames, frames / seconds, stats.worst_interval * 1000.0,
                                 stats.game_ms / frames, stats.frame_ms / frames);
  // The inserter refers to the string itself, not to a position in it, so it stays usable after
  // the direct append of the closing bracket below.
  auto out = std::back_inserter(line);
  if (stats.gpu_frames > 0) {
    const double gpu_frames = stats.gpu_frames;
    fmt::format_to(out, " | GPU {:.2f} ms (", stats.gpu_ms / gpu_frames);
    bool first = true;
    for (const FrameStats::GpuSpan& span : stats.gpu_spans) {
      if (span.count == 0) continue;
      // Divided by all GPU timings, not by the span's own count, so the spans share one base with
      // the total: a 4 ms pass found in 5 of 10 timings reads 2.00.
      fmt::format_to(out, "{}{} {:.2f}", first ? "" : ", ", span.name, span.total_ms / gpu_frames);
      first = false;
    }
    line += ')';
  }
  // Draws, triangles and instances describe the latest frame alone, unlike the averages before
  // them.
  fmt::format_to(out, " | {} draws, {:.2f} M tris, {} instances | {} chunks, loading {}", report.draws,
                 static_cast<double>(report.triangles) / 1e6, report.instances, chunks, chunks_settling);
  return line;
}

std::string commands_line(const FrameStats& stats) {
  const double frames = stats.frames;
  std::string line = "CPU render laps (";
  auto out = std::back_inserter(line);
  bool first = true;
  for (const ov_render::timing::TimingSpan& span : stats.cpu_spans) {
    const double average = span.ms / frames;
    // Written as a negated `>=` so that a NaN average is skipped too; a plain `<` would let it
    // through. A span with 0.3 ms over 60 frames averages 0.005 and is left out.
    if (!(average >= kLeastLapMs)) continue;
    fmt::format_to(out, "{}{} {:.2f}", first ? "" : ", ", span.name, average);
    first = false;
  }
  // The sums are divided as doubles and rounded only in the text. The bytes become KiB a frame:
  // 655360 bytes over 10 frames read as 64 KiB.
  fmt::format_to(out, ") | commands a frame: {:.0f} draw, {:.0f} pipeline, {:.0f} bind group, {:.0f} queue writes ({:.0f} KiB)",
                 static_cast<double>(stats.draw_commands) / frames, static_cast<double>(stats.pipeline_changes) / frames,
                 static_cast<double>(stats.bind_group_changes) / frames, static_cast<double>(stats.queue_writes) / frames,
                 static_cast<double>(stats.queue_write_bytes) / frames / 1024.0);
  return line;
}

std::string window_title(std::string_view line) { return fmt::format("Ombrevel: {}", line); }

GraphicsSummary graphics_summary(const GraphicsSettings& settings) {
  const GraphicsChoice& current = settings.current;
  // The summary holds views, not copies, so the names it points to must outlive it.
  GraphicsSummary summary;
  summary.preset = quality::preset_display_name(current.preset);
  summary.upscaler = ov_render::upscaler_name(current.upscaler.value_or(ov_render::UpscalerKind::Ombrevel));
  summary.frame_generation = quality::framegen_name(quality::effective_framegen(settings));
  return summary;
}

std::string five_second_log_text(std::string_view summary, const GraphicsSummary& graphics) {
  return fmt::format("{} | {} preset, {} upscaler, frame generation {}, {}x{} to {}x{}", summary, graphics.preset,
                     graphics.upscaler, graphics.frame_generation, graphics.render_size.first,
                     graphics.render_size.second, graphics.output_size.first, graphics.output_size.second);
}

void log_five_second_line(std::string_view summary, const GraphicsSummary& graphics) {
  if (!ov_base::log_enabled(ov_base::LogLevel::Info, "ov_app")) return;
  ov_base::log_message(ov_base::LogLevel::Info, "ov_app", five_second_log_text(summary, graphics));
}

ClosedWindows FrameStatistics::add_frame(const FrameReport& report, double time_step, Clock::time_point now,
                                         std::uint64_t chunks, std::uint64_t chunks_settling) {
  const ov_render::timing::TimingResult* gpu = nullptr;
  // Decided once, ahead of both sums: storing the number makes this timing an old one, so a second
  // test for the five-second window would miss it.
  if (report.gpu && report.gpu->frame != last_gpu_frame_) {
    gpu = &*report.gpu;
    last_gpu_frame_ = report.gpu->frame;
  }
  add_frame_stats(one_second_, time_step, report, gpu);
  add_frame_stats(five_seconds_, time_step, report, gpu);
  // On the first frame both starts equal `now`, so the elapsed time is 0 and no window closes.
  if (!one_second_start_) one_second_start_ = now;
  if (!five_seconds_start_) five_seconds_start_ = now;

  ClosedWindows closed;
  if (now - *one_second_start_ < kOneSecond) return closed;
  // The line uses the time that really passed, not a flat second: 61 frames in 1.02 s read as 60
  // fps. It must be built before the sums are cleared.
  closed.one_second = frame_stats_line(one_second_, seconds_between(*one_second_start_, now), report, chunks,
                                       chunks_settling);
  one_second_.clear();
  // Restarting at `now` rather than one second after the old start means that a long pause closes
  // one window, not a row of overdue ones.
  one_second_start_ = now;

  // Reached only when a one-second window has just closed, so this window can run over: with
  // closings 1.01 s apart it ends at 5.05 s.
  if (now - *five_seconds_start_ < kFiveSeconds) return closed;
  const std::string text = frame_stats_line(five_seconds_, seconds_between(*five_seconds_start_, now), report, chunks,
                                            chunks_settling);
  // Both texts read the five-second sums, so the clearing has to wait until they are joined.
  closed.five_seconds = fmt::format("{} | {}", text, commands_line(five_seconds_));
  five_seconds_.clear();
  five_seconds_start_ = now;
  return closed;
}

}  // namespace ov_app
