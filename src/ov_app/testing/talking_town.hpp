// This file defines the talking town, a game in play over the sample town for the HUD frame's tests and
// screenshots: `start_town_game` puts the sample town's game (ov_app/testing/sample_town_game.hpp) into a set
// up game with the camera at the knight's eye looking down the street; `stage_meeting` then turns the camera
// along a line the town leaves clear, sets another knight 4 m ahead on it saying "Well met" and two wolves
// 8 m ahead either side of it. `meeting_shot` is the screenshot "frame": the HUD frame step's whole overlay
// of the meeting four frames of 0.1 s in, the bubble faded in, with the spoken line and the tag as its words.
// There a townsman 5 m ahead and 1.2 m to the left says the line, since a knight's own tag is drawn over
// his bubble and the word reader would read neither.
#pragma once

#include "ov_app/app.hpp"
#include "ov_app/testing/ui_shots.hpp"
#include "ov_render/frame_input.hpp"

#include <cstdint>
#include <string_view>

namespace ov_app::testing {

// The speaker's and the wolves' simulation ids, and the spoken line.
inline constexpr std::uint32_t kMeetingKnight = 900001;
inline constexpr std::uint32_t kMeetingWolves = 900002;  // and the next
inline constexpr std::uint32_t kMeetingTownsman = 900004;
inline constexpr std::string_view kMeetingLine = "Well met";

// Builds `game`'s play world over `data_root` (a folder that need not exist), in play over the sample town
// ten frames in, with `input`'s camera at the knight's eye for a display of `aspect` (width / height).
void start_town_game(GameState& game, ov_render::FrameInput& input, std::string_view data_root, float aspect);

// Stages the meeting in a game `start_town_game` made: the camera turned, the other knight and his line
// (the townsman's when `townsman_speaks`), the two wolves (foes).
void stage_meeting(GameState& game, ov_render::FrameInput& input, float aspect, bool townsman_speaks = false);

UiShot meeting_shot(std::uint32_t width, std::uint32_t height);

}  // namespace ov_app::testing
