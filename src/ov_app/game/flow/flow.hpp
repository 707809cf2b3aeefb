// This file defines the play flow's frame, `run`: the body of the in-game frame that the game step calls
// once a displayed frame while a game world exists. In order it keeps the play clock, the play focus, the hold,
// the interface holds and the portrait state (a touch screen held upright), the menu's stand-in and the screen
// log, decides whether the player's controls drive the knight, runs the screens over play (the map, the items
// screen, the sheet), the tick phase (fixed ticks of the simulation host) and the panels, leaves `Loading` once
// the game may be entered, asks for the pointer capture, turns the frame's events into rumble and camera shake,
// refills the player's shown view and moves the camera; last it leaves the shell the run state (by the mode) and
// the menu-open and pause-menu flags. What it asks of the game step comes back in `FrameOutcome`.
//
// The tick's input record is made from the frame's input in one place, `tick_record`.
#pragma once

#include "ov_app/controls/hud_layout.hpp"
#include "ov_app/play/saves_places.hpp"
#include "ov_app/play/state.hpp"
#include "ov_app/frame/quality.hpp"
#include "ov_devices/input.hpp"
#include "ov_rules/looks.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/resources.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::play::flow {

inline constexpr std::string_view kLogTarget = "ov_app::play::flow";

// The flow's answer to the game step for one frame.
struct FrameOutcome {
  std::uint32_t ticks = 0;  // simulation ticks run this frame
  std::uint8_t request = 0xff;  // the graphics request's kind (`controls::kCustomRequest` ..); 0xff none
  quality::QualityKnobs knobs{};  // of a custom request
  std::uint8_t level = 0;         // of a preset request
  std::uint8_t upscaler = 0xff;  // 0xff no change
  std::uint8_t framegen = 0xff;  // 0xff no change
  std::uint8_t capture = 2;      // 2 no change, 0 release the pointer, 1 capture it
  std::uint8_t dynamic = 2;      // 2 no change
  std::uint8_t graphics_changed = 0;
};

// Runs one frame; `input` is null when the shell gathered no input this frame.
FrameOutcome run(GameState& game, double dt, const ov_platform::input::InputFrame* input, float width,
                 float height);

// What the views (ascending by id) show of the player's riding: the play state's riding flag, mount and mount
// state, and whether a horse stands about that no one rides, which is also what puts the call-horse button
// among the touch controls.
void riding_from_views(PlayState& play, hud_layout::TouchState& touch, std::span<const ov_sim::view::EntityView> views,
                       std::uint32_t player);

// The player's input record for one tick: from the player's controls while `controls` holds (consuming the
// presses, so that a press reaches one tick), else the neutral record. Both carry `player`. While the knight
// lies fallen (the camera's death fall runs), the use key pressed or held also sets the record's `confirm`: the
// fallen screen's answer, to wake elsewhere.
ov_sim::resources::PlayerInput tick_record(GameState& game, std::uint32_t player, bool controls);

// What a local game is started with: the chosen knight's looks (none: drawn from the player's id), the
// chosen world's rules (none: the base options), which knight of which account's world it is (none: a game
// whose knight's place is not kept between runs) and the knight's name (empty: none known).
struct LocalGame {
  std::optional<ov_rules::looks::Looks> looks{};
  std::optional<ov_sim::WorldOptions> options{};
  std::optional<saves::PlaceKey> place{};
  std::string name{};
};

// Starts a local exploration game on this machine: the feed's next game (the chosen rules, else the base
// options) with the chosen knight, where he was left in an earlier run of the world when he was kept there,
// play after loading. The menus' own games are joined on the game host (menu.hpp, `start_online_game`); a flow
// without menus (a test's) starts its game here.
void start_local_game(GameState& game, const LocalGame& chosen = {});

// The frame's event list as its ticks find it: the late events of the last frame (commands issued after its
// notices had read its events), then the events of the commands this frame issued before its ticks (the map's),
// in that order. The late list is left empty.
void open_frame_events(PlayState& play);

// "screen: Play None", "screen: Menu Some(Main)".
std::string screen_line(AppMode mode, std::optional<MenuPage> top);

}  // namespace ov_app::play::flow
