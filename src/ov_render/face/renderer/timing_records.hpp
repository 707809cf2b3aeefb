// This file defines what the renderer's counters and GPU timing give out, as plain records: the commands
// counted on a thread (`FrameCounts`, taken once a frame with `take_frame_counts`), a frame's named spans in
// milliseconds (`TimingSpan`, made from resolved timestamps by `spans_from_ticks`) and the newest finished GPU
// timing (`TimingResult`). The counted commands and the timer that writes the timestamps are `timing.hpp`.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ov_render::timing {

// The commands counted on the calling thread since the last `take_frame_counts`. Counters wrap.
struct FrameCounts {
  std::uint32_t passes = 0;
  std::uint32_t draws = 0;
  std::uint32_t pipelines = 0;
  std::uint32_t bind_groups = 0;
  std::uint32_t dispatches = 0;
  std::uint32_t queue_writes = 0;
  std::uint64_t queue_write_bytes = 0;
  friend bool operator==(const FrameCounts&, const FrameCounts&) = default;
};

// Reads the calling thread's counters and clears them.
FrameCounts take_frame_counts();

// One timestamp's record: the label of the pass or scope it begins (empty for one that only closes a
// pass) and the labels of scopes noted inside the pass without timestamps of their own.
struct TimerRecord {
  std::string label;
  std::vector<std::string> inner;
};

struct TimingSpan {
  std::string name;
  double ms = 0.0;
  friend bool operator==(const TimingSpan&, const TimingSpan&) = default;
};

struct SpanResult {
  std::vector<TimingSpan> spans;
  double total_ms = 0.0;
};

// The spans of one frame: ticks that read 0 were never written and are left out; ticks a second or more
// from the median are garbage and left out; the rest, in tick order, give each labelled record the time to
// the next kept tick (spans of one name summed, in order of first appearance). None when no tick is kept
// or the kept ticks span more than 10 s. `period` is nanoseconds a tick.
std::optional<SpanResult> spans_from_ticks(std::span<const std::uint64_t> ticks, std::span<const TimerRecord> records,
                                           double period);

// The newest finished timing: its spans, the frame it belongs to and the frame's total GPU time.
struct TimingResult {
  std::vector<TimingSpan> spans;
  std::uint64_t frame = 0;
  double total_ms = 0.0;
};

}  // namespace ov_render::timing
