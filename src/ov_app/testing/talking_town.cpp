#include "ov_app/testing/talking_town.hpp"

#include "ov_app/bubbles.hpp"
#include "ov_app/bubbles_draw.hpp"
#include "ov_app/bubbles_sight.hpp"
#include "ov_app/game.hpp"
#include "ov_app/game/sync_hud.hpp"
#include "ov_app/play/sim_host.hpp"
#include "ov_app/play_world.hpp"
#include "ov_app/testing/sample_town_game.hpp"
#include "ov_base/fatal.hpp"
#include "ov_render/shots.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_world/play_state.hpp"

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

namespace ov_app::testing {

void start_town_game(GameState& game, ov_render::FrameInput& input, std::string_view data_root, float aspect) {
  build_play_world(game, data_root);
  game::set_up_game(game);
  game.play_world.resource_mut<ov_world::MenusOnly>().value = false;
  game.play.mode = play::AppMode::Play;
  game.play_world.insert_resource(sample_town_game(10));
  const auto& host = game.play_world.resource<play::sim_host::SimHost>();
  if (host.current.entities.empty()) ov_base::fatal("the sample town's game shows no knight");
  const auto& knight = host.current.entities.front().pos;
  input.camera.origin = {knight[0], knight[1], knight[2]};
  input.camera.eye = {0.0f, 1.6f, 0.0f};
  input.camera.view_proj =
      ov_render::shots::look_at_perspective({0.0f, 1.6f, 0.0f}, {0.0f, 1.6f, -5.0f}, 1.0f, aspect);
}

void stage_meeting(GameState& game, ov_render::FrameInput& input, float aspect, bool townsman_speaks) {
  auto& host = game.play_world.resource_mut<play::sim_host::SimHost>();
  ov_ecs::World& sim = host.sim.world;
  const auto knight = host.current.entities.front().pos;
  // A direction from the knight along which the town leaves the sight line clear to the speaker's head and
  // beyond him, and the camera turned to it.
  const std::array<double, 3> eye = {knight[0], knight[1] + 1.6, knight[2]};
  std::array<double, 2> dir = {0.0, -1.0};
  bubbles::SightScratch sight;
  const auto& ground = *sim.resource<ov_sim::ground::Ground>();
  const auto& doors = sim.resource<ov_sim::ground::OpenDoors>();
  for (int k = 0; k < 16; ++k) {
    const double a = k * std::numbers::pi / 8;
    const std::array<double, 2> d = {std::sin(a), -std::cos(a)};
    const std::array<double, 3> head = {knight[0] + 4 * d[0], knight[1] + 1.55, knight[2] + 4 * d[1]};
    const std::array<double, 3> far = {knight[0] + 9 * d[0], knight[1] + 1.0, knight[2] + 9 * d[1]};
    if (bubbles::sight_fraction(ground, doors, eye, head, sight) >= bubbles::kClearSight &&
        bubbles::sight_fraction(ground, doors, eye, far, sight) >= bubbles::kClearSight) {
      dir = d;
      break;
    }
  }
  input.camera.view_proj = ov_render::shots::look_at_perspective(
      {0.0f, 1.6f, 0.0f}, {static_cast<float>(5 * dir[0]), 1.6f, static_cast<float>(5 * dir[1])}, 1.0f, aspect);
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
  if (townsman_speaks) add_being(kMeetingTownsman, 1, 5.0, -1.2);
  auto& bubbles = game.play_world.resource_mut<bubbles::Bubbles>();
  bubbles.push(1, townsman_speaks ? kMeetingTownsman : kMeetingKnight, kMeetingLine, false);
  bubbles.dt = 0.1f;
}

UiShot meeting_shot(std::uint32_t width, std::uint32_t height) {
  UiShot shot;
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  auto game = std::make_unique<GameState>();
  ov_render::FrameInput input;
  const std::filesystem::path none = std::filesystem::temp_directory_path() / "ombrevel-meeting-no-data";
  start_town_game(*game, input, none.string(), aspect);
  stage_meeting(*game, input, aspect, true);
  auto& bubbles = game->play_world.resource_mut<bubbles::Bubbles>();
  for (int i = 0; i < 4; ++i) {  // the bubble fades in by its age and its sight line
    bubbles.age(0.1f);
    shot.quads.reset();
    game::draw_hud_frame(*game, shot.quads, {width, height}, input);
  }
  // The knight's bars over the frame, as the HUD build lays them out at pixel scale 1 (64 units above the
  // bottom on a screen of more than 480).
  const std::uint32_t bar_top = height - 64;
  shot.fills.push_back({"health, top band", 40, bar_top + 4, {216, 72, 58}});
  shot.fills.push_back({"stamina", 40, bar_top + 30, {90, 168, 240}});
  shot.words = {std::string(kMeetingLine), "Knight"};
  return shot;
}

}  // namespace ov_app::testing
