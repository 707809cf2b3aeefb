/*
 * Keeps one set of counters per thread and turns raw timestamp ticks into named durations. Queue
 * writes add to the counters on their way to the queue, and taking the counts swaps in zeros. The
 * tick arithmetic shares no state with them: it filters and sorts indices, not ticks, so a kept
 * tick still finds its record.
 */
#include "ov_render/timing.hpp"

#include <algorithm>
#include <utility>

namespace ov_render::timing {
namespace {

// Per thread: counts made by other threads (the frame-generation worker) never reach the frame's.
thread_local FrameCounts counts;

// A readback whose kept ticks span more than this is implausible and dropped whole.
constexpr double kMaxTotalMs = 10000.0;

}  // namespace

FrameCounts take_frame_counts() { return std::exchange(counts, FrameCounts{}); }

void write_buffer(const ov_gpu::Queue& queue, const ov_gpu::Buffer& buffer, std::uint64_t offset,
                  std::span<const std::byte> data) {
  ++counts.queue_writes;
  counts.queue_write_bytes += data.size();
  queue.write_buffer(buffer, offset, data);
}

std::optional<SpanResult> spans_from_ticks(std::span<const std::uint64_t> ticks, std::span<const TimerRecord> records,
                                           double period) {
  const std::size_t n = std::min(ticks.size(), records.size());
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < n; ++i) {
    if (ticks[i] != 0) kept.push_back(i);
  }
  if (kept.empty()) return std::nullopt;
  // Equal ticks keep record order, so the result does not depend on how the sort treats ties.
  std::sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
    return ticks[a] != ticks[b] ? ticks[a] < ticks[b] : a < b;
  });
  // An even count takes the upper middle: 1000, 2000, 3000 and 1000003000 give 3000, and at 1 ns a
  // tick the last is exactly a second away and dropped.
  const std::uint64_t median = ticks[kept[kept.size() / 2]];
  const double second = 1e9 / std::max(period, 1e-9);
  std::erase_if(kept, [&](std::size_t i) {
    // Unsigned ticks would wrap if the larger were subtracted from the smaller.
    const std::uint64_t distance = ticks[i] > median ? ticks[i] - median : median - ticks[i];
    return !(static_cast<double>(distance) < second);
  });
  SpanResult result;
  result.total_ms = static_cast<double>(ticks[kept.back()] - ticks[kept.front()]) * period / 1e6;
  if (result.total_ms > kMaxTotalMs) return std::nullopt;
  for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
    const TimerRecord& record = records[kept[k]];
    // Time after a closing record belongs to no span but still counts in the total, so the spans
    // can add up to less.
    if (record.label.empty()) continue;
    std::string name = record.label;
    for (const std::string& inner : record.inner) name += "+" + inner;
    const double ms = static_cast<double>(ticks[kept[k + 1]] - ticks[kept[k]]) * period / 1e6;
    auto same = std::find_if(result.spans.begin(), result.spans.end(), [&](const TimingSpan& s) { return s.name == name; });
    if (same != result.spans.end()) {
      same->ms += ms;
    } else {
      result.spans.push_back({std::move(name), ms});
    }
  }
  return result;
}

}  // namespace ov_render::timing

namespace ov_render {

ov_gpu::SubmissionIndex submit(const ov_gpu::Queue& queue, std::vector<ov_gpu::CommandBuffer> command_buffers) {
  return queue.submit(std::move(command_buffers));
}

}  // namespace ov_render
