// This file defines the game step, `ov_app::game::update`, that the window's frame calls once per redraw
// before drawing: the menus-only flag, the loading stages, the play flow, the flow's hand-off (capture and
// rumble requests), a requested new-game set-up, the camera and the time of day, the game clock, then the
// presenting it does itself around one run of the play schedule (`presenting_sections`), each section timed.
//
// It also defines the new game set-up (`set_up_game`) and the camera's read and write (`camera_pose`,
// `set_camera`), and the player's ground position as the loading stages read it (`player_body`).
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/view.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::game {

// A new game's camera and knight: at (19360, 0, 19360), looking along yaw 0 with a field of view of π/3.
inline constexpr ov_world::WorldPos kNewGameStart{19360.0, 0.0, 19360.0};
inline constexpr ov_world::view::ViewPose kNewGamePose{0.0f, 0.0f, 1.0471976f, 0.0f};

// The camera entity's position and pose.
struct CameraPose {
  ov_world::WorldPos pos;
  ov_world::view::ViewPose pose;
};

// One timed section of the game step.
struct TimingSpan {
  std::string_view name;
  double ms = 0.0;
};

// The presenting the game step does itself after the span "play", in its order: each section runs its steps and
// then closes its span. A section with no span runs after the last span is closed (the speech bubbles).
enum class Presenting : std::uint8_t {
  None = 0,   // ends a section's steps
  Pictures,   // the interface picture atlases and the map's pending work
  MenuScene,  // the menus' backdrop scene, which may set the camera
  Weather,    // the played weather
  Figures,    // knights, foes and horses
  People,     // the people models and their crowd
  Carts,      // the cart teams
  Animals,    // the farm animals
  Schedule,   // one run of the play schedule
  Effects,    // the effects presenter
  Props,      // gear and prop models, projectiles and stuck arrows
  Interiors,  // the interiors near the viewer
  Graves,     // the graves
  Ice,        // the ice presenter
  Bubbles,    // the speech bubbles from the frame's spoken lines
};

// One section of the presenting: its steps in order, and the span it closes ("" for none).
struct PresentingSection {
  std::string_view span;
  std::array<Presenting, 4> steps{};
};

// The presenting sections in the order `update` runs them.
std::span<const PresentingSection> presenting_sections();

// One game step; `dt` is the frame's time step in seconds, already capped at 0.1.
void update(GameState& game, double dt);

// Sets up a fresh local game behind the menus: the feed's next game reset (menus only), a new host with the
// knight at the start, the camera there, the loading progress started over.
void set_up_game(GameState& game);

// The camera's position and pose. A camera entity gone or without its components stops the program.
CameraPose camera_pose(const GameState& game);

// Writes the camera's position and pose and derives its heading from the yaw and pitch; returns the heading.
ov_world::Heading set_camera(GameState& game, const ov_world::WorldPos& pos, const ov_world::view::ViewPose& pose);

// The heading of a view at `yaw` and `pitch`: (−sin yaw · cos pitch, −cos yaw · cos pitch) made unit, or (0, 0)
// looking straight up or down.
ov_world::Heading heading_of(float yaw, float pitch);

// The player's ground position (x, z): its body, or the point its person view names; (0, 0) with neither.
std::pair<double, double> player_body(const GameState& game);

}  // namespace ov_app::game
