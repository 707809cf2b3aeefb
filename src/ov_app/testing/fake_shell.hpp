// Fakes of the window loop's services for tests of the shell's handlers: a loop that records what the
// handler asked of it, a window of a chosen size, a proxy whose posts the test delivers, and a renderer
// whose health the test sets after handing it over.
//
//   FakeShell shell;                          // App wired to the fakes, resumed: window 1280 x 720
//   shell.deliver();                          // the posted RendererBuilt
//   shell.gpu(0).stalled = true;              // the renderer built first
//   shell.redraw();                           // one frame
//   EXPECT_EQ(shell.attempts, (std::vector<std::uint64_t>{0, 1}));
#pragma once

#include "ov_app/shell/app.hpp"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::testing::fake_shell {

// What a fake renderer reports and what was asked of it.
struct FakeGpu {
  bool completed = false;
  std::optional<std::string> lost;
  bool stalled = false;
  bool stall_after_draw = false;  // stalled once a frame was drawn
  int world_frames = 0;
  int clear_frames = 0;
  int interface_frames = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool dropped = false;
  std::uint64_t chunks = 0;  // the terrain chunks the renderer holds

  // The low-latency pacer. A fake draws offscreen and gets none unless the test sets `paces` before the
  // build is delivered; a start without `own` stands for a device that settled NVIDIA's mechanism. Then:
  // each start's `own` flag, the latest wake, whether a pacer is in, the pacers taken out, the current frame,
  // and the markers and ended frames the pacer was given.
  bool paces = false;
  std::vector<bool> pacer_starts;
  ov_vendor::latency::pacer::WakeCallback wake;
  bool pacer = false;
  int pacers_taken = 0;
  std::uint64_t latency_frame = 0;
  std::vector<std::pair<std::uint64_t, ov_vendor::latency::pacer::LatencyMarker>> markers;
  std::vector<std::uint64_t> frames_done;
};

class FakeRenderer final : public ShellRenderer {
 public:
  explicit FakeRenderer(std::shared_ptr<FakeGpu> gpu) : gpu_(std::move(gpu)) {}
  ~FakeRenderer() override { gpu_->dropped = true; }
  bool frame_completed() const override { return gpu_->completed; }
  std::optional<std::string> lost_report() const override { return gpu_->lost; }
  bool frames_stalled() const override;
  std::string adapter_name() const override { return "fake adapter"; }
  std::uint64_t chunk_count() const override { return gpu_->chunks; }
  std::uint64_t frame_number() const override;
  std::optional<std::chrono::steady_clock::time_point> first_submission() const override { return std::nullopt; }
  void resize(std::uint32_t width, std::uint32_t height) override;
  void apply_vsync(bool) override {}
  void clear_frame() override { ++gpu_->clear_frames; }
  void world_frame() override { ++gpu_->world_frames; }
  void interface_frame() override { ++gpu_->interface_frames; }
  void start_pacer(bool own, ov_vendor::latency::pacer::WakeCallback wake) override;
  std::optional<std::string> take_pacer() override;
  void begin_latency_frame() override { ++gpu_->latency_frame; }
  void latency_marker(ov_vendor::latency::pacer::LatencyMarker marker) override;
  std::optional<std::uint64_t> request_low_latency_wake() override;

 private:
  std::shared_ptr<FakeGpu> gpu_;
};

class FakeWindow final : public ShellWindow, private ov_render::RendererWindow {
 public:
  FakeWindow(std::uint32_t width, std::uint32_t height, int& redraws) : width_(width), height_(height), redraws_(redraws) {}
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override { return {width_, height_}; }
  double scale_factor() const override { return 1.0; }
  void request_redraw() override { ++redraws_; }
  void set_title(std::string_view title) override { titles.emplace_back(title); }
  std::optional<float> refresh_rate() const override { return 60.0f; }
  bool is_fullscreen() const override { return fullscreen; }
  void set_mode(ov_platform::input::display::WindowMode mode) override {
    modes.push_back(mode);
    fullscreen = mode != ov_platform::input::display::WindowMode::Windowed;
  }
  const ov_render::RendererWindow& renderer_window() const override { return *this; }

  std::vector<std::string> titles;
  std::vector<ov_platform::input::display::WindowMode> modes;  // the modes asked for
  bool fullscreen = false;

 private:
  std::expected<ov_render::NativeWindow, std::string> native_handles() const override {
    return std::unexpected(std::string("unavailable"));
  }
  std::uint32_t width_;
  std::uint32_t height_;
  int& redraws_;
};

class FakeProxy final : public LoopProxy {
 public:
  void post(AppEvent event) override;
  std::deque<AppEvent> queue;
};

class FakeLoop final : public ActiveLoop {
 public:
  void exit() override { exited = true; }
  void wait() override { until.reset(); }
  void wait_until(std::chrono::steady_clock::time_point when) override { until = when; }
  std::unique_ptr<ShellWindow> create_window(std::string_view title) override;

  bool exited = false;
  std::optional<std::chrono::steady_clock::time_point> until;
  int windows = 0;
  int redraws = 0;  // redraw requests of the windows made
  FakeWindow* window = nullptr;
};

// An application state over the fakes, its clock in the test's hand, resumed once (after `prepare`, when
// given, has set up what the first resume finds).
class FakeShell {
 public:
  FakeShell();
  explicit FakeShell(const std::function<void(App&)>& prepare);
  ~FakeShell();

  // Delivers the posted events in order.
  void deliver();
  // One redraw, the clock first moved by `advance_ms`.
  void redraw(double advance_ms = 16.0);
  void send(LoopEvent event);
  // The renderer of build number `n` (0 the first).
  FakeGpu& gpu(std::size_t n) { return *gpus.at(n); }

  App app;
  FakeLoop loop;
  std::shared_ptr<FakeProxy> proxy = std::make_shared<FakeProxy>();
  std::chrono::steady_clock::time_point clock = std::chrono::steady_clock::time_point(std::chrono::hours(1));
  std::vector<std::uint64_t> attempts;  // the adapter attempt of each build
  std::vector<std::shared_ptr<FakeGpu>> gpus;
  std::vector<std::string> boxes;       // message box texts
  std::optional<std::string> fail_build;  // the next builds fail with this text
};

}  // namespace ov_app::testing::fake_shell
