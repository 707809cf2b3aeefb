// This file defines `PlayState`, the play flow's share of the game state: the application mode and the menu
// page stack, the frame-to-frame flags of the flow (pause, hold, controls, pointer capture, start-up), the
// player's look angles, the presentation fields the tick phase fills from the views, and the camera's state
// with the pose it leaves for the frame sync. Every field lives for the run; the flow rebuilds the rest of its
// values each frame.
#pragma once

#include "ov_app/play/camera.hpp"
#include "ov_app/hud/hud_state.hpp"
#include "ov_app/controls/settings.hpp"
#include "ov_base/fatal.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/records/entity_view.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_app::play {

// The application's mode while a game world exists.
enum class AppMode : std::uint8_t { Loading, Menu, Play };

// A page of the front-end menu or the in-game menu, in the front end's order of its screens.
enum class MenuPage : std::uint8_t {
  Main, Play, NewKnight, Looks, NewWorld, WavesOnline, RunEnd, Pause, Settings, SignIn, SignUp, Forgot, Reset,
  Link, Account, ChangeEmail, ChangePassword, DeleteAccount, Offer, Members, Games, Game, Boards,
};
inline constexpr std::size_t kMenuPageCount = 23;

inline std::string_view mode_name(AppMode mode) {
  switch (mode) {
    case AppMode::Loading: return "Loading";
    case AppMode::Menu: return "Menu";
    case AppMode::Play: return "Play";
  }
  ov_base::fatal("no such value {}", static_cast<int>(mode));
}
inline std::string_view page_name(MenuPage page) {
  static constexpr std::array<std::string_view, kMenuPageCount> kNames = {
      "Main", "Play", "NewKnight", "Looks", "NewWorld", "WavesOnline", "RunEnd", "Pause", "Settings", "SignIn",
      "SignUp", "Forgot", "Reset", "Link", "Account", "ChangeEmail", "ChangePassword", "DeleteAccount", "Offer",
      "Members", "Games", "Game", "Boards"};
  const auto at = static_cast<std::size_t>(page);
  if (at >= kNames.size()) ov_base::fatal("no such value {}", static_cast<int>(page));
  return kNames[at];
}

// The flow's state kept from frame to frame.
struct PlayState {
  AppMode mode = AppMode::Loading;
  std::vector<MenuPage> pages;  // the menu page stack, top last
  bool menu_shown = false;      // the stack holds a page (set by the screens stage each frame)
  bool play_after_loading = false;  // leave `Loading` for `Play` rather than `Menu`
  std::uint32_t menu_frames = 0;    // frames shown in `Menu` since it was entered (the menus' stand-in reads it)
  // The last (mode, top page) pair logged as a screen change; none before the first frame.
  std::optional<std::pair<AppMode, std::optional<MenuPage>>> last_screen;
  std::string last_panel = "panel: None";  // the last panel line logged (panels_play's `log_panel`)
  std::string_view last_play_screen = "None";  // the last screen over play logged (the flow's `play_screen_log`)
  // The player's talk, as the panels stage last saw it, was face to face (not through a door) with its person
  // within the talk's reach: a talk that then ends with him out of reach ended because he walked off.
  bool talk_in_reach = false;

  double play_clock = 0.0;  // seconds, += dt every frame
  bool profile_loaded = false;
  bool local_pause = false;
  bool held_world = false;     // this frame's hold flag, read by commands issued outside the tick
  bool last_controls = false;  // the last frame's controls flag
  bool resume_pending = false;
  bool pointer_captured = false;
  double controls_pause_timer = 0.0;  // seconds
  // The pointer was left free last frame for the pause banner's "Resume the world" button (the flow's
  // `banner_frees_pointer`).
  bool banner_pointer = false;
  std::uint8_t last_capture_sent = 2;  // 2 not yet sent, else 0 release or 1 capture
  bool start_caption = false;
  bool single_step = false;  // one tick asked for while a menu holds an offline game

  double look_yaw = 0.0;  // radians; the action input turns them
  double look_pitch = 0.0;

  // Filled by the tick phase from the views.
  bool player_absent = false;
  bool riding = false;
  bool horse_about = false;
  std::uint8_t mount_state = 2;  // the mount's state; 2 with none
  std::optional<ov_sim::view::EntityView> mount;
  ov_sim::view::EntityView shown_view;  // the player's entity view as this frame shows it
  std::vector<ov_sim::events::Event> frame_events;  // this frame's tick and command events
  // The events of commands issued after a frame's notices and panels had read its events (the panels' talk,
  // trade and board commands, the items screen's and the sheet's): read with the next frame's.
  std::vector<ov_sim::events::Event> late_events;

  CameraState camera;
  // The frame-rate readout, counted every frame; its text is the HUD's first info line. The GPU timing is
  // sampled once per frame number it names (0: none sampled yet).
  settings::FpsReadout fps;
  std::uint64_t fps_gpu_frame = 0;
  hud::HudState hud;  // the HUD's records and the panels, filled after the ticks
};

}  // namespace ov_app::play
