// This file defines the first-run download window's binding: `SetupModel`'s host and renderer over the SDL
// window, the event loop and the shell's renderer, and the handler that runs it in the window loop in
// place of the game's.
#pragma once

#include "ov_app/shell/event_loop.hpp"
#include "ov_app/update/setup.hpp"
#include "ov_render/face/overlay.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ov_app {

// The finished decodes of the banner picture, in order, each taken once.
using BannerDecodes = std::function<std::vector<std::expected<update::Picture, std::string>>()>;

// `SetupModel`'s renderer over the shell's: ready once a frame finished on the GPU; the banner counts as
// loaded once it is handed over (its text and picture wait for the overlay, which draws them).
class SetupRendererBinding final : public update::SetupRenderer {
 public:
  explicit SetupRendererBinding(std::unique_ptr<ShellRenderer> renderer) : renderer_(std::move(renderer)) {}
  bool ready() const override { return renderer_->frame_completed(); }
  bool device_lost() const override { return renderer_->lost_report().has_value(); }
  std::uint32_t frame_counter() const override;
  std::optional<std::chrono::steady_clock::time_point> start_instant() const override {
    return renderer_->first_submission();
  }
  bool atlas_loaded() const override { return atlas_handed_; }
  void resize(std::uint32_t width, std::uint32_t height) override { renderer_->resize(width, height); }
  void clear_frame() override { renderer_->clear_frame(); }
  void load_atlas_picture(const update::Picture& picture) override;
  void interface_frame(const update::Banner& banner) override;
  // The last interface frame's quads: the title banner, its caption and bar.
  const ov_render::overlay::QuadList& interface_quads() const { return quads_; }

 private:
  std::unique_ptr<ShellRenderer> renderer_;
  ov_render::overlay::QuadList quads_;
  bool atlas_handed_ = false;
};

// The first-run window's loop handler.
class FirstRunHandler final : public LoopHandler, private update::SetupHost {
 public:
  FirstRunHandler(update::native::StartRequest request, std::shared_ptr<LoopProxy> proxy, BannerDecodes decodes,
                  RendererBuilder build_renderer = gpu_renderer_builder());
  void on_event(LoopEvent& event, ActiveLoop& loop) override;

  // The window showed "Starting…": the version switch follows the loop.
  bool switch_versions() const { return model_.started(); }
  // A renderer could not be built.
  bool failed() const { return failed_; }

 private:
  void create_renderer(std::uint32_t width, std::uint32_t height, std::uint64_t attempt) override;
  double scale_factor() const override { return window_ ? window_->scale_factor() : 1.0; }
  void request_redraw() override {
    if (window_) window_->request_redraw();
  }
  std::vector<std::expected<update::Picture, std::string>> run_decode_jobs() override { return decodes_(); }
  std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }

  std::shared_ptr<LoopProxy> proxy_;
  BannerDecodes decodes_;
  RendererBuilder build_renderer_;
  std::unique_ptr<ShellWindow> window_;  // declared before the model, so the model's renderer goes first
  update::SetupModel model_;
  bool failed_ = false;
};

}  // namespace ov_app
