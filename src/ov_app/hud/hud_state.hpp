// This file defines `HudState`, the play flow's share of the HUD: every record the frame's HUD stages fill
// (the feed with its banner and danger notice, the travel caption, the experience bars, the hurt feedback, the
// fallen overlay and screen texts, the party's rows and pause texts, the status values, the online lines) and
// the panel host's state. The HUD and the panels draw from it; the records live for the run.
#pragma once

#include "ov_app/hud/fallen.hpp"
#include "ov_app/hud/feed.hpp"
#include "ov_app/hud/frame.hpp"
#include "ov_app/hud/hurt.hpp"
#include "ov_app/hud/party.hpp"
#include "ov_app/hud/status.hpp"
#include "ov_app/hud/tags.hpp"
#include "ov_app/hud/xp.hpp"
#include "ov_app/screens/panels.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::play::hud {

// A waves run as the run line and the outcome banner read it; the phase is the status values' `waves_phase`.
struct WavesRun {
  std::uint32_t wave = 0;
  std::uint32_t total = 0;  // 0: open-ended
  std::uint32_t foes_left = 0;
  double countdown = 0.0;  // seconds to the next wave
  bool before_first = false;
  std::uint8_t outcome = 2;  // 2 none; else bit 0 set a victory, clear a defeat
  double run_time = 0.0;     // seconds
  std::uint32_t final_wave = 0;
  std::uint32_t killed = 0;
  double restart_countdown = 0.0;
  bool restart_pending = false;
};

// The channel display while a timed activity runs: a title, a hint row and an optional progress bar.
struct ChannelDisplay {
  std::uint8_t activity = 255;  // 255: none shown
  std::string title;
  bool warning = false;  // the title in red
  std::vector<PromptPiece> hint;
  std::uint32_t progress_shown = 0;  // 0: no bar
  float progress = 0.0f;            // not held within 0..1
};

// The emote or call wheel while the wheel input is held; the play flow chooses, the HUD draws.
struct Wheel {
  std::uint64_t open = 2;  // 2 closed; 0 open, nothing chosen; 1 open with `chosen`
  std::uint64_t chosen = 0;
  std::uint8_t kind = 0;  // 0 the emote wheel, 1 the call wheel
  bool mounted = false;
  std::uint8_t input_kind = 0;  // 0 keyboard and mouse, 1 gamepad, 2 touch
};

struct HudState {
  feed::Feed feed;
  feed::Caption caption;
  xp::XpBars xp;
  hurt::HurtFeedback hurt;
  fallen::FallenOverlay fallen;
  std::optional<std::string> pack_words;  // on the fallen screen, while the pack lies where the knight fell
  std::optional<std::string> wake_place;  // where the knight will wake
  party::Roster roster;
  party::PauseText paused;
  // The pause menu's line and whether the host is offered to resume another member's pause, filled once a
  // frame before the in-game menu runs; the member list they are read from is kept only for its storage.
  std::string pause_line;
  bool other_paused = false;
  std::vector<party::MemberView> pause_members;
  status::StatusValues status;
  WavesRun waves;
  ChannelDisplay channel;
  Wheel wheel;
  status::OnlineLines online;
  tags::NameTags tags;  // rebuilt by the frame step every frame
  ui::screens::panels::PanelHost panels;
  // Read by the HUD build alone: how long the damage vignette has been held on (0 off), the two info lines,
  // the notice at the top and whether the player's voice is going out.
  double vignette_time = 0.0;
  std::string info_line1;
  std::string info_line2;
  std::string top_notice;
  bool voice_active = false;
  // The frame statistics the frame step takes from each new frame report: the stamp of the last one taken,
  // the sum of their frame times (milliseconds) and how many were taken.
  std::uint64_t frame_stamp = 0;
  double frame_time_sum = 0.0;
  std::uint64_t frame_count = 0;
  // The overlays drawn after the HUD: the online pause banner's state (the frame step's copy of the pause
  // text) and the phone hint with its clock. The curtain notice is the travel caption (`caption`) at its fade.
  PauseState pause;
  bool phone_hint = false;
  double phone_clock = 0.0;
  // The frame sync's HUD record and the HUD build's scratch, kept only for their storage.
  HudFrame frame;
  HudScratch scratch;
};

}  // namespace ov_app::play::hud
