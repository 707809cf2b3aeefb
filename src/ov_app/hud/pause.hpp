// This file defines the four full-screen overlays the HUD's frame step draws after the HUD: the online pause
// banner ("Paused by " and a name, a second line, and a "Resume the world" button for a player who may
// resume), the "Pause" word while the world is paused, the curtain notice (a fade over the screen with one line)
// and the phone hint ("Turn your phone sideways to play", with a turning phone). The banner's layout is a
// function of its own, `pause_banner`, since the play flow hit-tests its button with the same rectangles.
//
//   const PauseBannerLayout layout = pause_banner(ctx, pause);
//   draw_pause_banner(ctx, pause, layout);
//
// Sizes are HUD units (× the pixel scale p into pixels, texts × the text scale too), as in draw_hud.hpp.
// Main thread.
#pragma once

#include "ov_app/hud/party.hpp"
#include "ov_app/hud/rows.hpp"

#include <cstdint>
#include <string>

namespace ov_app::play::hud {

// The pause of an online game as the banner reads it.
struct PauseState {
  std::string by;      // the name of whoever paused
  std::string second;  // the line under the title
  bool paused = false;
  bool may_resume = false;
};

// The banner's state from the text of another member's pause: shown while that text is, with its name and
// sentence, and the resume button for the game's host. A text is copied only when it changed.
void pause_from_text(PauseState& pause, const party::PauseText& text);

// Where the banner and its button lie. kind 2: no banner; 1: with the resume button; 0: without it.
struct PauseBannerLayout {
  std::uint32_t kind = 2;
  float button_x = 0, button_y = 0, button_width = 0, button_height = 27.2f;
  float panel_x = 0, panel_y = 12, panel_width = 0, panel_height = 0;
  float second_size = 14;  // r: the second line's size, 9 to 14
};

// The banner's layout on the screen of `ctx` (its W, text scale and font): the panel at most W − 32 wide, the
// second line shrunk to fit down to size 9.
PauseBannerLayout pause_banner(const HudCtx& ctx, const PauseState& pause);
// Draws the banner of `layout` (nothing for kind 2).
void draw_pause_banner(HudCtx& ctx, const PauseState& pause, const PauseBannerLayout& layout);

// "Pause" at size 48 in the middle of the screen.
void draw_pause_word(HudCtx& ctx);

// The curtain notice: a line over a fade of the whole screen.
struct CurtainNotice {
  std::string text;
  float alpha = 0;  // held within 0..1; at 0.999 and above the step draws nothing of the HUD under it
};
inline constexpr float kCurtainCovers = 0.999f;
// The curtain's line: its baseline at this share of the screen's height, its letters at this size.
inline constexpr float kCurtainLine = 0.82f;
inline constexpr float kCurtainSize = 16.0f;
// Whether the curtain draws anything: its alpha, held within 0..1, is at least half a step of 255.
bool curtain_shown(const CurtainNotice& curtain);
void draw_curtain(HudCtx& ctx, const CurtainNotice& curtain);

// The phone's turn at clock `c` seconds: 0 upright, 1 on its side. It turns during 0.3 of every 2.4 s from a
// quarter into the period, then snaps back at the period's end.
float phone_turn(double clock);
// The phone hint over the whole screen at clock `clock`.
void draw_phone_hint(HudCtx& ctx, double clock);

}  // namespace ov_app::play::hud
