// This file defines the frame sync, `sync_frame`: once per redraw it brings what the play world presents
// into the renderer in ten timed steps, records the world frame or the interface-only frame, then logs the
// marks of moving between the menus and the game, starts the thread that builds the renderer's world
// passes (once per renderer) and runs the graphics probe's step.
//
// The steps and what each does until the world passes are installed (R below):
//
//   1 "sync terrain"          ground meshes into the terrain table      R only
//   2 "sync cliffs"           cliff chunks and pictures                 R only
//   3 "sync models"           instance groups                           both (interiors with R)
//   4 "sync figures"          skinned figures and portraits             both
//   5 "sync far"              far scenery, far trees                    far trees only without R
//   6 "sync cover"            ground cover and its stones               R only
//   7 "sync walls, places"    building kit, walls, places               the kit only without R
//   8 "sync water"            falls, stones, water, wakes, boats        wakes only without R
//   9 "sync land light"       cave haze, mist, land light               land light only without R
//  10 "sync rest, view, HUD"  weather near the view, frame input, HUD,  both
//                            the loading banner
//
// A step is charged the time since the previous record, so a step cut short still gets its record. R is
// read once at the frame start and holds for the whole frame; the passes installed by this frame's frame
// call run the full path from the next frame on. Main thread only, but for the builder thread.
#pragma once

#include "ov_app/game/sync_probe.hpp"
#include "ov_app/game/sync_state.hpp"
#include "ov_app/game/sync_view.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/renderer.hpp"

#include <array>
#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::game {

// One timed step of the frame.
struct FrameSpan {
  std::string_view name;  // one of `kStepNames`
  double ms = 0.0;
};

// The frame's timing records; the caller makes it empty with room for 32 and sets `mark` to now just before
// the call, then appends the renderer's own spans after it.
struct SpanList {
  std::vector<FrameSpan> spans;
  std::chrono::steady_clock::time_point mark;
};

inline constexpr std::array<std::string_view, 10> kStepNames = {
    "sync terrain", "sync cliffs",     "sync models",     "sync figures", "sync far",
    "sync cover",   "sync walls, places", "sync water", "sync land light", "sync rest, view, HUD"};

// The renderer's world-passes thread: its name and stack.
inline constexpr std::string_view kWorldPassesThread = "ov world passes";
inline constexpr std::size_t kWorldPassesStack = 2 * 1024 * 1024;

// Appends the record of a step that ended at `now`: the time since `spans.mark` (0 when `now` is before it)
// in milliseconds; `now` becomes the mark.
void record_span(SpanList& spans, std::string_view name, std::chrono::steady_clock::time_point now);

// The boats' view mode (`water::BoatsFrame`): 0 in the player's own view; under a staged view 2 minus its view
// byte (a byte above 2 counts as 2).
std::uint8_t boats_view_mode(const GameState& game);

// Whether the machine is taken as low-end: while it is played by touch (the last input came from a touch
// screen), it is a phone or a tablet, whose graphics start at the low preset and whose probe tries low and
// medium only, against a 30 frames a second budget.
bool played_by_touch(const GameState& game);

// Which frame the renderer records: the world frame unless the play world backs the menus alone and the
// menu scene is not shown yet.
enum class FrameChoice : std::uint8_t { World, Interface };
FrameChoice choose_frame(bool menus_only, bool menu_scene_shown);

// Starts the world-passes build when the renderer has none: on the thread "ov world passes" (2 MiB stack)
// through `start`, the renderer then pending; when no thread can be made, the warning "world passes: no
// thread ({error}), made in place" and the build on this thread, installed at once.
void start_world_passes(ov_render::Renderer& renderer, const ThreadStart& start);

// The "in game" mark's two report lines (written by the driver at info level).
std::string in_game_near_line(const GameState& game);
std::string in_game_steps_line(const GameState& game);

// The published knobs to the renderer when they differ from its own (dynamic resolution held to a fixed
// scale, dynamic floor = render scale, while it is not used); the renderer rebuilds what a change touches.
void knobs_to_renderer(GameState& game, ov_render::Renderer& renderer);

// The render-rate target to the renderer's dynamic resolution: the frame budget from the display's rate (a
// frame-rate limit caps it) over the frames each real frame shows (the mode that actually runs), the scale
// cap of the window's throttle (hidden, the run state, a menu, the focus), and the last game step's time.
void rate_to_renderer(const GameState& game, ov_render::Renderer& renderer);

// The "sync models" hand-over of `world`'s models into the renderer's model record, when it has one: parts that
// sway (a tree's crown) get their impostor cards baked as they upload, so that far away they are drawn as cards
// rather than meshes. The groups' edits of the step are applied before it returns.
void hand_over_models_with_cards(ov_ecs::World& world, ov_render::Renderer& renderer);

// The frame start and the ten steps, each with its record, leaving the frame input filled: the part of a
// frame before the frame call.
void sync_steps(GameState& game, ov_render::Renderer& renderer, SpanList& spans, SyncInput& input);

// What the probe's step reads at the frame's end: `now`, the chunks still settling and the renderer's GPU
// frame timing (its latest result's frame number counts the results).
ProbeFrame probe_inputs(const GameState& game, const ov_render::Renderer& renderer,
                        std::chrono::steady_clock::time_point now);

// One frame: called by the application's frame step exactly once a frame with an empty span list.
void sync_frame(GameState& game, ov_render::Renderer& renderer, SpanList& spans);

}  // namespace ov_app::game
