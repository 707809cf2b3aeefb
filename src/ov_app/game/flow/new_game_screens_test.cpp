// A second game in one run starts its screens afresh: the map's first opening fits its zoom to the map area
// around that game's own knight, whatever the last game's map was left at, while the map's pictures and its
// fog lane stay the run's; the items screen is closed and no notice board counts as read. Both ways a game
// starts do it: the new-game set-up and an online join.
#include "ov_app/game/flow/screens.hpp"

#include "ov_app/account/offline_sender.hpp"
#include "ov_app/controls/settings.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/game/online_frame.hpp"
#include "ov_app/game/step.hpp"
#include "ov_app/screens/map/interaction.hpp"
#include "ov_app/testing/in_play.hpp"
#include "ov_app/testing/sample_town_game.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace ov_app::play::flow {
namespace {

namespace sm = ui::screens::map;

// The map opened over `host`'s world for its knight and laid out once in a 1280 × 720 window.
void open_and_lay_out(PlayScreens& screens, const sim_host::SimHost& host) {
  ASSERT_TRUE(map_opening::open_map(screens.map, screens.map_source, host.sim.world, host.player, 0.0, 0));
  const double scale = std::max(settings::ui_scale(1280, 720, settings::PlaySettings{}.hud_scale), 0.25);
  const ov_platform::input::InputFrame nothing;
  const sm::MapFrame frame{.input = &nothing,
                           .screen_size = {static_cast<float>(1280 / scale), static_cast<float>(720 / scale)},
                           .ui_scale = static_cast<float>(scale),
                           .dt = 1.0f / 60.0f};
  sm::map_screen(screens.map, frame);
}

std::array<double, 2> knight_at(const sim_host::SimHost& host) {
  const auto* body = ov_sim::find_entity(host.sim.world, host.player)->get<ov_sim::components::Body>();
  return {body->x, body->z};
}

TEST(NewGameScreens, EachGameStartsItsScreensAfreshAndFitsItsFirstMapAroundItsOwnKnight) {
  const ov_platform::testing::ScratchDir data;
  ov_world::sample::write_sample_world(data.path());
  const struct {
    const char* how;
    std::function<void(GameState&)> start;
  } cases[] = {
      {"the new-game set-up", [](GameState& game) { game::set_up_game(game); }},
      {"an online join",
       [](GameState& game) {
         game.online.api.sender = std::make_shared<account::OfflineSender>();
         online::game::start_join(game, "knight-2", online::game::target::Code{"ABCDEF"});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    auto game = std::make_unique<GameState>();
    ov_app::testing::enter_play(*game, data.path());
    PlayScreens& screens = game->screens;

    // The first game: its map fitted at the first opening, then zoomed out to the whole realm and closed.
    const sim_host::SimHost first = ov_app::testing::sample_town_start();
    open_and_lay_out(screens, first);
    ASSERT_FALSE(screens.map.fit_pending);
    const double fitted = screens.map.zoom;
    screens.map.zoom = sm::fit_zoom(screens.map);
    ASSERT_LT(screens.map.zoom, fitted);
    screens.map.open = false;
    screens.map.tiles.frame = 42;  // as the map's pictures leave it
    screens.map_fog_lane =
        std::make_shared<sm::fog::FogLane>(sm::fog::kFogLane, &sm::fog::encode_fog_job, &sm::fog::decode_fog_picture);
    const sm::fog::FogLane* lane = screens.map_fog_lane.get();
    screens.items.open = true;
    game->play.hud.panels.board = 3;  // the notice board read last

    // The second game, its knight 300 m further east.
    c.start(*game);
    EXPECT_TRUE(screens.map.fit_pending);
    EXPECT_FALSE(screens.items.open);
    EXPECT_FALSE(game->play.hud.panels.board.has_value()) << "a board of the last game opens in this one";
    sim_host::SimHost second = ov_app::testing::sample_town_start();
    ov_sim::find_entity_mut(second.sim.world, second.player)->get_mut<ov_sim::components::Body>()->x += 300.0;
    open_and_lay_out(screens, second);
    EXPECT_DOUBLE_EQ(screens.map.zoom, fitted) << "the zoom the last game left is not this game's";
    EXPECT_EQ(screens.map.centre, knight_at(second));
    EXPECT_NE(screens.map.centre, knight_at(first));
    EXPECT_GE(screens.map.tiles.frame, 42u) << "the pictures are the run's";
    EXPECT_EQ(screens.map_fog_lane.get(), lane);
    online::game::leave_online(*game);
  }
}

}  // namespace
}  // namespace ov_app::play::flow
