/*
 * Runs the first-run window as a state machine driven by the loop's events. `resumed` asks the
 * host for a renderer, `renderer_arrived` takes it over, and from then on each `redraw` asks for
 * the next one until the window closes. A frame reads the update thread's status and byte counts
 * from the shared slot through `banner`, which also records that "Starting…" was reached. `redraw`
 * looks at that record only after drawing, so the text is on a frame before the loop ends.
 */
#include "ov_app/update/setup.hpp"

#include "ov_update/layout.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"

#include <fmt/format.h>

#include <cmath>

namespace ov_app::update {
namespace {

constexpr std::string_view kSetupTarget = "ov_app::update::setup";
// A renderer that is not ready this long after its start, and this many frames, is built again once.
constexpr std::chrono::seconds kReadyWait{8};
constexpr std::uint32_t kReadyFrames = 60;

}  // namespace

double interface_scale(double logical_width, double logical_height) {
  // The tighter side decides: 2560 x 1440 gives min(2, 2) = 2 and a scale of 2^0.75, about 1.68,
  // while 2560 x 720 gives min(2, 1) = 1 and stays at 1.
  double s = std::min(logical_width / 1280.0, logical_height / 720.0);
  if (std::isnan(logical_height / 720.0)) s = logical_width / 1280.0;
  return s > 1.0 ? std::pow(s, 0.75) : 1.0;
}

SetupModel::SetupModel(SetupHost& host, native::StartRequest request, native::ThreadStarter starter)
    : host_(host), request_(std::move(request)), starter_(starter) {}

void SetupModel::resumed(std::uint32_t width, std::uint32_t height) {
  if (window_) return;
  window_ = true;
  width_ = width;
  height_ = height;
  host_.create_renderer(width_, height_, attempt_);
}

Control SetupModel::renderer_arrived(std::expected<std::unique_ptr<SetupRenderer>, std::string> outcome) {
  if (!outcome) {
    ov_base::log(ov_base::LogLevel::Error, kSetupTarget, "renderer: {}", outcome.error());
    return Control::Exit;
  }
  renderer_ = std::move(*outcome);
  // The window may have been resized while the renderer was being built, when `resized` could only
  // store the size, so the stored size is applied here.
  renderer_->resize(width_, height_);
  host_.request_redraw();
  return Control::Continue;
}

void SetupModel::resized(std::uint32_t width, std::uint32_t height) {
  width_ = width;
  height_ = height;
  if (renderer_) renderer_->resize(width, height);
}

void SetupModel::activated() {
  // Any other status is ignored, so a click can't start a second run beside one still going or
  // after one that is done.
  if (native::update_status(*request_.slot).kind != native::UpdateStatus::Kind::Failed) return;
  progress_.clear();
  native::spawn_update_thread(request_, starter_);
}

void SetupModel::collect_decodes() {
  auto decodes = host_.run_decode_jobs();
  if (decodes.empty()) return;
  // Only the last finished decode counts.
  auto& last = decodes.back();
  // A failed last decode is logged and leaves `picture_` as it was, even if an earlier decode in
  // the same batch succeeded.
  if (!last) {
    ov_base::log(ov_base::LogLevel::Error, kSetupTarget, "atlas: {}", last.error());
    return;
  }
  picture_ = std::move(*last);
}

// Needs a renderer; `redraw` tests for one first. A lost device counts at once, but a renderer
// that isn't ready must pass both limits: 59 frames after 10 seconds is not enough, nor are 100
// frames after 5 seconds. Without a start time it is left to go on.
bool SetupModel::needs_rebuild() const {
  if (renderer_->device_lost()) return true;
  if (renderer_->ready() || renderer_->frame_counter() < kReadyFrames) return false;
  const auto start = renderer_->start_instant();
  return start && host_.now() - *start >= kReadyWait;
}

Banner SetupModel::banner() {
  Banner banner;
  const double scale_factor = host_.scale_factor();
  banner.logical_width = width_ / scale_factor;
  banner.logical_height = height_ / scale_factor;
  banner.scale = interface_scale(banner.logical_width, banner.logical_height);
  const std::uint64_t total = request_.slot->bytes_total.load();
  // The thread may have moved on between the two loads, so done is capped at the total: 9 MB of 4
  // MB shows as 4 of 4. With a total of 0 this also makes done 0.
  const std::uint64_t done = std::min(request_.slot->bytes_done.load(), total);
  banner.fraction = total == 0 ? 0.0 : std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
  const native::UpdateStatus status = native::update_status(*request_.slot);
  switch (status.kind) {
    case native::UpdateStatus::Kind::Checking:
    case native::UpdateStatus::Kind::Downloading:
      banner.text = format_download_progress(progress_, kSetupLabel, done, total);
      banner.show_bar = true;
      return banner;
    case native::UpdateStatus::Kind::Current:
      banner.text = "The game\u2019s files aren\u2019t published yet. Try again later.";
      return banner;
    case native::UpdateStatus::Kind::Ready:
      banner.text = "Starting\u2026";
      banner.show_bar = true;
      banner.fraction = 1.0;
      started_ = true;
      return banner;
    case native::UpdateStatus::Kind::Failed:
      // Only this case reads `message`, which may be null for the other kinds. The message brings
      // its own full stop: "Boom." becomes "Boom. Click to try again."
      banner.text = fmt::format("{} {}.", *status.message, "Click to try again");
      progress_.clear();
      return banner;
  }
  ov_base::fatal("UpdateStatus with an unknown kind");
}

Control SetupModel::redraw() {
  // Decodes are collected even while there is no renderer, so a picture that is finished early
  // waits in `picture_`, which is kept for a rebuilt renderer too.
  collect_decodes();
  if (renderer_ && window_) {
    if (needs_rebuild()) {
      // The old renderer is destroyed before the new one is asked for, and frames draw nothing
      // until that arrives. If the second one also needs a rebuild, nothing is drawn or requested
      // for it, but redraws go on.
      if (attempt_ == 0) {
        attempt_ = 1;
        renderer_.reset();
        host_.create_renderer(width_, height_, attempt_);
      }
    } else if (!renderer_->ready()) {
      renderer_->clear_frame();
    } else {
      // Loaded before the frame is drawn, so the marker below is removed only after a frame that
      // had the picture.
      if (!renderer_->atlas_loaded() && picture_) renderer_->load_atlas_picture(*picture_);
      renderer_->interface_frame(banner());
      if (!starting_cleared_ && renderer_->atlas_loaded()) {
        // Set before the removal is tried, so a failure is logged once and not again on every
        // frame.
        starting_cleared_ = true;
        if (auto removed = ov_update::remove_marker(request_.root, "starting"); !removed) {
          ov_base::log(ov_base::LogLevel::Warn, kSetupTarget, "starting mark: {}", removed.error().text);
        }
      }
    }
  }
  if (started_) return Control::Exit;
  host_.request_redraw();
  return Control::Continue;
}

}  // namespace ov_app::update
