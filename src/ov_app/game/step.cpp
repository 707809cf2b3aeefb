/*
 * Advances the game by one frame and then presents it. `update` runs the flow, turns its answer
 * into requests, camera and clocks, and walks the `kPresenting` table through `present`. The steps
 * share state through `GameState` and the resources of its play world, so a later step sees what
 * an earlier one wrote in the same frame. `set_up_game` puts in a new simulation host and sends
 * the flow back to loading; `update` calls it before the camera and the presenting, which
 * therefore read the new host. The camera is an entity of the play world, and its components must
 * exist before it is read or written.
 */
#include "ov_app/game/step.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/present/people/bodies.hpp"
#include "ov_app/game/loading.hpp"
#include "ov_app/game/play_result.hpp"
#include "ov_app/frame/knobs.hpp"
#include "ov_app/game/online_frame.hpp"
#include "ov_app/present/props/graves.hpp"
#include "ov_app/present/interiors/interiors.hpp"
#include "ov_app/present/menu/scene.hpp"
#include "ov_app/play/feed.hpp"
#include "ov_app/game/flow/flow.hpp"
#include "ov_app/game/flow/screens.hpp"
#include "ov_app/ui/pictures.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/game/voice_frame.hpp"
#include "ov_app/present/figures/bubbles.hpp"
#include "ov_app/present/effects/effects.hpp"
#include "ov_app/present/water/ice.hpp"
#include "ov_app/present/figures/animals.hpp"
#include "ov_app/present/figures/carts.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_app/present/props/props.hpp"
#include "ov_app/present/air/air.hpp"
#include "ov_app/present/air/weather.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/game.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/save.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/sky.hpp"

#include <chrono>
#include <cmath>

namespace ov_app::game {
namespace {

using Clock_ = std::chrono::steady_clock;

// The step's timing spans, each covering the work since the one before.
class Spans {
 public:
  // Borrows the caller's list and empties it of the last frame's spans, so the list must outlive
  // this object.
  explicit Spans(std::vector<TimingSpan>& list) : list_(list), start_(Clock_::now()), last_(start_) {
    list_.clear();
    list_.reserve(32);
  }
  // The span keeps only a view of `name`, and the list is read after the step ends, so pass text
  // that lasts, such as a literal.
  void take(std::string_view name) {
    const Clock_::time_point now = Clock_::now();
    list_.push_back({name, std::chrono::duration<double, std::milli>(now - last_).count()});
    // The next span starts from the reading that closed this one, which leaves no gap between
    // spans.
    last_ = now;
  }
  // Measured from construction, so it also counts work after the last closed span, and the spans
  // add up to no more than it.
  double total_ms() const { return std::chrono::duration<double, std::milli>(Clock_::now() - start_).count(); }

 private:
  std::vector<TimingSpan>& list_;
  Clock_::time_point start_;
  Clock_::time_point last_;
};

// Copies the feed's flag to the world's resource and sets the view rings only when it changed. It
// runs before the flow, so a flag set later in the frame, as by `set_up_game`, arrives with the
// next frame's copy.
void copy_menus_only(GameState& game) {
  ov_ecs::World& world = game.play_world;
  const bool menus_only = world.resource<play::feed::FeedState>().menus_only;
  if (world.resource<ov_world::MenusOnly>().value == menus_only) return;
  world.resource_mut<ov_world::MenusOnly>().value = menus_only;
  set_view_rings(world);
}

// The flow's requests for the shell: the pointer capture and the pad rumble.
void hand_off(GameState& game, const play::flow::FrameOutcome& outcome) {
  // The value 2 leaves an earlier request standing, 1 asks for capture and any other value asks
  // for release.
  if (outcome.capture != 2) {
    game.capture_request = outcome.capture == 1 ? CaptureRequest::Capture : CaptureRequest::Release;
  }
  play::RumbleRequest& rumble = game.play.camera.rumble;
  // A rumble is handed over once: clearing it keeps the next frame from asking for the same one
  // again.
  if (rumble.on != 0) {
    game.rumble = {true, rumble.a, rumble.b, rumble.c};
    rumble = {};
  }
}

// The flow's camera, at the point the player's person view names when it names one, with the settings' field of
// view widened by the flow's sprint lean (degrees); the time of day from the simulation's clock.
void camera_and_time(GameState& game) {
  const play::CameraPose& flow = game.play.camera.pose;
  ov_world::WorldPos pos{flow.pos[0], flow.pos[1], flow.pos[2]};
  const auto& host = game.play_world.resource<play::sim_host::SimHost>();
  // Only x and z come from the person view; the height stays the flow's.
  if (const auto point = ov_sim::game::person_view(host.sim.world, host.player)) {
    pos.x = point->x;
    pos.z = point->z;
  }
  // Degrees to radians: a setting of 60 widened by 6 gives 66 degrees, about 1.152 radians.
  const double fov = (game.settings.fov + flow.widening) * 0.017453292519943295;
  set_camera(game, pos,
             {static_cast<float>(flow.yaw), static_cast<float>(flow.pitch), static_cast<float>(fov),
              static_cast<float>(flow.roll)});
  game.play_world.resource_mut<ov_world::sky::TimeOfDay>().value = static_cast<float>(host.current.days);
}

// Whether the player still carries its saved wake: asleep, the figures and people are not presented.
bool player_asleep(const GameState& game) {
  // A player entity that cannot be found counts as awake.
  const auto& host = game.play_world.resource<play::sim_host::SimHost>();
  const auto player = ov_sim::find_entity(host.sim.world, host.player);
  return player && player->get<ov_sim::save::Wake>() != nullptr;
}

// The presenting after the span "play". The people presenter's crowd comes with its presenter, in "people"
// beside the carts; the ice is stepped after the graves, in "presenters"; the bubbles close no span of their own.
constexpr std::array<PresentingSection, 7> kPresenting{{
    {"figures", {Presenting::Pictures, Presenting::MenuScene, Presenting::Weather, Presenting::Figures}},
    {"people", {Presenting::People, Presenting::Carts}},
    {"animals", {Presenting::Animals}},
    {"schedule", {Presenting::Schedule}},
    {"effects", {Presenting::Effects}},
    {"presenters", {Presenting::Props, Presenting::Interiors, Presenting::Graves, Presenting::Ice}},
    {"", {Presenting::Bubbles}},
}};

// What the presenting steps of one frame share.
struct PresentingFrame {
  double dt = 0.0;    // the frame's time step, seconds
  double step = 0.0;  // the game clock's step: 0 while the world is held
  bool asleep = false;
};

// Runs one presenting step. Weather, props, interiors and bubbles get the frame's `dt`, which runs
// on while the world is held; figures, carts, animals, effects and ice get `step`, which is then
// 0.
void present(GameState& game, Presenting what, const PresentingFrame& frame) {
  ov_ecs::World& world = game.play_world;
  // This is the flow's own position, not the camera entity's, so it does not follow when the
  // person view or the menu scene puts the camera elsewhere.
  const auto& eye = game.play.camera.pose.pos;
  using enum Presenting;
  switch (what) {
    // Sections with fewer than four steps are filled up with this value, so it has to be accepted
    // and do nothing.
    case None:
      return;
    case Pictures:
      if (game.ui_pictures) {
        // Both counts join the settle total that `update` reset at the start of the frame.
        const std::uint32_t pictures = ui::pictures::pictures_frame(*game.ui_pictures);
        const std::uint32_t map = ui::screens::map::pending_work(game.screens.map);
        world.resource_mut<ov_world::settle::Pending>().add(pictures + map);
      }
      return;
    case MenuScene:
      // The menus' backdrop scene, with the camera set on it when it answers a position.
      if (const auto camera = menu_scene::step_menu_scene(world)) {
        const std::array<float, 4>& pose = menu_scene::kMenuPose;
        set_camera(game, *camera, {pose[0], pose[1], pose[2], pose[3]});
      }
      return;
    case Weather:
      weather::play_weather(world, frame.dt);
      return;
    case Figures: {
      if (frame.asleep) return;
      figures::FigureFlags flags;
      flags.own_figure_mode = game.play.camera.third_person ? 1 : 0;
      flags.camera = eye;
      flags.yaw = static_cast<float>(game.play.camera.pose.yaw);
      flags.pitch = static_cast<float>(game.play.camera.pose.pitch);
      figures::sync_figures(world, frame.step, flags, &game.sound, eye);
      return;
    }
    case People:
      if (!frame.asleep) people::update_bodies(world);
      return;
    case Carts:
      if (!frame.asleep) carts::sync_carts(world, frame.step, eye[0], eye[2]);
      return;
    case Animals:
      if (!frame.asleep) animals::sync_animals(world, frame.step, eye, &game.sound);
      return;
    case Schedule:
      game.play_schedule.run(world);
      return;
    case Effects:
      // Unlike the figures, the effects are still called while the player sleeps, and are told so
      // by the last argument.
      if (world.contains_resource<effects::Effects>()) effects::sync_effects(world, frame.step, !frame.asleep);
      return;
    case Props:
      presenters::update_presenters(world, frame.dt);
      return;
    case Interiors:
      interiors::update_interiors_near(world, frame.dt);
      return;
    case Graves:
      graves::update_graves(world);
      return;
    case Ice:
      if (world.contains_resource<ice::Ice>()) ice::sync_ice(world, frame.step);
      return;
    case Bubbles:
      bubbles::update_bubbles(world, static_cast<float>(frame.dt), eye[0], eye[2]);
      return;
  }
  // Every case returns, so this is reached only by a value that has no case, such as a new
  // enumerator not yet handled here.
  ov_base::fatal("presenting step {}", static_cast<int>(what));
}

}  // namespace

std::span<const PresentingSection> presenting_sections() { return kPresenting; }

void update(GameState& game, double dt) {
  Spans spans(game.spans);
  ov_platform::jobs::reset_frame_budget();
  ov_ecs::World& world = game.play_world;
  // Has to come before any step adds its pending work, or the last frame's count would be carried
  // on.
  world.resource_mut<ov_world::settle::Pending>().reset();
  copy_menus_only(game);
  online::game::join_game(game, dt);
  loading::update_loading(game, dt);
  const play::flow::FrameOutcome outcome =
      play::flow::run(game, dt, game.input_gathered ? &game.input : nullptr, game.logical_size[0],
                      game.logical_size[1]);
  hand_off(game, outcome);
  apply_play_result(game.graphics, outcome);
  // Lightning flashes at a fifth of their strength while the player reduces flashing.
  world.resource_mut<air::Flashing>().strength = game.settings.reduce_flashing ? 0.2f : 1.0f;
  voice::voice_frame(game, dt);
  if (game.set_up_requested) {
    // Cleared first, so that one request gives one set-up.
    game.set_up_requested = false;
    set_up_game(game);
  }
  camera_and_time(game);
  // With `dt` 0.05 the clock moves on by 0.05; while the world is held the frame time is 0 and the
  // clock stays where it was.
  const double step = game.play.held_world ? 0.0 : dt;
  world.resource_mut<FrameTime>().seconds = step;
  world.resource_mut<Clock>().seconds += step;
  spans.take("play");
  // Read after a possible set-up, so it speaks of the present host's player.
  const PresentingFrame frame{dt, step, player_asleep(game)};
  for (const PresentingSection& section : kPresenting) {
    for (const Presenting what : section.steps) present(game, what, frame);
    // A section without a name closes no span, and its time shows only in the total.
    if (!section.span.empty()) spans.take(section.span);
  }
  game.step_ms = spans.total_ms();
  // The frame statistics' "CPU update" figure.
  game.report.game_ms = game.step_ms;
}

void set_up_game(GameState& game) {
  ov_ecs::World& world = game.play_world;
  auto& feed = world.resource_mut<play::feed::FeedState>();
  // What was fed to the last host does not hold for the new one, so the record starts empty.
  feed.fed.clear();
  feed.options = ov_sim::WorldOptions::offline_start();
  feed.member_id = 0;
  feed.knight_looks.reset();
  feed.knight_name.clear();
  feed.kept_knight.reset();
  feed.built = false;
  feed.new_game = true;
  feed.menus_only = true;
  play::sim_host::SimHost host = play::sim_host::new_sim_host(
      {.seed = 0, .options = feed.options}, {kNewGameStart.x, kNewGameStart.y, kNewGameStart.z}, 0.0);
  // The ground goes in before the host is moved into the play world; after the move this local
  // must not be used.
  ov_sim::ground::insert_ground(host.sim.world, ov_sim::PlainWorld{});
  world.insert_resource(std::move(host));
  set_camera(game, kNewGameStart, kNewGamePose);
  game.set_up_done = true;
  game.saves.places.playing.reset();  // the menus' world keeps no knight's place
  loading::restart_loading(game.loading, true);
  // Also drops a rumble of the last game that was not yet handed over.
  game.play.camera = {};
  // Events of the last game must not be played in the new one; the late ones are cleared below for
  // the same reason.
  game.play.frame_events.clear();
  play::flow::reset_for_new_game(game.screens);
  game.play.hud.panels.board.reset();  // the last game's boards are not this game's
  game.play.late_events.clear();
  // The new view world loads, then shows the menus.
  game.play.mode = play::AppMode::Loading;
  game.play.play_after_loading = false;
}

// Returns copies, which do not follow later moves of the camera.
CameraPose camera_pose(const GameState& game) {
  const ov_ecs::World& world = game.play_world;
  if (!world.contains(game.camera)) ov_base::fatal("the camera entity no longer exists");
  const auto* pos = world.get<ov_world::WorldPos>(game.camera);
  if (pos == nullptr) ov_base::fatal("camera position");
  const auto* pose = world.get<ov_world::view::ViewPose>(game.camera);
  if (pose == nullptr) ov_base::fatal("camera pose");
  return {*pos, *pose};
}

ov_world::Heading heading_of(float yaw, float pitch) {
  // The sines and cosines are rounded to float first and only then multiplied as doubles, which
  // fixes the last digits of the heading.
  const auto sy = static_cast<float>(ov_base::sin(yaw));
  const auto cy = static_cast<float>(ov_base::cos(yaw));
  const auto cp = static_cast<float>(ov_base::cos(pitch));
  // The cosine of the pitch keeps its sign: yaw 0 and pitch 2.5 give a cosine near -0.801, so z is
  // +0.801 and the unit heading is (0, 1), the reverse of a level view.
  const double hx = -static_cast<double>(sy) * static_cast<double>(cp);
  const double hz = -static_cast<double>(cy) * static_cast<double>(cp);
  const double s = 1.0 / std::sqrt(hx * hx + hz * hz);
  // A length of exactly 0 makes `s` infinite and a NaN angle makes it NaN; both end in the zero
  // heading instead of spreading into the world.
  if (std::isfinite(s) && s > 0.0) return {hx * s, hz * s};
  return {0.0, 0.0};
}

// The heading is derived here and nowhere else in this step, so change the view through this
// function, or heading and yaw will disagree. All three components are checked before the first is
// written.
ov_world::Heading set_camera(GameState& game, const ov_world::WorldPos& pos, const ov_world::view::ViewPose& pose) {
  ov_ecs::World& world = game.play_world;
  auto* at = world.get_mut<ov_world::WorldPos>(game.camera);
  if (at == nullptr) ov_base::fatal("camera position");
  auto* view = world.get_mut<ov_world::view::ViewPose>(game.camera);
  if (view == nullptr) ov_base::fatal("camera pose");
  auto* heading = world.get_mut<ov_world::Heading>(game.camera);
  if (heading == nullptr) ov_base::fatal("camera heading");
  *at = pos;
  *view = pose;
  *heading = heading_of(pose.yaw, pose.pitch);
  return *heading;
}

std::pair<double, double> player_body(const GameState& game) {
  const auto& host = game.play_world.resource<play::sim_host::SimHost>();
  std::pair<double, double> at{0.0, 0.0};
  // A missing entity or body leaves (0, 0), which the person view below can still replace.
  if (const auto entity = ov_sim::find_entity(host.sim.world, host.player)) {
    if (const auto* body = entity->get<ov_sim::components::Body>()) at = {body->x, body->z};
  }
  // Comes last because the person view's point wins over the body, as it does for the camera in
  // `camera_and_time`.
  if (const auto point = ov_sim::game::person_view(host.sim.world, host.player)) at = {point->x, point->z};
  return at;
}

}  // namespace ov_app::game
