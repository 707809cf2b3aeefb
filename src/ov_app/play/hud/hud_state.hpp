// This file defines `HudState`, the play flow's share of the HUD: every record the frame's HUD stages fill
// (the feed with its banner and danger notice, the travel caption, the experience bars, the hurt feedback, the
// fallen overlay and screen texts, the party's rows and pause texts, the status values, the online lines) and
// the panel host's state. The HUD and the panels draw from it; the records live for the run.
#pragma once

#include "ov_app/play/hud/fallen.hpp"
#include "ov_app/play/hud/feed.hpp"
#include "ov_app/play/hud/frame.hpp"
#include "ov_app/play/hud/hurt.hpp"
#include "ov_app/play/hud/party.hpp"
#include "ov_app/play/hud/status.hpp"
#include "ov_app/play/hud/tags.hpp"
#include "ov_app/play/hud/xp.hpp"
#include "ov_app/ui/screens/panels.hpp"

#include <optional>
#include <string>

namespace ov_app::play::hud {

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
  std::string pause_line;
  bool other_paused = false;
  status::StatusValues status;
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
  // The frame sync's HUD record and the HUD build's scratch, kept only for their storage.
  HudFrame frame;
  HudScratch scratch;
};

}  // namespace ov_app::play::hud
