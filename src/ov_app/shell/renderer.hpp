// This file defines the renderer as the window handlers drive it, `ShellRenderer`: its health (a finished
// frame, the lost-device report, the stall test), its frames, its size and its low-latency pacer, behind an interface so that the
// handlers' recovery rules run over fakes in tests. `GpuRenderer` is the real one over the renderer's face
// (`ov_render/face/renderer.hpp`), and `create_renderer_blocking` builds it for a window and posts the outcome to the
// event loop.
#pragma once

#include "ov_app/frame/latency_hook.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_vendor/latency/pacing.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ov_app {

class LoopProxy;

class ShellRenderer {
 public:
  virtual ~ShellRenderer() = default;
  // True once any frame has finished on the GPU.
  virtual bool frame_completed() const = 0;
  // The lost-device report: the loss's text once the device is lost, else none.
  virtual std::optional<std::string> lost_report() const = 0;
  // True when the device failed, or no frame finished after 60 submissions over 8 seconds.
  virtual bool frames_stalled() const = 0;
  // The name of the adapter the renderer runs on.
  virtual std::string adapter_name() const = 0;
  // The frames submitted so far and the instant of the first (none before it), for the first-run window.
  virtual std::uint64_t frame_number() const = 0;
  virtual std::optional<std::chrono::steady_clock::time_point> first_submission() const = 0;
  // A zero side is ignored.
  virtual void resize(std::uint32_t width, std::uint32_t height) = 0;
  // Applies the vertical-sync setting: with it, automatic with vertical sync; without, mailbox where offered,
  // else immediate where offered, else automatic with vertical sync. Only a changed mode reaches the surface.
  virtual void apply_vsync(bool vsync) = 0;
  // A frame that only clears the screen.
  virtual void clear_frame() = 0;
  // The whole world frame.
  virtual void world_frame() = 0;
  // A frame of the interface alone (menus, the first-run window).
  virtual void interface_frame() = 0;
  // The terrain chunks held for drawing, for the frame statistics' line.
  virtual std::uint64_t chunk_count() const = 0;
  // The real renderer, for frame code that reaches past the interface; none in fakes.
  virtual ov_render::Renderer* gpu() { return nullptr; }

  // Low-latency pacing. Sets up the renderer's pacer, replacing the one it holds: the mechanism its device
  // settled, or the program's own pacing when `own` is set. `wake` posts the loop's wake for a frame number
  // from any thread. A renderer drawing offscreen gets none.
  virtual void start_pacer(bool own, ov_vendor::latency::pacer::WakeCallback wake) = 0;
  // Takes the pacer out for the rest of the run (its threads end off this thread) and gives the name of its
  // mechanism ("NVIDIA Reflex", "AMD Anti-Lag 2" or "Ombrevel"); none without a pacer.
  virtual std::optional<std::string> take_pacer() = 0;
  // Starts the next low-latency frame: its number goes up by 1, wrapping to 0.
  virtual void begin_latency_frame() = 0;
  // Reports a point of the current frame to the pacer: nothing without one, or for frame 0.
  virtual void latency_marker(ov_vendor::latency::pacer::LatencyMarker marker) = 0;
  // Ends the current frame with the pacer; the number of the frame it will wake the loop for, none without
  // a pacer (the shell then schedules the next frame itself).
  virtual std::optional<std::uint64_t> request_low_latency_wake() = 0;
};

class GpuRenderer final : public ShellRenderer {
 public:
  explicit GpuRenderer(ov_render::RendererHandle renderer) : renderer_(std::move(renderer)) {}

  bool frame_completed() const override;
  std::optional<std::string> lost_report() const override;
  bool frames_stalled() const override { return ov_render::frames_stalled(*renderer_); }
  std::string adapter_name() const override { return ov_render::adapter_info(*renderer_).name; }
  std::uint64_t frame_number() const override { return ov_render::frame_number(*renderer_); }
  std::optional<std::chrono::steady_clock::time_point> first_submission() const override {
    return ov_render::read_health(*renderer_).first_submission;
  }
  void resize(std::uint32_t width, std::uint32_t height) override { ov_render::resize(*renderer_, width, height); }
  void apply_vsync(bool vsync) override;
  void clear_frame() override;
  void world_frame() override;
  void interface_frame() override;
  ov_render::Renderer* gpu() override { return renderer_.get(); }
  std::uint64_t chunk_count() const override { return ov_render::terrain_chunk_count(*renderer_); }

  void start_pacer(bool own, ov_vendor::latency::pacer::WakeCallback wake) override;
  std::optional<std::string> take_pacer() override;
  void begin_latency_frame() override { ++hook_.frame; }
  void latency_marker(ov_vendor::latency::pacer::LatencyMarker marker) override;
  std::optional<std::uint64_t> request_low_latency_wake() override;
  ~GpuRenderer() override;
  GpuRenderer(const GpuRenderer&) = delete;
  GpuRenderer& operator=(const GpuRenderer&) = delete;

 private:
  ov_render::RendererHandle renderer_;
  PacerLatencyHook hook_;
};

// Builds a renderer for the window on the calling thread (the window's), to completion, and posts the
// outcome as `RendererBuilt` through the proxy: the renderer, or the construction's error text.
void create_renderer_blocking(const ov_render::RendererWindow& window, std::uint32_t width, std::uint32_t height,
                              std::uint64_t attempt, LoopProxy& proxy);

}  // namespace ov_app
