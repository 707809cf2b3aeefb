// This file defines the character sheet's place in the play frame. While the sheet is open (the play flow's
// screen toggles open and close it by the sheet key, K by default), `sheet_frame` reads the knight's
// experience, gear and looks from the simulation, remakes the sheet's texts when a total changed, turns the
// knight by the right stick or a drag, has the frame sync paint him turning and breathing in the sheet's large
// portrait slot (screens/sheet/figure.hpp), builds the sheet over the window (the knight with the helmet switch,
// the title, the skills with their bars, the attributes and what they give, the titles within reach and a
// line of help), hands the frame's input to it, sends the helmet switch's command and closes the sheet on its
// close button, Escape or the pad's back and View buttons. The frame sync draws it over the HUD
// (`draw_sheet`). Main thread only.
//
// `refresh_sheet`, `build_sheet` and `step_sheet` are the frame's parts over plain records, so that tests and
// the screenshot tool drive them without a game:
//
//   refresh_sheet(screen, {.gear = &gear, .curve = &curve, .base_health = 100, .base_mana = 50, .looks = &looks});
//   const SheetStep step = step_sheet(screen, ui::UiInput{input, 1.0f, dt}, {1280, 720}, kKeyboard, &portraits);
//   if (step.helmet) { /* command ShowHelmet with p1 = *step.helmet */ }
#pragma once

#include "ov_app/game/flow/screens.hpp"
#include "ov_app/screens/items.hpp"
#include "ov_app/ui/input.hpp"
#include "ov_app/ui/portrait.hpp"
#include "ov_devices/input.hpp"
#include "ov_render/face/overlay.hpp"
#include "ov_rules/items.hpp"
#include "ov_rules/looks.hpp"
#include "ov_rules/progress.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::play::sim_host {
struct SimHost;
}  // namespace ov_app::play::sim_host

namespace ov_app::play::sheet_play {

// The input methods, as the items screen numbers them.
using ui::screens::items::kKeyboard;
using ui::screens::items::kPad;
using ui::screens::items::kTouch;

// The sheet's help paragraph.
inline constexpr std::string_view kHelp =
    "Skills rise by use against foes: the sword and shield for Melee, the bow for Ranged, spells for their school, "
    "and healing foe-dealt wounds for Nature.";

// What the sheet reads of the knight this frame. A missing gear (between simulations) keeps the last texts
// and figure; missing looks keep the helmet switch as it is.
struct SheetSource {
  const ov_rules::items::Gear* gear = nullptr;
  const ov_rules::progress::ProgressTable* curve = nullptr;  // none: the texts are left as they are
  double base_health = 0.0;
  double base_mana = 0.0;
  const ov_rules::looks::Looks* looks = nullptr;
  std::optional<std::uint8_t> weapon{};  // the selected weapon (`ov_sim::fighting::kWeapon*`); none: the sword
};

// The look tiers of the five pieces the knight wears, as the kit dresses him: armour, sword, shield, bow and
// staff, each its item's tier (0 plain or an empty place).
std::array<std::uint8_t, 5> worn_tiers(const ov_rules::items::Gear& gear);

// What the knight holds with `weapon` selected: the sword in his right hand and the shield on his left arm
// (each when worn), the bow upright in his left hand, or, with a spell page, his staff, glowing in its own
// colour. Nothing for an empty place.
std::vector<ui::portrait::HeldItem> held_items(const ov_rules::items::Gear& gear, std::optional<std::uint8_t> weapon);

// Remakes the texts when an experience total changed, the figure's worn tiers and held items from what the
// knight wears and holds, and, when his looks differ from those seen last in any byte, takes them and sets
// the helmet switch from them.
void refresh_sheet(flow::SheetScreen& screen, const SheetSource& source);

// Whether the sheet lays out compact: the window (interface units) at most 480 high.
bool compact(std::array<float, 2> root);

// The panel's width for a window `root_width` wide: 800 (860 compact) at most, the window less 24, never
// under 280.
float panel_width(float root_width, bool compact);

// Builds the sheet's tree over a window of `root` interface units for input method `method`; the knight's
// picture is the sheet's large slot of `portraits` (none, or a slot not painted yet: an empty place of the
// picture's size).
// The panel always fits the window's height: on a window too short for the whole sheet ("main" taller than
// what the head, the hint and the margins leave of it less 8 above and under) the knight and the rows scroll
// between the head and the hint.
void build_sheet(flow::SheetScreen& screen, std::array<float, 2> root, std::uint8_t method,
                 ui::portrait::PortraitState* portraits);

// What one frame of the open sheet chose.
struct SheetStep {
  std::optional<std::uint8_t> helmet;  // the helmet switch was clicked: show (1) or hide (0) it
  bool close = false;                  // the sheet closes
};

// One frame of the open sheet: advances its clock, turns the knight by the right stick (beyond 0.2) or by a
// pointer drag begun on his picture, asks the frame sync for his figure at that turn and clock (its answer
// kept in `figure_result`), builds the tree, hands it the input, flips the helmet switch on a click and closes
// on the close button, Escape or the pad's B, or the pad's View button. Closing clears the open flag and the
// tree's hover, focus and scroll, and lets the figure's slot go.
SheetStep step_sheet(flow::SheetScreen& screen, const ui::UiInput& input, std::array<float, 2> root,
                     std::uint8_t method, ui::portrait::PortraitState* portraits);

// One frame of the character sheet in play; nothing while it is closed, outside play or without input.
// `pixel_scale` is the window pixels per interface unit; `window` the window size in pixels; `dt` the frame's
// time step in seconds.
void sheet_frame(GameState& game, sim_host::SimHost& host, const ov_platform::input::InputFrame* input,
                 std::array<float, 2> window, float pixel_scale, double dt);

// Draws the open sheet's tree laid out by the last `sheet_frame` onto `overlay`.
void draw_sheet(const GameState& game, ov_render::overlay::QuadList& overlay, float pixel_scale);

}  // namespace ov_app::play::sheet_play
