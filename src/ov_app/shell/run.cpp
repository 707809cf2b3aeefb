#include "ov_app/shell/run.hpp"

#include "ov_app/shell/app.hpp"
#include "ov_app/game/flow/knight_place.hpp"
#include "ov_app/shell/event_loop.hpp"
#include "ov_app/shell/banner.hpp"
#include "ov_app/shell/first_run.hpp"
#include "ov_app/files/image_decode.hpp"
#include "ov_app/shell/logger.hpp"
#include "ov_app/update/native.hpp"
#include "ov_base/log.hpp"
#include "ov_platform/clock.hpp"
#include "ov_platform/crash.hpp"
#include "ov_update/layout.hpp"
#include "ov_update/plan.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>
#include <cstdlib>
#include <system_error>

namespace ov_app {
namespace {

using ov_base::LogLevel;

// The version label of crash reports: a build setting.
constexpr std::string_view kVersionLabel = "6 Dec 2026";

// The banner's decode for the first-run window: job 0 on the job pool, collected by the window's frames.
BannerDecodes banner_decodes() {
  auto queue = std::make_shared<files::image_decode::DecodeQueue>();
  const std::span<const std::uint8_t> png = banner::banner_png();
  std::uint64_t uncollected = 0;
  if (!png.empty()) {
    files::image_decode::spawn_decode_job(queue, 0, std::vector<std::uint8_t>(png.begin(), png.end()));
    uncollected = 1;
  }
  return [queue, uncollected]() mutable {
    std::vector<std::expected<update::Picture, std::string>> pictures;
    if (uncollected == 0) return pictures;
    for (files::image_decode::DecodeOutcome& outcome : files::image_decode::run_decode_jobs(*queue, uncollected)) {
      if (!outcome.result) {
        pictures.emplace_back(std::unexpected(std::move(outcome.result).error()));
        continue;
      }
      const std::span<const std::uint8_t> rgba = outcome.result->pixels.bytes();
      pictures.emplace_back(update::Picture{std::vector<std::uint8_t>(rgba.begin(), rgba.end()),
                                            outcome.result->width, outcome.result->height});
    }
    return pictures;
  };
}

// Ends the process after the state is dropped, at once with 0: the update thread (which may outlive the
// loop) and the job pool's workers (a ground-mesh or decode job may still run) are waited for by nothing, and
// the process's static objects they read must not be destroyed under them. Standard output is flushed first;
// the log writes through without a buffer.
[[noreturn]] void finish(const std::shared_ptr<update::native::UpdateSlot>&) {
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

StartMode start_mode(const std::filesystem::path& executable) {
  // The updater's recognition, with the executable's name of this platform.
  const std::optional<ov_update::InstallRoot> found = ov_update::find_install_root(executable);
  if (!found) return {};
  StartMode mode;
  mode.root = found->root;
  mode.version = found->running;
  mode.kind = ov_update::is_installed(found->root, found->running) ? StartMode::Kind::Installed
                                                                    : StartMode::Kind::FirstRun;
  return mode;
}

int run(std::string base_url, ov_update::PublicKey public_key) {
  ov_platform::mark_start();
  logger::install_logger();
  ov_platform::crash::install_hook();
  ov_platform::crash::set_version(kVersionLabel);

  auto loop = SdlEventLoop::create();
  if (!loop) {
    // Without a display there is nothing to report: no crash file, a line and exit code 1.
    ov_base::log(LogLevel::Error, kLogTarget, "event loop: {}", loop.error());
    if (!ov_base::log_enabled(LogLevel::Error, kLogTarget)) std::fprintf(stderr, "event loop: %s\n", loop.error().c_str());
    return 1;
  }

  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  const StartMode mode = error ? StartMode{} : start_mode(executable);

  std::optional<update::native::StartRequest> request;
  if (mode.kind != StartMode::Kind::Plain) {
    auto source = std::make_shared<update::native::UpdateSource>();
    source->base_url = std::move(base_url);
    source->public_key = public_key;
    request = update::native::StartRequest{mode.root, std::move(source),
                                          std::make_shared<update::native::UpdateSlot>(), mode.version};
    update::native::spawn_update_thread(*request);
  }

  if (mode.kind == StartMode::Kind::FirstRun) {
    std::shared_ptr<update::native::UpdateSlot> slot = request->slot;
    int code = 0;
    {
      FirstRunHandler handler(*request, (*loop)->proxy(), banner_decodes());
      (*loop)->run(handler);
      if (handler.failed()) code = 1;
      if (handler.switch_versions()) update::native::settle_versions(mode.root);
    }
    if (code != 0) std::_Exit(code);
    finish(slot);
  }

  std::shared_ptr<update::native::UpdateSlot> slot = request ? request->slot : nullptr;
  {
    App app;
    const std::string assets = mode.kind == StartMode::Kind::Installed
                                   ? (ov_update::version_dir(mode.root, mode.version) / "assets").string()
                                   : std::string("assets");
    start_app(app, (*loop)->proxy(), assets);
    if (mode.kind == StartMode::Kind::Installed) {
      app.update = request;
      app.install_root = mode.root;
      app.game.online.updater = request;
    }
    if (auto report = ov_platform::crash::read_report()) {
      app.game.crash.emplace();
      app.game.crash->report = std::move(*report);
    }
    if (request) app.game.update_slot = request->slot;
    AppHandler handler(app);
    (*loop)->run(handler);
    // A renderer that could not be built or kept: out at once, no version switch, nothing dropped.
    if (app.exit_with_failure) std::_Exit(1);
    // However the window was left, the knight played is found where he was the next time.
    play::flow::keep_place_at_exit(app.game, std::chrono::seconds(2));
    if (app.game.restart_into_update && app.update) update::native::settle_versions(app.update->root);
  }
  finish(slot);
}

}  // namespace ov_app
