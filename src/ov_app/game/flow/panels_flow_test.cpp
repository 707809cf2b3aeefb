// The panels the play flow opens from where the knight stands: the travelling trader's panel on a use press
// within his reach, closed again when the knight leaves him or mounts; the notice board's panel for a board
// other than the one last opened; the pad's shoulder buttons between the sheet and the items screen; and the frame in
// which the knight has no view, which ends after the sound. Beside the panels: the quick item's keys.
#include "ov_app/game/flow/flow.hpp"

#include "ov_app/controls/action_input.hpp"
#include "ov_app/game/flow/screens.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/screens/panels.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/in_play.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/postings.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/records/trader.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ov_app::play::flow {
namespace {

namespace panels = ui::screens::panels;
using ov_platform::input::keys::code;
using ov_platform::input::keys::Key;

// The sample world in play, the knight standing where the world put him.
class PanelsFlowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = std::make_unique<ov_platform::testing::ScratchDir>();
    ov_world::sample::write_sample_world(data_->path());
  }
  static void TearDownTestSuite() { data_.reset(); }

  void SetUp() override {
    ov_app::testing::enter_play(*game_, data_->path());
    frames(4);
  }

  // One frame of 1/30 s (one tick), with `down` pressed.
  void frame(std::vector<Key> down = {}) {
    ov_platform::input::InputFrame& in = game_->input;
    in.grabbed = true;
    in.keys_pressed.clear();
    for (const Key k : down) in.keys_pressed.push_back(code(k));
    in.keys_held = in.keys_pressed;
    run(*game_, 1.0 / 30.0, &in, 1280.0f, 720.0f);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  sim_host::SimHost& host() { return game_->play_world.resource_mut<sim_host::SimHost>(); }
  ov_ecs::World& sim() { return host().sim.world; }
  const panels::PanelState& shown() const { return game_->play.hud.panels; }

  // Sets the travelling trader `dx` metres along x from where the knight is seen.
  void trader_at(double dx) {
    const auto& pos = game_->play.shown_view.pos;
    ov_sim::systems::trader::TraderRecord record;
    record.wares = {ov_rules::items::kHealthPotion, ov_rules::items::kTonic};
    record.x = pos[0] + dx;
    record.z = pos[2];
    record.open = true;
    sim().resource_mut<ov_sim::systems::trader::Trader>().trader = record;
  }
  // Puts the knight on a horse of his own standing where he stands.
  void mount() {
    const ov_sim::components::Body body = *ov_sim::find_entity(sim(), host().player)->get<ov_sim::components::Body>();
    const std::uint32_t horse = ov_sim::spawn_horse(sim(), body.x, body.z, 0.0);
    ov_sim::give_horse(sim(), horse, host().player);
    ov_ecs::EntityMut steed = *ov_sim::find_entity_mut(sim(), horse);
    steed.get_mut<ov_sim::riding::Horse>()->rider = host().player;
    steed.get_mut<ov_sim::riding::Horse>()->mode = ov_sim::riding::kModeRidden;
    ov_sim::find_entity_mut(sim(), host().player)->get_mut<ov_sim::riding::Rider>()->horse = horse;
  }

  static inline std::unique_ptr<ov_platform::testing::ScratchDir> data_;
  std::unique_ptr<GameState> game_ = std::make_unique<GameState>();
};

TEST_F(PanelsFlowTest, AUsePressWithinThreeMetresOnFootOpensTheTradersPanel) {
  const struct {
    const char* situation;
    double distance;
    bool shown;
  } cases[] = {
      {"at his stall", 1.0, true},
      {"just within reach", 2.99, true},
      {"a hand's breadth too far", 3.01, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    game_->play.hud.panels.status = "Your bag is full";
    trader_at(c.distance);
    frame();
    EXPECT_FALSE(shown().top().has_value()) << "standing near opens nothing";
    frame({Key::KeyE});
    if (c.shown) {
      ASSERT_EQ(shown().top(), panels::kTrader);
      EXPECT_EQ(shown().stack.size(), 1u);
      EXPECT_EQ(shown().status, "") << "the message is emptied";
      // The panel shows the trader's goods, as the simulation holds them.
      ASSERT_TRUE(shown().trader.has_value());
      const auto& wares = sim().resource<ov_sim::systems::trader::Trader>().trader->wares;
      ASSERT_EQ(shown().trader->offers.size(), wares.size());
      for (std::size_t i = 0; i < wares.size(); ++i) {
        EXPECT_EQ(shown().trader->offers[i].kind, wares[i]);
        EXPECT_FALSE(shown().trader->offers[i].bought);
      }
    } else {
      EXPECT_FALSE(shown().top().has_value());
    }
    game_->play.hud.panels.stack.clear();
    frames(2);
  }
}

TEST_F(PanelsFlowTest, TheTradersPanelStaysAtThreeMetresAndClosesBeyondOrMounted) {
  trader_at(1.0);
  frame({Key::KeyE});
  ASSERT_EQ(shown().top(), panels::kTrader);
  // Exactly 3 m on the ground plane, as the knight is seen.
  trader_at(3.0);
  const double dx = sim().resource<ov_sim::systems::trader::Trader>().trader->x - game_->play.shown_view.pos[0];
  ASSERT_LE(std::abs(dx), 3.0);
  frames(2);
  EXPECT_EQ(shown().top(), panels::kTrader) << "3 m keeps it";
  trader_at(3.01);
  frame();
  EXPECT_FALSE(shown().top().has_value()) << "3.01 m closes it";

  trader_at(1.0);
  frame({Key::KeyE});
  ASSERT_EQ(shown().top(), panels::kTrader);
  mount();
  frames(2);
  ASSERT_TRUE(game_->play.riding);
  EXPECT_FALSE(shown().top().has_value()) << "mounted closes it";
  frame({Key::KeyE});
  EXPECT_FALSE(shown().top().has_value()) << "a press from the saddle opens nothing";
}

TEST_F(PanelsFlowTest, TheBoardPanelOpensForABoardOtherThanTheOneLastOpened) {
  // Two boards 40 m apart, A of the first place (whose index is 0) and B of the fifth, each read as a use press
  // at a board leaves it: a new visit with the next stamp.
  namespace sites = ov_sim::systems::trade::sites;
  const ov_sim::components::Body body = *ov_sim::find_entity(sim(), host().player)->get<ov_sim::components::Body>();
  const sites::Board boards[] = {{.x = body.x, .z = body.z, .place = 0}, {.x = body.x + 40.0, .z = body.z, .place = 4}};
  const std::size_t a = 0, b = 1;
  const auto read_board = [&](std::size_t board) {
    auto& postings = sim().resource_mut<ov_sim::systems::postings::Postings>();
    postings.visit_stamp += 1;
    postings.board_visits.insert_or_assign(host().player, ov_sim::systems::postings::BoardVisit{
                                                              .x = boards[board].x, .z = boards[board].z,
                                                              .place = boards[board].place,
                                                              .stamp = postings.visit_stamp});
    frame();
  };
  const auto leave_board = [&] {
    sim().resource_mut<ov_sim::systems::postings::Postings>().board_visits.erase(host().player);
    frame();
    EXPECT_FALSE(shown().top().has_value()) << "leaving the board steps back";
  };

  read_board(a);
  ASSERT_EQ(shown().top(), panels::kWatch) << "the first board opens";
  EXPECT_EQ(shown().board, boards[a].place);
  game_->play.hud.panels.stack.clear();  // closed by the player
  frames(3);
  EXPECT_FALSE(shown().top().has_value()) << "standing at it does not open it again";
  leave_board();
  read_board(a);
  EXPECT_FALSE(shown().top().has_value()) << "coming back to the same board does not open it";
  leave_board();
  read_board(b);
  EXPECT_EQ(shown().top(), panels::kWatch) << "another board opens";
  EXPECT_EQ(shown().board, boards[b].place);
  leave_board();
  read_board(a);
  EXPECT_EQ(shown().top(), panels::kWatch) << "the first board opens again after another";
}

TEST_F(PanelsFlowTest, AKeyOfTheUseActionClosesTheBoardPanelAndItsMouseButtonDoesNot) {
  // The button is the panel's own pointer press: as the use action it would close the panel under the click.
  game_->key_map[input_map::Action::Interact] = {input_map::key_binding(Key::KeyE), input_map::mouse_binding(0)};
  const ov_sim::components::Body body = *ov_sim::find_entity(sim(), host().player)->get<ov_sim::components::Body>();
  auto& postings = sim().resource_mut<ov_sim::systems::postings::Postings>();
  postings.visit_stamp += 1;
  postings.board_visits.insert_or_assign(
      host().player,
      ov_sim::systems::postings::BoardVisit{.x = body.x, .z = body.z, .place = 0, .stamp = postings.visit_stamp});
  frame();
  ASSERT_EQ(shown().top(), panels::kWatch);
  game_->input.buttons_pressed = 1;
  frame();
  game_->input.buttons_pressed = 0;
  EXPECT_EQ(shown().top(), panels::kWatch) << "the use action's mouse button";
  frame({Key::KeyE});
  EXPECT_FALSE(shown().top().has_value()) << "the use action's key";
}

TEST_F(PanelsFlowTest, TheQuickItemKeysCycleAndUseTheQuickItem) {
  const auto knight = [&] { return *ov_sim::find_entity_mut(sim(), host().player); };
  const auto gear = [&]() -> ov_sim::fighting::Gear& { return *knight().get_mut<ov_sim::fighting::Gear>(); };
  for (ov_rules::items::ItemStack& stack : gear().bag) stack = ov_rules::items::ItemStack::empty();
  ASSERT_GE(gear().bag.size(), 2u);
  gear().bag[0] = {ov_rules::items::StackState::Loose, 0, 2, ov_rules::items::kHealthPotion};
  gear().bag[1] = {ov_rules::items::StackState::Loose, 0, 1, ov_rules::items::kTonic};
  gear().quick_item = 1;
  ov_sim::components::Health& health = *knight().get_mut<ov_sim::components::Health>();
  health.current = health.maximum / 2.0;

  frame({Key::KeyR});
  EXPECT_EQ(gear().quick_item, 0) << "the next item key moves the quick item on";
  frame({Key::KeyF});
  EXPECT_EQ(gear().bag[0].count, 1u) << "the use item key drinks the quick potion";
  frames(2);
  EXPECT_EQ(gear().bag[0].count, 1u) << "once a press";
}

TEST_F(PanelsFlowTest, APadsShoulderButtonSwitchesBetweenTheSheetAndTheItems) {
  open_sheet_screen(game_->screens.sheet, "K", ov_platform::input::InputDevice::Gamepad);
  game_->input.pad_state = ov_platform::input::pads_native::PadState{};
  for (const std::uint32_t button : {ov_app::controls::pad_bits::kLb, ov_app::controls::pad_bits::kRb}) {
    game_->input.pad_state->pressed = button;
    frame();
    EXPECT_TRUE(game_->screens.items.open) << button;
    EXPECT_FALSE(game_->screens.sheet.open) << button;
    frame();
    EXPECT_TRUE(game_->screens.sheet.open) << button;
    EXPECT_FALSE(game_->screens.items.open) << button;
  }
  game_->input.pad_state->pressed = 0;
  frame();
  EXPECT_TRUE(game_->screens.sheet.open) << "no press, no switch";
}

TEST_F(PanelsFlowTest, AFrameWithoutTheKnightsViewEndsAfterTheSound) {
  game_->screens.items.open = true;
  game_->screens.items.changed = true;
  game_->live_settings.knight_voices = false;
  game_->sound.voice_lines_on = true;
  ov_sim::despawn_id(sim(), host().player);
  frame();
  ASSERT_TRUE(game_->play.player_absent);
  EXPECT_FALSE(game_->sound.voice_lines_on) << "the sound steps";
  EXPECT_FALSE(game_->screens.items.changed) << "the items screen ran before the ticks found him gone";
  EXPECT_TRUE(game_->play.hud.panels.stack.empty());
}

// A potion drunk from the items screen is drunk before the frame's ticks, with the frame's other commands: its
// events are this frame's, read by its notices, and none is left over for the next frame.
TEST_F(PanelsFlowTest, AnItemUsedOnTheItemsScreenIsOfTheFramesEvents) {
  const auto knight = [&] { return *ov_sim::find_entity_mut(sim(), host().player); };
  const auto gear = [&]() -> ov_sim::fighting::Gear& { return *knight().get_mut<ov_sim::fighting::Gear>(); };
  for (ov_rules::items::ItemStack& stack : gear().bag) stack = ov_rules::items::ItemStack::empty();
  gear().bag[0] = {ov_rules::items::StackState::Loose, 0, 2, ov_rules::items::kHealthPotion};
  ov_sim::components::Health& health = *knight().get_mut<ov_sim::components::Health>();
  health.current = health.maximum / 2.0;
  open_items_screen(game_->screens.items, "Tab", ov_platform::input::InputDevice::KeyboardMouse);
  frame();
  ASSERT_TRUE(game_->play.late_events.empty());
  frame({Key::Enter});
  ASSERT_EQ(gear().bag[0].count, 1u) << "the selected potion is drunk";
  EXPECT_TRUE(game_->play.late_events.empty()) << "its events were the frame's";
}

}  // namespace
}  // namespace ov_app::play::flow
