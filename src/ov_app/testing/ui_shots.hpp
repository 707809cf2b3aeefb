// This file defines the interface screens `tools/ui_shot` photographs and its test checks: each screen is
// built, laid out and drawn onto a quad list here, on the CPU, and names what its picture must show.
//
//   ov_app::testing::UiShot shot = ov_app::testing::ui_shot("kit", 1280, 720);
//   // shot.quads: the overlay quads to draw over a black window
//   // shot.fills: points whose colour is known (backdrops, panels); shot.texts: text rectangles and colours;
//   // shot.words: words a reader of the picture must find
//
// Screens: "kit" (every node kind in every state: hover, pressed, armed, focus ring, disabled, an edited field
// with selection and caret, a masked field, a scroll box with its bar, a tooltip, slots with icons, entries,
// the pad glyphs 0 to 16), "fade" (a cross-fade half way, t = 0.5) and "banner" (the first-run window's title
// banner with its progress bar), "hud" (the heads-up display with every piece of a normal frame), "hud-touch"
// (the same laid out for touch, with the touch buttons and a held stick, in a waves run), "hud-small" (the same on 800 × 450),
// "fallen" (the HUD's fallen screen), "wheel" (the emote wheel on horseback, one chosen), "message" (the
// showcase's message mode), "law" and "cell" (the HUD's records come from testing/hud_fixture.hpp), "map" and "map-edge" (the
// map screen over the sample world's map pictures, half explored, with the player inside or outside the map;
// testing/map_shot.hpp), "frame" (the HUD frame step's overlay over the sample town, persons speaking, another
// knight and two wolves: the frame test's frame; testing/talking_town.hpp), and the settings screen's pages "settings-display", "settings-sound" (a microphone
// test running), "settings-input" (a key capture under way and a notice), "settings-controls" (a controller
// first), "settings-access", "settings-gameplay" and "settings-short" (the Display page on an 800 × 480
// screen), the panel host's "talk", "shop-buy", "shop-sell", "stash", "board", "trader" and "barber", the items
// panel, the character sheet and the chat's "chat-open" and "chat-feed" (testing/panel_shots.hpp), and the front end's "title" (signed out, asking consent for the crash report),
// "title-in" (signed in, an update ready), "pause" (a party of four with a vote), "run-end", "games" (six public
// games) and "join" (a game with a level range and a knight above it), and the account
// screens "account-signin", "account-yours", "account-play" and "account-boards" (testing/account_shots.hpp).
// Every screen is drawn at
// pixel scale 1 over a window cleared to black.
#pragma once

#include "ov_app/ui/tree.hpp"
#include "ov_render/face/overlay.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::testing {

// A pixel whose colour the picture must hold (within a small tolerance).
struct FillCheck {
  std::string name;
  std::uint32_t x = 0, y = 0;
  std::array<std::uint8_t, 3> rgb{};
};

// A text node's rectangle in pixels and the colour its glyphs are drawn in.
struct TextCheck {
  std::string text;
  std::array<float, 4> rect{};  // x, y, width, height
  std::array<std::uint8_t, 3> rgb{};
  // The least share of the rectangle's pixels in that colour: glyphs of a plain line cover at least 2 %; a small
  // outlined type, whose thin strokes meet their outline, covers less.
  double least_share = 0.02;
};

// A picture written into an overlay layer before the screen is drawn: RGBA rows of w × 4 bytes at (x, y).
struct LayerPicture {
  std::uint32_t layer = 0;
  std::uint32_t x = 0, y = 0, w = 0, h = 0;
  std::vector<std::uint8_t> pixels;
};

struct UiShot {
  ov_render::overlay::QuadList quads;
  std::vector<LayerPicture> layers;
  std::vector<FillCheck> fills;
  std::vector<TextCheck> texts;
  std::vector<std::string> words;
};

// The screens by name, in the order `--list` prints them.
std::vector<std::string_view> ui_shot_names();

// The window size a screen is photographed at: 800 × 480 for "settings-short", 480 × 400 for "items-small",
// else 1280 × 720.
std::array<std::uint32_t, 2> ui_shot_size(std::string_view name);

// Builds screen `name` for a window of `width` × `height` pixels; an unknown name gives an empty shot.
UiShot ui_shot(std::string_view name, std::uint32_t width, std::uint32_t height);

// Fill checks inside the first `most` panels, list entries and buttons of a laid-out tree drawn at pixel scale 1 over
// the backdrop: panels of backdrop style 1 (the rimmed frame, its inner box #100D0A at alpha 240, checked 10
// units in), 2 (the framed panel, its inner fill #1A1410) and 7 (the solid sheet, #05060A), checked 6 units
// inside their top left corners, list entries at rest (#281E14, 4 units in at half their height) and plain
// (#2A2218) or primary (#4A3618) buttons at rest, neither hovered, pressed nor armed (4 units in). Each
// point lies inside its node's clip where no node drawn after it (other than a plain box or a space) nor the
// focus ring covers it. None while the tree cross-fades from another screen.
std::vector<FillCheck> panel_fills(const ui::tree::UiTree& t, std::size_t most = 4);

// The kit screen's tree, built and laid out for `width` × `height` with its interaction state set (what the
// benchmark draws).
void build_kit(ui::tree::UiTree& tree, float width, float height);

}  // namespace ov_app::testing
