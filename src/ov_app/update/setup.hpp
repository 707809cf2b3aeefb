// This file defines the first-run download window's behaviour, `SetupModel`: what each window event does,
// and what one frame shows while the update thread installs the running version's own files. The window
// and the renderer stand behind two small interfaces, `SetupHost` and `SetupRenderer`, so that the window's
// decisions (status texts, progress, scale, retry, "Starting…" then close, the `starting` marker, the one
// renderer rebuild) are tested over fakes; the real window binds them to the renderer.
//
//   SetupModel model(host, request);       // before the loop; the banner picture is being decoded
//   model.resumed(1280, 720);              // the loop resumes: asks the host for a renderer
//   model.renderer_arrived(std::move(r));  // the renderer's outcome
//   if (model.redraw() == Control::Exit) { if (model.started()) settle_versions(root); }
#pragma once

#include "ov_app/update/native.hpp"
#include "ov_app/update/progress.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::update {

// Decoded RGBA pixels.
struct Picture {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// What the banner shows in one interface frame.
struct Banner {
  double logical_width = 0;
  double logical_height = 0;
  double scale = 1;  // the interface scale
  std::string text;
  bool show_bar = false;
  double fraction = 0;  // 0 to 1
};

// The renderer operations the window uses.
class SetupRenderer {
 public:
  virtual ~SetupRenderer() = default;
  virtual bool ready() const = 0;        // while false, only cleared frames are drawn
  virtual bool device_lost() const = 0;
  virtual std::uint32_t frame_counter() const = 0;
  virtual std::optional<std::chrono::steady_clock::time_point> start_instant() const = 0;
  virtual bool atlas_loaded() const = 0;
  virtual void resize(std::uint32_t width, std::uint32_t height) = 0;  // zero sizes ignored
  virtual void clear_frame() = 0;
  virtual void load_atlas_picture(const Picture& picture) = 0;
  // Draws the title banner into the overlay, then records and presents an interface-only frame.
  virtual void interface_frame(const Banner& banner) = 0;
};

// The window's services.
class SetupHost {
 public:
  virtual ~SetupHost() = default;
  // Starts building a renderer for the window; its outcome comes back through `renderer_arrived`.
  virtual void create_renderer(std::uint32_t width, std::uint32_t height, std::uint64_t attempt) = 0;
  virtual double scale_factor() const = 0;
  virtual void request_redraw() = 0;
  // The finished decodes of the banner picture, in order.
  virtual std::vector<std::expected<Picture, std::string>> run_decode_jobs() = 0;
  virtual std::chrono::steady_clock::time_point now() const = 0;
};

// Whether the window's loop goes on.
enum class Control : std::uint8_t { Continue, Exit };

// The label of the first-run window's progress text.
inline constexpr std::string_view kSetupLabel = "Downloading the game";

// The state and decisions of the first-run window (`SetupState` and `setup_window`).
class SetupModel {
 public:
  // `starter` starts the retry's update thread (nullptr: the platform's); tests pass their own.
  SetupModel(SetupHost& host, native::StartRequest request, native::ThreadStarter starter = nullptr);

  // The loop resumed with the window's inner size: asks for a renderer the first time.
  void resumed(std::uint32_t width, std::uint32_t height);
  // The renderer's outcome: a renderer is kept and a redraw asked for; an error ends the loop.
  Control renderer_arrived(std::expected<std::unique_ptr<SetupRenderer>, std::string> outcome);
  void resized(std::uint32_t width, std::uint32_t height);
  // Enter or a left click: starts a new run, but only after a failure.
  void activated();
  // One frame; `Exit` right after the frame that showed "Starting…".
  Control redraw();

  // The window showed "Starting…": after the loop the version switch starts the new version.
  bool started() const { return started_; }
  bool starting_cleared() const { return starting_cleared_; }
  std::uint64_t renderer_attempt() const { return attempt_; }
  bool has_renderer() const { return renderer_ != nullptr; }

 private:
  void collect_decodes();
  bool needs_rebuild() const;
  Banner banner();

  SetupHost& host_;
  native::StartRequest request_;
  native::ThreadStarter starter_;
  std::unique_ptr<SetupRenderer> renderer_;
  bool window_ = false;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint64_t attempt_ = 0;  // 1 once the renderer was rebuilt; rebuilt only while 0
  ProgressText progress_;
  std::optional<Picture> picture_;
  bool started_ = false;
  bool starting_cleared_ = false;
};

// The interface scale of a window of this logical size: s = min(width / 1280, height / 720), s^0.75 when
// above 1, else 1.
double interface_scale(double logical_width, double logical_height);

}  // namespace ov_app::update
