// This file defines the renderer as code outside the renderer reaches it, without its record: owning one
// (`RendererHandle`, whose deleter is defined where the record is complete), building one for a window
// (`device::create_renderer_blocking`), a reading of its health, its sizes, present mode and frames, and what a
// low-latency pacer reads and installs, all without the GPU layer: the values the application keeps are the
// renderer's own (`renderer/graphics_types.hpp` and the other value headers of `renderer/`, which this one
// gathers). What builds a renderer on the GPU layer and what a pacer reads of its device are
// `ov_render/frame/gpu_face.hpp`, for the vendor add-ons, the tools and the tests. The record itself
// (`ov_render/frame/details/renderer.hpp`) is the renderer's own; each pass area's share of it is handed out by
// the area's header beside this one (`ground.hpp`, `water.hpp`, ...).
//
// The record keeps its member operations (`Renderer::resize`, `Renderer::set_present_mode`,
// `Renderer::frames_stalled`); each has a free function of the same name here, taking the record, that forwards to
// it. `world_ready` here is the record's world-pass state read as a flag; the record's member of that name is the
// installation that makes it true.
#pragma once

#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/face/renderer/fwd.hpp"
#include "ov_render/face/renderer/graphics_types.hpp"
#include "ov_render/face/renderer/identity_table.hpp"
#include "ov_render/face/renderer/latency_hooks.hpp"
#include "ov_render/face/renderer/native_window.hpp"
#include "ov_render/face/renderer/picture_levels.hpp"
#include "ov_render/face/renderer/post_look.hpp"
#include "ov_render/face/renderer/quality.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/face/renderer/texture_compression.hpp"
#include "ov_render/face/renderer/timing_records.hpp"
#include "ov_render/face/renderer/vendor_availability.hpp"
#include "ov_render/face/renderer/world_start.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_render {

// The compressed texture family of the device; `Plain` when it has none.
enum class TextureCompression : std::uint8_t { Bc, Astc, Etc2, Plain };
// "Bc", "Astc", "Etc2", "Plain": also how the choice is logged.
std::string_view compression_name(TextureCompression compression);

// What construction is handed besides the window: how the instance and the window's surface are made and whose
// vendor services it asks (`gpu_face.hpp`).
struct Construction;

// What the shell reads of the device's health at one moment: whether a submitted frame has finished, whether
// the device is lost and the loss's text, and when the first frame still unanswered was submitted. A copy: the
// health itself is shared with the device's callbacks, which write it on the device's threads.
struct HealthReading {
  bool frame_done = false;
  bool lost = false;
  std::optional<std::string> lost_message;  // "{reason}: {message}" of the first loss
  std::optional<std::chrono::steady_clock::time_point> first_submission;
};

// The statistics of the last drawn frame.
struct FrameStats {
  std::vector<timing::TimingSpan> cpu_spans;  // CPU spans in recording order, milliseconds
  std::optional<timing::TimingResult> gpu;    // the newest finished GPU timing
  timing::FrameCounts counts;
  std::uint32_t card_draws = 0;  // of the counted draws, those of impostor cards (every view)
  std::uint64_t draws = 0;
  std::uint64_t triangles = 0;
  std::uint64_t instances = 0;
  double cpu_ms = 0.0;       // every span but "acquire" and "present", plus the application's own time
  double interval_ms = 0.0;  // since the previous frame's end (16.7 with none)
};

// Drops a renderer where its record is complete, so that an owner outside the renderer needs only its name.
struct RendererDeleter {
  RendererDeleter() = default;
  // A plain owner (`renderer_new`'s, where the record is complete) becomes a handle.
  RendererDeleter(std::default_delete<Renderer> /*plain*/) {}  // NOLINT(google-explicit-constructor): a move of owner
  void operator()(Renderer* renderer) const;
};
// The one owner of a renderer outside it.
using RendererHandle = std::unique_ptr<Renderer, RendererDeleter>;

namespace device {

// Builds a renderer for the window on the calling thread, to completion (`renderer_new`; `attempt` 0 asks for a
// high-performance adapter, any later one for a low-power adapter), and hands the outcome to `post`: the renderer,
// or the construction's error text.
void create_renderer_blocking(const RendererWindow& window, std::uint32_t width, std::uint32_t height,
                              std::uint64_t attempt, const Construction& construction,
                              const std::function<void(std::expected<RendererHandle, std::string>)>& post);

}  // namespace device

// `Renderer::resize`: takes the window's new size; a zero side changes nothing.
void resize(Renderer& renderer, std::uint32_t width, std::uint32_t height);
// `Renderer::set_present_mode`: keeps the mode in the configuration and applies it.
void set_present_mode(Renderer& renderer, PresentMode mode);
// `Renderer::frames_stalled`: true once the device is lost, or when no frame finished after 60 submissions over 8
// seconds.
bool frames_stalled(const Renderer& renderer);
// Whether the world passes are installed: read once a frame by the frame sync, which runs the work that writes
// the world passes only then (a hand-over of a world pass exists only then, too).
bool world_ready(const Renderer& renderer);
// The terrain chunks the renderer holds for drawing; 0 before the world's passes are made.
std::size_t terrain_chunk_count(const Renderer& renderer);

// A frame that only clears the window to transparent black (loading screens, the first-run window); nothing
// while a frame-generation worker presents.
void clear_frame(Renderer& renderer);
// Records, submits and presents one frame (`frame.hpp`). A frame whose acquire gives no picture records and counts
// nothing, and the last drawn frame's statistics stay.
void frame(Renderer& renderer, const FrameInput& input);
// What menus hand a frame with only the interface; its overlay comes with the overlay's pipeline.
struct InterfaceInput {};
// A frame of menus and the first-run window: the main view cleared to transparent black and the overlay
// over it. It counts in the frame number but not the world frames' counter, and records no CPU spans.
void interface_frame(Renderer& renderer, const InterfaceInput& input);

// What the shell reads: what the adapter says of itself, the device's health (a finished frame, the loss, the first submission), the
// frames submitted so far, the render and display sizes, and the last drawn frame's statistics.
const AdapterInfo& adapter_info(const Renderer& renderer);
HealthReading read_health(const Renderer& renderer);
std::uint64_t frame_number(const Renderer& renderer);
std::pair<std::uint32_t, std::uint32_t> render_size(const Renderer& renderer);
std::pair<std::uint32_t, std::uint32_t> display_size(const Renderer& renderer);
const FrameStats& frame_stats(const Renderer& renderer);
// The present modes the window's surface offers on the adapter (none offscreen), and the one configured.
std::vector<PresentMode> offered_present_modes(const Renderer& renderer);
PresentMode present_mode(const Renderer& renderer);

// Whether the renderer draws into an offscreen target, which gets no low-latency pacer.
bool draws_offscreen(const Renderer& renderer);
// The hook the frame functions mark a pacer through: none while no pacer runs.
const LatencyHook* latency_hook(const Renderer& renderer);
// Takes the hook away (before a pacer is replaced or dropped).
void drop_latency_hook(Renderer& renderer);
// Installs the hook of a new pacer, borrowed until `drop_latency_hook`: the swapchain is made again through the
// latency hooks (the new pacer's context is in), and a running frame-generation worker marks its presents through
// `worker_presents`.
void install_latency_hook(Renderer& renderer, LatencyHook& hook, std::shared_ptr<PresentHook> worker_presents);

}  // namespace ov_render
