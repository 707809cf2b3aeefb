// This file defines the renderer's counted GPU commands and the arithmetic of its GPU timing: per-thread
// counters that every queue write goes through (`write_buffer`, taken once a frame with
// `take_frame_counts`), the one submit wrapper, and `spans_from_ticks`, which turns a frame's resolved
// timestamps and their records into named spans in milliseconds.
#pragma once

#include <ov_gpu/command.hpp>
#include <ov_gpu/device.hpp>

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

// Counts one queue write of `data.size()` bytes on this thread, then hands it to the queue (which stages it
// ahead of the next submission; a zero-length write is counted and then ignored).
void write_buffer(const ov_gpu::Queue& queue, const ov_gpu::Buffer& buffer, std::uint64_t offset,
                  std::span<const std::byte> data);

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

}  // namespace ov_render::timing

namespace ov_render {

// Submits the command buffers in list order and gives the submission's index; nothing is counted.
ov_gpu::SubmissionIndex submit(const ov_gpu::Queue& queue, std::vector<ov_gpu::CommandBuffer> command_buffers);

}  // namespace ov_render
