/*
 * Builds a running game over the sample town and arranges a scene in it whose overlay can be drawn
 * frame by frame. Starting the game leaves a simulation host in the play world and a camera at the
 * first entity's eye. Staging reads both, searches for a good direction to look in, then adds
 * beings, speech and chat along it. Stepping ages the speech and redraws the overlay, so the calls
 * must come in that order on the same game and frame input.
 */
#include "ov_app/testing/talking_town.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/game/play_world.hpp"
#include "ov_app/game/step.hpp"
#include "ov_app/game/sync_hud.hpp"
#include "ov_app/play/chat.hpp"
#include "ov_app/present/figures/bubbles.hpp"
#include "ov_app/present/figures/bubbles_draw.hpp"
#include "ov_app/present/figures/bubbles_sight.hpp"
#include "ov_app/present/figures/head.hpp"
#include "ov_app/present/people/people.hpp"
#include "ov_app/present/people/sync_figures.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/sample_town_game.hpp"
#include "ov_base/fatal.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/options.hpp"
#include "ov_world/play_state.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::testing {

void start_town_game(GameState& game, ov_render::FrameInput& input, std::string_view data_root, float aspect) {
  build_play_world(game, data_root);
  game::set_up_game(game);
  game.play_world.resource_mut<ov_world::MenusOnly>().value = false;
  game.play.mode = play::AppMode::Play;
  // The town by day: by night its folk are abed in their houses, out of sight behind the walls.
  {
    ov_platform::testing::ScopedJobWorkers pool(2);
    ov_sim::WorldOptions options;
    options.timeOfDay = ov_sim::TimeOfDay::Day;
    play::sim_host::SimHost town = sample_town_start(options);
    // Ten rounds of 1/30 s advance the town by about a third of a second with empty player input,
    // so that the host has a current state to read below.
    for (int f = 0; f < 10; ++f) {
      const std::uint32_t count = play::sim_host::start_ticks(town, 1.0 / 30.0, false);
      play::sim_host::run_local_ticks(town, count, [](std::uint32_t) { return ov_sim::resources::PlayerInput{}; });
      play::sim_host::finish_ticks(town);
    }
    game.play_world.insert_resource(std::move(town));
  }
  const auto& host = game.play_world.resource<play::sim_host::SimHost>();
  if (host.current.entities.empty()) ov_base::fatal("the sample town's game shows no knight");
  const auto& knight = host.current.entities.front().pos;
  // The origin carries the world position, so the eye is given relative to the knight's feet: 1.6
  // m up, looking level along negative z.
  input.camera.origin = {knight[0], knight[1], knight[2]};
  input.camera.eye = {0.0f, 1.6f, 0.0f};
  input.camera.view_proj =
      ov_render::shots::look_at_perspective({0.0f, 1.6f, 0.0f}, {0.0f, 1.6f, -5.0f}, 1.0f, aspect);
}

namespace {

// A person the camera sees from the knight's eye along one direction: where, how far.
struct PersonInSight {
  std::uint32_t person = 0;
  double distance = 0.0;
};

// The camera's view from `eye` (render space: the knight's feet are the origin) along `dir`.
std::array<float, 16> view_along(std::array<double, 2> dir, float aspect) {
  return ov_render::shots::look_at_perspective(
      {0.0f, 1.6f, 0.0f}, {static_cast<float>(5 * dir[0]), 1.6f, static_cast<float>(5 * dir[1])}, 1.0f, aspect);
}

}  // namespace

// Needs a host with at least one entity, which start_town_game has checked; the first one is taken
// as the knight.
std::size_t stage_meeting(GameState& game, ov_render::FrameInput& input, float aspect) {
  auto& host = game.play_world.resource_mut<play::sim_host::SimHost>();
  // The position is copied, so it stays valid whatever spawning beings later does to the host's
  // entities.
  ov_ecs::World& sim = host.sim.world;
  const auto knight = host.current.entities.front().pos;
  // The stream focus on the knight, as the camera follows him in play: the town's persons are posed about him.
  *game.play_world.get_mut<ov_world::WorldPos>(game.camera) = {knight[0], knight[1], knight[2]};
  for (int i = 0; i < 3; ++i) people::present_townsfolk(game.play_world);
  const auto* town = game.play_world.get_resource<game::TownFigures>();
  // Of the directions along which the town leaves the sight line clear to the knight's head 4 m ahead and to
  // the wolves beyond him, the one that shows the most posed persons between 3 and 24 m, their heads well
  // inside the screen with a clear line to them.
  const std::array<double, 3> eye = {knight[0], knight[1] + double{1.6f}, knight[2]};
  bubbles::SightScratch sight;
  const auto& ground = *sim.resource<ov_sim::ground::Ground>();
  const auto& doors = sim.resource<ov_sim::ground::OpenDoors>();
  std::array<double, 2> dir = {0.0, -1.0};
  std::vector<PersonInSight> best, seen;
  bool found = false;
  // Sixteen directions in steps of 22.5 degrees cover the full circle: k = 0 looks along (0, -1),
  // k = 4 along (1, 0).
  for (int k = 0; k < 16; ++k) {
    const double a = k * std::numbers::pi / 8;
    const std::array<double, 2> d = {std::sin(a), -std::cos(a)};
    const std::array<double, 3> head = {knight[0] + 4 * d[0], knight[1] + 1.55, knight[2] + 4 * d[1]};
    // The far point lies 9 m out, one metre beyond the distance at which the wolves are placed.
    const std::array<double, 3> far = {knight[0] + 9 * d[0], knight[1] + 1.0, knight[2] + 9 * d[1]};
    if (bubbles::sight_fraction(ground, doors, eye, head, sight) < bubbles::kClearSight ||
        bubbles::sight_fraction(ground, doors, eye, far, sight) < bubbles::kClearSight) {
      continue;
    }
    seen.clear();
    if (town != nullptr) {
      // The view is rebuilt for each direction, since whether a head falls inside the screen
      // depends on where the camera looks.
      bubbles::ViewFrame view;
      view.view_proj = view_along(d, aspect);
      view.origin = {knight[0], knight[1], knight[2]};
      view.camera = eye;
      view.surface = {aspect, 1.0f};
      for (const people::PersonRecord& record : town->people.persons) {
        const std::optional<std::array<double, 3>> at = figures::person_head(*town, record.person);
        if (!at) continue;
        const double distance = bubbles::distance_between(eye, *at);
        const auto projected = bubbles::project_anchor(view, *at);
        const bool inside = projected && std::fabs(projected->x) <= 0.8f && std::fabs(projected->y) <= 0.8f;
        // The sight line is tested last, so it is traced only for heads that already pass the
        // distance and screen checks.
        if (distance < 3.0 || distance > 24.0 || !inside ||
            bubbles::sight_fraction(ground, doors, eye, *at, sight) < bubbles::kClearSight) {
          continue;
        }
        seen.push_back({record.person, distance});
      }
    }
    // The first clear direction is taken even with nobody seen; later ones must show strictly more
    // persons, so a tie keeps the earlier one.
    if (!found || seen.size() > best.size()) {
      dir = d;
      best = seen;
      found = true;
    }
  }
  // Reached with an empty list when no direction is clear, when no clear one shows a person, or
  // when the town figures are absent.
  if (best.empty()) ov_base::fatal("the sample town shows no person in sight of the knight");
  input.camera.view_proj = view_along(dir, aspect);
  // Turns distances along and across the view into world offsets, at the knight's own height. With
  // dir (0, -1), 8 ahead and 1.5 to the side gives x + 1.5 and z - 8, so a positive side is to the
  // right.
  const auto add_being = [&](std::uint32_t id, std::uint8_t kind, double ahead, double side) {
    return spawn_seen_being(host, id, kind,
                            {knight[0] + ahead * dir[0] - side * dir[1], knight[1],
                             knight[2] + ahead * dir[1] + side * dir[0]});
  };
  add_being(kMeetingKnight, 0, 4.0, 0.0);
  for (std::uint32_t i = 0; i < 2; ++i) {
    const ov_ecs::Entity wolf = add_being(kMeetingWolves + i, 5, 8.0, i == 0 ? -1.5 : 1.5);
    sim.insert(wolf, ov_sim::fighting::Foe{});
  }
  // The nearest speak: their lines in that order.
  std::stable_sort(best.begin(), best.end(),
                   [](const PersonInSight& a, const PersonInSight& b) { return a.distance < b.distance; });
  // With five persons in sight three speak; with two, the third line goes unused.
  const std::size_t speakers = std::min(best.size(), kMeetingLines.size());
  // The local variable shares its name with the namespace, yet bubbles::kPersonSpeaker below still
  // resolves, because a name before :: is looked up only among namespaces, types and templates.
  auto& bubbles = game.play_world.resource_mut<bubbles::Bubbles>();
  for (std::size_t i = 0; i < speakers; ++i) {
    bubbles.push(bubbles::kPersonSpeaker, best[i].person, kMeetingLines[i], false);
  }
  bubbles.dt = 0.1f;
  play::chat::add_line(game.controls.chat, {.text = std::string(kMeetingChat),
                                            .name = std::string(kMeetingChatName),
                                            .name_colour = 0xff60c0f0,
                                            .text_colour = 0xffcce6f2});
  game.settings.show_fps = true;
  game.play.hud.info_line1 = kMeetingInfo;
  return speakers;
}

void step_meeting(GameState& game, const ov_render::FrameInput& input, ov_render::overlay::QuadList& quads,
                  std::array<std::uint32_t, 2> display) {
  // Ageing comes before drawing, so the first frame already shows bubbles 0.1 s older than staged,
  // and the fourth 0.4 s older.
  game.play_world.resource_mut<bubbles::Bubbles>().age(0.1f);
  const std::array<float, 2> surface = {static_cast<float>(display[0]), static_cast<float>(display[1])};
  const float p = game::hud_pixel_scale(surface, game.logical_size, game.settings.hud_scale);
  // The panel is given its size in HUD units, not pixels: at a scale of 2, a 1280 x 720 display
  // becomes 640 x 360.
  play::chat::run_chat_panel(game.controls.chat, game.controls.chat_panel, nullptr, {surface[0] / p, surface[1] / p},
                             {});
  // Without this reset the quads of earlier frames would pile up in the same list.
  quads.reset();
  game::draw_hud_frame(game, quads, display, input);
}

UiShot meeting_shot(std::uint32_t width, std::uint32_t height) {
  UiShot shot;
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  auto game = std::make_unique<GameState>();
  ov_render::FrameInput input;
  const std::filesystem::path none = std::filesystem::temp_directory_path() / "ombrevel-meeting-no-data";
  start_town_game(*game, input, none.string(), aspect);
  stage_meeting(*game, input, aspect);
  // Every step refills the same quad list, so the shot keeps the last frame's overlay alone.
  for (int i = 0; i < kMeetingFrames; ++i) step_meeting(*game, input, shot.quads, {width, height});
  // The knight's bars over the frame, as the HUD build lays them out at pixel scale 1 (64 units above the
  // bottom on a screen of more than 480).
  const std::uint32_t bar_top = height - 64;
  shot.fills.push_back({"health, top band", 40, bar_top + 4, {216, 72, 58}});
  shot.fills.push_back({"stamina", 40, bar_top + 30, {90, 168, 240}});
  // The first line is the one to look for because the nearest person speaks it, and staging
  // guarantees at least one speaker.
  shot.words = {std::string(kMeetingLines[0]), "Knight", std::string(kMeetingChat)};
  return shot;
}

}  // namespace ov_app::testing
