/*
 * Starts the game shell and answers the loop's events. `start_app` builds the world, asks for the
 * stored files, sets up the game, the account and the menus, and then resets the shell's fields;
 * after that `on_event` passes each event to its handler. The first resume opens the window,
 * starts the audio and asks for a renderer, whose outcome is handled later as a `RendererBuilt`
 * event. The handlers share `App`, above all `wake_deadline`: while it is set, a frame waits for
 * the pacer and `Redraw` events are ignored.
 */
#include "ov_app/shell/app.hpp"

#include "ov_app/account/lookups.hpp"
#include "ov_app/account/service_url.hpp"
#include "ov_app/game/online_frame.hpp"
#include "ov_app/play/flow_crash.hpp"
#include "ov_app/play/menus.hpp"
#include "ov_app/play/saves_places.hpp"
#include "ov_app/game/play_world.hpp"
#include "ov_app/shell/draw_frame.hpp"
#include "ov_base/log.hpp"
#include "ov_devices/error_box.hpp"
#include "ov_platform/logging.hpp"
#include "ov_platform/net/web.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <cstdlib>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <span>
#include <utility>

namespace ov_app {
namespace {

using ov_base::LogLevel;

// The front-end menus over the account client: the service's address (the environment's, else the build's),
// trusting the root that OV_SERVICE_ROOT names besides the usual ones.
play::menus::Menus make_menus(const AccountStart& start) {
  ov_platform::net::WebSettings settings;
  const char* root = std::getenv(account::kServiceRootVariable);
  // `getenv` returns null for an unset variable, and a string view must not be made from null,
  // hence the `nullopt`.
  settings.tls = account::service_tls_settings(root == nullptr ? std::nullopt : std::optional<std::string_view>(root));
  auto web = std::make_shared<ov_platform::net::WebClient>(ov_platform::net::WebClient::start(settings));
  account::Account client =
      account::start_account(start.storage, start.keychain, account::Api{start.base_url, std::nullopt, std::move(web)});
  play::menus::Menus menus = play::menus::start_menus(std::move(client), std::string(play::flow::game_service_base()));
  const char* games = std::getenv(play::menus::kGamesUrlVariable);
  // Holds a copy of `settings`, since the function may be called after `make_menus` has returned;
  // each call starts a separate client.
  play::menus::set_game_lookups(menus, games == nullptr ? std::string() : std::string(games), [settings] {
    return std::make_shared<ov_platform::net::WebClient>(
        ov_platform::net::WebClient::start(account::lookup_settings(settings)));
  });
  return menus;
}

// The first resume's audio: the mixer leaves the game state as the output thread's render function, the
// thread opens the chosen device (or the default) and the main thread waits for its answer. A failed start
// leaves the game silent. The device listing starts either way.
void start_audio_output(App& app) {
  sound_files::SoundState& sound = app.game.sound;
  if (!sound.mixer) return;  // no audio engine in this state
  // The lambda owns the mixer from here on, so it lives as long as the render function, and code
  // on the main thread must not use `sound.mixer` afterwards.
  ov_platform::audio::RenderFn render = [mixer = std::move(sound.mixer)](std::span<float> stereo,
                                                                           std::uint32_t rate) {
    mixer->render(stereo, rate);
  };
  // Set before the outcome is known, because the mixer is handed away even when the start fails.
  sound.engine_handed = true;
  std::expected<ov_platform::audio::AudioOut, ov_platform::audio::AudioOutError> started =
      app.start_audio(sound.settings.output, std::move(render));
  if (started) {
    app.game.audio_out = std::make_unique<ov_platform::audio::AudioOut>(std::move(*started));
    // A plain pointer into the object that `audio_out` owns; it must be changed whenever
    // `audio_out` is replaced or cleared.
    sound.output = app.game.audio_out.get();
    sound.output_open = true;
  } else {
    ov_base::log(LogLevel::Warn, "ov_app::sound", "{}: the game is silent", to_string(started.error()));
  }
  app.watch_devices(sound.listing);
}

void resumed(App& app, ActiveLoop& loop) {
  // A resume with the window still open changes nothing.
  if (app.window) return;
  app.window = loop.create_window("Ombrevel");
  if (app.make_input && app.window->sdl() != nullptr) {
    app.input = std::make_unique<ov_platform::input::Input>(app.window->sdl());
  }
  query_refresh_rate(app);
  // Kept apart from the window test, so that a window created again later does not start the audio
  // a second time.
  if (!app.resumed) {
    app.resumed = true;
    start_audio_output(app);
  }
  const auto [width, height] = app.window->inner_size();
  app.width = width;
  app.height = height;
  // Needs the window and the size read just above. The result is taken up in `renderer_built`.
  app.build_renderer(*app.window, app.width, app.height, app.adapter_attempt, *app.proxy);
}

// The pacer's wake for frame n: the loop's `PacerWake` with n, posted from the pacer's thread; dropped once
// the loop has ended.
ov_vendor::latency::pacer::WakeCallback pacer_wake(const std::shared_ptr<LoopProxy>& proxy) {
  // The copied `shared_ptr` keeps the proxy alive for as long as the pacer can call, whatever
  // happens to `app.proxy`. The frame number is what `user_event` compares with the awaited one.
  return [proxy](std::uint64_t frame) { proxy->post(PacerWake{frame}); };
}

void renderer_built(App& app, RendererBuilt& built, ActiveLoop& loop) {
  // A failed build ends the program: the failure flag is set and the player is told before the
  // loop is asked to exit.
  if (!built.outcome) {
    ov_base::log(LogLevel::Error, kLogTarget, "renderer: {}", built.outcome.error());
    app.exit_with_failure = true;
    app.error_box(cannot_draw_text(built.outcome.error()));
    loop.exit();
    return;
  }
  ov_platform::log_with_uptime("renderer ready");
  std::unique_ptr<ShellRenderer> renderer = std::move(*built.outcome);
  // Uses the size `App` holds now, which can differ from the one passed when the build was asked
  // for.
  renderer->resize(app.width, app.height);
  renderer->start_pacer(false, pacer_wake(app.proxy));
  // A deadline left from the old renderer's pacer would keep `Redraw` events from having an
  // effect.
  app.wake_deadline.reset();
  app.renderer.reset();  // the old one goes before the new one takes the device
  app.renderer = std::move(renderer);
  app.applied_vsync = 2;
  if (app.window) app.window->request_redraw();
}

void user_event(App& app, AppEvent& event, ActiveLoop& loop) {
  if (auto* wake = std::get_if<PacerWake>(&event)) {
    // Only the wake for the awaited frame counts. With 8 awaited, a late wake for 7 is dropped,
    // and so is one that arrives after the deadline was cleared.
    if (app.wake_deadline && wake->generation == app.awaited_generation) {
      app.wake_deadline.reset();
      loop.wait();
      schedule_next_frame(app, loop);
    }
    return;
  }
  if (std::holds_alternative<Redraw>(event)) {
    // With a wake pending the request is dropped, since the wake, or the deadline passing, leads
    // to the next frame.
    if (!app.wake_deadline && app.window) app.window->request_redraw();
    return;
  }
  // `RendererBuilt` must be the only kind left here; `std::get` throws on any other, so a new kind
  // of event needs its own branch above.
  renderer_built(app, std::get<RendererBuilt>(event), loop);
}

void new_events(App& app, const NewEvents& event, ActiveLoop& loop) {
  if (event.cause != StartCause::ResumeTimeReached) return;
  if (app.wake_deadline) {
    // The timer fired before the deadline, so the wake may still come and the wait goes on.
    if (app.now() < *app.wake_deadline) return;
    // The pacer's wake never came: the program's own pacing takes over for the rest of the run.
    app.wake_deadline.reset();
    if (app.renderer) {
      // Gives a name only when there was a pacer to give up. The restart passes `true`, where
      // `renderer_built` passes `false`.
      if (const std::optional<std::string> name = app.renderer->take_pacer()) {
        ov_base::log(LogLevel::Warn, "ov_render::pacing",
                     "low latency: {}'s wake never came: our own pacing for the rest of the session", *name);
        app.renderer->start_pacer(true, pacer_wake(app.proxy));
      }
    }
  }
  // Reached by a plain timer as well as by a missed wake: the loop waits for events again and the
  // redraw request keeps frames coming.
  loop.wait();
  if (app.window) app.window->request_redraw();
}

}  // namespace

void query_refresh_rate(App& app) {
  if (!app.window) return;
  const std::optional<float> hz = app.window->refresh_rate();
  // A missing rate and one of 1 Hz or less both end as no rate: 0 becomes `nullopt`, 59.94 is
  // kept.
  app.refresh_rate = hz && *hz > 1.0f ? hz : std::nullopt;
  app.game.graphics.refresh_hz = app.refresh_rate;  // the frame sync's render rate and frame generation
}

// The renderer and the input were made from the window, so they go before it. Spelling this out
// keeps the order independent of how the members are declared.
App::~App() {
  renderer.reset();
  input.reset();
  window.reset();
}

double App::ms_since_reference() const {
  return std::chrono::duration<double, std::milli>(now() - reference).count();
}

std::string cannot_draw_text(std::string_view reason) {
  return fmt::format("Ombrevel cannot draw: {}.\nUpdate the graphics driver and start the game again.", reason);
}

void reset_shell_fields(App& app, std::shared_ptr<LoopProxy> proxy) {
  app.renderer.reset();
  app.input.reset();
  app.install_root.reset();
  // `ms_since_reference` counts from this moment.
  app.reference = app.now();
  app.previous_frame.reset();
  app.pacing = FramePacing{};
  app.proxy = std::move(proxy);
  app.no_renderer_reason.reset();
  app.wake_deadline.reset();
  app.window.reset();
  app.width = 0;
  app.height = 0;
  app.adapter_attempt = 0;
  app.last_forced_redraw = kNeverForced;
  app.refresh_budget = 600;
  app.device_lost_once = false;
  app.exit_with_failure = false;
  app.was_fullscreen = false;
  app.occluded = false;
  app.start_logged = false;
  app.applied_vsync = 2;
  // A box set by the caller beforehand is kept; only an empty one gets the platform's.
  if (!app.error_box) app.error_box = [](std::string_view text) { ov_platform::error_box(text); };
}

void start_app(App& app, std::shared_ptr<LoopProxy> proxy, std::string_view asset_root) {
  GameState& game = app.game;
  build_play_world(game, asset_root);
  StartReads& reads = game.reads;
  reads.storage = ov_platform::storage::Storage::start();
  reads.graphics = reads.storage->read("graphics.txt");
  reads.audio = reads.storage->read("audio.txt");
  reads.profile = reads.storage->read("profile.txt");
  reads.places = reads.storage->read(play::saves::kPlacesFile);
  reads.settings = reads.storage->read("settings.txt");
  reads.keys = reads.storage->read("keys.txt");
  game.graphics.storage = reads.storage;
  // `exchange` moves the read to its reader and leaves `nullopt` behind, so it has one owner. The
  // profile and places reads stay in `reads`.
  game.graphics.read.blob = std::exchange(reads.graphics, std::nullopt);
  game.settings_files.storage = reads.storage;
  game.settings_files.settings.blob = std::exchange(reads.settings, std::nullopt);
  game.settings_files.keys.blob = std::exchange(reads.keys, std::nullopt);
  game.sound.settings_read = {"audio.txt", std::exchange(reads.audio, std::nullopt)};
  game.sound.migration_storage = reads.storage;
  game.sound.settings_storage = reads.storage;
  // The new game behind the menus, now that the settings files are asked for.
  game::set_up_game(game);

  AccountStart& account = game.account;
  // A separate storage object, not the one the settings files are read through.
  account.storage = ov_platform::storage::Storage::start();
  account.web = ov_platform::net::WebClient::start();
  account.base_url = account::service_base_from_environment(std::nullopt);
  account.keychain = ov_platform::keychain::start();
  // The account client reads the stored session and the offered list itself.
  game.menus = std::make_shared<play::menus::Menus>(make_menus(account));
  // A local stand-in's game host (scripts/play's), trusted as its account service is.
  if (const char* socket = std::getenv(online::game::kGameSocketVariable)) {
    const char* games = std::getenv(play::menus::kGamesUrlVariable);
    const char* transport = std::getenv(online::game::kGameTransportVariable);
    game.online.servers = online::game::stand_in_servers(
        socket, games == nullptr ? std::nullopt : std::optional<std::string_view>(games),
        transport == nullptr ? std::nullopt : std::optional<std::string_view>(transport));
    const char* root = std::getenv(account::kServiceRootVariable);
    game.online.open_link = online::game::platform_links(
        account::service_tls_settings(root == nullptr ? std::nullopt : std::optional<std::string_view>(root)));
  }
  app.menu_cap = menu_cap_from(std::getenv(kMenuCapVariable));

  reset_shell_fields(app, std::move(proxy));
}

// Drops the renderer and records the reason, but does not stop the loop itself; that is left to
// the code that reads `no_renderer_reason`.
void no_renderer(App& app, std::string_view reason) {
  ov_base::log(LogLevel::Error, kLogTarget, "no renderer, the game ends: {}", reason);
  app.renderer.reset();
  app.no_renderer_reason = std::string(reason);
}

// The handlers get the event by reference and may move from it, as `renderer_built` does with the
// renderer, so an event can be delivered only once.
void on_event(App& app, LoopEvent& event, ActiveLoop& loop) {
  if (auto* started = std::get_if<NewEvents>(&event)) {
    new_events(app, *started, loop);
  } else if (auto* window_event = std::get_if<WindowEvent>(&event)) {
    on_window_event(app, *window_event, loop);
  } else if (auto* user = std::get_if<AppEvent>(&event)) {
    user_event(app, *user, loop);
  } else {
    resumed(app, loop);
  }
}

}  // namespace ov_app
