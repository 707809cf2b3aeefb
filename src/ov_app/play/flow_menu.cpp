/*
 * Applies the action a menu page returned to the game's state, and turns the updater's progress
 * into what the menus show. Neither function quits, captures the pointer or restarts by itself:
 * they set flags in `GameState` and `FrameOutcome` for their caller. `update_step` is meant to run
 * repeatedly, and `failure_seen` and `restart_into_update` carry over between calls so that a
 * failure or a finished update is acted on once.
 */
#include "ov_app/play/flow_menu.hpp"

#include "ov_app/app.hpp"
#include "ov_app/play/flow_crash.hpp"

#include <algorithm>

namespace ov_app::play::flow {
namespace {

constexpr float kLoudest = 1.5f;

// Finds the member's entry or appends one at full volume. The reference is into a vector, so it
// holds only until the next entry is added.
MemberVoice& voice_of(PartyChoices& party, std::uint32_t id, bool muted) {
  const auto found = std::find_if(party.voices.begin(), party.voices.end(),
                                  [&](const MemberVoice& v) { return v.id == id; });
  if (found != party.voices.end()) return *found;
  return party.voices.emplace_back(MemberVoice{.id = id, .volume = 1.0f, .muted = muted});
}

void close_menu(GameState& game, FrameOutcome& outcome, bool touch_began) {
  PlayState& play = game.play;
  play.pages.clear();
  // With no input gathered yet, the device counts as keyboard and mouse and the pointer is
  // captured at once.
  const auto device = game.input_gathered ? game.input.last_device : ov_platform::input::InputDevice::KeyboardMouse;
  if (touch_began || device != ov_platform::input::InputDevice::KeyboardMouse) {
    play.resume_pending = true;
  } else {
    play.pointer_captured = true;
    outcome.capture = 1;
  }
}

// The web client is started on first need and kept in `account`, since the pending answer outlives
// this call.
void send_crash(GameState& game) {
  if (!game.crash) return;
  if (!game.account.web) game.account.web = ov_platform::net::WebClient::start();
  send_crash_report(*game.crash, *game.account.web, game_service_base(), private_strings());
}

}  // namespace

void run_menu_action(GameState& game, const MenuAction& action, FrameOutcome& outcome, bool touch_began) {
  PartyChoices& party = game.party_choices;
  switch (action.tag) {
    case 1:
    case 11:  // resume: offline only the closing
      close_menu(game, outcome, touch_began);
      break;
    case 3:
      game.quit_requested = true;
      break;
    case 4:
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
    case 8: {
      const auto found = std::find(party.first_ids.begin(), party.first_ids.end(), action.member);
      if (found != party.first_ids.end()) {
        // Swapping with the last entry avoids shifting the rest but doesn't keep the order: taking
        // 3 out of 3, 4, 5 leaves 5, 4.
        std::swap(*found, party.first_ids.back());
        party.first_ids.pop_back();
      } else {
        party.first_ids.push_back(action.member);
      }
      break;
    }
    case 9: {
      MemberVoice& voice = voice_of(party, action.member, false);
      voice.muted = !voice.muted;
      voice.volume = std::clamp(voice.volume, 0.0f, kLoudest);
      break;
    }
    case 10:
      // 40 percent gives 0.4, and 180 is held at 1.5. The mute is left as it was.
      voice_of(party, action.member, false).volume = std::min(static_cast<float>(action.percent) / 100.0f, kLoudest);
      break;
    default:  // nothing, or what only an online game does
      break;
  }
}

void update_step(GameState& game, UpdateFields& fields, update::native::UpdateSlot& slot) {
  using Kind = update::native::UpdateStatus::Kind;
  const update::native::UpdateStatus status = update::native::update_status(slot);
  // Set before the return below, so it stays current during play, while the rest waits until play
  // is left.
  fields.ready = status.kind == Kind::Ready;
  if (game.play.mode == AppMode::Play) return;
  fields.busy = false;
  switch (status.kind) {
    case Kind::Checking:
    case Kind::Downloading: {
      const std::uint64_t total = slot.bytes_total.load();
      // The two counters are loaded separately, so the done count is held to the total that was
      // read.
      const std::uint64_t done = std::min(slot.bytes_done.load(), total);
      fields.progress_text = update::format_download_progress(fields.progress, "Updating Ombrevel", done, total);
      fields.busy = true;
      break;
    }
    case Kind::Ready:
      fields.busy = true;
      // The flag doubles as the mark that the exit was already asked for, so a quit request
      // cleared elsewhere isn't raised again.
      if (!game.restart_into_update) {
        game.quit_requested = true;
        game.restart_into_update = true;
      }
      break;
    case Kind::Failed:
      // The text is taken only on the first step that sees the failure; if it is cleared
      // afterwards, the same failure doesn't bring it back.
      if (!fields.failure_seen && status.message) fields.failure_text = *status.message;
      break;
    case Kind::Current:
      break;
  }
  fields.failure_seen = status.kind == Kind::Failed;
}

}  // namespace ov_app::play::flow
