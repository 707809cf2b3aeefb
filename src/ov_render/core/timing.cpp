/*
 * Counts the GPU commands recorded on each thread and measures how long labelled passes take on
 * the GPU. A timed frame runs `begin_frame`, then the scope calls, then `finish_frame` on an
 * encoder that is submitted afterwards. A scope call appends a record to `records_` whose position
 * is also the index of its timestamp query, and that shared numbering lets ticks and labels be
 * paired later. `finish_frame` parks the records in the frame's slot and requests the map; a later
 * `begin_frame` finds the slot mapped and hands ticks and records to `spans_from_ticks`.
 */
#include "ov_render/core/timing.hpp"

#include "ov_base/float_text.hpp"
#include "ov_base/log.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ov_render::timing {
namespace {

// Per thread: counts made by other threads (the frame-generation worker) never reach the frame's.
thread_local FrameCounts counts;

// A readback whose kept ticks span more than this is implausible and dropped whole.
constexpr double kMaxTotalMs = 10000.0;

}  // namespace

// Reading also resets, so each call returns what this thread counted since its previous call. Call
// it on the thread that records the frame.
FrameCounts take_frame_counts() { return std::exchange(counts, FrameCounts{}); }

void set_pipeline(ov_gpu::RenderPass& pass, const ov_gpu::RenderPipeline& pipeline) {
  ++counts.pipelines;
  pass.set_pipeline(pipeline);
}

void set_bind_group(ov_gpu::RenderPass& pass, std::uint32_t index, const ov_gpu::BindGroup& group) {
  ++counts.bind_groups;
  pass.set_bind_group(index, group);
}

// The ranges are half-open while the pass wants counts: vertices 6 to 9 become a count of 3
// starting at 6. An end below its start would wrap, as the subtraction is unsigned.
void draw(ov_gpu::RenderPass& pass, std::uint32_t first_vertex, std::uint32_t vertex_end, std::uint32_t first_instance,
          std::uint32_t instance_end) {
  ++counts.draws;
  pass.draw(vertex_end - first_vertex, instance_end - first_instance, first_vertex, first_instance);
}

void draw_indexed(ov_gpu::RenderPass& pass, std::uint32_t first_index, std::uint32_t index_end, std::int32_t base_vertex,
                  std::uint32_t first_instance, std::uint32_t instance_end) {
  ++counts.draws;
  pass.draw_indexed(index_end - first_index, instance_end - first_instance, first_index, base_vertex, first_instance);
}

// Counts as one draw whatever the argument buffer holds, since its contents are not read here.
void draw_indirect(ov_gpu::RenderPass& pass, const ov_gpu::Buffer& arguments, std::uint64_t offset) {
  ++counts.draws;
  pass.draw_indirect(arguments, offset);
}

void draw_indexed_indirect(ov_gpu::RenderPass& pass, const ov_gpu::Buffer& arguments, std::uint64_t offset) {
  ++counts.draws;
  pass.draw_indexed_indirect(arguments, offset);
}

void compute_set_pipeline(ov_gpu::ComputePass& pass, const ov_gpu::ComputePipeline& pipeline) {
  ++counts.pipelines;
  pass.set_pipeline(pipeline);
}

void compute_set_bind_group(ov_gpu::ComputePass& pass, const ov_gpu::BindGroup& group,
                            std::optional<std::uint32_t> dynamic_offset) {
  ++counts.bind_groups;
  if (dynamic_offset) {
    // The span points into the by-value parameter, so it is valid just for the length of this
    // call.
    pass.set_bind_group(0, group, std::span(&*dynamic_offset, 1));
  } else {
    pass.set_bind_group(0, group);
  }
}

void dispatch(ov_gpu::ComputePass& pass, std::uint32_t x, std::uint32_t y) {
  ++counts.dispatches;
  pass.dispatch_workgroups(x, y, 1);
}

void write_texture(const ov_gpu::Queue& queue, const ov_gpu::TexelCopyTextureInfo& destination,
                   std::span<const std::byte> data, const ov_gpu::TexelCopyBufferLayout& layout, ov_gpu::Extent3d size) {
  ++counts.queue_writes;
  // Adds the length of the data handed in, including any row padding, not the size of the texels
  // covered.
  counts.queue_write_bytes += data.size();
  queue.write_texture(destination, data, layout, size);
}

std::optional<GpuTimer> GpuTimer::create(const ov_gpu::Device& device, const ov_gpu::Queue& queue) {
  if (!any(device.features() & ov_gpu::Features::TimestampQuery)) {
    ov_base::log(ov_base::LogLevel::Info, "ov_render::timing", "GPU timing: no timestamp queries on this device");
    return std::nullopt;
  }
  GpuTimer timer;
  for (Slot& slot : timer.slots_) {
    slot.query_set = device.create_query_set({"gpu timer", ov_gpu::QueryType::Timestamp, kQueries});
    // A tick is 8 bytes, so 256 queries need 2048. Two buffers are used because a mappable
    // readback buffer takes copies, not query resolves: ticks go from the query set to `resolve`,
    // then to `readback`.
    slot.resolve = device.create_buffer(
        {"gpu timer resolve", kQueries * 8, ov_gpu::BufferUsage::QueryResolve | ov_gpu::BufferUsage::CopySrc});
    slot.readback = device.create_buffer(
        {"gpu timer readback", kQueries * 8, ov_gpu::BufferUsage::MapRead | ov_gpu::BufferUsage::CopyDst});
    // Shared with the map callback, which may run after the timer has been moved or destroyed; the
    // callback's own reference keeps the atomic alive.
    slot.map_state = std::make_shared<std::atomic<std::uint8_t>>(kFree);
  }
  timer.period_ = queue.timestamp_period();
  timer.inside_passes_ = any(device.features() & ov_gpu::Features::TimestampQueryInsidePasses);
  ov_base::log(ov_base::LogLevel::Info, "ov_render::timing", "GPU timing: timestamp queries on ({} ns a tick{})",
               ov_base::format_f64(timer.period_), timer.inside_passes_ ? ", inside passes too" : "");
  return timer;
}

void GpuTimer::read_slot(Slot& slot) {
  const std::size_t n = slot.records.size();
  std::vector<std::uint64_t> ticks(n);
  std::span<std::byte> bytes = slot.readback.mapped_range(0, n * 8);
  // If the mapped range has another size, the ticks stay 0, which `spans_from_ticks` takes as
  // unwritten, so the frame gives no result.
  if (bytes.size() == n * 8) std::memcpy(ticks.data(), bytes.data(), n * 8);
  // The ticks are already copied out. The unmap comes before the slot is freed, because a free
  // slot can be taken at once and its buffer copied into again.
  slot.readback.unmap();
  slot.map_state->store(kFree);
  auto result = spans_from_ticks(ticks, slot.records, period_);
  if (!result) return;
  // Slots are visited by index, not by age. If slot 0 holds frame 5 and slot 1 holds frame 2,
  // frame 5 is read first and must not be replaced by frame 2.
  if (latest_ && latest_->frame >= slot.frame) return;
  latest_ = TimingResult{std::move(result->spans), slot.frame, result->total_ms};
}

void GpuTimer::begin_frame(const ov_gpu::Device& device) {
  // Gives finished map callbacks a chance to run without blocking, so the states read below are
  // current.
  device.poll(ov_gpu::PollType::Poll);
  for (Slot& slot : slots_) {
    const std::uint8_t state = slot.map_state->load();
    if (state == kFailed) {
      slot.readback.unmap();
      slot.map_state->store(kFree);
    } else if (state == kMapped) {
      read_slot(slot);
    }
  }
  // Goes up for untimed frames too, so a result's frame number counts `begin_frame` calls,
  // starting at 1.
  ++frame_counter_;
  for (std::uint32_t i = 0; i < kSlots; ++i) {
    if (slots_[i].map_state->load() != kFree) continue;
    slots_[i].map_state->store(kRecording);
    // The slot's list storage becomes this frame's list.
    records_ = std::move(slots_[i].records);
    records_.clear();
    current_ = i;
    state_ = State::Recording;
    return;
  }
  // With the state off, the scope functions hand out no timestamps and `finish_frame` does
  // nothing.
  state_ = State::Off;
}

void GpuTimer::finish_frame(ov_gpu::CommandEncoder& encoder) {
  const State was = std::exchange(state_, State::Off);
  if (was == State::Off) return;
  Slot& slot = slots_[current_];
  const auto n = static_cast<std::uint32_t>(records_.size());
  // With no records there is nothing to resolve or map, so the slot is free again at once.
  if (n == 0) {
    slot.map_state->store(kFree);
    return;
  }
  encoder.resolve_query_set(slot.query_set, 0, n, slot.resolve, 0);
  encoder.copy_buffer_to_buffer(slot.resolve, 0, slot.readback, 0, std::uint64_t{n} * 8);
  // Records, frame number and waiting state are all stored before the map is requested, so that
  // the callback's result is the last state written and `read_slot` finds matching records.
  slot.records = std::move(records_);
  records_ = {};
  slot.frame = frame_counter_;
  slot.map_state->store(kWaiting);
  encoder.map_buffer_on_submit(slot.readback, ov_gpu::MapMode::Read, 0, std::uint64_t{n} * 8,
                               [state = slot.map_state](ov_gpu::MapStatus status) {
                                 state->store(status == ov_gpu::MapStatus::Success ? kMapped : kFailed);
                               });
}

std::optional<ov_gpu::PassTimestampWrites> scope_begin(GpuTimer* timer, std::string_view label) {
  ++counts.passes;
  if (timer == nullptr || timer->state_ == GpuTimer::State::Off) return std::nullopt;
  const auto n = static_cast<std::uint32_t>(timer->records_.size());
  // A pass needs two queries: with 256 in all, the last pair starts at 254.
  if (n > GpuTimer::kQueries - 2) return std::nullopt;
  timer->records_.push_back({std::string(label), {}});
  // The unlabelled record stands for the pass's end. It closes the span before it and opens none
  // of its own.
  timer->records_.push_back({});
  timer->state_ = GpuTimer::State::RecordingOpenPass;
  timer->open_pass_ = n;
  return ov_gpu::PassTimestampWrites{timer->slots_[timer->current_].query_set, n, n + 1};
}

std::optional<ov_gpu::PassTimestampWrites> scope_begin_only(GpuTimer* timer, std::string_view label) {
  if (timer == nullptr || timer->state_ == GpuTimer::State::Off) return std::nullopt;
  const auto n = static_cast<std::uint32_t>(timer->records_.size());
  if (n > GpuTimer::kQueries - 1) return std::nullopt;
  timer->records_.push_back({std::string(label), {}});
  // Leaves the open-pass state, so a later `scope_in_pass` cannot join its name to an earlier
  // pass.
  timer->state_ = GpuTimer::State::Recording;
  return ov_gpu::PassTimestampWrites{timer->slots_[timer->current_].query_set, n, std::nullopt};
}

void scope_in_pass(GpuTimer* timer, ov_gpu::RenderPass& pass, std::string_view label) {
  if (timer == nullptr || timer->state_ == GpuTimer::State::Off) return;
  const auto n = static_cast<std::uint32_t>(timer->records_.size());
  if (n < GpuTimer::kQueries && timer->inside_passes_) {
    pass.write_timestamp(timer->slots_[timer->current_].query_set, n);
    timer->records_.push_back({std::string(label), {}});
  } else if (timer->state_ == GpuTimer::State::RecordingOpenPass) {
    TimerRecord& open = timer->records_[timer->open_pass_];
    // A pass begun with an empty label takes the first inner name as its own, giving "cliffs"
    // rather than "+cliffs".
    if (!open.label.empty()) {
      open.inner.emplace_back(label);
    } else {
      open.label = label;
    }
  }
}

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
  // Timestamps need not rise in record order, for instance when a scope inside a pass is recorded
  // after that pass's end record. The index breaks ties, so equal ticks keep their record order.
  std::sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
    return ticks[a] != ticks[b] ? ticks[a] < ticks[b] : a < b;
  });
  const std::uint64_t median = ticks[kept[kept.size() / 2]];
  // One second in ticks: a period of 1 ns gives 1e9, a period of 1e6 ns gives 1000. The lower
  // bound avoids dividing by zero.
  const double second = 1e9 / std::max(period, 1e-9);
  // The median has distance 0, so with a finite period it stays and the list cannot become empty
  // before `front` and `back` are used.
  std::erase_if(kept, [&](std::size_t i) {
    const std::uint64_t distance = ticks[i] > median ? ticks[i] - median : median - ticks[i];
    return !(static_cast<double>(distance) < second);
  });
  SpanResult result;
  result.total_ms = static_cast<double>(ticks[kept.back()] - ticks[kept.front()]) * period / 1e6;
  if (result.total_ms > kMaxTotalMs) return std::nullopt;
  // Each span runs to the next kept tick, so the last kept one has no length and gives no span. A
  // lone tick yields an empty list and a total of 0.
  for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
    const TimerRecord& record = records[kept[k]];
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

// The list is taken by value and moved on, so a caller can move its buffers in without a copy.
ov_gpu::SubmissionIndex submit(const ov_gpu::Queue& queue, std::vector<ov_gpu::CommandBuffer> command_buffers) {
  return queue.submit(std::move(command_buffers));
}

}  // namespace ov_render
