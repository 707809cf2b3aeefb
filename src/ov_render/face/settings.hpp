// This file defines what the frame sync's driver hands the renderer of the graphics settings each frame, and
// what it reads back for the settings screens and the graphics probe, without the renderer's record: the
// quality knobs (`apply_quality`), the upscaler (`use_upscaler`, which remakes the size-dependent targets), the
// render-rate target of the dynamic resolution, the GPU frame timing, and the status the settings screens mirror
// (`renderer_status`). Frame generation's mode is chosen through `frame_generation.hpp`.
#pragma once

#include "ov_render/face/post/framegen_modes.hpp"
#include "ov_render/face/post/upscaler_kind.hpp"
#include "ov_render/face/renderer/fwd.hpp"
#include "ov_render/face/renderer/quality.hpp"
#include "ov_render/face/renderer/timing_records.hpp"
#include "ov_render/face/renderer/vendor_availability.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace ov_render {

namespace timing {
class GpuTimer;
}  // namespace timing

// The knobs in use, clamped.
const RenderQuality& render_quality(const Renderer& renderer);
// Takes a quality record (clamped here again): a new shadow size remakes the shadow maps, rebuilds the
// "frame view" groups and invalidates the cascade cache; the views record takes the shadow size, the taps
// and the land's second reach; the cascade settings follow the shadow reach; a new render scale remakes the
// render-size targets. The record becomes the current one.
void apply_quality(Renderer& renderer, const RenderQuality& quality);

// The upscaler set up (none: no upscaler, the anti-aliasing writes the output).
std::optional<UpscalerKind> upscaler_in_use(const Renderer& renderer);
// Sets up `kind`; a change remakes the size-dependent targets (`upscale_chain`), the same kind changes nothing.
void use_upscaler(Renderer& renderer, std::optional<UpscalerKind> kind);
// Asks for a frame-generation mode byte (0..2 own 2x..4x, 3..7 the vendor's, 255 off); see `framegen::set_mode`.
// A worker that starts presenting becomes the output's presenting link; one being stopped retires it.
void set_frame_generation(Renderer& renderer, std::uint8_t mode);
// Whether a frame-generation mode runs as it can count in the pacing: its worker presents, or the renderer draws
// offscreen, where the frame itself hands over.
bool frame_generation_runs(const Renderer& renderer);

// The render-rate target of the dynamic resolution: the highest scale the frame sync allows, the frame-time budget
// in ms, and the application's own time for the frame (added to the CPU time).
void set_render_rate(Renderer& renderer, float scale_cap, float budget_ms, double app_ms);

// The GPU frame timing; none on a device without timestamps.
const timing::GpuTimer* gpu_timer(const Renderer& renderer);
// Its newest finished timing; none on a device without timestamps or before a timing finished.
const timing::TimingResult* latest_gpu_timing(const Renderer& renderer);

// The running frame-generation mode as read for a frame.
struct FramegenReading {
  std::uint8_t requested = 0, effective = 0;  // mode bytes
  std::uint64_t presents = 0;                 // frames its worker presented
  double smoothed_interval_ms = 0.0;          // between presents, smoothed
};

// What the settings screens and the HUD mirror of the renderer each frame, borrowed from it for the frame.
struct RendererStatus {
  // The mark of the vendor add-ons' answer, taken before it: while it stays, so does the answer
  // (`read_vendor_availability`).
  std::uint64_t availability_mark = 0;
  bool vendor_context = false;  // whether the vendor context exists (the vendor library started)
  const std::optional<std::string>* upscaler_status = nullptr;  // why the chosen vendor upscaler is not running
  std::uint32_t gpu_vendor = 0;                            // the adapter's PCI vendor id
  std::uint8_t framegen_pending = framegen::kNoRequest;     // the pending frame-generation request
  std::optional<FramegenReading> framegen_running;  // none while no mode runs
  bool world_ready = false;
  float dynamic_scale = 1.0f;  // the dynamic resolution's applied scale
};
RendererStatus renderer_status(const Renderer& renderer);
// The vendor add-ons' answer, into a record kept by the caller, whose texts keep their storage.
void read_vendor_availability(const Renderer& renderer, vendor::Availability& into);

}  // namespace ov_render
