// This file defines the renderer's counted GPU commands and its GPU timing: per-thread counters that every
// pass, pipeline and bind group switch, draw, dispatch and queue write goes through (taken once a frame
// with `take_frame_counts`), the one submit wrapper, the `GpuTimer` that puts timestamps around passes and
// reads them back frames later without waiting, and `spans_from_ticks`, which turns a frame's resolved
// timestamps and their records into named spans in milliseconds.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/face/renderer/timing_records.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_render::timing {

// Counts one queue write of `data.size()` bytes on this thread, then hands it to the queue (which stages it
// ahead of the next submission; a zero-length write is counted and then ignored).
void write_buffer(const ov_gpu::Queue& queue, const ov_gpu::Buffer& buffer, std::uint64_t offset,
                  std::span<const std::byte> data);

// Writes `value` at `offset` only when it differs from what was last written there (`written`, nothing at
// first; a NaN differs from everything, so it is written again); whether it wrote.
template <typename T, std::size_t N>
bool write_buffer_if_changed(const ov_gpu::Queue& queue, const ov_gpu::Buffer& buffer, std::uint64_t offset,
                             std::optional<std::array<T, N>>& written, const std::array<T, N>& value) {
  if (written == value) return false;
  write_buffer(queue, buffer, offset, std::as_bytes(std::span(value)));
  written = value;
  return true;
}

// Counted commands: each bumps its counter, then does the GPU layer's operation with the same arguments.
void set_pipeline(ov_gpu::RenderPass& pass, const ov_gpu::RenderPipeline& pipeline);
void set_bind_group(ov_gpu::RenderPass& pass, std::uint32_t index, const ov_gpu::BindGroup& group);
void draw(ov_gpu::RenderPass& pass, std::uint32_t first_vertex, std::uint32_t vertex_end, std::uint32_t first_instance,
          std::uint32_t instance_end);
void draw_indexed(ov_gpu::RenderPass& pass, std::uint32_t first_index, std::uint32_t index_end, std::int32_t base_vertex,
                  std::uint32_t first_instance, std::uint32_t instance_end);
void draw_indirect(ov_gpu::RenderPass& pass, const ov_gpu::Buffer& arguments, std::uint64_t offset);
void draw_indexed_indirect(ov_gpu::RenderPass& pass, const ov_gpu::Buffer& arguments, std::uint64_t offset);
void compute_set_pipeline(ov_gpu::ComputePass& pass, const ov_gpu::ComputePipeline& pipeline);
// The group is always bound as group 0, with at most one dynamic offset.
void compute_set_bind_group(ov_gpu::ComputePass& pass, const ov_gpu::BindGroup& group,
                            std::optional<std::uint32_t> dynamic_offset = std::nullopt);
void dispatch(ov_gpu::ComputePass& pass, std::uint32_t x, std::uint32_t y);
void write_texture(const ov_gpu::Queue& queue, const ov_gpu::TexelCopyTextureInfo& destination,
                   std::span<const std::byte> data, const ov_gpu::TexelCopyBufferLayout& layout, ov_gpu::Extent3d size);

// GPU time per labelled pass, read back without waiting from up to 4 frames in flight. Used on the thread
// that records frames; only each slot's map state is shared, with the GPU layer's map callback.
class GpuTimer {
 public:
  static constexpr std::uint32_t kSlots = 4;
  static constexpr std::uint32_t kQueries = 256;

  // None, after logging "GPU timing: no timestamp queries on this device", when the device has none.
  static std::optional<GpuTimer> create(const ov_gpu::Device& device, const ov_gpu::Queue& queue);

  // At the very start of every frame: reads finished slots without waiting, then takes a free slot for
  // this frame (none free: this frame is not timed).
  void begin_frame(const ov_gpu::Device& device);
  // After the frame's last pass, into its last encoder before it is finished and submitted.
  void finish_frame(ov_gpu::CommandEncoder& encoder);
  const std::optional<TimingResult>& latest() const { return latest_; }

 private:
  friend std::optional<ov_gpu::PassTimestampWrites> scope_begin(GpuTimer* timer, std::string_view label);
  friend std::optional<ov_gpu::PassTimestampWrites> scope_begin_only(GpuTimer* timer, std::string_view label);
  friend void scope_in_pass(GpuTimer* timer, ov_gpu::RenderPass& pass, std::string_view label);

  // Map states of a slot: 0 free, 1 recording, 2 waiting for the map, 3 mapped, 4 map failed. Five, not the
  // three (free, in flight, mapped) of the other small read-backs such as the hi-Z tallies: a slot is taken
  // at the frame's start but only asks for its map at the frame's end, and a failed map still owes an unmap,
  // which the next frame start makes before freeing it.
  enum MapState : std::uint8_t { kFree = 0, kRecording = 1, kWaiting = 2, kMapped = 3, kFailed = 4 };
  struct Slot {
    ov_gpu::QuerySet query_set;
    ov_gpu::Buffer resolve;
    ov_gpu::Buffer readback;
    std::shared_ptr<std::atomic<std::uint8_t>> map_state;
    std::vector<TimerRecord> records;
    std::uint64_t frame = 0;
  };
  enum class State : std::uint8_t { Off, Recording, RecordingOpenPass };

  void read_slot(Slot& slot);

  std::array<Slot, kSlots> slots_;
  std::optional<TimingResult> latest_;
  double period_ = 1.0;  // nanoseconds a tick
  State state_ = State::Off;
  std::uint32_t open_pass_ = 0;  // the begin record of the open pass
  std::vector<TimerRecord> records_;
  std::uint32_t current_ = 0;
  std::uint64_t frame_counter_ = 0;
  bool inside_passes_ = false;
};

// Counts a pass and, when a timer is recording with two queries left, gives the pass's begin and end
// timestamps.
std::optional<ov_gpu::PassTimestampWrites> scope_begin(GpuTimer* timer, std::string_view label);
// A begin timestamp only (the vendor upscaler's work is timed up to the next timestamp); counts no pass.
std::optional<ov_gpu::PassTimestampWrites> scope_begin_only(GpuTimer* timer, std::string_view label);
// A labelled scope inside the open render pass: its own timestamp where the device writes them inside
// passes, else a name joined to the open pass's.
void scope_in_pass(GpuTimer* timer, ov_gpu::RenderPass& pass, std::string_view label);

}  // namespace ov_render::timing

namespace ov_render {

// Submits the command buffers in list order and gives the submission's index; nothing is counted.
ov_gpu::SubmissionIndex submit(const ov_gpu::Queue& queue, std::vector<ov_gpu::CommandBuffer> command_buffers);

}  // namespace ov_render
