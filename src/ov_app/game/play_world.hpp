// This file defines `build_play_world`, the one construction of the play world at start-up: the world with
// its resources, job lanes and asset readers, the camera focus, and the play schedule, placed in the game
// state with every other field at its start. The steps run in a fixed order, each one module's set-up
// (`play_world_steps` lists them); the steps of modules still to come leave their place empty.
#pragma once

#include "ov_app/game/game_state.hpp"

#include <span>
#include <string_view>

namespace ov_app {

// The camera focus's start: at (2704, 60, -208), chunk (42, -4), looking along yaw -0.782.
inline constexpr ov_world::WorldPos kCameraStart{2704.0, 60.0, -208.0};
inline constexpr ov_world::Heading kCameraStartHeading{0.7046998143196106, -0.709505558013916};
inline constexpr ov_world::view::ViewPose kCameraStartPose{-0.782f, 0.0f, 1.0471976f, 0.0f};

// Builds the play world over the data folder `data_root` into `game`, whose play world must still be empty,
// and leaves the play schedule initialised and not yet run. A data folder that does not exist is no error:
// each module notices its missing files when their reads are answered.
void build_play_world(GameState& game, std::string_view data_root);

// The first steps of that build, those whose place is at most `last_place`, and nothing after them: the play
// world as the next step finds it (the schedule not initialised). `build_play_world` is this through the last
// step, then the schedule's initialisation.
void build_play_world_through(GameState& game, std::string_view data_root, int last_place);

// One step of the build, by the number of its place in the order.
struct PlayWorldStep {
  int place;
  std::string_view name;
};

// The steps the build runs, in order.
std::span<const PlayWorldStep> play_world_steps();

}  // namespace ov_app
