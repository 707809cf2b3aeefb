// This file defines the HUD build, `draw_hud`: once a frame it draws the heads-up display over the game from
// this frame's `HudFrame` and the run's `HudState`, appending overlay quads in a fixed order (later pieces lie
// over earlier ones):
//
//    1 the damage vignette                      9 action bar, coin purse, quick item
//    2 message mode: the message line, no more  10 skill rows (the experience bars)
//    3 touch controls (the frame's buttons and  11 run line, region banner, headline, feed lines
//      stick, in touch-layout units × scale)    12 the law display (law.hpp)
//    4 foe plates, 5 name tags (tags_draw.hpp)  13 party rows
//    6 chat on touch: straight on to 14         14 fallen screen, channel, wheel or prompt
//    7 crosshair or hit marker                  15 info lines and the voice mark
//    8 health and stamina bars, heal numbers
//
// Units: positions and sizes are HUD units, multiplied by the pixel scale p into pixels; a text of nominal
// size n is drawn at n × text scale × p. A snapped quad has its corner × p rounded (halves away from zero) and
// its sides × p rounded and at least one pixel. Colours are written (R, G, B, A); alpha(f) = rnd(255 ×
// clamp(f, 0, 1)), NaN 0.
//
// What the records are called here (the HUD's names for the play flow's records, docs/ui.md): the hurt flash
// is `hurt.hit_flash`, the hit marker time `hurt.hit_time` with its kill mark `hurt.hit_mark`, the health bar
// flash `hurt.amount_time`, the trail `hurt.trail`, the heal numbers `hurt.amounts`; the feed lines, the
// headline and the region banner are the feed's lines, banner and danger notice; the skill rows are the
// experience bars (appear = `alpha`, progress = `shown`); the party rows are the roster; the run line is the
// camps' count of the status values.
#pragma once

#include "ov_app/hud/frame.hpp"
#include "ov_app/hud/hud_state.hpp"
#include "ov_app/hud/rows.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ov_app::play::hud {

// Draws the HUD; `screen` is the screen's size in pixels, `touch_scale` the pixels per touch-layout unit.
void draw_hud(HudCtx& ctx, const HudState& hud, const HudFrame& frame, std::array<float, 2> screen,
              HudScratch& scratch, float touch_scale = 1.0f);

// Pieces the tables check on their own.
// The vignette's strength: min(0.4 t + 0.3, 0.8) while held on t seconds, else the hurt flash.
float vignette_strength(double vignette_time, double hurt_flash);
// The bars' frame widths: health clamp(0.22 W, 160, 300) + 6, stamina clamp(0.18 W, 130, 240) + 6.
std::array<float, 2> bar_widths(float width);
// The colour of an action slot's icon (packed), by the selection, the sheath and the stamina at hand.
std::uint32_t slot_icon_colour(const ActionSlot& slot, bool selected, bool sheathed, double stamina);
// The heal number's text: "+12" for 12.3.
std::string heal_text(double amount);
// A skill row's gain: one decimal below 10 ("+2.5", "+10.0" for 9.96), else whole ("+10").
std::string gain_text(double gain);
// The run line of a waves run in phase 0 (fighting: "Wave 3 of 10 · 1 foe left") or 1 (between waves: "First
// wave in 5 s", "Wave 3 cleared · next in 5 s"), written into `out`.
void run_line(const WavesRun& run, std::uint8_t phase, std::string& out);
// The outcome banner's summary: "Wave 7 · 31 killed · 62:05".
void outcome_summary(const WavesRun& run, std::string& out);
// The wheel's diameter min(0.86 H, 0.86 W, 400), the label of item `index` (clockwise from the top) of the emote
// wheel (kind 0) or the call wheel (1), and whether an emote may be made on horseback (not "Sit", "Dance", "Bow").
float wheel_diameter(float width, float height);
std::string_view wheel_label(std::uint8_t kind, std::size_t index);
bool emote_allowed_mounted(std::size_t index);
// The atlas icon of touch button kind `kind` (0 sword … 17 mic).
std::size_t touch_icon(std::uint8_t kind);
// The fallen screen's wake button label and body text.
std::string wake_label(const std::optional<std::string>& place);
std::string fallen_body(const std::optional<std::string>& pack);

}  // namespace ov_app::play::hud
