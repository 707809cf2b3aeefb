// This file defines the talking town, a game in play over the sample town for the HUD frame's tests and
// screenshots: `start_town_game` puts the sample town's game (ov_app/testing/sample_town_game.hpp) into a set
// up game with the camera at the knight's eye looking down the street; `stage_meeting` then poses the town's
// persons through the people presenter, turns the camera along a line the town leaves clear and from which
// the most posed persons can be seen, sets another knight 4 m ahead on it and two wolves 8 m ahead either side
// of it, has up to three of the persons in sight speak, and puts a chat line and the frame rate over the HUD.
// `step_meeting` draws one frame of the HUD frame step's whole overlay; the frame test records the fourth
// frame's overlay calls, and `meeting_shot` (the screenshot "frame") is that same fourth frame, whose picture
// must show the nearest person's line, the knight's tag and the chat line. The knight himself says nothing:
// his tag is drawn over his bubble, and the word reader would read neither.
#pragma once

#include "ov_app/game/game_state.hpp"
#include "ov_app/testing/ui_shots.hpp"
#include "ov_render/face/renderer.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ov_app::testing {

// The other knight's and the wolves' simulation ids, and the persons' lines, the nearest's first.
inline constexpr std::uint32_t kMeetingKnight = 900001;
inline constexpr std::uint32_t kMeetingWolves = 900002;  // and the next
inline constexpr std::array<std::string_view, 3> kMeetingLines = {"Well met", "Fresh bread", "Mind the cart"};
// Over the HUD: a party member's chat line in the chat's feed ("Aude: The gate shuts at dusk") and the
// frame-rate readout as the first info line (`showFps` on).
inline constexpr std::string_view kMeetingChatName = "Aude";
inline constexpr std::string_view kMeetingChat = "The gate shuts at dusk";
inline constexpr std::string_view kMeetingInfo = "60 fps \u00b7 16.7 ms";

// Builds `game`'s play world over `data_root` (a folder that need not exist), in play over the sample town
// ten frames in, with `input`'s camera at the knight's eye for a display of `aspect` (width / height).
void start_town_game(GameState& game, ov_render::FrameInput& input, std::string_view data_root, float aspect);

// Stages the meeting in a game `start_town_game` made: the town posed about the knight, the camera turned,
// the other knight, the two wolves (foes) and the persons' lines. Returns how many persons speak (1 to 3;
// stops the program when none is in sight).
std::size_t stage_meeting(GameState& game, ov_render::FrameInput& input, float aspect);

// One frame of the staged meeting onto `quads` (emptied first) for a display of `display` pixels: the
// bubbles aged by 0.1 s, the chat panel's feed built as the play flow builds it, then the HUD frame step's
// drawing. The bubbles fade in by their age and their sight
// line: the fourth frame shows them whole.
void step_meeting(GameState& game, const ov_render::FrameInput& input, ov_render::overlay::QuadList& quads,
                  std::array<std::uint32_t, 2> display);
inline constexpr int kMeetingFrames = 4;

UiShot meeting_shot(std::uint32_t width, std::uint32_t height);

}  // namespace ov_app::testing
