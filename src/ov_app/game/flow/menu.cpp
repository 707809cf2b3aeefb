#include "ov_app/game/flow/menu.hpp"

#include "ov_app/game/flow/knight_place.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/game/loading.hpp"
#include "ov_app/online/state.hpp"
#include "ov_app/game/online_frame.hpp"
#include "ov_app/online/pass.hpp"
#include "ov_app/sim_link/party.hpp"
#include "ov_app/play/flow_crash.hpp"
#include "ov_app/play/menus.hpp"
#include "ov_app/play/saves_profile.hpp"
#include "ov_app/ui/input.hpp"
#include "ov_app/screens/front_end/front_end.hpp"
#include "ov_app/screens/run_end/panel.hpp"
#include "ov_audio/voices.hpp"
#include "ov_base/log.hpp"
#include "ov_net/codec/messages.hpp"

#include <algorithm>
#include <vector>

namespace ov_app::play::flow {
namespace {

constexpr float kLoudest = 1.5f;
constexpr std::uint8_t kVoiceLineSound = 148;  // the sound bank's spoken line

// The local player's voice setting for member `id`, made at full volume and heard when there is none yet. It
// lives in the party, where voice playback reads each speaker's gain.
party::VoiceSetting& voice_of(party::Party& members, std::uint32_t id) {
  const auto found = std::ranges::find(members.voice, id, &party::VoiceSetting::id);
  if (found != members.voice.end()) return *found;
  return members.voice.emplace_back(party::VoiceSetting{.id = id, .gain = 1.0f, .muted = 0});
}

// The join link of the running online game on the clipboard. Whether it went there is the online state's, from
// which the joining step rebuilds the pause page's record each frame: it then says the link was copied.
void copy_join_link(GameState& game) {
  online::game::OnlineState* online = game.online.state.get();
  if (online == nullptr || !online->session.link || game.online.panel.code.empty()) return;
  const std::string link =
      online::game::join_link(online::game::servers_in_use(game.online).service, game.online.panel.code);
  online->link_copied = game.clipboard.set(link) ? 1 : 0;
}

// The knight creator's "Hear it": one strike shout in the voice the looks give, heard flat, as the player
// hears his own knight. Nothing without a sound output.
void hear_voice(GameState& game, const ov_rules::looks::Looks& looks) {
  std::optional<ov_audio::mixer_client::MixerClient>& sender = game.sound.sender;
  if (!sender || !sender->enabled) return;
  constexpr float kShoutGain = 0.8f * 0.56f;  // the player's own voice at the strike's gain
  const ov_audio::voices::VoiceParams p = ov_audio::voices::voice_params(saves::voice_code(looks));
  ov_audio::ring::PlayCommand c;
  c.law = {2.0f, 60.0f, 1.3f, 0};
  c.gain = kShoutGain;
  c.reverb_send = 0.08f;
  c.params = {1.0f, 0.0f, 1.0f, p.pitch, p.scale_one, p.scale_two, p.amount, p.scale_three};
  sender->send(kVoiceLineSound, c);
}

void resume(GameState& game, FrameOutcome& outcome, bool touch_began) {
  PlayState& play = game.play;
  close_menu(game);
  const auto device = game.input_gathered ? game.input.last_device : ov_platform::input::InputDevice::KeyboardMouse;
  if (touch_began || device != ov_platform::input::InputDevice::KeyboardMouse) {
    play.resume_pending = true;
  } else {
    play.pointer_captured = true;
    outcome.capture = 1;
  }
}

void send_crash(GameState& game) {
  if (!game.crash) return;
  if (!game.account.web) game.account.web = ov_platform::net::WebClient::start();
  send_crash_report(*game.crash, *game.account.web, game_service_base(), private_strings());
}

}  // namespace

void send_online(GameState& game, const ov_net::codec::ClientMessage& message) {
  if (online::game::OnlineState* online = game.online.state.get()) online::session::send(online->session, message);
}

void start_online_game(GameState& game, const account::Api& api, std::string knight_id,
                       online::game::JoinTarget target) {
  game.play.mode = AppMode::Loading;
  game.play.play_after_loading = true;
  game.play.pages.clear();
  // The game host keeps the knights of its worlds.
  game.saves.places.playing.reset();
  game::loading::restart_loading(game.loading, false);
  game.online.api = api;
  online::game::start_join(game, std::move(knight_id), std::move(target));
}

online::game::target::World world_target(const account::GameChoice& choice) {
  return {.id = choice.world_id, .name = choice.world_name};
}

void open_menu_page(GameState& game, MenuPage page) {
  game.play.pages.assign(1, page);
  game.play.pointer_captured = false;
  if (!game.menus) return;
  menus::Menus& m = *game.menus;
  m.front.stack.clear();
  ui::screens::front_end::apply_nav(m.front, m.tree,
                                    ui::screens::front_end::Nav::push(static_cast<ui::screens::front_end::FrontScreen>(page)));
}

void close_menu(GameState& game) {
  game.play.pages.clear();
  game.online.voice.mic_test = false;  // the settings' microphone test ends with the menu
  if (!game.menus) return;
  menus::Menus& m = *game.menus;
  m.front.stack.clear();
  m.front.screen_changed = false;
  ui::reset_interaction(m.tree);
  m.tree.hover.reset();
  m.drawn = false;
}

void show_run_end(std::optional<ui::screens::front_end::RunSummary>& shown,
                  const ui::screens::front_end::RunSummary& summary) {
  const bool same = shown && shown->won == summary.won && shown->wave == summary.wave &&
                    shown->kills == summary.kills && shown->seconds == summary.seconds;
  if (!same) {
    ov_base::log(ov_base::LogLevel::Info, kLogTarget, "run end: {} | Wave reached {} | Foes killed {} | Time {}",
                 summary.won ? "Victory" : "Game over", summary.wave, summary.kills,
                 ui::screens::run_end::run_time_text(summary.seconds));
  }
  shown = summary;
}

ui::screens::front_end::RunSummary run_summary(const ov_sim::run::Run& run) {
  ui::screens::front_end::RunSummary summary;
  summary.won = run.outcome == ov_sim::run::Outcome::Victory;
  if (run.last_result) {
    summary.wave = run.last_result->wave;
    summary.kills = run.last_result->kills;
    summary.seconds = run.last_result->time;
  } else {
    summary.kills = run.kills;
    summary.seconds = run.time;
  }
  return summary;
}

void run_menu_action(GameState& game, const MenuAction& action, FrameOutcome& outcome, bool touch_began) {
  switch (action.tag) {
    case 1:
      resume(game, outcome, touch_began);
      break;
    case 11:  // the world resumes with the game
      send_online(game, ov_net::codec::client::ResumeWorld{});
      game.play.local_pause = false;
      resume(game, outcome, touch_began);
      break;
    case 12: hear_voice(game, action.looks); break;
    case 16: send_online(game, ov_net::codec::client::Kick{action.member}); break;
    case 17: send_online(game, ov_net::codec::client::VoteOut{action.member}); break;
    case 18: send_online(game, ov_net::codec::client::CastVote{action.byte}); break;  // 1 yes, 0 no
    case 19: send_online(game, ov_net::codec::client::Listed{action.byte}); break;    // among the public games
    case 20: send_online(game, ov_net::codec::client::EndGame{}); break;              // for everyone
    case 21: copy_join_link(game); break;
    case 2:  // back to the title: a fresh view world behind it
      keep_knight_place(game, true);
      online::game::leave_online(game);
      close_menu(game);
      game.set_up_requested = true;
      break;
    case 3:
      keep_knight_place(game, true);
      online::game::leave_online(game);
      game.quit_requested = true;
      break;
    case 4:
      keep_knight_place(game, true);
      online::game::leave_online(game);
      game.quit_requested = true;
      game.restart_into_update = true;
      break;
    case 6:
      send_crash(game);
      break;
    case 7:
      if (game.crash) {
        game.crash->remove_file();
        game.crash.reset();
      }
      break;
    case 8:  // member choices do nothing without a party
      if (auto* members = game.play_world.get_resource_mut<party::Party>()) {
        std::vector<std::uint32_t>& hidden = members->chat_hidden;
        const auto found = std::ranges::find(hidden, action.member);
        if (found != hidden.end()) {
          std::swap(*found, hidden.back());
          hidden.pop_back();
        } else {
          hidden.push_back(action.member);
        }
      }
      break;
    case 9:
      if (auto* members = game.play_world.get_resource_mut<party::Party>()) {
        party::VoiceSetting& voice = voice_of(*members, action.member);
        voice.muted = voice.muted == 1 ? 0 : 1;
        voice.gain = std::clamp(voice.gain, 0.0f, kLoudest);
      }
      break;
    case 10:
      if (auto* members = game.play_world.get_resource_mut<party::Party>()) {
        voice_of(*members, action.member).gain = std::min(static_cast<float>(action.percent) / 100.0f, kLoudest);
      }
      break;
    default:  // nothing, or what only an online game does
      break;
  }
}

void update_step(GameState& game, UpdateFields& fields, update::native::UpdateSlot& slot) {
  using Kind = update::native::UpdateStatus::Kind;
  const update::native::UpdateStatus status = update::native::update_status(slot);
  fields.ready = status.kind == Kind::Ready;
  if (game.play.mode == AppMode::Play) return;
  fields.busy = false;
  switch (status.kind) {
    case Kind::Checking:
    case Kind::Downloading: {
      const std::uint64_t total = slot.bytes_total.load();
      const std::uint64_t done = std::min(slot.bytes_done.load(), total);
      fields.progress_text = update::format_download_progress(fields.progress, "Updating Ombrevel", done, total);
      fields.busy = true;
      break;
    }
    case Kind::Ready:
      fields.busy = true;
      if (!game.restart_into_update) {
        // The new version starts alone: the online game is left now, as the menu's restart leaves it.
        online::game::leave_online(game);
        game.quit_requested = true;
        game.restart_into_update = true;
      }
      break;
    case Kind::Failed:
      if (!fields.failure_seen && status.message) fields.failure_text = *status.message;
      break;
    case Kind::Current:
      break;
  }
  fields.failure_seen = status.kind == Kind::Failed;
}

}  // namespace ov_app::play::flow
