// This file defines the front end's records: the screens it shows (`FrontScreen`), the navigation a screen
// asks for in one frame (`Nav`), the one result a frame hands the play flow (`MenuAction`), the screen stack
// with each entry's remembered scroll and focus (`ScreenEntry`), what the host tells the front end each frame
// (`HostFlags`), the device's own progress (`LocalProgress`) and `FrontEnd`, the state the application keeps
// beside the play flow's between frames.
//
// Screens drawn by other areas (the account pages, the play choices, the new-world form, the leaderboards)
// come in through `PageHost`: the front end hands such a page the frame and reads back its navigation and
// action. Without a host those screens show a bare page with the footer's "Back".
#pragma once

#include "ov_app/account/lookups.hpp"
#include "ov_app/screens/pause/panel.hpp"
#include "ov_app/screens/settings/state.hpp"
#include "ov_app/screens/waves_setup/build.hpp"
#include "ov_rules/looks.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::ui::screens::front_end {

enum class FrontScreen : std::uint8_t {
  Main = 0, Play = 1, NewKnight = 2, Looks = 3, NewWorld = 4, WavesOnline = 5, RunEnd = 6, Pause = 7,
  Settings = 8, SignIn = 9, SignUp = 10, Forgot = 11, Reset = 12, Link = 13, Account = 14, ChangeEmail = 15,
  ChangePassword = 16, DeleteAccount = 17, Offer = 18, Members = 19, Games = 20, Game = 21, Boards = 22,
};

// The account pages: `SignIn` to `Offer`.
constexpr bool is_account_page(FrontScreen s) {
  const auto v = static_cast<std::uint8_t>(s);
  return v >= 9 && v <= 18;
}

enum class NavKind : std::uint8_t { None = 0, Back = 1, Push = 2, Replace = 3, BackTwice = 4 };

// One frame's navigation; `screen` counts for `Push` and `Replace`.
struct Nav {
  NavKind kind = NavKind::None;
  FrontScreen screen = FrontScreen::Main;
  static Nav back() { return {NavKind::Back, FrontScreen::Main}; }
  static Nav push(FrontScreen s) { return {NavKind::Push, s}; }
  static Nav replace(FrontScreen s) { return {NavKind::Replace, s}; }
  static Nav back_twice() { return {NavKind::BackTwice, FrontScreen::Main}; }
};

// What the play flow is asked to do; the tags are listed in docs/ui.md.
enum class MenuTag : std::uint8_t {
  Nothing = 0, Resume = 1, LeaveGame = 2, Quit = 3, RestartUpdate = 4, OpenDownload = 5, SendCrash = 6,
  DiscardCrash = 7, ToggleChat = 8, ToggleVoice = 9, VoiceVolume = 10, ResumeWorld = 11, HearVoice = 12,
  NewGame = 13, OpenWaves = 14, JoinGame = 15, Kick = 16, VoteOut = 17, Vote = 18, SetListed = 19,
  EndForAll = 20, CopyLink = 21, ResetCreator = 22, ChooseLooks = 23, ResetCreatorNew = 24,
};

struct MenuAction {
  MenuTag tag = MenuTag::Nothing;
  std::uint8_t flag = 0;       // Vote, SetListed
  std::uint16_t volume = 0;    // VoiceVolume, in hundredths
  std::uint32_t player = 0;    // ToggleChat, ToggleVoice, VoiceVolume, Kick, VoteOut
  ov_rules::looks::Looks looks{};  // HearVoice

  // Equal tags, and for the tags that carry one, equal payloads.
  friend bool operator==(const MenuAction& a, const MenuAction& b);
};
inline MenuAction action(MenuTag tag) { return MenuAction{tag}; }

struct ScreenEntry {
  FrontScreen screen = FrontScreen::Main;
  double scroll = 0;       // the screen's scroll offset when it was left
  std::uint64_t scroll_key = 0;  // the scroll box it belongs to; 0 none
  std::uint64_t focus = 0;  // the focused node's key when it was left; 0 none
};

// What the host program tells the front end each frame.
enum class DownloadOffer : std::uint8_t { Windows = 0, Linux = 1, None = 2 };
enum class CrashState : std::uint8_t { Consent = 0, Sending = 1, Sent = 2, Failed = 3, None = 255 };
struct HostFlags {
  bool quit_allowed = true;
  bool update_ready = false;
  DownloadOffer download = DownloadOffer::None;
  CrashState crash = CrashState::None;
  std::uint8_t input_mode = 0;  // 2 touch
};

// This device's own knights and worlds, for the offer to bring them into the account.
struct LocalProgress {
  bool has_knight = false;
  std::vector<bool> worlds_with_progress;  // one flag a local world: it holds progress
};

// A finished run of attack waves, filled by the play flow.
struct RunSummary {
  bool won = false;
  std::uint32_t wave = 0;
  std::uint32_t kills = 0;
  double seconds = 0;
};

// The game the join screen asks the play flow to join (action `JoinGame`).
struct JoinRequest {
  std::string code;       // normalised, without the dash
  std::string knight_id;  // the knight chosen on the join screen
  std::string name;       // the game's name
  friend bool operator==(const JoinRequest&, const JoinRequest&) = default;
};

// The members screen's state: the world (filled by the play choices before the screen is pushed), the typed
// knight name, the selected member and the screen's message.
struct WorldMembersState {
  std::string world_id;
  std::string world_name;
  std::string name;
  std::uint64_t selected = 0;
  std::optional<std::string> message;
};

// What the pause screen is told of the game besides its panel.
struct PauseView {
  bool world_paused = false;  // paused by the local player
  bool other_paused = false;  // the local player hosts and another member holds the world still
};

// One frame of a page drawn elsewhere.
struct PageFrame;
class PageHost {
 public:
  virtual ~PageHost() = default;
  // Builds and handles `frame.screen` for one frame; sets `frame.nav` and `frame.action` as the page decides.
  virtual void page(PageFrame& frame) = 0;
};

struct FrontEnd {
  std::vector<ScreenEntry> stack;  // the last entry is the screen shown
  bool screen_changed = false;
  bool sign_in_offered = false;
  std::optional<std::string> pending_code;  // a game's code waiting for the player to sign in
  std::optional<std::string> title_notice;
  bool creator_reset_request = false;
  bool last_reset_new = false;  // the creator's last reset made a fresh knight (action 24)
  // The creator reset asked for this frame (ResetCreator, ResetCreatorNew or ChooseLooks), for the page host
  // that keeps the creator; Nothing once it is done.
  MenuTag creator_reset = MenuTag::Nothing;
  std::string join_code;        // the join screen's typed code
  account::JoinLookup join;     // the join screen's lookup of a code
  std::optional<std::uint32_t> picked_game;  // the public list's row picked last
  std::optional<JoinRequest> join_request;    // left by "Join" for the play flow
  WorldMembersState members;
  std::optional<waves_setup::NewWavesState> waves;  // the waves game being set up; made on first show
  std::optional<RunSummary> run;
  pause::PausePanel pause;
  PauseView pause_view;
  settings::SettingsScreen settings;
  std::shared_ptr<PageHost> pages;  // the account pages, play choices, new world and leaderboards
  std::string scratch;
};

}  // namespace ov_app::ui::screens::front_end
